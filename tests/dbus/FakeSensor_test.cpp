// tools/fake-sensor: what it advertises is what the page's intake takes from the real sensor.
// SPDX-License-Identifier: MIT
#include "PrivateBus.h"
#include "RecordingSink.h"

#include "monitor/LocalName.h"
#include "platform/bluetooth/bluez/BluezAdvertisementSource.h"
#include "platform/text/Unicode.h"

#include <gtest/gtest.h>

using namespace dbustest;
using namespace std::chrono_literals;

namespace {

// Runs the fake-sensor tool and the real advertisement source together, then puts the names
// received through the monitor's own parsing. Starting the FakeSensor first matters, since it
// points the system bus address at the tool's bus before the source connects.
TEST(FakeSensor, AdvertisesReadingsInTheSensorsNameFormat) {
    FakeSensor sensor;
    RecordingSink sink;
    platform::bluetooth::bluez::BluezAdvertisementSource source(sink);
    source.start({-90, -95, 2000ms});
    ASSERT_TRUE(eventually([&] { return source.scanning(); }));

    constexpr std::size_t kCount = 12;
    ASSERT_TRUE(sink.wait_received(kCount, kGenerousBound));
    source.stop();

    const auto received = sink.received();
    for (std::size_t i = 0; i < kCount; ++i) {
        const auto& name = received[i].name;
        SCOPED_TRACE("advertisement " + std::to_string(i) + ": " + platform::unicode::utf16_to_utf8(name));
        ASSERT_TRUE(monitor::has_sensor_shape(name));
        const auto reading = monitor::split_tilt(name, monitor::split_common(name));
        ASSERT_TRUE(reading.has_value()) << "tilt fields are integer fields";
        EXPECT_EQ(reading->id, u"01");
        EXPECT_TRUE(reading->x && reading->y);
        EXPECT_NE(reading->battery_flag, u'b');
        // The accepted band, -70 to -50 inclusive, lies wholly above both thresholds given to
        // start().
        EXPECT_GE(received[i].rssi, -70);
        EXPECT_LE(received[i].rssi, -50);
    }
    // Only the last two of the twelve, at indexes 10 and 11, are compared.
    EXPECT_NE(received[kCount - 2].name, received[kCount - 1].name) << "each advertisement changes the name";
}

} // namespace
