// The UI queue on the Qt event loop: queued calls into the main thread.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Backend.h"

#include <QObject>

#include <atomic>
#include <cstddef>
#include <functional>

namespace platform::qt {

class QtUiLoop final : public UiLoop {
public:
    // Must be made on the thread that runs the Qt event loop.
    QtUiLoop();

    void post(std::function<void()> work) override;
    bool is_ui_thread() const override;

    // Work posted and not yet run. Tests pump the event loop until this is zero.
    std::size_t pending() const { return pending_.load(); }

    // The object whose thread is the UI thread; single-shot timers and dialogs hang off it.
    QObject* context() { return &context_; }

private:
    QObject context_;
    std::atomic<std::size_t> pending_{0};
};

} // namespace platform::qt
