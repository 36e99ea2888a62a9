// Pure decoding of BlueZ's D-Bus property maps into the changes the advertisement source acts on.
// SPDX-License-Identifier: MIT
#pragma once

#include <sdbus-c++/Types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::bluetooth::bluez {

inline constexpr const char* kDeviceInterface = "org.bluez.Device1";
inline constexpr const char* kAdapterInterface = "org.bluez.Adapter1";

using PropertyMap = std::map<std::string, sdbus::Variant>;
using InterfaceMap = std::map<std::string, PropertyMap>;

// D-Bus strings are UTF-8; the page counts UTF-16 code units. Bytes that do not form UTF-8 (the
// bus rejects such strings, so this is only defence) each become U+FFFD.
std::u16string utf8_to_utf16(std::string_view utf8);

// What one signal says about a device's Name and RSSI. A property whose value has another type
// than BlueZ documents is ignored, as if it had not been sent.
struct DeviceChange {
    std::optional<std::u16string> name;
    std::optional<std::int16_t> rssi;
    bool name_invalidated = false;
    bool rssi_invalidated = false;
    // The change lists every property of the device (a new object): what it leaves out is unknown.
    bool complete = false;
    // The change stands for one received advertisement.
    bool report = false;

    friend bool operator==(const DeviceChange&, const DeviceChange&) = default;
};

// A device's full property set (from GetManagedObjects): complete, not a report.
DeviceChange decode_device_properties(const PropertyMap& properties);

// InterfacesAdded: none unless the object gains org.bluez.Device1. Each added device is one
// advertisement, since BlueZ adds a device when it first hears it.
std::optional<DeviceChange> decode_device_added(const InterfaceMap& interfaces);

// PropertiesChanged: none unless it is about org.bluez.Device1. It is an advertisement when it
// carries Name or RSSI; one that only invalidates, or changes other properties, is not.
std::optional<DeviceChange> decode_device_properties_changed(const std::string& interface,
                                                             const PropertyMap& changed,
                                                             const std::vector<std::string>& invalidated);

struct AdapterChange {
    std::optional<bool> powered;
    friend bool operator==(const AdapterChange&, const AdapterChange&) = default;
};

// An adapter's full property set; Powered missing reads as off.
AdapterChange decode_adapter_properties(const PropertyMap& properties);
std::optional<AdapterChange> decode_adapter_added(const InterfaceMap& interfaces);
std::optional<AdapterChange> decode_adapter_properties_changed(const std::string& interface,
                                                               const PropertyMap& changed,
                                                               const std::vector<std::string>& invalidated);

} // namespace platform::bluetooth::bluez
