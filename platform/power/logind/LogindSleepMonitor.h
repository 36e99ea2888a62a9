// Tells when the system is about to sleep and when it has woken, from logind's PrepareForSleep.
// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>

namespace platform::power::logind {

// Subscribes to org.freedesktop.login1.Manager's PrepareForSleep on the system bus and calls
// `on_prepare_for_sleep(true)` before a sleep, `(false)` after waking, on its own bus thread.
// The subscription follows whoever owns org.freedesktop.login1: without logind (or without a
// system bus) nothing is ever called and nothing fails; the log says so once. No sleep inhibitor
// is taken: the callback runs while the system goes to sleep, not before it.
//
// Construction only starts the bus thread, which connects and subscribes; neither construction
// nor destruction waits for the bus (should the bus daemon hang, the thread is left to finish by
// itself after a short wait, and the callback is not called any more).
class LogindSleepMonitor {
public:
    explicit LogindSleepMonitor(std::function<void(bool going_to_sleep)> on_prepare_for_sleep);
    ~LogindSleepMonitor();
    LogindSleepMonitor(const LogindSleepMonitor&) = delete;
    LogindSleepMonitor& operator=(const LogindSleepMonitor&) = delete;

    // Whether sleep notices can arrive: false until subscribed, without a bus, and once the bus
    // has gone.
    bool listening() const;

private:
    class Listener;
    std::unique_ptr<Listener> listener_;
};

} // namespace platform::power::logind
