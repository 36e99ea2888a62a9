// The platform core on the testing backend: waits, the UI queue, timers and the element rules.
// SPDX-License-Identifier: MIT
#include "platform/dialogs/MessageDialog.h"
#include "platform/testing/TestBackend.h"
#include "platform/threading/CoreDispatcher.h"
#include "platform/threading/ThreadPoolTimer.h"
#include "platform/ui/Elements.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;
using namespace platform;

// Log shared between a test and the coroutine it starts. The coroutines hold it by reference, so
// it has to outlive any of them that can still resume; here it lives in the test body.
struct Recorder {
    std::vector<std::string> steps;
    std::vector<bool> on_ui;
};

// Runs inside the caller up to the co_await, so "before" is recorded before the call returns. The
// action is taken by value, which keeps a handle to it in the coroutine while it is suspended.
fire_and_forget wait_on_ui(Recorder& r, AsyncAction action) {
    r.steps.push_back("before");
    co_await action;
    r.steps.push_back("after");
    r.on_ui.push_back(backend().ui->is_ui_thread());
}

TEST(Async, AwaitedOnTheUiThreadResumesThroughTheQueue) {
    platform::testing::TestBackend b;
    Recorder r;
    AsyncAction action;
    wait_on_ui(r, action);
    // The join makes the check below free of timing: had the continuation run inline in
    // complete(), "after" would already be in the list.
    std::thread([action] { action.complete(); }).join();
    EXPECT_EQ(r.steps, (std::vector<std::string>{"before"})); // not resumed on the completing thread
    b.pump();
    EXPECT_EQ(r.steps, (std::vector<std::string>{"before", "after"}));
    EXPECT_EQ(r.on_ui, (std::vector<bool>{true}));
}

fire_and_forget tick_like(Recorder& r, std::thread::id& resumed_on) {
    co_await threading::CoreDispatcher{}.RunAsync(threading::CoreDispatcherPriority::Normal,
                                                  [&] { r.steps.push_back("step"); });
    // Overwrites the default id, which belongs to no thread, so the comparison in the test fails
    // if the coroutine never gets this far.
    resumed_on = std::this_thread::get_id();
    r.steps.push_back("after");
}

TEST(Async, AwaitedElsewhereResumesInlineOnTheCompletingThread) {
    platform::testing::TestBackend b;
    Recorder r;
    std::thread::id resumed_on;
    // The starting thread is gone before the queue is served, so neither the step nor the rest of
    // the coroutine can run on it. What they reference lives in the test body and is still there.
    std::thread([&] { tick_like(r, resumed_on); }).join();
    EXPECT_TRUE(r.steps.empty());
    b.pump();
    EXPECT_EQ(r.steps, (std::vector<std::string>{"step", "after"}));
    EXPECT_EQ(resumed_on, std::this_thread::get_id()); // the UI thread ran the step, then resumed
}

fire_and_forget throws_after_wait(AsyncAction action) {
    co_await action;
    // Thrown after the resume, when the code that started the coroutine has long gone on, so no
    // caller can catch it.
    throw std::runtime_error("escaped from a handler");
}

TEST(AsyncDeathTest, AnEscapingErrorEndsTheProgramWithItsMessage) {
    // The block runs in a child process, so the exit does not take the test program with it. The
    // backend is created inside for that process, and pump() is needed because the wait began on
    // the UI thread.
    EXPECT_EXIT(
        {
            platform::testing::TestBackend b;
            AsyncAction action;
            throws_after_wait(action);
            action.complete();
            b.pump();
        },
        ::testing::ExitedWithCode(1), "escaped from a handler");
}

TEST(Async, FailedOperationRethrowsAtTheAwait) {
    platform::testing::TestBackend b;
    AsyncOperation<int> op;
    bool caught = false;
    // Operation and flag are parameters, not captures: the lambda object dies at the end of this
    // statement while the coroutine is still suspended, and captures would die with it.
    [](AsyncOperation<int> o, bool& flag) -> fire_and_forget {
        try {
            co_await o;
        } catch (const std::runtime_error&) {
            flag = true;
        }
    }(op, caught);
    op.fail(std::make_exception_ptr(std::runtime_error("no")));
    b.pump();
    EXPECT_TRUE(caught);
}

TEST(Threading, PeriodicTimersAndDelaysFireOnTheClockThread) {
    platform::testing::TestBackend b;
    std::vector<std::chrono::milliseconds> fired;
    bool off_ui = true;
    // Ticks fall due at 200, 400 and 600 ms. The run to 450 ms holds two of them, and the test
    // ends at 500 ms, before the third.
    auto timer = threading::ThreadPoolTimer::CreatePeriodicTimer(
        [&](const threading::ThreadPoolTimer&) {
            fired.push_back(b.clock().now());
            // One tick on the UI thread clears the flag for good, so the final check covers every
            // tick.
            off_ui = off_ui && !backend().ui->is_ui_thread();
        },
        200ms);
    bool delayed = false;
    // Due at 500 ms: still open at 450, done once the clock reaches exactly 500, so the due moment
    // itself counts.
    threading::Delay(500ms).on_completed([&] { delayed = true; });
    b.run_for(450ms);
    EXPECT_EQ(fired, (std::vector<std::chrono::milliseconds>{200ms, 400ms}));
    EXPECT_FALSE(delayed);
    b.run_for(50ms);
    EXPECT_TRUE(delayed);
    EXPECT_TRUE(off_ui);
}

TEST(Dialogs, ShowAsyncCompletesWhenClosed) {
    platform::testing::TestBackend b;
    // The dialog object is a temporary that is gone after this statement; the open message and the
    // returned action do not depend on it.
    auto shown = dialogs::MessageDialog(u"hello").ShowAsync();
    EXPECT_EQ(b.dialogs().open(), (std::vector<std::u16string>{u"hello"}));
    EXPECT_FALSE(shown.is_done());
    EXPECT_TRUE(b.dialogs().close_oldest());
    EXPECT_TRUE(shown.is_done());
    EXPECT_TRUE(b.dialogs().open().empty());
}

TEST(Elements, DisabledButtonsRaiseNothingAndEventsUnhook) {
    platform::testing::TestBackend b;
    auto button = std::make_shared<ui::Button>();
    int clicks = 0;
    auto token = button->Click([&](const ui::IInspectable& sender, const ui::RoutedEventArgs&) {
        EXPECT_EQ(sender.get(), button.get());
        ++clicks;
    });
    button->Press();
    button->IsEnabled(false);
    button->Press();
    EXPECT_EQ(clicks, 1);
    // Enabled again before the handler is removed, so the missing click below can only come from
    // the removal.
    button->IsEnabled(true);
    button->Click(token);
    button->Press();
    EXPECT_EQ(clicks, 1);
}

TEST(Elements, RadioButtonsFormOneGroupAndOnlyPressesClick) {
    platform::testing::TestBackend b;
    auto grid = std::make_shared<ui::Grid>();
    std::vector<std::shared_ptr<ui::RadioButton>> radios;
    int clicks = 0;
    for (int i = 0; i < 3; ++i) {
        auto radio = std::make_shared<ui::RadioButton>();
        // The shared name together with the common grid makes the three one group, in which
        // checking one unchecks the others.
        radio->GroupName(u"div");
        radio->Click([&](auto&&, auto&&) { ++clicks; });
        grid->Append(radio);
        radios.push_back(radio);
    }
    radios[0]->IsChecked(true);
    radios[1]->IsChecked(true);
    EXPECT_FALSE(radios[0]->IsChecked());
    EXPECT_TRUE(radios[1]->IsChecked());
    EXPECT_EQ(clicks, 0);
    radios[2]->Press();
    EXPECT_TRUE(radios[2]->IsChecked());
    EXPECT_FALSE(radios[1]->IsChecked());
    radios[2]->Press(); // a press on the checked one raises Click again
    EXPECT_EQ(clicks, 2);
}

TEST(Elements, TextChangedIsQueuedAfterTheChangeAndNotForTheSameText) {
    platform::testing::TestBackend b;
    auto box = std::make_shared<ui::TextBox>();
    std::vector<std::u16string> seen;
    box->TextChanged([&](auto&&, auto&&) {
        seen.push_back(box->Text());
        if (box->Text() == u"x")
            box->Text(u"y"); // a handler that sets the text is not re-entered
        EXPECT_LE(seen.size(), 2u);
    });
    // One pump() serves the whole chain: the handler sees "x", sets "y", returns, and is called
    // again for "y". Setting "y" once more then changes nothing, so the count stays at 2.
    box->Text(u"x");
    EXPECT_TRUE(seen.empty());
    b.pump();
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"x", u"y"}));
    box->Text(u"y");
    b.pump();
    EXPECT_EQ(seen.size(), 2u);
}

} // namespace
