// Runs the Qt event loop and shows the frame in the program's window.
// SPDX-License-Identifier: MIT
#include "platform/qt/QtApplicationHost.h"

#include "platform/appmodel/Application.h"

#include <QApplication>

namespace platform::qt {

void HostWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    renderer_.relayout();
}

QtApplicationHost::QtApplicationHost(ElementRenderer& renderer, bool single_instance)
    : renderer_(renderer), single_instance_(single_instance), window_(renderer) {
    window_.setObjectName(QStringLiteral("MainWindow"));
}

int QtApplicationHost::run(std::function<void()> init) {
    if (single_instance_) {
        guard_ = std::make_unique<SingleInstanceGuard>();
        // The running program treats this start as another launch: with its frame in place that
        // brings the window to the front.
        if (!guard_->claim([] { appmodel::Application::Current().Launch({}); }))
            return 0;
    }
    // Called before the loop runs, so an error that ends the start-up leaves run() directly. The
    // first launch is a normal one: this program is never pre-launched, and its command line
    // carries nothing the application reads.
    init();
    appmodel::Application::Current().Launch({});
    return QApplication::exec();
}

void QtApplicationHost::set_window_content(std::shared_ptr<ui::FrameworkElement> content) {
    content_ = std::move(content);
    renderer_.show(content_, &window_);
    sized_ = false;
}

void QtApplicationHost::activate_window() {
    // The window opens at the size the page asks for; once shown, the user's size is kept.
    if (!sized_ && !window_.isVisible()) {
        QSize natural = renderer_.natural_size();
        if (!natural.isEmpty())
            window_.resize(natural);
        sized_ = true;
    }
    window_.setWindowState((window_.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window_.show();
    // The offscreen platform of the tests has no stacking to change, and says so on every call.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        window_.raise();
    window_.activateWindow();
}

} // namespace platform::qt
