// The testing backend's application host: records what the window is given and each activation.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Backend.h"
#include "platform/appmodel/Application.h"

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace platform::testing {

class TestApplicationHost final : public ApplicationHost {
public:
    // Runs `init` at once on the calling thread (the test's UI thread), then delivers the launches
    // queued with launch_on_run() to the application object `init` made, and returns 0: the
    // "event loop" is the test itself, which goes on pumping the backend.
    int run(std::function<void()> init) override;
    // Kept without ownership: the window's content lives as long as the application that set it.
    void set_window_content(std::shared_ptr<ui::FrameworkElement> content) override;
    void activate_window() override;

    void launch_on_run(appmodel::LaunchActivatedEventArgs args);

    int run_count() const { return runs_; }
    // How many times the window was given content, and the content it was given last.
    std::size_t content_count() const { return contents_.size(); }
    std::shared_ptr<ui::FrameworkElement> content() const;
    int activation_count() const { return activations_; }

private:
    int runs_ = 0;
    int activations_ = 0;
    std::deque<appmodel::LaunchActivatedEventArgs> launches_;
    std::vector<std::weak_ptr<ui::FrameworkElement>> contents_;
};

} // namespace platform::testing
