// The advertisement intake: gate, name shape, tilt fields, temperature and battery debounce.
// SPDX-License-Identifier: MIT
#include "PageFixture.h"

#include <gtest/gtest.h>

namespace {

using Quorvane::MainPage;
// Calls the page's advertisement handler directly, so neither scanning nor the signal filter plays
// a part, and then reads the fields the handler leaves. Most names are variations of one example:
// the ID stands at characters 3 and 4, X at 5 to 9, Y at 10 to 14, the temperature at 15, 16 and
// 18, and the battery flag at 17. A test must first open the gate, by setting the measuring state
// or a capture request, or the handler drops the name.
const std::u16string kExample = u"QTV01-01230045625b30";

class Intake : public PageTest {
protected:
    void deliver(const std::u16string& name) {
        page->OnAdvertisementReceived(
            *page->watcher, platform::bluetooth::BluetoothLEAdvertisementReceivedEventArgs(name, -60));
    }
    // Returns copies taken under the lock, so a comparison never holds the mutex or sees half of
    // an update.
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
    // Set directly rather than with the button, so no scan starts.
    page->bMeasure = true;
    deliver(kExample);
    // The field "-0123" gets its point before the last two digits and is stored as hundredths.
    EXPECT_EQ(row(0), std::make_pair(std::u16string(u"-01.23"), -123));
    EXPECT_EQ(row(1), std::make_pair(std::u16string(u"004.56"), 456));
    EXPECT_EQ(therm(), u"25.3");
    EXPECT_EQ(page->BtryLowCunti[0], 1);
}

TEST_F(Intake, NamesThatAreDroppedChangeNothing) {
    std::u16string nul3 = kExample;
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
        {"X field with a point", u"QTV0112.340045625b30"},
        {"X field with letters", u"QTV01ab1230045625b30"},
        {"blank between sign and digits", u"QTV01- 1230045625b30"},
        {"empty name", u""},
    };
    // Opens the gate, so each drop below is due to the name. State is not reset between cases:
    // each must leave the start values for the next.
    page->bMeasure = true;
    for (const auto& c : cases) {
        deliver(c.name);
        EXPECT_EQ(row(0).first, u" ") << c.why;
        EXPECT_EQ(row(1).first, u" ") << c.why;
        EXPECT_EQ(therm(), u"---") << c.why;
        EXPECT_EQ(page->BtryLowCunti[0], 0) << c.why;
    }
}

TEST_F(Intake, NineteenCharactersAndFieldVariants) {
    page->bMeasure = true;
    // Character 19 is not needed, since the temperature's last digit is character 18.
    deliver(kExample.substr(0, 19));
    EXPECT_EQ(row(0).second, -123);
    deliver(u"QTV01 -123+000725b30");
    // The text keeps the leading blank or plus sign; only the number loses it.
    EXPECT_EQ(row(0), std::make_pair(std::u16string(u" -1.23"), -123));
    EXPECT_EQ(row(1), std::make_pair(std::u16string(u"+00.07"), 7));
}

TEST_F(Intake, GateDropsInStandbyUnlessACaptureIsPending) {
    deliver(kExample);
    EXPECT_EQ(therm(), u"---");
    EXPECT_EQ(row(0).first, u" ");
    page->bSZgetRq = true;
    deliver(kExample);
    EXPECT_EQ(therm(), u"25.3");
    EXPECT_EQ(row(0).second, -123);
}

TEST_F(Intake, AnotherSensorGivesOnlyItsTemperature) {
    page->bMeasure = true;
    deliver(u"QTV02-01230045625b30");
    EXPECT_EQ(therm(), u"25.3");
    EXPECT_EQ(row(0).first, u" ");
    EXPECT_EQ(page->BtryLowCunti[0], 0);
    // Its tilt fields are never looked at, so even bad ones pass on the temperature.
    deliver(u"QTV02ab.cdxyz..-7b19");
    // Characters 15, 16 and 18 are "-", "7" and "1".
    EXPECT_EQ(therm(), u"-7.1");
}

TEST_F(Intake, NulAtCharacterEightWipesTheTicksReading) {
    page->bMeasure = true;
    // Stores a reading first, so the blanks and zeros below must come from the second name.
    deliver(kExample);
    std::u16string no_tilt = u"QTV01-01230045631x40";
    no_tilt[8] = u'\0';
    deliver(no_tilt);
    EXPECT_EQ(row(0), std::make_pair(std::u16string(u" "), 0));
    EXPECT_EQ(row(1), std::make_pair(std::u16string(u" "), 0));
    EXPECT_EQ(therm(), u"31.4");
    EXPECT_EQ(page->BtryLowCunti[0], 0); // flag x: not low
}

TEST_F(Intake, BatteryDebounce) {
    page->bMeasure = true;
    auto flag = [&](char16_t f) {
        std::u16string name = kExample;
        name[17] = f;
        deliver(name);
    };
    for (int i = 0; i < 10; ++i)
        flag(u'b');
    // Ten low flags are not enough; the eleventh sets the alarm and moves the count to 15, where
    // further ones leave it.
    EXPECT_FALSE(page->BtryLowb[0]);
    EXPECT_EQ(page->BtryLowCunti[0], 10);
    deliver(u"QTV02-01230045625 30"); // another sensor does not break the count
    flag(u'b');
    EXPECT_TRUE(page->BtryLowb[0]);
    EXPECT_EQ(page->BtryLowCunti[0], 15);
    flag(u'b');
    EXPECT_TRUE(page->BtryLowb[0]);
    EXPECT_EQ(page->BtryLowCunti[0], 15);
    // The flag is case-sensitive: "B" counts as not low, and one such flag clears both alarm and
    // count.
    flag(u'B');
    EXPECT_FALSE(page->BtryLowb[0]);
    EXPECT_EQ(page->BtryLowCunti[0], 0);
    flag(u'b');
    EXPECT_EQ(page->BtryLowCunti[0], 1);
    EXPECT_FALSE(page->BtryLowb[1]);
    EXPECT_EQ(page->BtryLowCunti[1], 0);
}

} // namespace
