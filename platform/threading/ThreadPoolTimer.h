// Periodic timers on threads of their own, and the short awaitable delay.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Backend.h"
#include "platform/async/Async.h"

#include <chrono>
#include <functional>
#include <memory>

namespace platform::threading {

class ThreadPoolTimer {
public:
    using Handler = std::function<void(const ThreadPoolTimer&)>;

    // The handler is called once per period on a thread that is not the UI thread, until the
    // timer is cancelled or the process ends.
    static ThreadPoolTimer CreatePeriodicTimer(Handler handler, std::chrono::milliseconds period);

    void Cancel() const;
    std::chrono::milliseconds Period() const { return period_; }

private:
    std::shared_ptr<PeriodicTimerHandle> handle_;
    std::chrono::milliseconds period_{0};
};

// Completes after `delay`. Awaited on the UI thread, the awaiting coroutine resumes there.
AsyncAction Delay(std::chrono::milliseconds delay);

} // namespace platform::threading
