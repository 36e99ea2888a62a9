// Decoding of BlueZ's D-Bus property dictionaries into the changes the advertisement source acts on:
// read in place from a message, or from maps of variants.
// SPDX-License-Identifier: MIT
#pragma once

#include <sdbus-c++/Message.h>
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

// The entries of one a{sv} that the source uses, each only when it has the type BlueZ documents:
// a property of another type is ignored, as if it had not been sent.
//
// D-Bus strings are UTF-8 and the page counts UTF-16 code units, so Name is converted; bytes that
// do not form UTF-8 (the bus rejects such strings, so this is only defence) each become U+FFFD.
struct PropertyPick {
    std::optional<std::u16string> name; // Device1.Name
    std::optional<std::int16_t> rssi;   // Device1.RSSI
    std::optional<bool> powered;        // Adapter1.Powered
    friend bool operator==(const PropertyPick&, const PropertyPick&) = default;
};

// Which of those properties an invalidated-properties list names.
struct InvalidatedPick {
    bool name = false, rssi = false, powered = false;
    friend bool operator==(const InvalidatedPick&, const InvalidatedPick&) = default;
};

// The Device1 and Adapter1 parts of an object's interfaces.
struct InterfacesPick {
    std::optional<PropertyPick> device;
    std::optional<PropertyPick> adapter;
    friend bool operator==(const InterfacesPick&, const InterfacesPick&) = default;
};

PropertyPick pick(const PropertyMap& properties);
InvalidatedPick pick(const std::vector<std::string>& invalidated);
InterfacesPick pick(const InterfaceMap& interfaces);

// The same, read in place from `message` at an a{sv}, an as or an a{sa{sv}}: each reads its part
// whole and takes the entries above without building the others, so the message can be read on.
// A message that does not have the shape throws sdbus::Error.
PropertyPick read_properties(sdbus::Message& message);
InvalidatedPick read_invalidated(sdbus::Message& message);
InterfacesPick read_interfaces(sdbus::Message& message);

// What one signal says about a device's Name and RSSI.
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
DeviceChange device_snapshot(const PropertyPick& properties);

// InterfacesAdded: none unless the object gains org.bluez.Device1. Each added device is one
// advertisement, since BlueZ adds a device when it first hears it.
std::optional<DeviceChange> device_added(const InterfacesPick& interfaces);

// PropertiesChanged: none unless it is about org.bluez.Device1. It is an advertisement when it
// carries Name or RSSI; one that only invalidates, or changes other properties, is not.
std::optional<DeviceChange> device_changed(std::string_view interface, const PropertyPick& changed,
                                           const InvalidatedPick& invalidated);

struct AdapterChange {
    std::optional<bool> powered;
    friend bool operator==(const AdapterChange&, const AdapterChange&) = default;
};

// An adapter's full property set; Powered missing reads as off.
AdapterChange adapter_snapshot(const PropertyPick& properties);
std::optional<AdapterChange> adapter_added(const InterfacesPick& interfaces);
std::optional<AdapterChange> adapter_changed(std::string_view interface, const PropertyPick& changed,
                                             const InvalidatedPick& invalidated);

// The same decisions on maps of variants, such as tests build without a bus.
inline DeviceChange decode_device_properties(const PropertyMap& properties) {
    return device_snapshot(pick(properties));
}
inline std::optional<DeviceChange> decode_device_added(const InterfaceMap& interfaces) {
    return device_added(pick(interfaces));
}
inline std::optional<DeviceChange>
decode_device_properties_changed(const std::string& interface, const PropertyMap& changed,
                                 const std::vector<std::string>& invalidated) {
    return device_changed(interface, pick(changed), pick(invalidated));
}
inline AdapterChange decode_adapter_properties(const PropertyMap& properties) {
    return adapter_snapshot(pick(properties));
}
inline std::optional<AdapterChange> decode_adapter_added(const InterfaceMap& interfaces) {
    return adapter_added(pick(interfaces));
}
inline std::optional<AdapterChange>
decode_adapter_properties_changed(const std::string& interface, const PropertyMap& changed,
                                  const std::vector<std::string>& invalidated) {
    return adapter_changed(interface, pick(changed), pick(invalidated));
}

} // namespace platform::bluetooth::bluez
