// The advertisement intake: gate, name shape, tilt fields, temperature and battery debounce.
// SPDX-License-Identifier: MIT
#include "PageFixture.h"

#include <gtest/gtest.h>

namespace {

using sensor_names::kExample;

// The advertisements reach the page through its watcher; nothing here advances the clock, so no
// display tick empties the buffers read below.
class Intake : public PageTest {
protected:
    // Row 0 holds the X field and row 1 the Y field of measuring point 0. Text and number are
    // copied before the lock is released, so the pair comes from one state of the buffers.
    std::pair<std::u16string, std::int32_t> row(int r) {
        std::lock_guard lock(page->shared_mutex);
        return {page->sLevel_Therme[r][0], page->iLevel_Therme[r][0]};
    }
    std::u16string therm() {
        std::lock_guard lock(page->shared_mutex);
        return page->sTherm_val;
    }
};

TEST_F(Intake, MeasuringTakesTheExample) {
    measure();
    advertise(kExample);
    // The field "-0123" counts hundredths: the value is -123, and the text gets a point before its
    // last two digits while keeping its sign and leading zeros.
    EXPECT_EQ(row(0), std::make_pair(std::u16string(u"-01.23"), -123));
    EXPECT_EQ(row(1), std::make_pair(std::u16string(u"004.56"), 456));
    EXPECT_EQ(therm(), u"25.3");
    EXPECT_EQ(page->BtryLowCunti[0], 1);
}

TEST_F(Intake, NamesThatAreDroppedChangeNothing) {
    std::u16string nul3 = kExample;
    // Overwriting one character keeps the length at 20, so only the NUL where the ID starts can
    // get this name dropped.
    nul3[3] = u'\0';
    struct Case {
        const char* why;
        std::u16string name;
    } cases[] = {
        {"21 characters", kExample + u"9"},
        {"18 characters", kExample.substr(0, 18)},
        {"lower-case prefix", u"qtv01-01230045625b30"},
        {"mixed-case prefix", u"QtV01-01230045625b30"},
        {"NUL at character 3", nul3},
        {"X field with a point", sensor_name({.x = u"12.34", .y = 456, .battery = u'b'})},
        {"X field with letters", sensor_name({.x = u"ab123", .y = 456, .battery = u'b'})},
        {"blank between sign and digits", sensor_name({.x = u"- 123", .y = 456, .battery = u'b'})},
        {"empty name", u""},
    };
    measure();
    // The buffers are not reset between cases, so each name has to leave the start state (blank
    // tilt texts, "---", count 0) for the next one; a name that is taken can fail the later cases
    // too.
    for (const auto& c : cases) {
        advertise(c.name);
        EXPECT_EQ(row(0).first, u" ") << c.why;
        EXPECT_EQ(row(1).first, u" ") << c.why;
        EXPECT_EQ(therm(), u"---") << c.why;
        EXPECT_EQ(page->BtryLowCunti[0], 0) << c.why;
    }
}

TEST_F(Intake, NineteenCharactersAndFieldVariants) {
    measure();
    // The last character may be missing: without the final 0 the name still gives its X value.
    advertise(kExample.substr(0, 19));
    EXPECT_EQ(row(0).second, -123);
    // The X value is -123 as before, so it is the text that shows the new name replaced the old
    // one: the leading blank stays in " -1.23".
    advertise(sensor_name({.x = u" -123", .y = u"+0007", .battery = u'b'}));
    EXPECT_EQ(row(0), std::make_pair(std::u16string(u" -1.23"), -123));
    EXPECT_EQ(row(1), std::make_pair(std::u16string(u"+00.07"), 7));
}

TEST_F(Intake, GateDropsInStandbyUnlessACaptureIsPending) {
    suspend_and_resume(); // the watcher scans in standby from now on
    advertise(kExample);
    EXPECT_EQ(therm(), u"---");
    EXPECT_EQ(row(0).first, u" ");
    // A pending capture opens the gate without measuring, so the advertisement that was dropped
    // above is now taken.
    press(u"btnSz2R");
    advertise(kExample);
    EXPECT_EQ(therm(), u"25.3");
    EXPECT_EQ(row(0).second, -123);
}

TEST_F(Intake, AnotherSensorGivesOnlyItsTemperature) {
    measure();
    advertise(sensor_name({.id = u"02", .x = -123, .y = 456, .battery = u'b'}));
    EXPECT_EQ(therm(), u"25.3");
    EXPECT_EQ(row(0).first, u" ");
    EXPECT_EQ(page->BtryLowCunti[0], 0);
    // Its tilt fields are never looked at, so even bad ones pass on the temperature.
    advertise(sensor_name({.id = u"02",
                           .x = u"ab.cd",
                           .y = u"xyz..",
                           .degrees = u"-7",
                           .battery = u'b',
                           .tenths = u'1',
                           .spare = u"9"}));
    EXPECT_EQ(therm(), u"-7.1");
}

TEST_F(Intake, NulAtCharacterEightWipesTheTicksReading) {
    measure();
    advertise(kExample);
    // Temperature and flag differ from the example so that the checks can tell the two apart: 31.4
    // replaces 25.3, and 'x' takes the count from 1 back to 0.
    auto no_tilt = sensor_name({.x = -123, .y = 456, .degrees = u"31", .battery = u'x', .tenths = u'4'});
    no_tilt[8] = u'\0';
    advertise(no_tilt);
    EXPECT_EQ(row(0), std::make_pair(std::u16string(u" "), 0));
    EXPECT_EQ(row(1), std::make_pair(std::u16string(u" "), 0));
    EXPECT_EQ(therm(), u"31.4");
    EXPECT_EQ(page->BtryLowCunti[0], 0); // flag x: not low
}

TEST_F(Intake, BatteryDebounce) {
    measure();
    auto flag = [&](char16_t f) {
        std::u16string name = kExample;
        name[17] = f;
        advertise(name);
    };
    for (int i = 0; i < 10; ++i)
        flag(u'b');
    EXPECT_FALSE(page->BtryLowb[0]);
    EXPECT_EQ(page->BtryLowCunti[0], 10);
    // Another sensor does not break the count.
    advertise(sensor_name({.id = u"02", .x = -123, .y = 456, .battery = u' '}));
    // The eleventh 'b' sets the low flag and moves the count from 10 straight to 15, where a
    // further 'b' leaves it.
    flag(u'b');
    EXPECT_TRUE(page->BtryLowb[0]);
    EXPECT_EQ(page->BtryLowCunti[0], 15);
    flag(u'b');
    EXPECT_TRUE(page->BtryLowb[0]);
    EXPECT_EQ(page->BtryLowCunti[0], 15);
    // Case matters in the flag: a single 'B' clears both the low state and the count, and the next
    // 'b' starts again at 1.
    flag(u'B');
    EXPECT_FALSE(page->BtryLowb[0]);
    EXPECT_EQ(page->BtryLowCunti[0], 0);
    flag(u'b');
    EXPECT_EQ(page->BtryLowCunti[0], 1);
    EXPECT_FALSE(page->BtryLowb[1]);
    EXPECT_EQ(page->BtryLowCunti[1], 0);
}

} // namespace
