// The application's one window: what it shows, and bringing it to the front.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/ui/Elements.h"

#include <memory>

namespace platform::appmodel {

class Window {
public:
    // The window of the running application (Application::Current()). UI thread only.
    static Window& Current();

    const std::shared_ptr<ui::FrameworkElement>& Content() const { return content_; }
    // Hands the new content to the backend's host, which shows it.
    void Content(std::shared_ptr<ui::FrameworkElement> value);

    // Shows the window and brings it to the front.
    void Activate();

private:
    std::shared_ptr<ui::FrameworkElement> content_;
};

} // namespace platform::appmodel
