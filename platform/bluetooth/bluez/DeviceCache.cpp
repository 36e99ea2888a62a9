// The per-device property cache of the advertisement source.
// SPDX-License-Identifier: MIT
#include "platform/bluetooth/bluez/DeviceCache.h"

namespace platform::bluetooth::bluez {

// Folds each change into the entry for its path, created on first use, emptying it first when the
// change is complete and letting a new value win over an invalidation, then returns the merged
// values if it is a report.
std::optional<DeviceCache::Report> DeviceCache::apply(const std::string& path, const DeviceChange& change) {
    Entry& entry = devices_[path];
    if (change.complete)
        entry = Entry{};
    if (change.name)
        entry.name = change.name;
    else if (change.name_invalidated)
        entry.name.reset();
    if (change.rssi)
        entry.rssi = change.rssi;
    else if (change.rssi_invalidated)
        entry.rssi.reset();

    if (!change.report)
        return std::nullopt;
    return Report{entry.name.value_or(std::u16string{}), entry.rssi.value_or(kUnknownRssi)};
}

} // namespace platform::bluetooth::bluez
