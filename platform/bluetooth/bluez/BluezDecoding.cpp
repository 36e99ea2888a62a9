// Decoding of BlueZ's Device1 and Adapter1 property maps.
// SPDX-License-Identifier: MIT
#include "platform/bluetooth/bluez/BluezDecoding.h"
#include "platform/text/Unicode.h"

#include <algorithm>

namespace platform::bluetooth::bluez {

namespace {

// Turns BlueZ property maps into small change records that the source applies to its device cache
// and adapter list. Each event has its own decoder: a full property map, an added object or a
// property change. The added and changed decoders return nullopt when the interface is not theirs,
// so a caller can try one after another. A value of an unexpected type is treated as absent, which
// keeps a bad property from throwing.
template <typename T> std::optional<T> value_of(const PropertyMap& map, const char* key) {
    auto it = map.find(key);
    if (it == map.end() || !it->second.containsValueOfType<T>())
        return std::nullopt;
    return it->second.get<T>();
}

bool listed(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

std::u16string utf8_to_utf16(std::string_view utf8) {
    return unicode::utf8_to_utf16_lossy(utf8);
}

// The map is the object's whole state, so the change is marked complete.
DeviceChange decode_device_properties(const PropertyMap& properties) {
    DeviceChange change;
    if (auto name = value_of<std::string>(properties, "Name"))
        change.name = utf8_to_utf16(*name);
    change.rssi = value_of<std::int16_t>(properties, "RSSI");
    change.complete = true;
    return change;
}

std::optional<DeviceChange> decode_device_added(const InterfaceMap& interfaces) {
    auto it = interfaces.find(kDeviceInterface);
    if (it == interfaces.end())
        return std::nullopt;
    DeviceChange change = decode_device_properties(it->second);
    // A newly added device counts as an advertisement even if it carries neither Name nor RSSI.
    change.report = true;
    return change;
}

std::optional<DeviceChange> decode_device_properties_changed(const std::string& interface,
                                                             const PropertyMap& changed,
                                                             const std::vector<std::string>& invalidated) {
    if (interface != kDeviceInterface)
        return std::nullopt;
    DeviceChange change;
    if (auto name = value_of<std::string>(changed, "Name"))
        change.name = utf8_to_utf16(*name);
    change.rssi = value_of<std::int16_t>(changed, "RSSI");
    // A new value wins over an invalidation of the same property in one signal.
    change.name_invalidated = !change.name && listed(invalidated, "Name");
    change.rssi_invalidated = !change.rssi && listed(invalidated, "RSSI");
    // Losing a value is not an advertisement: a signal that only invalidates RSSI updates the
    // record but leaves report false.
    change.report = change.name.has_value() || change.rssi.has_value();
    return change;
}

// A missing Powered reads as off, so such an adapter is not picked for scanning.
AdapterChange decode_adapter_properties(const PropertyMap& properties) {
    return AdapterChange{value_of<bool>(properties, "Powered").value_or(false)};
}

std::optional<AdapterChange> decode_adapter_added(const InterfaceMap& interfaces) {
    auto it = interfaces.find(kAdapterInterface);
    if (it == interfaces.end())
        return std::nullopt;
    return decode_adapter_properties(it->second);
}

// An empty powered in the result means the signal said nothing about power, and the source then
// keeps the state it knows.
std::optional<AdapterChange> decode_adapter_properties_changed(const std::string& interface,
                                                               const PropertyMap& changed,
                                                               const std::vector<std::string>& invalidated) {
    if (interface != kAdapterInterface)
        return std::nullopt;
    AdapterChange change;
    change.powered = value_of<bool>(changed, "Powered");
    // An invalidated Powered has no known value and is taken as off, which ends scanning if this
    // is the adapter in use.
    if (!change.powered && listed(invalidated, "Powered"))
        change.powered = false;
    return change;
}

} // namespace platform::bluetooth::bluez
