// The PrepareForSleep subscription on the system bus.
// SPDX-License-Identifier: MIT
#include "platform/power/logind/LogindSleepMonitor.h"

#include <sdbus-c++/sdbus-c++.h>

namespace platform::power::logind {

namespace {
// The sender rule is resolved by the bus to logind's current owner, so only logind's own signal
// reaches us, and a logind that starts later is followed without anything on our side.
constexpr const char* kPrepareForSleepRule =
    "type='signal',sender='org.freedesktop.login1',path='/org/freedesktop/login1',"
    "interface='org.freedesktop.login1.Manager',member='PrepareForSleep'";
} // namespace

struct LogindSleepMonitor::Subscription {
    sdbus::Slot match;
};

LogindSleepMonitor::LogindSleepMonitor(std::function<void(bool going_to_sleep)> on_prepare_for_sleep)
    : callback_(std::move(on_prepare_for_sleep)) {
    try {
        auto connection = sdbus::createSystemBusConnection();
        auto subscription = std::make_unique<Subscription>();
        subscription->match = connection->addMatch(kPrepareForSleepRule, [this](sdbus::Message& message) {
            // Nothing may unwind into sd-bus: a malformed signal or a failing callback ends here.
            try {
                bool going_to_sleep = false;
                message >> going_to_sleep;
                if (callback_)
                    callback_(going_to_sleep);
            } catch (...) {
            }
        });
        connection_ = std::move(connection);
        subscription_ = std::move(subscription);
        // Our own loop thread rather than sdbus-c++'s: its loop throws when the bus goes away
        // (the system bus restarting, a private test bus ending), and on its thread that would end
        // the program. Here it only ends the sleep notices.
        listening_ = true;
        loop_ = std::thread([this, connection = connection_.get()] {
            try {
                connection->enterEventLoop();
            } catch (...) {
            }
            listening_ = false;
        });
    } catch (const sdbus::Error&) {
        // No system bus: the program runs on without sleep notices.
    }
}

LogindSleepMonitor::~LogindSleepMonitor() {
    if (!connection_)
        return;
    // The loop thread must be gone before the match it dispatches to, and the match before the
    // connection it belongs to.
    try {
        connection_->leaveEventLoop();
    } catch (...) {
    }
    loop_.join();
    subscription_.reset();
    connection_.reset();
}

} // namespace platform::power::logind
