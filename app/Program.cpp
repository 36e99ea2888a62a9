// The process entry.
// SPDX-License-Identifier: MIT
#include "app/Program.h"

#include "app/App.h"

namespace Quorvane {

using platform::appmodel::Application;
using platform::appmodel::ApplicationInitializationCallbackParams;

int Program::Main(const std::vector<std::u16string>&) {
    return Application::Start([](const ApplicationInitializationCallbackParams&) {
        // Made once and never destroyed: the application holds the window, the frame and the
        // page, and the page's timers and watcher thread may reach it until the process has
        // ended, after the backend's loop returns.
        static App* const app = new App();
        (void)app;
    });
}

} // namespace Quorvane
