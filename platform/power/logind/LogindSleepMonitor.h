// Tells when the system is about to sleep and when it has woken, from logind's PrepareForSleep.
// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace sdbus {
class IConnection;
}

namespace platform::power::logind {

// Subscribes to org.freedesktop.login1.Manager's PrepareForSleep on the system bus and calls
// `on_prepare_for_sleep(true)` before a sleep, `(false)` after waking, on its own bus thread.
// The subscription follows whoever owns org.freedesktop.login1: without logind (or without a
// system bus) nothing is ever called and nothing fails. No sleep inhibitor is taken: the callback
// runs while the system goes to sleep, not before it.
class LogindSleepMonitor {
public:
    explicit LogindSleepMonitor(std::function<void(bool going_to_sleep)> on_prepare_for_sleep);
    ~LogindSleepMonitor();
    LogindSleepMonitor(const LogindSleepMonitor&) = delete;
    LogindSleepMonitor& operator=(const LogindSleepMonitor&) = delete;

    // Whether sleep notices can still arrive: false without a bus, or once the bus has gone.
    bool listening() const { return listening_.load(); }

private:
    struct Subscription;
    std::function<void(bool)> callback_;
    std::unique_ptr<sdbus::IConnection> connection_;
    std::unique_ptr<Subscription> subscription_;
    std::atomic<bool> listening_{false};
    std::thread loop_;
};

} // namespace platform::power::logind
