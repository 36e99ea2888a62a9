// Each periodic timer runs on its own thread against the steady clock; delays use Qt timers.
// SPDX-License-Identifier: MIT
#include "platform/qt/QtTimerService.h"

#include <QTimer>

#include <condition_variable>
#include <stdexcept>
#include <thread>

namespace platform::qt {

class QtTimerService::PeriodicThread final : public PeriodicTimerHandle {
public:
    PeriodicThread(std::function<void()> tick, std::chrono::milliseconds period)
        : tick_(std::move(tick)), period_(period), thread_([this] { loop(); }) {}

    ~PeriodicThread() override {
        cancel();
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach();
        else if (thread_.joinable())
            thread_.join();
    }

    // Once this returns no tick runs any more, unless called from the tick itself: a page that
    // cancels its timers on the way out is not called after it has gone.
    void cancel() override {
        std::unique_lock lock(mutex_);
        stopped_ = true;
        cv_.notify_all();
        if (std::this_thread::get_id() != thread_.get_id())
            cv_.wait(lock, [this] { return !ticking_; });
    }

    void join() {
        if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
            thread_.join();
    }

private:
    void loop() {
        using clock = std::chrono::steady_clock;
        // Ticks keep to a fixed grid from the start: a late tick does not push the later ones
        // back, and ticks missed while one ran long are dropped rather than fired in a burst.
        auto next = clock::now() + period_;
        std::unique_lock lock(mutex_);
        for (;;) {
            if (cv_.wait_until(lock, next, [this] { return stopped_; }))
                return;
            ticking_ = true;
            lock.unlock();
            tick_();
            lock.lock();
            ticking_ = false;
            cv_.notify_all();
            next += period_;
            auto now = clock::now();
            while (next <= now)
                next += period_;
        }
    }

    std::function<void()> tick_;
    std::chrono::milliseconds period_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool stopped_ = false;
    bool ticking_ = false;
    std::thread thread_; // last: started once the members it uses exist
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
    for (const auto& timer : timers)
        timer->join();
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
