// Tests of the application shell and the application model under it: start, launch, frame,
// window, suspension and a page that cannot be made.
// SPDX-License-Identifier: MIT
#include "app/App.h"
#include "app/Program.h"
#include "monitor/MainPage.h"
#include "platform/appmodel/Application.h"
#include "platform/appmodel/Frame.h"
#include "platform/appmodel/Window.h"
#include "platform/testing/TestBackend.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using platform::appmodel::Application;
using platform::appmodel::Frame;
using platform::appmodel::LaunchActivatedEventArgs;
using platform::appmodel::NavigationFailedEventArgs;
using platform::appmodel::TypeName;
using platform::appmodel::Window;
using platform::ui::IInspectable;
using platform::ui::Page;

// A page that remembers how it was navigated to.
class ProbePage final : public Page {
public:
    void OnNavigatedTo(const platform::ui::NavigationEventArgs& e) override {
        parameters.push_back(e.Parameter);
    }
    // One entry per navigation, in order, so comparing the whole vector checks the number of calls
    // as well as the value passed.
    std::vector<std::u16string> parameters;
};

// --- Frame ------------------------------------------------------------------------------------------

TEST(Frame, NavigateShowsANewPageAndTellsItWithTheParameter) {
    auto frame = std::make_shared<Frame>();
    EXPECT_FALSE(frame->Content());
    EXPECT_TRUE(frame->Navigate(TypeName::of<ProbePage>(u"Probe.Page"), u"from launch"));
    auto page = std::dynamic_pointer_cast<ProbePage>(frame->Content());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->parameters, std::vector<std::u16string>{u"from launch"});
    // The frame is itself an element and becomes the parent of its page, so the link up and the
    // list of children must agree.
    EXPECT_EQ(page->Parent(), frame.get());
    ASSERT_EQ(frame->Children().size(), 1u);
    EXPECT_EQ(frame->Children().front(), page);
}

TEST(Frame, APageThatCannotBeMadeRaisesNavigationFailed) {
    auto frame = std::make_shared<Frame>();
    std::vector<std::u16string> failed;
    std::vector<IInspectable> senders;
    std::string reason;
    // The handler captures locals by reference, which works because the event is raised inside
    // Navigate(), while they are still in scope.
    frame->NavigationFailed([&](const IInspectable& sender, const NavigationFailedEventArgs& e) {
        failed.push_back(e.SourcePageType.Name);
        senders.push_back(sender);
        // An exception_ptr cannot be read directly; rethrowing it is the way to reach the message.
        try {
            std::rethrow_exception(e.Exception);
        } catch (const std::exception& error) {
            reason = error.what();
        }
    });
    // The return type is spelled out because a body that only throws would be deduced as void,
    // which does not convert to a page factory.
    const TypeName broken{u"Probe.Broken", []() -> std::shared_ptr<Page> {
                              throw std::runtime_error("no markup");
                          }};

    EXPECT_FALSE(frame->Navigate(broken, {}));
    EXPECT_EQ(failed, std::vector<std::u16string>{u"Probe.Broken"});
    ASSERT_EQ(senders.size(), 1u);
    EXPECT_EQ(senders.front().get(), frame.get());
    EXPECT_EQ(reason, "no markup");
    // A failed first navigation leaves the frame empty, not holding a half-made page.
    EXPECT_FALSE(frame->Content());

    // A page already shown stays shown when the next one cannot be made.
    ASSERT_TRUE(frame->Navigate(TypeName::of<ProbePage>(u"Probe.Page")));
    // Holding a shared_ptr keeps the first page alive, so the comparison below cannot match a new
    // page placed at the same address.
    auto shown = frame->Content();
    EXPECT_FALSE(frame->Navigate(broken, {}));
    EXPECT_EQ(frame->Content(), shown);
    // One failure came before the successful navigation and one after it, so the handler is still
    // hooked after both outcomes.
    EXPECT_EQ(failed.size(), 2u);
}

// --- Application and window ---------------------------------------------------------------------------

TEST(ApplicationModel, StartRunsTheCallbackInsideTheHostAndReturnsItsStatus) {
    platform::testing::TestBackend backend;
    int calls = 0;
    // Starts at -1 so that a callback that never ran cannot be mistaken for one that saw a count
    // of 0.
    int runs_seen = -1;
    int status = Application::Start([&](const platform::appmodel::ApplicationInitializationCallbackParams&) {
        ++calls;
        // Read inside the callback: 1 here shows that the host's run had already begun, which a
        // check after Start() could not tell.
        runs_seen = backend.app().run_count();
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(runs_seen, 1);
}

TEST(ApplicationModel, TheWindowHandsItsContentToTheHostAndEachApplicationHasItsOwn) {
    platform::testing::TestBackend backend;
    // Made outside the inner block so that it outlives the first application; the empty window
    // seen later is then not just the result of a destroyed frame.
    auto frame = std::make_shared<Frame>();
    {
        // The block ends this application before the next one is made, so the two never exist
        // together.
        Application app;
        EXPECT_FALSE(Window::Current().Content());
        Window::Current().Content(frame);
        EXPECT_EQ(Window::Current().Content(), frame);
        EXPECT_EQ(backend.app().content(), frame);
        // Setting content and activating are separate steps: content alone does not bring the
        // window up.
        EXPECT_EQ(backend.app().activation_count(), 0);
        Window::Current().Activate();
        EXPECT_EQ(backend.app().activation_count(), 1);
    }
    Application next;
    EXPECT_FALSE(Window::Current().Content());
    // Still 1: neither ending the first application nor making the second handed the host any
    // content.
    EXPECT_EQ(backend.app().content_count(), 1u);
}

TEST(ApplicationModel, ASuspensionIsHeldUntilEveryDeferralIsCompleted) {
    platform::appmodel::SuspendingEventArgs args;
    const auto& operation = args.SuspendingOperation();
    // With no deferral taken there is nothing to wait for, so the operation counts as complete
    // from the start.
    EXPECT_TRUE(operation.deferral_completed());
    auto first = operation.GetDeferral();
    auto second = operation.GetDeferral();
    EXPECT_FALSE(operation.deferral_completed());
    first.Complete();
    // A copy stands for the same deferral. Two were taken and one is complete, so one is open; if
    // the copy counted again the total would reach zero and the suspension would end while second
    // is still held.
    auto copy = first;
    copy.Complete(); // the same deferral once more
    EXPECT_FALSE(operation.deferral_completed());
    second.Complete();
    EXPECT_TRUE(operation.deferral_completed());
}

// --- App ------------------------------------------------------------------------------------------------

class Shell : public ::testing::Test {
protected:
    void launch(bool prelaunch, std::u16string arguments = {}) {
        app->Launch(LaunchActivatedEventArgs{prelaunch, std::move(arguments)});
    }
    std::shared_ptr<Frame> frame() const {
        // Null both when the window is empty and when its content is not a Frame, so shown_page()
        // tests it before going further.
        return std::dynamic_pointer_cast<Frame>(Window::Current().Content());
    }
    std::shared_ptr<Quorvane::MainPage> shown_page() const {
        auto f = frame();
        return f ? std::dynamic_pointer_cast<Quorvane::MainPage>(f->Content()) : nullptr;
    }

    // Members are built in declaration order, so the backend is in place before the application is
    // constructed.
    platform::testing::TestBackend backend;
    // Goes before the backend: the page it shows uses the backend's services on its way out.
    std::optional<Quorvane::App> app{std::in_place};
};

TEST_F(Shell, ConstructionHooksOnlyItsOwnSuspension) {
    EXPECT_TRUE(app->_contentLoaded);
    EXPECT_EQ(&Application::Current(), &*app);
    EXPECT_EQ(app->suspending_handler_count(), 1u);
    EXPECT_EQ(app->resuming_handler_count(), 0u);
    // The constructor has already loaded the content, as the flag above shows; a repeated call
    // must be harmless and leave the flag set.
    app->InitializeComponent();
    EXPECT_TRUE(app->_contentLoaded);
    EXPECT_EQ(backend.app().content_count(), 0u);
}

TEST_F(Shell, SuspensionCompletesAtOnceAndSavesNothing) {
    platform::appmodel::SuspendingEventArgs args;
    app->RaiseSuspending(args);
    EXPECT_TRUE(args.SuspendingOperation().deferral_completed());
    EXPECT_EQ(backend.settings().write_count(), 0);
}

// One row of the table below: the launches sent in order, then the state expected after the last.
// Each launch is written as {prelaunch, arguments}.
struct LaunchCase {
    const char* label;
    std::vector<LaunchActivatedEventArgs> launches;
    bool page_shown;
    int activations;
};

TEST_F(Shell, LaunchesMakeOneFrameAndOnePage) {
    const LaunchCase cases[] = {
        {"first launch", {{false, u""}}, true, 1},
        {"first launch with arguments", {{false, u"--ignored text"}}, true, 1},
        {"pre-launch", {{true, u""}}, false, 0},
        {"pre-launch, then launch", {{true, u""}, {false, u""}}, true, 1},
        {"launch while shown", {{false, u""}, {false, u"again"}}, true, 2},
        {"pre-launch while shown", {{false, u""}, {true, u""}}, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets a new application while the backend stays, so its counters keep rising
        // from case to case. That is why the counts are read here and compared as differences
        // below.
        app.reset();
        app.emplace();
        const auto contents_before = backend.app().content_count();
        const int activations_before = backend.app().activation_count();

        std::weak_ptr<Quorvane::MainPage> first_page;
        for (const auto& args : c.launches) {
            app->Launch(args);
            // A pre-launch makes a frame but no page, so nothing is recorded for it; in
            // "pre-launch, then launch" the page is first seen on the second pass.
            if (auto page = shown_page(); page && first_page.expired())
                first_page = page;
            // Once made, the page is never replaced.
            if (!first_page.expired()) {
                EXPECT_EQ(shown_page(), first_page.lock());
            }
        }

        auto f = frame();
        ASSERT_TRUE(f);
        EXPECT_EQ(backend.app().content_count() - contents_before, 1u) << "one frame, set once";
        EXPECT_EQ(backend.app().content(), f);
        // Stays at 1 even after two launches: the handler is hooked when the frame is made, not at
        // each launch.
        EXPECT_EQ(f->navigation_failed_handler_count(), 1u);
        EXPECT_EQ(static_cast<bool>(shown_page()), c.page_shown);
        // Ordinary launches activate the window and pre-launches do not: two launches give 2,
        // while a launch followed by a pre-launch gives 1.
        EXPECT_EQ(backend.app().activation_count() - activations_before, c.activations);
    }
}

TEST_F(Shell, TheShownPageHasStartedUp) {
    launch(false);
    auto page = shown_page();
    ASSERT_TRUE(page);
    // Navigation ran the page's start-up: its timers and watcher exist, and it shows the stored
    // sensor ID once the UI queue has run.
    EXPECT_TRUE(page->watcher);
    // Counted before the queue is pumped, so the timers were made during the launch itself and not
    // by queued work.
    EXPECT_EQ(backend.clock().periodic_timer_count(), 2u);
    backend.pump();
    EXPECT_EQ(page->tbxQtvMnID1->Text(), u"01");
}

TEST(ShellDeathTest, APageThatCannotBeMadeEndsTheProgramWithItsName) {
    // In this style the child process runs the test again from the start instead of continuing
    // from a fork, which suits a process that may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in a child process, so the replaced backend does not reach other tests. Both
    // conditions must hold: exit code 1 and the page's name on stderr. If Launch() came back, the
    // block would end without exiting and the check would fail.
    EXPECT_EXIT(
        {
            platform::testing::TestBackend backend;
            // No markup where the page looks for it: the page cannot be made.
            auto moved = platform::backend();
            moved.locations.package_dir = backend.temp_dir();
            platform::install_backend(moved);
            Quorvane::App app;
            app.Launch({});
            std::fputs("the launch returned\n", stderr);
        },
        ::testing::ExitedWithCode(1), "Failed to load Page Quorvane\\.MainPage");
}

// Main makes its application once per process and never destroys it, so it is tested once.
TEST(Program, MainStartsTheApplicationAndShowsThePage) {
    platform::testing::TestBackend backend;
    // Set before Main, because the launch is delivered while the host runs and Main does not
    // return until that run is over.
    backend.app().launch_on_run({});
    EXPECT_EQ(Quorvane::Program::Main({u"level-monitor", u"--unused"}), 0);
    EXPECT_EQ(backend.app().run_count(), 1);
    auto f = std::dynamic_pointer_cast<Frame>(backend.app().content());
    ASSERT_TRUE(f);
    EXPECT_TRUE(std::dynamic_pointer_cast<Quorvane::MainPage>(f->Content()));
    EXPECT_EQ(backend.app().activation_count(), 1);
    // Main has returned by now, yet the application is still the current one, since it is never
    // destroyed.
    EXPECT_TRUE(dynamic_cast<Quorvane::App*>(&Application::Current()));
}

} // namespace
