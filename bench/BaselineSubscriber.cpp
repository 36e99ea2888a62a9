// The minimal sdbus-c++ subscriber that bench/run measures the program's intake against under a
// flood: the same match as the program, each device's Name and RSSI read in place from the
// PropertiesChanged dictionary, everything else skipped.
// SPDX-License-Identifier: MIT
#include "DeviceSignal.h"

#include <sdbus-c++/sdbus-c++.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

struct Device {
    std::string name;
    std::int16_t rssi = -127;
};

// Kept per device, as any subscriber must to know which sensor a bare RSSI change belongs to.
std::unordered_map<std::string, Device> devices;

void on_properties_changed(sdbus::Message& message) {
    auto properties = bench::read_device_properties(message);
    if (!properties)
        return;
    Device& device = devices[message.getPath()];
    if (properties->name)
        device.name = std::move(*properties->name);
    if (properties->rssi)
        device.rssi = *properties->rssi;
}

} // namespace

int main() {
    try {
        auto bus = sdbus::createSystemBusConnection();
        auto match =
            bus->addMatch("type='signal',sender='org.bluez',interface='org.freedesktop.DBus.Properties',"
                          "member='PropertiesChanged',path_namespace='/org/bluez'",
                          [](sdbus::Message& message) {
                              try {
                                  on_properties_changed(message);
                              } catch (const sdbus::Error&) {
                              }
                          });
        std::printf("subscribed\n");
        std::fflush(stdout);
        bus->enterEventLoop();
    } catch (const sdbus::Error& error) {
        std::fprintf(stderr, "bench_subscriber: %s\n", error.what());
        return 1;
    }
    return 0;
}
