// logind's PrepareForSleep reaching the sleep monitor's callback, against python-dbusmock's logind;
// what the log says when logind or the bus is missing; a bus that never answers holds nothing up.
// SPDX-License-Identifier: MIT
#include "PrivateBus.h"

#include "platform/power/logind/LogindSleepMonitor.h"
#include "platform/testing/TestBackend.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace dbustest;
using platform::power::logind::LogindSleepMonitor;
using platform::testing::ScopedTestLog;

namespace {

// Runs a LogindSleepMonitor against a mocked logind, an absent one, a bus that dies, no bus at all
// and a bus that never answers. Notices collects what the monitor's callback delivers on another
// thread, and the log captured by ScopedTestLog shows what the monitor made of the bus. Tests wait
// for a state or a log line before they act, because a D-Bus signal sent before anyone listens is
// lost.
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";

// The callback runs on the monitor's thread while the test reads from its own, so one mutex guards
// both vectors. The callback holds a pointer to this object, which must therefore outlive the
// monitor; the tests declare it first.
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
    // Returns as soon as at least `count` notices are in, so surplus ones do not cause a timeout.
    // Comparing values() afterwards is what catches them.
    bool wait_for(std::size_t count) {
        std::unique_lock lock(mutex_);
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

bool wait_listening(const LogindSleepMonitor& monitor) {
    return eventually([&] { return monitor.listening(); });
}

std::size_t logged(ScopedTestLog& log, std::string_view part) {
    return log->matching(platform::log::power, part).size();
}

bool wait_logged(ScopedTestLog& log, std::string_view part) {
    return eventually([&] { return logged(log, part) > 0; });
}

// The mock emits the signal from its own process, so the sender is the connection that owns
// logind's name.
void prepare_for_sleep(DbusMock& logind, bool going_to_sleep) {
    logind.emit_signal(kLogindPath, kManager, "PrepareForSleep", "b", {sdbus::Variant(going_to_sleep)});
}

TEST(LogindSleepMonitor, PrepareForSleepReachesTheCallbackOnItsOwnThread) {
    PrivateBus bus;
    DbusMock logind(bus, "logind", "org.freedesktop.login1");
    Notices notices;
    LogindSleepMonitor monitor(notices.callback());
    ASSERT_TRUE(wait_listening(monitor));

    prepare_for_sleep(logind, true);
    {
        // The same signal from somebody who is not logind.
        auto impostor = sdbus::createObject(bus.connection(), kLogindPath);
        // Path, interface and member all match the real signal; only the sender differs, as the
        // test's connection does not own logind's name. If it got through, a second true would
        // appear among the values.
        auto signal = impostor->createSignal(kManager, "PrepareForSleep");
        signal << true;
        impostor->emitSignal(signal);
    }
    prepare_for_sleep(logind, false);

    ASSERT_TRUE(notices.wait_for(2));
    EXPECT_EQ(notices.values(), (std::vector<bool>{true, false}));
    for (const auto& thread : notices.threads())
        EXPECT_NE(thread, std::this_thread::get_id());
}

TEST(LogindSleepMonitor, ALogindThatStartsLaterIsFollowed) {
    ScopedTestLog log;
    PrivateBus bus;
    Notices notices;
    LogindSleepMonitor monitor(notices.callback());
    ASSERT_TRUE(wait_logged(log, "logind is not running (org.freedesktop.DBus.Error.NameHasNoOwner); sleep "
                                 "and wake-up will not be noticed until it starts"));

    DbusMock logind(bus, "logind", "org.freedesktop.login1");
    // The text ends where a unique connection name begins, as those start with a colon. Waiting
    // for this line keeps the signal below from being sent before the monitor follows the new
    // logind.
    ASSERT_TRUE(wait_logged(log, "logind is running (:"));
    prepare_for_sleep(logind, true);
    ASSERT_TRUE(notices.wait_for(1));
    EXPECT_EQ(notices.values(), (std::vector<bool>{true}));
    // Checked at the end, so a repeat of the message while logind was starting would be counted
    // too.
    EXPECT_EQ(logged(log, "logind is not running"), 1u);
}

TEST(LogindSleepMonitor, ABusThatGoesAwayEndsTheNoticesNotTheProgram) {
    ScopedTestLog log;
    PrivateBus bus;
    Notices notices;
    LogindSleepMonitor monitor(notices.callback());
    ASSERT_TRUE(wait_listening(monitor));
    bus.kill_daemon();
    EXPECT_TRUE(eventually([&] { return !monitor.listening(); }));
    EXPECT_TRUE(wait_logged(log, "lost the connection to the system bus ("));
}

TEST(LogindSleepMonitor, WithoutASystemBusNothingFails) {
    ScopedTestLog log;
    // Has to be in place before the monitor is made, so that its connection attempt meets the dead
    // address.
    ScopedSystemBusAddress nowhere("unix:path=/nonexistent/lm-test-bus");
    Notices notices;
    // The monitor lives and dies inside this statement, so its destruction without a bus is
    // exercised along with its construction.
    EXPECT_NO_THROW({
        LogindSleepMonitor monitor(notices.callback());
        EXPECT_TRUE(wait_logged(log, "cannot connect to the system bus (org.freedesktop.DBus.Error."));
        EXPECT_FALSE(monitor.listening());
    });
    EXPECT_TRUE(notices.values().empty());
}

// The monitor is made on the UI thread at start-up and destroyed when the program leaves.
TEST(LogindSleepMonitor, ABusThatNeverAnswersHoldsUpNeitherConstructionNorDestruction) {
    UnansweringBus hung;
    Notices notices;
    // Made on another thread so that this one can put a bound on the wait and report a blocked
    // constructor.
    auto made = std::async(std::launch::async,
                           [&] { return std::make_unique<LogindSleepMonitor>(notices.callback()); });
    ASSERT_EQ(made.wait_for(kGenerousBound), std::future_status::ready) << "construction waited for the bus";
    auto monitor = made.get();
    EXPECT_FALSE(monitor->listening());
    auto gone = std::async(std::launch::async, [&] { monitor.reset(); });
    EXPECT_EQ(gone.wait_for(kGenerousBound), std::future_status::ready) << "destruction waited for the bus";
}

} // namespace
