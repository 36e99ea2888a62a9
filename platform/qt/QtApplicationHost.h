// The application host on Qt: the event loop, the one window and the single-instance guard.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Backend.h"
#include "platform/qt/ElementRenderer.h"
#include "platform/qt/SingleInstanceGuard.h"

#include <QWidget>

#include <memory>

namespace platform::qt {

// The top-level window; it keeps the shown tree placed when its size changes.
class HostWindow final : public QWidget {
public:
    explicit HostWindow(ElementRenderer& renderer) : renderer_(renderer) {}

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ElementRenderer& renderer_;
};

class QtApplicationHost final : public ApplicationHost {
public:
    // With `single_instance`, run() first looks for a running program of this user.
    QtApplicationHost(ElementRenderer& renderer, bool single_instance);

    // Calls `init`, delivers the first launch to the application it made, then serves events. A
    // later start of the program while this one runs becomes another launch here, on the UI
    // thread; a start that finds another program running returns 0 at once without calling `init`.
    int run(std::function<void()> init) override;
    void set_window_content(std::shared_ptr<ui::FrameworkElement> content) override;
    void activate_window() override;

    QWidget& window() { return window_; }
    const std::shared_ptr<ui::FrameworkElement>& content() const { return content_; }

private:
    ElementRenderer& renderer_;
    bool single_instance_;
    HostWindow window_;
    std::shared_ptr<ui::FrameworkElement> content_;
    std::unique_ptr<SingleInstanceGuard> guard_;
    bool sized_ = false;
};

} // namespace platform::qt
