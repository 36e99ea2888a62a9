// What the advertisement source remembers of each BlueZ device between signals.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/bluetooth/bluez/BluezDecoding.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace platform::bluetooth::bluez {

// BlueZ sends only the properties that changed, so a report that carries just the RSSI still needs
// the device's name (and one with just the name its RSSI).
class DeviceCache {
public:
    // The signal strength given for a device whose RSSI BlueZ has not told (or has invalidated):
    // weaker than any threshold, so such a device never comes into range by it.
    static constexpr std::int16_t kUnknownRssi = -127;

    struct Report {
        std::u16string name; // empty when the device has no name
        std::int16_t rssi_dbm = kUnknownRssi;
        friend bool operator==(const Report&, const Report&) = default;
    };

    // Applies one change to the device at `path`; when the change stands for an advertisement,
    // returns the device's name and signal strength as they are after it.
    std::optional<Report> apply(const std::string& path, const DeviceChange& change);
    void remove(const std::string& path) { devices_.erase(path); }
    void clear() { devices_.clear(); }
    std::size_t size() const { return devices_.size(); }

private:
    struct Entry {
        std::optional<std::u16string> name;
        std::optional<std::int16_t> rssi;
    };
    // Hashed: a signal costs the same however many devices are in range.
    std::unordered_map<std::string, Entry> devices_;
};

} // namespace platform::bluetooth::bluez
