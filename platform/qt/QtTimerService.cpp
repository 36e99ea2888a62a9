// Each periodic timer runs on a work thread of its own against the steady clock; delays use Qt timers.
// SPDX-License-Identifier: MIT
#include "platform/qt/QtTimerService.h"

#include "platform/threading/WorkThread.h"

#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace platform::qt {

using threading::WorkThread;

class QtTimerService::PeriodicThread final : public PeriodicTimerHandle {
public:
    PeriodicThread(std::function<void()> tick, std::chrono::milliseconds period)
        : tick_(std::move(tick)), period_(period) {
        schedule(WorkThread::clock::now() + period_);
    }

    // Once this returns no tick runs any more, unless called from the tick itself: a page that
    // cancels its timers on the way out is not called after it has gone. Elsewhere than in the
    // tick it waits out a tick in progress; in the tick the thread ends after it.
    void cancel() override { thread_.stop(WorkThread::Pending::Drop); }

private:
    void schedule(WorkThread::clock::time_point due) {
        thread_.post_at(due, [this, due] { run(due); });
    }

    void run(WorkThread::clock::time_point due) {
        tick();
        // Ticks keep to a fixed grid from the start: a late tick does not push the later ones
        // back, and ticks missed while one ran long are dropped rather than fired in a burst. After
        // a cancel the work thread takes no more jobs, so the next tick is never posted.
        auto next = due + period_;
        const auto now = WorkThread::clock::now();
        while (next <= now)
            next += period_;
        schedule(next);
    }

    // An exception that escapes a tick ends the program, as on a thread of the tick's own; the
    // work thread, which would end only the job, never sees it.
    void tick() noexcept { tick_(); }

    std::function<void()> tick_;
    std::chrono::milliseconds period_;
    WorkThread thread_; // last: started once the members it uses exist
};

QtTimerService::QtTimerService(QtUiLoop& ui) : ui_(ui) {}

QtTimerService::~QtTimerService() {
    std::vector<std::shared_ptr<PeriodicThread>> timers;
    {
        std::lock_guard lock(mutex_);
        timers.swap(timers_);
    }
    for (const auto& timer : timers)
        timer->cancel();
}

std::shared_ptr<PeriodicTimerHandle> QtTimerService::create_periodic(std::function<void()> tick,
                                                                     std::chrono::milliseconds period) {
    if (period <= std::chrono::milliseconds::zero())
        throw std::invalid_argument("a periodic timer needs a positive period");
    auto timer = std::make_shared<PeriodicThread>(std::move(tick), period);
    std::lock_guard lock(mutex_);
    timers_.push_back(timer);
    return timer;
}

void QtTimerService::after(std::chrono::milliseconds delay, std::function<void()> done) {
    // Qt timers belong to the thread that starts them, and only the UI thread runs an event loop;
    // so the timer is started there, whichever thread asks.
    auto* context = ui_.context();
    ui_.post([context, delay, done = std::move(done)] {
        QTimer::singleShot(std::max(delay, std::chrono::milliseconds::zero()), Qt::PreciseTimer, context,
                           done);
    });
}

} // namespace platform::qt
