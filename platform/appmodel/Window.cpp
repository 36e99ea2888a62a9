// The application's window, shown by the backend's application host.
// SPDX-License-Identifier: MIT
#include "platform/appmodel/Window.h"

#include "platform/Backend.h"
#include "platform/appmodel/Application.h"

#include <stdexcept>
#include <utility>

namespace platform::appmodel {

namespace {
// Looks the host up on each call, so a newly installed backend takes effect at once.
ApplicationHost& host() {
    auto* app = backend().app;
    if (app == nullptr)
        throw std::logic_error("the platform backend has no application host");
    return *app;
}
} // namespace

Window& Window::Current() {
    // The application owns the window, so the reference is valid only while that application
    // lives; Current() makes a bare one if none exists.
    return *Application::Current().window_;
}

void Window::Content(std::shared_ptr<ui::FrameworkElement> value) {
    content_ = std::move(value);
    host().set_window_content(content_);
}

void Window::Activate() {
    host().activate_window();
}

} // namespace platform::appmodel
