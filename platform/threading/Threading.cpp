// The dispatcher, timer and delay on top of the backend's UI queue and timer service.
// SPDX-License-Identifier: MIT
#include "platform/Backend.h"
#include "platform/threading/CoreDispatcher.h"
#include "platform/threading/ThreadPoolTimer.h"

namespace platform::threading {

AsyncAction CoreDispatcher::RunAsync(CoreDispatcherPriority, std::function<void()> work) const {
    AsyncAction action;
    backend().ui->post([action, work = std::move(work)] {
        try {
            work();
            action.complete();
        } catch (...) {
            action.fail(std::current_exception());
        }
    });
    return action;
}

bool CoreDispatcher::HasThreadAccess() const {
    return backend().ui->is_ui_thread();
}

ThreadPoolTimer ThreadPoolTimer::CreatePeriodicTimer(Handler handler, std::chrono::milliseconds period) {
    ThreadPoolTimer timer;
    timer.period_ = period;
    // The handler gets a copy of the timer without its handle: it only ever identifies the timer.
    ThreadPoolTimer identity;
    identity.period_ = period;
    timer.handle_ = backend().timers->create_periodic(
        [handler = std::move(handler), identity] { handler(identity); }, period);
    return timer;
}

void ThreadPoolTimer::Cancel() const {
    if (handle_)
        handle_->cancel();
}

AsyncAction Delay(std::chrono::milliseconds delay) {
    AsyncAction action;
    backend().timers->after(delay, [action] { action.complete(); });
    return action;
}

} // namespace platform::threading
