// logind's PrepareForSleep reaching the sleep monitor's callback, against python-dbusmock's logind.
// SPDX-License-Identifier: MIT
#include "PrivateBus.h"

#include "platform/power/logind/LogindSleepMonitor.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

using namespace dbustest;
using platform::power::logind::LogindSleepMonitor;

namespace {

// Checks that PrepareForSleep signals from a mock logind arrive at the sleep monitor's callback as
// booleans. The callback runs on another thread, so Notices collects the values under a mutex and
// the tests block in wait_for before they compare. Where a bus is used, PrivateBus is constructed
// first, because it sets the address that a system bus connection opens.
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";

// The callback captures this object by pointer, so a Notices must be declared before the monitor
// that holds the callback and thus be destroyed after it.
class Notices {
public:
    std::function<void(bool)> callback() {
        return [this](bool going_to_sleep) {
            std::lock_guard lock(mutex_);
            values_.push_back(going_to_sleep);
            threads_.push_back(std::this_thread::get_id());
            changed_.notify_all();
        };
    }
    bool wait_for(std::size_t count) {
        std::unique_lock lock(mutex_);
        // The predicate is checked before sleeping, so notices that came before the wait count
        // too.
        return changed_.wait_for(lock, kGenerousBound, [&] { return values_.size() >= count; });
    }
    std::vector<bool> values() {
        std::lock_guard lock(mutex_);
        return values_;
    }
    std::vector<std::thread::id> threads() {
        std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<bool> values_;
    std::vector<std::thread::id> threads_;
};

void prepare_for_sleep(DbusMock& logind, bool going_to_sleep) {
    logind.emit_signal(kLogindPath, kManager, "PrepareForSleep", "b", {sdbus::Variant(going_to_sleep)});
}

TEST(LogindSleepMonitor, PrepareForSleepReachesTheCallbackOnItsOwnThread) {
    PrivateBus bus;
    DbusMock logind(bus, "logind", "org.freedesktop.login1");
    Notices notices;
    LogindSleepMonitor monitor(notices.callback());

    prepare_for_sleep(logind, true);
    {
        // The same signal from somebody who is not logind.
        auto impostor = sdbus::createObject(bus.connection(), kLogindPath);
        // Path, interface and member match the real signal; only the sending connection differs.
        auto signal = impostor->createSignal(kManager, "PrepareForSleep");
        signal << true;
        impostor->emitSignal(signal);
    }
    // This call leaves on the same connection as the impostor's signal and after it, so the daemon
    // handles the impostor first. Had that signal been accepted, the values would begin true, true
    // and the comparison below would fail.
    prepare_for_sleep(logind, false);

    ASSERT_TRUE(notices.wait_for(2));
    EXPECT_EQ(notices.values(), (std::vector<bool>{true, false}));
    for (const auto& thread : notices.threads())
        EXPECT_NE(thread, std::this_thread::get_id());
}

TEST(LogindSleepMonitor, ALogindThatStartsLaterIsFollowed) {
    PrivateBus bus;
    Notices notices;
    LogindSleepMonitor monitor(notices.callback());

    // The monitor already exists here, while nobody owns logind's name yet.
    DbusMock logind(bus, "logind", "org.freedesktop.login1");
    prepare_for_sleep(logind, true);
    ASSERT_TRUE(notices.wait_for(1));
    EXPECT_EQ(notices.values(), (std::vector<bool>{true}));
}

TEST(LogindSleepMonitor, ABusThatGoesAwayEndsTheNoticesNotTheProgram) {
    PrivateBus bus;
    Notices notices;
    LogindSleepMonitor monitor(notices.callback());
    ASSERT_TRUE(monitor.listening());
    bus.kill_daemon();
    // The loss of the bus is noticed asynchronously, so the state is polled up to a deadline.
    const auto until = std::chrono::steady_clock::now() + kGenerousBound;
    while (monitor.listening() && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    EXPECT_FALSE(monitor.listening());
}

TEST(LogindSleepMonitor, WithoutASystemBusNothingFails) {
    const char* previous = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    // Copied, because the setenv below may invalidate the pointer that getenv returned.
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/lm-test-bus", 1);
    Notices notices;
    EXPECT_NO_THROW({
        LogindSleepMonitor monitor(notices.callback());
        EXPECT_FALSE(monitor.listening());
    });
    EXPECT_TRUE(notices.values().empty());
    if (saved)
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", saved->c_str(), 1);
    else
        ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

} // namespace
