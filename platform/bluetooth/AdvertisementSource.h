// What a backend's advertisement scanner provides to the watcher.
// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace platform::bluetooth {

// The signal-strength settings a source applies before it delivers anything.
struct SignalStrengthSettings {
    std::optional<std::int16_t> in_range_dbm;
    std::optional<std::int16_t> out_of_range_dbm;
    std::optional<std::chrono::milliseconds> out_of_range_timeout;
    friend bool operator==(const SignalStrengthSettings&, const SignalStrengthSettings&) = default;
};

// Receives a source's reports, on the source's own thread (never the thread that calls start()
// or stop()).
class AdvertisementSink {
public:
    virtual ~AdvertisementSink() = default;
    virtual void advertisement_received(const std::u16string& local_name, std::int16_t rssi_dbm) = 0;
    // One for each stop(), in call order, once the source has done what stopping asks.
    virtual void stop_done() = 0;
    // Scanning ended without being asked and the source will not resume it by itself.
    virtual void scanning_aborted() = 0;
};

class AdvertisementSource {
public:
    virtual ~AdvertisementSource() = default;
    // Both return at once and never fail: the work goes to the source's own thread, in call order,
    // so the last call decides where the source ends up. Starting a started source changes nothing,
    // stopping one that is not started does nothing but answer with stop_done().
    //
    // A started source keeps trying to scan while it cannot (no radio, radio off, the stack
    // restarting) and scans again as soon as it can, without another start().
    virtual void start(const SignalStrengthSettings& settings) = 0;
    virtual void stop() = 0;
    // Whether the source scans right now; for diagnostics and tests.
    virtual bool scanning() const = 0;
};

} // namespace platform::bluetooth
