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
    std::optional<std::chrono::milliseconds> sampling_interval;
    friend bool operator==(const SignalStrengthSettings&, const SignalStrengthSettings&) = default;
};

// Receives a source's reports, on the source's own thread (never the UI thread).
class AdvertisementSink {
public:
    virtual ~AdvertisementSink() = default;
    virtual void advertisement_received(const std::u16string& local_name, std::int16_t rssi_dbm) = 0;
    // Scanning ended without being asked (radio gone, stack gone) or could not begin.
    virtual void scanning_stopped() = 0;
};

class AdvertisementSource {
public:
    virtual ~AdvertisementSource() = default;
    // Both never fail and are idempotent: starting a scanning source leaves it scanning, stopping
    // one that does not scan does nothing.
    virtual void start(const SignalStrengthSettings& settings) = 0;
    virtual void stop() = 0;
    virtual bool scanning() const = 0;
};

} // namespace platform::bluetooth
