// Runs work on the UI thread and reports when it has run.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/async/Async.h"

#include <functional>

namespace platform::threading {

enum class CoreDispatcherPriority { Idle, Low, Normal, High };

class CoreDispatcher {
public:
    // Queues `work` on the UI thread; the action completes once it has run there (or fails with
    // what it threw).
    AsyncAction RunAsync(CoreDispatcherPriority priority, std::function<void()> work) const;
    bool HasThreadAccess() const;
};

} // namespace platform::threading
