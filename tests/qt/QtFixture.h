// A Qt backend per test, offscreen, on the test's own folders, with helpers to run its event loop.
// SPDX-License-Identifier: MIT
#pragma once

#include "monitor/MainPage.h"
#include "platform/appmodel/Frame.h"
#include "platform/qt/QtBackend.h"
#include "platform/qt/QtText.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace qt_testing {

inline int& fake_argc() {
    static int argc = 1;
    return argc;
}
inline char** fake_argv() {
    static char name[] = "qt-test";
    static char* argv[] = {name, nullptr};
    return argv;
}

// A folder of this test process alone (the main program made it), for files a test writes.
inline std::filesystem::path private_dir(const char* name) {
    auto dir =
        std::filesystem::path(qEnvironmentVariable("XDG_CONFIG_HOME").toStdString()).parent_path() / name;
    std::filesystem::create_directories(dir);
    return dir;
}

inline QString qs(std::u16string_view text) {
    return platform::qt::to_qstring(text);
}

// Runs the event loop until the UI queue and the worker pool are idle: every posted call, every
// handler it queues in turn, and the paints they cause.
inline void pump(platform::qt::QtBackend& qt) {
    for (int round = 0; round < 10000; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        qt.workers().wait_idle();
        if (qt.ui().pending() == 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (qt.ui().pending() == 0)
                return;
        }
    }
    ADD_FAILURE() << "the UI queue never ran empty";
}

// The colour of one pixel of what a widget shows.
inline QColor pixel(QWidget& widget, int x, int y) {
    return widget.grab().toImage().pixelColor(x, y);
}

// Shows the page the way the shell does: a frame in the window, navigated to the page. Returns the
// page, or none when it could not be made.
inline std::shared_ptr<Quorvane::MainPage> show_main_page(platform::qt::QtBackend& qt,
                                                          std::shared_ptr<platform::appmodel::Frame>& frame) {
    frame = std::make_shared<platform::appmodel::Frame>();
    qt.host().set_window_content(frame);
    if (!frame->Navigate(platform::appmodel::TypeName::of<Quorvane::MainPage>(u"Quorvane.MainPage")))
        return nullptr;
    auto page = std::dynamic_pointer_cast<Quorvane::MainPage>(frame->Content());
    qt.host().activate_window();
    return page;
}

} // namespace qt_testing
