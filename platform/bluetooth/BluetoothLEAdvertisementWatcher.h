// The advertisement watcher as the page sees it.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/bluetooth/AdvertisementSource.h"
#include "platform/ui/Event.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace platform::bluetooth {

class BluetoothSignalStrengthFilter {
public:
    std::optional<std::int16_t> InRangeThresholdInDBm() const { return s_.in_range_dbm; }
    void InRangeThresholdInDBm(std::optional<std::int16_t> v) { s_.in_range_dbm = v; }
    std::optional<std::int16_t> OutOfRangeThresholdInDBm() const { return s_.out_of_range_dbm; }
    void OutOfRangeThresholdInDBm(std::optional<std::int16_t> v) { s_.out_of_range_dbm = v; }
    std::optional<std::chrono::milliseconds> OutOfRangeTimeout() const { return s_.out_of_range_timeout; }
    void OutOfRangeTimeout(std::optional<std::chrono::milliseconds> v) { s_.out_of_range_timeout = v; }
    // Reports are never sampled: every one that passes the thresholds is delivered, so there is no
    // interval to set.
    std::optional<std::chrono::milliseconds> SamplingInterval() const { return std::nullopt; }

    // Read by Start alone, so a change made while scanning does not reach the source by itself.
    const SignalStrengthSettings& settings() const { return s_; }

private:
    SignalStrengthSettings s_;
};

enum class BluetoothLEScanningMode { Passive, Active };
enum class BluetoothLEAdvertisementWatcherStatus { Created, Started, Stopping, Stopped, Aborted };

class BluetoothLEAdvertisement {
public:
    // Taken by value and moved, so the advertisement owns its text and does not depend on the
    // source's string.
    explicit BluetoothLEAdvertisement(std::u16string local_name) : local_name_(std::move(local_name)) {}
    const std::u16string& LocalName() const { return local_name_; }

private:
    std::u16string local_name_;
};

class BluetoothLEAdvertisementReceivedEventArgs {
public:
    BluetoothLEAdvertisementReceivedEventArgs(std::u16string local_name, std::int16_t rssi)
        : advertisement_(std::move(local_name)), rssi_(rssi) {}
    const BluetoothLEAdvertisement& Advertisement() const { return advertisement_; }
    std::int16_t RawSignalStrengthInDBm() const { return rssi_; }

private:
    BluetoothLEAdvertisement advertisement_;
    std::int16_t rssi_;
};

struct BluetoothLEAdvertisementWatcherStoppedEventArgs {};

// Start() and Stop() return at once: the source does their work on its own thread, in call order.
// Status() tells what was asked and how it went, as the platform's watcher does: Started from
// Start() on (also while no radio can scan yet: the source keeps trying), Stopping from Stop()
// until the source has stopped, then Stopped, with the Stopped event raised once per Stop() on the
// source's thread; Aborted, with the Stopped event, when the source gave up by itself.
//
// Delivery is gated at the call: once Stop() has returned, no Received is raised until the next
// Start(), and a report still on its way is dropped. A Received handler that is running when
// Stop() is called on another thread finishes before Stop() returns.
class BluetoothLEAdvertisementWatcher final : private AdvertisementSink {
public:
    using ReceivedEvent =
        Event<const BluetoothLEAdvertisementWatcher&, const BluetoothLEAdvertisementReceivedEventArgs&>;
    using StoppedEvent =
        Event<const BluetoothLEAdvertisementWatcher&, const BluetoothLEAdvertisementWatcherStoppedEventArgs&>;

    // Creates an idle watcher on the installed backend's scanner.
    BluetoothLEAdvertisementWatcher();
    ~BluetoothLEAdvertisementWatcher() override;
    // Not copyable, because the source is created with a reference to this very object.
    BluetoothLEAdvertisementWatcher(const BluetoothLEAdvertisementWatcher&) = delete;
    BluetoothLEAdvertisementWatcher& operator=(const BluetoothLEAdvertisementWatcher&) = delete;

    BluetoothSignalStrengthFilter& SignalStrengthFilter() { return filter_; }
    const BluetoothSignalStrengthFilter& SignalStrengthFilter() const { return filter_; }
    // Always active: BlueZ, the radio this runs on, scans actively, since its passive mode needs
    // its experimental switch and root. There is no mode to choose.
    BluetoothLEScanningMode ScanningMode() const { return BluetoothLEScanningMode::Active; }
    BluetoothLEAdvertisementWatcherStatus Status() const { return status_.load(); }

    // Neither fails nor waits for the radio; starting a started watcher leaves it started,
    // stopping one that is not started does nothing.
    void Start();
    void Stop();

    event_token Received(ReceivedEvent::Handler handler) { return received_.add(std::move(handler)); }
    void Received(event_token token) { received_.remove(token); }
    event_token Stopped(StoppedEvent::Handler handler) { return stopped_.add(std::move(handler)); }
    void Stopped(event_token token) { stopped_.remove(token); }

    std::size_t received_handler_count() const { return received_.size(); }
    std::size_t stopped_handler_count() const { return stopped_.size(); }

private:
    void advertisement_received(const std::u16string& local_name, std::int16_t rssi_dbm) override;
    void stop_done() override;
    void scanning_aborted() override;
    // Waits for a Received handler running on another thread to return.
    void wait_out_delivery();

    BluetoothSignalStrengthFilter filter_;
    std::atomic<BluetoothLEAdvertisementWatcherStatus> status_{
        BluetoothLEAdvertisementWatcherStatus::Created};
    ReceivedEvent received_;
    StoppedEvent stopped_;
    // Serialises Start, Stop and the source's status reports. Never held while waiting for a
    // delivery, so a Received handler may itself call Start or Stop.
    std::mutex control_;
    // Held while a Received is raised; `delivering_` is the gate it checks.
    std::mutex delivery_;
    std::atomic<bool> delivering_{false};
    std::atomic<std::thread::id> delivering_thread_{};
    // Declared last so the events and the status already exist when the constructor gives the
    // source this watcher as its sink.
    std::unique_ptr<AdvertisementSource> source_;
};

} // namespace platform::bluetooth
