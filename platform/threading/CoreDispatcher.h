// Runs work on the UI thread and reports when it has run.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/async/Async.h"

#include <functional>

namespace platform::threading {

// The UI queue has one priority: work runs in the order it was queued. The page passes Normal, as
// the platform's call takes a priority, and nothing here would order by another.
enum class CoreDispatcherPriority { Normal };

class CoreDispatcher {
public:
    // Queues `work` at the back of the UI thread's queue; the action completes once it has run
    // there (or fails with what it threw).
    AsyncAction RunAsync(CoreDispatcherPriority priority, std::function<void()> work) const;
    bool HasThreadAccess() const;
};

} // namespace platform::threading
