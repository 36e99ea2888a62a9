// The per-device signal-strength range filter.
// SPDX-License-Identifier: MIT
#include "platform/bluetooth/SignalStrengthGate.h"

namespace platform::bluetooth {

// Keeps one time stamp per device in range and derives the range state from it: no entry means out
// of range, and an entry whose age has reached the timeout counts as none. Only admit refreshes
// entries; in_range leaves even a stale one in place.
bool SignalStrengthGate::timed_out(time_point last_kept, time_point now) const {
    return settings_.out_of_range_timeout && now - last_kept >= *settings_.out_of_range_timeout;
}

bool SignalStrengthGate::in_range(const std::string& device, time_point now) const {
    auto it = last_kept_.find(device);
    return it != last_kept_.end() && !timed_out(it->second, now);
}

bool SignalStrengthGate::admit(const std::string& device, std::int16_t rssi_dbm, time_point now) {
    auto it = last_kept_.find(device);
    if (it != last_kept_.end() && timed_out(it->second, now)) {
        last_kept_.erase(it);
        it = last_kept_.end();
    }

    if (it == last_kept_.end()) {
        if (settings_.in_range_dbm && rssi_dbm < *settings_.in_range_dbm)
            return false;
        last_kept_.emplace(device, now);
        return true;
    }

    // With thresholds -70 in and -80 out, a new device at -75 is refused, but one already in range
    // is delivered and its time renewed.
    const auto keep_dbm = settings_.out_of_range_dbm ? settings_.out_of_range_dbm : settings_.in_range_dbm;
    if (keep_dbm && rssi_dbm < *keep_dbm)
        return false; // still in range until the timeout, but this report is too weak to count
    it->second = now;
    return true;
}

} // namespace platform::bluetooth
