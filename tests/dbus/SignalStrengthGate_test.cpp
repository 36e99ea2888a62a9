// The watcher's range filter, on fixed times: thresholds and the out-of-range timeout.
// SPDX-License-Identifier: MIT
#include "platform/bluetooth/SignalStrengthGate.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

using platform::bluetooth::SignalStrengthGate;
using platform::bluetooth::SignalStrengthSettings;
using namespace std::chrono_literals;

namespace {

// One step of a case. The reports of a case go to the same gate in order, so whether one is
// delivered depends on those before it.
struct Report {
    int at_ms;
    std::int16_t rssi;
    bool delivered;
    // Last, with a default, so that a row about a single device can leave it out.
    std::string device = "dev_A";
};

// The name also becomes part of the test's name, so two names must still differ once their
// punctuation and spaces are replaced.
struct GateCase {
    const char* name;
    SignalStrengthSettings settings;
    std::vector<Report> reports;
};

// In range from -90 dBm, kept down to -95 dBm, out of range once 2000 ms pass without a kept
// report.
const SignalStrengthSettings kPage{-90, -95, 2000ms};

// GoogleTest prints a failing parameter with this instead of dumping its bytes.
std::ostream& operator<<(std::ostream& os, const GateCase& c) {
    return os << c.name;
}

class GateTable : public ::testing::TestWithParam<GateCase> {};

TEST_P(GateTable, DeliversByRange) {
    const auto& c = GetParam();
    SignalStrengthGate gate(c.settings);
    // Well past the clock's zero, so a report at 0 ms does not carry a default time_point.
    const auto epoch = SignalStrengthGate::time_point{} + 1000h;
    for (std::size_t i = 0; i < c.reports.size(); ++i) {
        const auto& r = c.reports[i];
        EXPECT_EQ(gate.admit(r.device, r.rssi, epoch + std::chrono::milliseconds(r.at_ms)), r.delivered)
            << c.name << ": report " << i << " (" << r.device << " at " << r.at_ms << " ms, " << r.rssi
            << " dBm)";
    }
}

// Only a delivered report restarts the timeout. With reports kept at 0, 1500 and 3499 ms, the one
// at 5499 ms comes 2000 ms after the last: the device is out of range, and -94 is below the -90
// needed to return.
INSTANTIATE_TEST_SUITE_P(
    Reports, GateTable,
    ::testing::Values(
        GateCase{"-90 exactly brings a device into range", kPage, {{0, -90, true}}},
        GateCase{"-91 does not", kPage, {{0, -91, false}, {10, -91, false}, {20, -95, false}}},
        GateCase{"in range, -95 exactly is delivered", kPage, {{0, -80, true}, {100, -95, true}}},
        GateCase{"in range, -96 is not", kPage, {{0, -80, true}, {100, -96, false}}},
        GateCase{"a weak report keeps the device in range without counting",
                 kPage,
                 {{0, -80, true}, {100, -96, false}, {1999, -93, true}}},
        GateCase{"1999 ms after the last kept report the device is still in range",
                 kPage,
                 {{0, -80, true}, {1999, -94, true}}},
        GateCase{"2000 ms after it the device is out of range", kPage, {{0, -80, true}, {2000, -94, false}}},
        GateCase{"a weak report does not restart the timeout",
                 kPage,
                 {{0, -80, true}, {1500, -96, false}, {2000, -93, false}}},
        GateCase{"the timeout runs from the last kept report",
                 kPage,
                 {{0, -80, true}, {1500, -95, true}, {3499, -95, true}, {5499, -94, false}}},
        GateCase{"out of range, -90 brings it back",
                 kPage,
                 {{0, -80, true}, {2000, -90, true}, {3999, -95, true}}},
        GateCase{"devices are judged apart",
                 kPage,
                 {{0, -80, true, "dev_A"}, {10, -93, false, "dev_B"}, {20, -93, true, "dev_A"}}},
        GateCase{"no settings deliver everything",
                 SignalStrengthSettings{},
                 {{0, -127, true}, {5000000, -120, true}}},
        GateCase{"no out-of-range threshold keeps the in-range one",
                 SignalStrengthSettings{-90, std::nullopt, 2000ms},
                 {{0, -90, true}, {10, -91, false}, {20, -90, true}}},
        GateCase{"no timeout: a device stays in range",
                 SignalStrengthSettings{-90, -95, std::nullopt},
                 {{0, -90, true}, {10000000, -95, true}}}),
    [](const auto& info) {
        std::string name;
        // GoogleTest takes only letters, digits and underscores here: "-91 does not" becomes
        // "_91_does_not". The cast matters because isalnum is undefined for negative char values.
        for (const char* p = info.param.name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// -93 lies between the two thresholds, so it is delivered only for a device already in range,
// which makes it a probe of the gate's memory.
TEST(SignalStrengthGate, ForgettingADeviceTakesItOutOfRange) {
    SignalStrengthGate gate(kPage);
    const auto t = SignalStrengthGate::time_point{} + 1h;
    ASSERT_TRUE(gate.admit("dev_A", -80, t));
    ASSERT_TRUE(gate.admit("dev_B", -80, t));
    gate.forget("dev_A");
    EXPECT_FALSE(gate.in_range("dev_A", t));
    EXPECT_FALSE(gate.admit("dev_A", -93, t + 10ms));
    EXPECT_TRUE(gate.admit("dev_B", -93, t + 10ms));
    // Only 10 ms after dev_B's last kept report, so the refusal comes from the reset and not from
    // the timeout.
    gate.reset();
    EXPECT_FALSE(gate.admit("dev_B", -93, t + 20ms));
}

} // namespace
