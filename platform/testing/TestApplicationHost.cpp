// The testing backend's application host.
// SPDX-License-Identifier: MIT
#include "platform/testing/TestApplicationHost.h"

#include <utility>

namespace platform::testing {

// Stands in for an event loop: running it calls init, then hands over queued launches until none
// is left, including those queued while a launch is handled. Launches must be queued before the
// run ends to be delivered by it. Window contents are held weakly, so the last one reads as null
// once its owner is gone.
int TestApplicationHost::run(std::function<void()> init) {
    ++runs_;
    init();
    while (!launches_.empty()) {
        auto args = std::move(launches_.front());
        launches_.pop_front();
        appmodel::Application::Current().Launch(args);
    }
    return 0;
}

void TestApplicationHost::set_window_content(std::shared_ptr<ui::FrameworkElement> content) {
    contents_.push_back(content);
}

void TestApplicationHost::activate_window() {
    ++activations_;
}

void TestApplicationHost::launch_on_run(appmodel::LaunchActivatedEventArgs args) {
    launches_.push_back(std::move(args));
}

std::shared_ptr<ui::FrameworkElement> TestApplicationHost::content() const {
    return contents_.empty() ? nullptr : contents_.back().lock();
}

} // namespace platform::testing
