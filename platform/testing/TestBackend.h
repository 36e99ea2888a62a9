// The testing backend: a hand-pumped UI queue, a virtual clock, a scripted advertiser, in-memory
// settings, scripted dialogs and picker. Deterministic: nothing here sleeps.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Backend.h"
#include "platform/bluetooth/AdvertisementSource.h"
#include "platform/log/Log.h"
#include "platform/testing/TestApplicationHost.h"
#include "platform/threading/WorkThread.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform::testing {

// A thread that runs handed-over jobs one at a time; the hand-over can wait for the job's end.
using JobThread = threading::WorkThread;

class TestUiLoop final : public UiLoop {
public:
    void post(std::function<void()> work) override;
    bool is_ui_thread() const override { return std::this_thread::get_id() == ui_thread_; }

    // Runs queued work, including work queued meanwhile, until the queue is empty. Returns the
    // number of items run.
    std::size_t run_pending();
    bool has_pending() const;

private:
    std::thread::id ui_thread_ = std::this_thread::get_id();
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

// Virtual time: periodic timers and delays fire when the test advances the clock, on the clock's
// own thread (never the UI thread).
class VirtualClock final : public TimerService {
public:
    using duration = std::chrono::milliseconds;

    std::shared_ptr<PeriodicTimerHandle> create_periodic(std::function<void()> tick,
                                                         duration period) override;
    void after(duration delay, std::function<void()> done) override;

    duration now() const;
    // The time of the next due event, if any.
    std::optional<duration> next_due() const;
    // Fires the earliest event due at or before `limit` and moves the clock to it; false if none.
    bool fire_next(duration limit);
    void set_now(duration t);
    std::size_t periodic_timer_count() const;
    std::vector<duration> periodic_timer_periods() const;

private:
    struct Periodic;
    struct OneShot {
        duration due;
        std::uint64_t seq;
        std::function<void()> done;
    };
    mutable std::mutex mutex_;
    duration now_{0};
    std::uint64_t seq_ = 0;
    std::vector<std::shared_ptr<Periodic>> periodic_;
    std::vector<OneShot> one_shots_;
    JobThread thread_;
};

// Scripted advertisements, delivered to scanning watchers on the advertiser's own thread.
class ScriptedAdvertiser final : public BluetoothService {
public:
    std::unique_ptr<bluetooth::AdvertisementSource>
    create_source(bluetooth::AdvertisementSink& sink) override;

    // Delivers one advertisement to every scanning source and waits until it has been handled.
    void advertise(const std::u16string& local_name, std::int16_t rssi_dbm = -60);
    // Queues an advertisement without waiting; wait_delivered() waits for the queue, which also
    // holds the stop notices.
    void advertise_async(const std::u16string& local_name, std::int16_t rssi_dbm = -60);
    void wait_delivered();
    // Tells every scanning source's watcher that scanning ended for good without being asked.
    void stop_unasked();

    int start_calls() const;
    int stop_calls() const;
    bool any_scanning() const;
    std::optional<bluetooth::SignalStrengthSettings> last_settings() const;
    // Number of advertisements handed to a sink so far.
    int delivered() const;

private:
    class Source;
    friend class Source;
    mutable std::mutex mutex_;
    std::vector<Source*> sources_;
    int start_calls_ = 0, stop_calls_ = 0, delivered_ = 0;
    std::optional<bluetooth::SignalStrengthSettings> last_settings_;
    JobThread thread_;
};

class MemorySettings final : public SettingsStore {
public:
    bool has(const std::u16string& key) const override;
    std::optional<std::u16string> get(const std::u16string& key) const override;
    void set(const std::u16string& key, const std::u16string& value) override;

    std::map<std::u16string, std::u16string> snapshot() const;
    void clear();
    int write_count() const;

private:
    mutable std::mutex mutex_;
    std::map<std::u16string, std::u16string> values_;
    int writes_ = 0;
};

class ScriptedDialogs final : public DialogService {
public:
    void show_message(const std::u16string& content, std::function<void()> closed) override;

    // Messages still open, oldest first.
    std::vector<std::u16string> open() const;
    // Every message shown so far, in order.
    std::vector<std::u16string> shown() const;
    // Closes the oldest open message (the user presses its button); false if none is open.
    bool close_oldest();
    void clear_history();

private:
    mutable std::mutex mutex_;
    std::deque<std::pair<std::u16string, std::function<void()>>> open_;
    std::vector<std::u16string> shown_;
};

class ScriptedPicker final : public FilePickerService {
public:
    void pick_single_file(const PickerRequest& request,
                          std::function<void(std::optional<std::filesystem::path>)> done) override;

    // The answer the next picker gives at once; without one the picker stays open until answer().
    void script(std::optional<std::filesystem::path> choice);
    bool is_open() const;
    void answer(std::optional<std::filesystem::path> choice);
    std::vector<PickerRequest> requests() const;

private:
    mutable std::mutex mutex_;
    std::deque<std::optional<std::filesystem::path>> scripted_;
    std::function<void(std::optional<std::filesystem::path>)> pending_;
    std::vector<PickerRequest> requests_;
};

// Runs file work on a thread of its own, so awaiting it really suspends.
class TestWorkers final : public WorkerService {
public:
    void run(std::function<void()> work) override { thread_.post(std::move(work)); }
    void wait_idle() { thread_.wait_idle(); }

private:
    JobThread thread_;
};

// Keeps every log line so tests can read what the program said.
class TestLog final : public log::Sink {
public:
    struct Line {
        log::Level level;
        std::string category;
        std::string message;
    };
    void write(log::Level level, std::string_view category, std::string_view message) override;
    std::vector<Line> lines() const;
    // The lines of `category` whose message contains `part`.
    std::vector<Line> matching(std::string_view category, std::string_view part) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
};

// Installs a TestLog as the log sink for its lifetime.
class ScopedTestLog {
public:
    ScopedTestLog() : previous_(log::set_sink(&log_)) {}
    ~ScopedTestLog() { log::set_sink(previous_); }
    ScopedTestLog(const ScopedTestLog&) = delete;
    ScopedTestLog& operator=(const ScopedTestLog&) = delete;
    TestLog& operator*() { return log_; }
    TestLog* operator->() { return &log_; }

private:
    TestLog log_;
    log::Sink* previous_;
};

// Owns one of each service and installs them as the backend. Settings can be shared between two
// backends so a second page sees what the first stored, as after a restart; so can the data folder
// (where the access list lives), which stays with the backend that made it.
class TestBackend {
public:
    explicit TestBackend(std::shared_ptr<MemorySettings> settings = std::make_shared<MemorySettings>());
    TestBackend(std::shared_ptr<MemorySettings> settings, std::filesystem::path shared_data_dir);
    ~TestBackend();

    TestUiLoop& ui() { return ui_; }
    VirtualClock& clock() { return clock_; }
    ScriptedAdvertiser& bluetooth() { return bluetooth_; }
    MemorySettings& settings() { return *settings_; }
    std::shared_ptr<MemorySettings> shared_settings() const { return settings_; }
    ScriptedDialogs& dialogs() { return dialogs_; }
    ScriptedPicker& picker() { return picker_; }
    TestWorkers& workers() { return workers_; }
    TestApplicationHost& app() { return app_; }
    TestLog& log() { return *log_; }
    const std::filesystem::path& temp_dir() const { return temp_dir_; }
    const std::filesystem::path& data_dir() const { return data_dir_; }

    // Runs the UI queue and waits for file work until both are idle.
    void pump();
    // Advances virtual time by `span`, firing each due timer or delay in order and pumping after
    // each, the way real time would interleave them.
    void run_for(std::chrono::milliseconds span);

private:
    ScopedTestLog log_;
    TestUiLoop ui_;
    VirtualClock clock_;
    ScriptedAdvertiser bluetooth_;
    std::shared_ptr<MemorySettings> settings_;
    ScriptedDialogs dialogs_;
    ScriptedPicker picker_;
    TestWorkers workers_;
    std::filesystem::path temp_dir_;
    std::filesystem::path data_dir_;
    TestApplicationHost app_;
};

} // namespace platform::testing
