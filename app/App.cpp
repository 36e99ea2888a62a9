// Launch, suspension and navigation failure of the application.
// SPDX-License-Identifier: MIT
#include "app/App.h"

#include "monitor/MainPage.h"
#include "platform/appmodel/Window.h"
#include "platform/async/Async.h"
#include "platform/text/Unicode.h"

#include <stdexcept>
#include <string>

namespace Quorvane {

using platform::appmodel::Frame;
using platform::appmodel::LaunchActivatedEventArgs;
using platform::appmodel::NavigationFailedEventArgs;
using platform::appmodel::TypeName;
using platform::appmodel::Window;

// The application object lives as long as the process, so its handlers hold it by a plain pointer.
App::App() {
    InitializeComponent();
    Suspending([this](const Application& sender, const platform::appmodel::SuspendingEventArgs& e) {
        OnSuspending(sender, e);
    });
}

void App::InitializeComponent() {
    // The application has no markup of its own: there is nothing to load.
    if (!_contentLoaded)
        _contentLoaded = true;
}

void App::OnLaunched(const LaunchActivatedEventArgs& e) {
    // A later launch (a second start, or the normal launch after a pre-launch) finds the frame
    // and reuses it, so the page is made at most once per process.
    auto rootFrame = std::dynamic_pointer_cast<Frame>(Window::Current().Content());
    if (!rootFrame) {
        rootFrame = std::make_shared<Frame>();
        rootFrame->NavigationFailed(
            [this](const platform::ui::IInspectable& sender, const NavigationFailedEventArgs& args) {
                OnNavigationFailed(sender, args);
            });
        Window::Current().Content(rootFrame);
    }

    if (e.PrelaunchActivated)
        return;

    if (!rootFrame->Content())
        rootFrame->Navigate(TypeName::of<MainPage>(u"Quorvane.MainPage"), e.Arguments);
    Window::Current().Activate();
}

void App::OnSuspending(const Application&, const platform::appmodel::SuspendingEventArgs& e) {
    // Nothing to save: the page stores its settings as they change.
    auto deferral = e.SuspendingOperation().GetDeferral();
    deferral.Complete();
}

void App::OnNavigationFailed(const platform::ui::IInspectable&, const NavigationFailedEventArgs& e) {
    // Nothing catches this error: without its page the program has nothing to show.
    platform::terminate_with(std::make_exception_ptr(std::runtime_error(
        "Failed to load Page " + platform::unicode::utf16_to_utf8(e.SourcePageType.Name))));
}

} // namespace Quorvane
