// Queues work into the Qt event loop of the main thread.
// SPDX-License-Identifier: MIT
#include "platform/qt/QtUiLoop.h"

#include <QMetaObject>
#include <QThread>

namespace platform::qt {

QtUiLoop::QtUiLoop() = default;

void QtUiLoop::post(std::function<void()> work) {
    ++pending_;
    // A queued call always goes through the event queue, even from the UI thread itself, so work
    // posted by a handler never runs inside that handler.
    QMetaObject::invokeMethod(
        &context_,
        [this, work = std::move(work)] {
            // Counted down before the work runs: work that throws still leaves the count right.
            --pending_;
            work();
        },
        Qt::QueuedConnection);
}

bool QtUiLoop::is_ui_thread() const {
    return QThread::currentThread() == context_.thread();
}

} // namespace platform::qt
