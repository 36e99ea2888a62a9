// Splitting the sensor's local name.
// SPDX-License-Identifier: MIT
#include "SensorNames.h"
#include "monitor/LocalName.h"

#include <gtest/gtest.h>

using namespace monitor;

namespace {
using sensor_names::kExample;
using sensor_names::sensor_name;

// For failure messages: characters from 0x80 up become '?', so the output stays ASCII whatever the
// name holds.
std::string narrow(std::u16string_view s) {
    std::string out;
    for (char16_t c : s)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}
} // namespace

// A name has the shape if it starts with exactly "QTV", is 19 or 20 characters long and has no NUL
// where the ID starts; case matters in the prefix.
TEST(LocalName, ShapeIsPrefixLengthAndIdStart) {
    std::u16string nul3 = kExample;
    nul3[3] = u'\0';
    struct Case {
        std::u16string name;
        bool ok;
    } cases[] = {
        {kExample, true},
        {kExample.substr(0, 19), true},
        {kExample + u"1", false},
        {kExample.substr(0, 18), false},
        {u"qtv01-01230045625b30", false},
        {u"Qtv01-01230045625b30", false},
        {u"QTW01-01230045625b30", false},
        {nul3, false},
        {u"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(has_sensor_shape(c.name), c.ok) << narrow(c.name);
}

TEST(LocalName, SplitsTheExample) {
    // The tests' name builder writes the example the way the sensor does.
    ASSERT_EQ(sensor_name({.x = -123, .y = 456, .battery = u'b'}), kExample);
    // The example splits into "QTV", ID "01", X "-0123", Y "00456", degrees "25", flag "b", tenths
    // "3" and a spare "0". The temperature is joined from both sides of the flag.
    auto common = split_common(kExample);
    EXPECT_EQ(common.id, u"01");
    EXPECT_EQ(common.temperature, u"25.3");
    EXPECT_EQ(common.battery_flag, u'b');
    auto reading = split_tilt(kExample, common);
    // The outer optional tells whether the advertisement is kept, the inner ones whether it
    // carries tilt; both are asserted before a value is read through them.
    ASSERT_TRUE(reading);
    ASSERT_TRUE(reading->x && reading->y);
    EXPECT_EQ(reading->x->value, -123);
    EXPECT_EQ(reading->x->text, u"-01.23");
    EXPECT_EQ(reading->y->value, 456);
    EXPECT_EQ(reading->y->text, u"004.56");
}

// Blanks may stand before the sign but not after it, the sign may be missing, and digits have to
// follow: " -123" is -123, while "- 123" and a blank field are dropped.
TEST(LocalName, TiltFields) {
    struct Case {
        std::u16string x_field;
        std::optional<std::int32_t> x; // none: the advertisement is dropped
    } cases[] = {
        {u" -123", -123},
        {u"+0007", 7},
        {u"00000", 0},
        {u"99999", 99999},
        {u"-9999", -9999},
        {u"12.34", std::nullopt},
        {u"ab123", std::nullopt},
        {u"- 123", std::nullopt},
        {u"     ", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto name = sensor_name({.x = c.x_field, .y = 456, .battery = u'b'});
        auto reading = split_tilt(name, split_common(name));
        // An ASSERT, because the reading is dereferenced next whenever a value is expected.
        ASSERT_EQ(reading.has_value(), c.x.has_value()) << narrow(name);
        if (c.x) {
            EXPECT_EQ(reading->x->value, *c.x) << narrow(name);
        }
    }
    // A bad Y field drops it too.
    const auto bad_y = sensor_name({.x = -123, .y = u"004.6", .battery = u'b'});
    EXPECT_FALSE(split_tilt(bad_y, split_common(bad_y)));
}

TEST(LocalName, NulAtCharacterEightMeansNoTilt) {
    std::u16string name = kExample;
    name[8] = u'\0';
    auto reading = split_tilt(name, split_common(name));
    // A reading without X and Y is not a dropped one: it still carries the temperature, whereas a
    // bad tilt field gives no reading at all.
    ASSERT_TRUE(reading);
    EXPECT_FALSE(reading->x);
    EXPECT_FALSE(reading->y);
    EXPECT_EQ(reading->temperature, u"25.3");
}
