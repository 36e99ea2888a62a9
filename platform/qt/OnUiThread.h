// UI work asked for from any thread: done at once on the UI thread, queued there from elsewhere.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/qt/QtUiLoop.h"

#include <functional>
#include <utility>

namespace platform::qt {

// Widgets may only be made on the UI thread. Asked for there, the work is done before the call
// returns, so a dialog is open by the time the caller goes on; asked for from another thread, it
// waits its turn in the UI queue.
inline void on_ui_thread(QtUiLoop& ui, std::function<void()> work) {
    if (ui.is_ui_thread())
        work();
    else
        ui.post(std::move(work));
}

} // namespace platform::qt
