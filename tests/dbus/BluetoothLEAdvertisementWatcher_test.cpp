// The watcher's own contract with any source: Status after each call, one Stopped per Stop, and
// the delivery gate at Stop. The source here is driven by hand, so reports can come late.
// SPDX-License-Identifier: MIT
#include "platform/Backend.h"
#include "platform/bluetooth/BluetoothLEAdvertisementWatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace platform::bluetooth;
using Status = BluetoothLEAdvertisementWatcherStatus;
using namespace std::chrono_literals;

namespace {

// An upper limit for waits, not a delay: a wait ends as soon as its condition holds, so the length
// only costs time in a failing run.
constexpr auto kGenerousBound = std::chrono::seconds(30);

// Polls from the calling thread about once a millisecond. The condition is tested before the
// deadline, so one that already holds returns true at once, and false comes only after the full
// bound. `ready` runs many times and must read shared state in a thread-safe way.
template <typename Predicate> bool eventually(Predicate ready) {
    const auto deadline = std::chrono::steady_clock::now() + kGenerousBound;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A source that records the calls and reports only when the test says, from the test's threads.
class ManualSource final : public AdvertisementSource {
public:
    explicit ManualSource(AdvertisementSink& sink) : sink(sink) {}
    // Neither call reports back to the sink. After a Stop the watcher therefore stays at Stopping
    // until the test sends `stop_done` itself.
    void start(const SignalStrengthSettings&) override { record("start"); }
    void stop() override { record("stop"); }
    // Fixed at false while the tests still expect Started, so the watcher's Status has to come
    // from its own calls and the sink's notices, not from here.
    bool scanning() const override { return false; }

    // Returns a copy made under the lock, so the caller can compare it while other threads go on
    // recording.
    std::vector<std::string> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    AdvertisementSink& sink;

private:
    void record(const char* call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(call);
    }
    std::mutex mutex_;
    std::vector<std::string> calls_;
};

class ManualService final : public platform::BluetoothService {
public:
    // Ownership goes to the caller and only a raw pointer is kept here, valid as long as the
    // caller keeps the source. A second call would overwrite the pointer with the newer source.
    std::unique_ptr<AdvertisementSource> create_source(AdvertisementSink& sink) override {
        auto made = std::make_unique<ManualSource>(sink);
        source = made.get();
        return made;
    }
    ManualSource* source = nullptr;
};

// Runs `report` on a thread of its own, as a source's thread would, and waits for it.
void from_source_thread(const std::function<void()>& report) {
    // Because of the join, whatever the report causes on that thread has happened when this
    // returns, and tests can check Status and events without waiting.
    std::thread(report).join();
}

class WatcherTest : public ::testing::Test {
protected:
    // The backend must be installed before the watcher is built, because building the watcher is
    // what creates the source. Some tests use `source()` before any Start, and it dereferences the
    // pointer set by `create_source`.
    WatcherTest() {
        backend_.bluetooth = &service_;
        platform::install_backend(backend_);
        watcher = std::make_unique<BluetoothLEAdvertisementWatcher>();
        watcher->Received([this](const auto&, const BluetoothLEAdvertisementReceivedEventArgs& args) {
            on_received(args.Advertisement().LocalName());
        });
        watcher->Stopped([this](const auto&, const auto&) {
            std::lock_guard lock(mutex_);
            // One entry per event: the size gives the number of Stopped events, the id the thread
            // that raised each.
            stopped_threads.push_back(std::this_thread::get_id());
        });
    }
    ~WatcherTest() override {
        // The watcher goes first, by hand. Left to member destruction it would outlive the mutex,
        // the lists and the service that its handlers and source use, since those are declared
        // after it or are destroyed earlier.
        watcher.reset();
        // The installed backend points to this fixture's `service_`, so an empty one takes its
        // place before the service is destroyed.
        platform::install_backend(platform::Backend{});
    }

    ManualSource& source() { return *service_.source; }
    void report(const char16_t* name) {
        from_source_thread([&] { source().sink.advertisement_received(name, -60); });
    }
    std::size_t stopped_events() {
        std::lock_guard lock(mutex_);
        return stopped_threads.size();
    }
    std::vector<std::u16string> received() {
        std::lock_guard lock(mutex_);
        return received_;
    }

    std::function<void(const std::u16string&)> on_received_hook;
    std::unique_ptr<BluetoothLEAdvertisementWatcher> watcher;
    std::vector<std::thread::id> stopped_threads;

private:
    void on_received(const std::u16string& name) {
        // The hook runs before the lock is taken and before the name is recorded. It may therefore
        // block or call Stop without holding `mutex_`, and a name whose hook stopped the watcher
        // is still recorded.
        if (on_received_hook)
            on_received_hook(name);
        std::lock_guard lock(mutex_);
        received_.push_back(name);
    }

    ManualService service_;
    platform::Backend backend_;
    std::mutex mutex_;
    std::vector<std::u16string> received_;
};

using Calls = std::vector<std::string>;

TEST_F(WatcherTest, StatusFollowsTheCallsAndEachStopRaisesOneStopped) {
    EXPECT_EQ(watcher->Status(), Status::Created);
    watcher->Stop();
    EXPECT_EQ(watcher->Status(), Status::Created) << "stopping a watcher never started does nothing";
    EXPECT_EQ(source().calls(), Calls{});

    watcher->Start();
    watcher->Start();
    EXPECT_EQ(watcher->Status(), Status::Started);
    EXPECT_EQ(source().calls(), Calls{"start"}) << "starting a started watcher leaves it as it is";

    watcher->Stop();
    EXPECT_EQ(watcher->Status(), Status::Stopping) << "until the source has stopped";
    watcher->Stop();
    EXPECT_EQ(source().calls(), (Calls{"start", "stop"}));
    from_source_thread([&] { source().sink.stop_done(); });
    EXPECT_EQ(watcher->Status(), Status::Stopped);
    // An assertion that ends the test, since the next line reads element 0.
    ASSERT_EQ(stopped_events(), 1u);
    EXPECT_NE(stopped_threads.at(0), std::this_thread::get_id()) << "raised on the source's thread";

    watcher->Stop();
    EXPECT_EQ(stopped_events(), 1u) << "stopping a stopped watcher does nothing";
}

TEST_F(WatcherTest, StartStopStartEndsStartedWhateverTheSourceAnswersLate) {
    watcher->Start();
    watcher->Stop();
    watcher->Start();
    EXPECT_EQ(watcher->Status(), Status::Started);
    EXPECT_EQ(source().calls(), (Calls{"start", "stop", "start"})) << "in call order";
    // This answers the first Stop, after the second Start. It still raises that Stop's one Stopped
    // event but leaves Status alone.
    from_source_thread([&] { source().sink.stop_done(); });
    EXPECT_EQ(watcher->Status(), Status::Started) << "the later Start decides";
    EXPECT_EQ(stopped_events(), 1u);
    report(u"after the second start");
    EXPECT_EQ(received(), std::vector<std::u16string>{u"after the second start"});
}

TEST_F(WatcherTest, ASourceGivingUpAbortsAStartedWatcherOnly) {
    watcher->Start();
    from_source_thread([&] { source().sink.scanning_aborted(); });
    EXPECT_EQ(watcher->Status(), Status::Aborted);
    EXPECT_EQ(stopped_events(), 1u);
    report(u"after giving up");
    EXPECT_TRUE(received().empty());

    watcher->Stop();
    EXPECT_EQ(source().calls(), (Calls{"start"})) << "an aborted watcher is not started";
    watcher->Start();
    EXPECT_EQ(watcher->Status(), Status::Started);

    watcher->Stop();
    // The earlier abort raised the one event counted below. An abort during Stopping adds none and
    // does not move Status on; only `stop_done` would.
    from_source_thread([&] { source().sink.scanning_aborted(); });
    EXPECT_EQ(watcher->Status(), Status::Stopping) << "a stop on its way reports the end itself";
    EXPECT_EQ(stopped_events(), 1u);
}

// Of five reports two pass, those sent between a Start and the next Stop. The third comes while
// Status is still Stopping, so the gate must close at Stop and not at the source's answer.
TEST_F(WatcherTest, NoReceivedOnceStopHasReturned) {
    report(u"before any start");
    watcher->Start();
    report(u"started");
    watcher->Stop();
    report(u"still on its way after the stop");
    from_source_thread([&] { source().sink.stop_done(); });
    report(u"after the stop");
    watcher->Start();
    report(u"started again");
    EXPECT_EQ(received(), (std::vector<std::u16string>{u"started", u"started again"}));
}

TEST_F(WatcherTest, StopWaitsOutAReceivedHandlerRunningOnAnotherThread) {
    std::mutex mutex;
    std::condition_variable changed;
    bool in_handler = false, release = false;
    std::atomic<bool> stop_returned{false};
    // Starts as true, so the final check also fails if the handler never reaches its last line.
    bool stop_had_returned_when_handler_ended = true;
    on_received_hook = [&](const std::u16string&) {
        std::unique_lock lock(mutex);
        in_handler = true;
        changed.notify_all();
        // Bounded, so that a test that ends early cannot leave the handler blocked for good.
        changed.wait_for(lock, kGenerousBound, [&] { return release; });
        stop_had_returned_when_handler_ended = stop_returned.load();
    };

    watcher->Start();
    std::thread source_thread([&] { source().sink.advertisement_received(u"slow", -60); });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, kGenerousBound, [&] { return in_handler; }));
    }
    std::thread stopper([&] {
        watcher->Stop();
        stop_returned = true;
    });
    // Stopping becomes visible while Stop is still waiting, which shows that Stop has begun before
    // the handler is released.
    ASSERT_TRUE(eventually([&] { return watcher->Status() == Status::Stopping; }));
    std::this_thread::sleep_for(50ms); // time for a Stop that does not wait to return
    {
        std::lock_guard lock(mutex);
        release = true;
        changed.notify_all();
    }
    // Both joins come before the plain bool is read, so the handler's write to it is visible here.
    source_thread.join();
    stopper.join();
    EXPECT_FALSE(stop_had_returned_when_handler_ended);
}

TEST_F(WatcherTest, AReceivedHandlerMayStopTheWatcher) {
    // This Stop runs on the thread of the handler it would otherwise wait for. It has to return
    // without waiting for that handler, or the report would never end.
    on_received_hook = [&](const std::u16string&) {
        watcher->Stop();
    };
    watcher->Start();
    report(u"stops the watcher");
    EXPECT_EQ(watcher->Status(), Status::Stopping);
    report(u"dropped");
    EXPECT_EQ(received(), std::vector<std::u16string>{u"stops the watcher"});
}

} // namespace
