// The signal-strength range filter an advertisement source applies to each device's reports.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/bluetooth/AdvertisementSource.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace platform::bluetooth {

// Decides, per device, whether a report is delivered. A device comes into range with a report at
// the in-range threshold or stronger; while in range, each report at the out-of-range threshold or
// stronger keeps it there and is delivered; it drops out of range once no such report has come for
// the out-of-range timeout. Reports of a device out of range are not delivered.
//
// Time is passed in by the caller (a monotonic clock in the backend, fixed values in tests), so
// the gate itself never reads a clock.
//
// Settings left unset: no in-range threshold lets any report bring a device into range; no
// out-of-range threshold keeps the in-range threshold for staying in range; no timeout means a
// device never drops out by time alone.
class SignalStrengthGate {
public:
    using time_point = std::chrono::steady_clock::time_point;

    SignalStrengthGate() = default;
    explicit SignalStrengthGate(const SignalStrengthSettings& settings) : settings_(settings) {}

    // Whether this report of `device` is delivered; updates the device's range state.
    bool admit(const std::string& device, std::int16_t rssi_dbm, time_point now);

    bool in_range(const std::string& device, time_point now) const;
    // Drops what the gate knows of one device (it has gone away) or of all of them.
    void forget(const std::string& device) { last_kept_.erase(device); }
    void reset() { last_kept_.clear(); }

    const SignalStrengthSettings& settings() const { return settings_; }

private:
    bool timed_out(time_point last_kept, time_point now) const;

    SignalStrengthSettings settings_;
    // Devices in range, with the time of the last report that kept them there.
    // Hashed: a report costs the same however many devices are in range.
    std::unordered_map<std::string, time_point> last_kept_;
};

} // namespace platform::bluetooth
