// How the baselines read BlueZ's PropertiesChanged of a device: in place, the interface first,
// then Name and RSSI out of the a{sv} dictionary, every other entry skipped.
// SPDX-License-Identifier: MIT
#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <cstdint>
#include <optional>
#include <string>

namespace bench {

struct DeviceProperties {
    std::optional<std::string> name;
    std::optional<std::int16_t> rssi;
};

// Nothing for a signal of another interface. Throws sdbus::Error on a malformed message.
inline std::optional<DeviceProperties> read_device_properties(sdbus::Message& message) {
    std::string interface;
    message >> interface;
    if (interface != "org.bluez.Device1")
        return std::nullopt;
    DeviceProperties properties;
    message.enterContainer("{sv}");
    while (message.enterDictEntry("sv")) {
        std::string key;
        message >> key;
        if (key == "Name") {
            message.enterVariant("s");
            message >> properties.name.emplace();
            message.exitVariant();
        } else if (key == "RSSI") {
            message.enterVariant("n");
            message >> properties.rssi.emplace();
            message.exitVariant();
        } else {
            sdbus::Variant skipped;
            message >> skipped;
        }
        message.exitDictEntry();
    }
    // The failed entry at the end of the dictionary left the message's flag down.
    message.clearFlags();
    message.exitContainer();
    return properties;
}

} // namespace bench
