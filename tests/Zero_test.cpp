// Zero offsets: the midpoint, its display and storage, clearing, and which zero buttons are enabled.
// SPDX-License-Identifier: MIT
#include "PageFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace {

using namespace std::chrono_literals;
using platform::ui::Button;
using platform::ui::TextBlock;

// The element names and keys of one axis, as a test addresses them.
struct Axis {
    const char* name;
    // 1 or 2, the number the page's own methods use; row is the matching index, 0 or 1, into
    // iSelfZero.
    int number;
    int row;
    std::u16string key;
    // The offset is shown in two places, offset_label and offset_copy, and the tests expect the
    // same text in both.
    std::u16string forward_label, reversed_label, offset_label, offset_copy;
    std::u16string forward_button, reversed_button, set_clear;
    std::u16string value_text;
};

const Axis kX{"X",           1,          0,          u"SzVal1",  u"tblkSz1F",     u"tblkSz1R",
              u"tblkSzVal1", u"TBlkSZ1", u"btnSz1F", u"btnSz1R", u"btnSz1SetClr", u"TboxQtv1"};
const Axis kY{"Y",           2,          1,          u"SzVal2",  u"tblkSz2F",     u"tblkSz2R",
              u"tblkSzVal2", u"TBlkSZ2", u"btnSz2F", u"btnSz2R", u"btnSz2SetClr", u"TboxQtv2"};
const Axis kAxes[] = {kX, kY};

// Which of the axis's forward, reversed and Set/Clear buttons are enabled.
struct Enabled {
    bool forward, reversed, set_clear;
    friend bool operator==(const Enabled&, const Enabled&) = default;
};

// GoogleTest finds this function by its name and argument type and prints the three flags as 0 or
// 1 when a comparison fails.
void PrintTo(const Enabled& e, std::ostream* out) {
    *out << "forward " << e.forward << ", reversed " << e.reversed << ", set/clear " << e.set_clear;
}

class Zero : public PageTest {
protected:
    std::shared_ptr<Button> button(const std::u16string& name) const {
        return platform::ui::find<Button>(*page, name);
    }
    std::shared_ptr<TextBlock> block(const std::u16string& name) const {
        return platform::ui::find<TextBlock>(*page, name);
    }
    // Both readings taken the way the user takes them: while measuring, the forward button with
    // the sensor reading `forward` on this axis, then the reversed one with it reading `reversed`.
    // Each capture is waited out to its enabling check.
    void captured(const Axis& axis, std::int32_t forward, std::int32_t reversed) {
        // measure() is a toggle: called while the page already measures, it would put it into
        // standby. The guard lets a test capture one axis after the other.
        if (!page->bMeasure)
            measure();
        capture(axis, axis.forward_button, forward);
        capture(axis, axis.reversed_button, reversed);
    }
    // The readings must keep coming after the press, so the sampling follows it. The other axis
    // reads 0 throughout, which keeps the two axes' values apart.
    void capture(const Axis& axis, const std::u16string& capture_button, std::int32_t reading) {
        press(capture_button);
        if (axis.number == 1)
            sampling(1000ms, reading, 0);
        else
            sampling(1000ms, 0, reading);
    }
    Enabled enabled(const Axis& axis) const {
        return {button(axis.forward_button)->IsEnabled(), button(axis.reversed_button)->IsEnabled(),
                button(axis.set_clear)->IsEnabled()};
    }
    // Runs the page's enabling rule directly, for tests that have written a label by hand and want
    // the rule judged on that state.
    void enabling_check(const Axis& axis) {
        if (axis.number == 1)
            page->SelfZerox_EnChk();
        else
            page->SelfZeroy_EnChk();
    }
};

std::string describe(const char* axis, const char* what) {
    return std::string(axis) + ": " + what;
}

// The expected offsets fit the forward reading minus half the difference, with the half truncated
// toward zero. For 10 and 3 that is 10 - 3 = 7, for 3 and 10 it is 3 + 3 = 6, and for -5 and 2 it
// is -5 + 3 = -2. Swapping the two readings can therefore change the result by one.
TEST_F(Zero, SetComputesStoresAndShowsTheMidpoint) {
    struct Case {
        const char* name;
        std::int32_t forward, reversed, offset;
        std::u16string shown, stored;
        // False just for a midpoint of 999, the value that stands for no zero in memory. It is
        // stored like any other, yet the labels show dashes and the buttons behave as if nothing
        // were set.
        bool zero_set;
    } cases[] = {
        {"10/3 drops the half toward F", 10, 3, 7, u"0.07", u"7", true},
        {"3/10", 3, 10, 6, u"0.06", u"6", true},
        {"-5/2 truncates toward zero", -5, 2, -2, u"-0.02", u"-2", true},
        {"150/-150 is a zero that corrects nothing", 150, -150, 0, u"0.00", u"0", true},
        {"-150/-150", -150, -150, -150, u"-1.50", u"-150", true},
        {"large readings", 12345, 12345, 12345, u"123.45", u"12345", true},
        {"999 cannot be held", 999, 999, 999, u"----", u"999", false},
    };
    for (const auto& axis : kAxes) {
        for (const auto& c : cases) {
            const auto why = describe(axis.name, c.name);
            // A new page on an empty store for each case, so no offset or reading carries over
            // from the case before.
            start_with({});
            captured(axis, c.forward, c.reversed);
            // Kept to compare after the press, since a set must leave both reading labels as they
            // were, while a clear turns them to dashes.
            const auto forward_shown = text(axis.forward_label);
            const auto reversed_shown = text(axis.reversed_label);
            ASSERT_NE(forward_shown, u"----") << why;
            ASSERT_NE(reversed_shown, u"----") << why;
            ASSERT_TRUE(button(axis.set_clear)->IsEnabled()) << why;
            button(axis.set_clear)->Press();
            pump();

            // In each row of iSelfZero, columns 0 and 1 hold the forward and reversed readings and
            // column 2 the offset.
            EXPECT_EQ(page->iSelfZero[axis.row][2], c.offset) << why;
            // The store holds the plain integer and the labels show hundredths: an offset of 7 is
            // stored as "7" and shown as "0.07".
            EXPECT_EQ(stored(axis.key), c.stored) << why;
            EXPECT_EQ(text(axis.offset_label), c.shown) << why;
            EXPECT_EQ(text(axis.offset_copy), c.shown) << why;
            // A set leaves the readings where they were.
            EXPECT_EQ(text(axis.forward_label), forward_shown) << why;
            EXPECT_EQ(text(axis.reversed_label), reversed_shown) << why;
            EXPECT_EQ(page->iSelfZero[axis.row][0], c.forward) << why;
            EXPECT_EQ(page->iSelfZero[axis.row][1], c.reversed) << why;
            // With a zero set, the capture buttons are locked until it is cleared. Without one
            // they stay enabled, and Set/Clear is enabled too because both readings are there.
            if (c.zero_set)
                EXPECT_EQ(enabled(axis), (Enabled{false, false, true})) << why;
            else
                EXPECT_EQ(enabled(axis), (Enabled{true, true, true})) << why;

            // The other axis is untouched.
            const Axis& other = axis.number == 1 ? kY : kX;
            // 999 and a missing key are the state of an axis that was never set, so this catches a
            // set that writes to the wrong row or key.
            EXPECT_EQ(page->iSelfZero[other.row][2], 999) << why;
            EXPECT_EQ(stored(other.key), std::nullopt) << why;
            EXPECT_EQ(text(other.offset_label), u"----") << why;
        }
    }
}

TEST_F(Zero, PressWhileSetOnlyClears) {
    for (const auto& axis : kAxes) {
        start_with({});
        captured(axis, 10, 3);
        // The first press sets the zero from 10 and 3; the same button, pressed again below, must
        // clear it and not compute a new one from the readings still held.
        button(axis.set_clear)->Press();
        ASSERT_EQ(text(axis.offset_label), u"0.07") << axis.name;

        button(axis.set_clear)->Press();
        pump();
        for (const auto& name :
             {axis.forward_label, axis.reversed_label, axis.offset_label, axis.offset_copy})
            EXPECT_EQ(text(name), u"----") << axis.name;
        EXPECT_EQ(page->iSelfZero[axis.row][0], 0) << axis.name;
        EXPECT_EQ(page->iSelfZero[axis.row][1], 0) << axis.name;
        EXPECT_EQ(page->iSelfZero[axis.row][2], 0) << axis.name << ": cleared to 0, not 999";
        EXPECT_EQ(stored(axis.key), u"") << axis.name;
        // Set/Clear goes off because there is neither a zero to clear nor a pair of readings to
        // set one from.
        EXPECT_EQ(enabled(axis), (Enabled{true, true, false})) << axis.name;

        // The next start reads the cleared text as no zero.
        restart();
        EXPECT_EQ(page->iSelfZero[axis.row][2], 999) << axis.name;
        EXPECT_EQ(text(axis.offset_label), u"----") << axis.name;
    }
}

// The stored offset of 100 turns a reading of 107 into 7, shown as 0.07. After the clear, the same
// reading shows as 1.07.
TEST_F(Zero, ClearedAxisIsShownUncorrectedAtOnce) {
    start_with({{u"SzVal1", u"100"}});
    measure();
    advertise(sensor_name(u"01", 107, 0));
    run_for(200ms);
    EXPECT_EQ(text(u"TboxQtv1"), u"0.07");

    button(u"btnSz1SetClr")->Press();
    EXPECT_EQ(text(u"TboxQtv1"), u"0.07") << "a clear does not rewrite the value text";
    // A new reading is needed, because a display tick without one leaves the value text alone.
    advertise(sensor_name(u"01", 107, 0));
    run_for(200ms);
    EXPECT_EQ(text(u"TboxQtv1"), u"1.07");
}

// Which zero buttons are enabled in each state the user can bring an axis into.
TEST_F(Zero, EnablingFollowsTheZeroState) {
    // The rows follow one rule: a set zero leaves just Set/Clear enabled; with no zero both
    // capture buttons are enabled, and Set/Clear joins them once both readings are captured.
    struct Case {
        const char* name;
        const char16_t* stored_offset; // none: no key
        bool forward, reversed;        // readings captured
        bool set;                      // then Set/Clear pressed
        Enabled expected;
    } cases[] = {
        {"zero stored, no readings", u"7", false, false, false, {false, false, true}},
        {"zero set from both readings", nullptr, true, true, true, {false, false, true}},
        {"no zero, both readings", nullptr, true, true, false, {true, true, true}},
        {"no zero, forward only", nullptr, true, false, false, {true, true, false}},
        {"no zero, reversed only", nullptr, false, true, false, {true, true, false}},
        {"no zero, no readings", nullptr, false, false, false, {true, true, false}},
    };
    for (const auto& axis : kAxes) {
        for (const auto& c : cases) {
            const auto why = describe(axis.name, c.name);
            Stored values;
            if (c.stored_offset)
                values[axis.key] = c.stored_offset;
            start_with(values);
            // The readings below are captured while measuring, as a user would take them.
            measure();
            if (c.forward)
                capture(axis, axis.forward_button, 10);
            if (c.reversed)
                capture(axis, axis.reversed_button, 3);
            if (c.set)
                press(axis.set_clear);
            EXPECT_EQ(enabled(axis), c.expected) << why;
        }
    }
}

// No step of the page leaves an offset label empty, but the enabling rule reads an empty one as
// no zero: only writing the label directly reaches that state.
TEST_F(Zero, EmptyOffsetLabelCountsAsNoZeroForTheEnabling) {
    for (const auto& axis : kAxes) {
        start_with({});
        block(axis.offset_label)->Text(u"");
        enabling_check(axis);
        EXPECT_EQ(enabled(axis), (Enabled{true, true, false})) << describe(axis.name, "no readings");
        captured(axis, 10, 3);
        // Emptied again so that the check judges an empty label and not whatever text the captures
        // left there.
        block(axis.offset_label)->Text(u"");
        enabling_check(axis);
        EXPECT_EQ(enabled(axis), (Enabled{true, true, true})) << describe(axis.name, "both readings");
    }
}

TEST_F(Zero, EmptyOffsetLabelIsNoZeroForTheButton) {
    captured(kX, 10, 3);
    block(kX.offset_label)->Text(u"");
    button(kX.set_clear)->Press();
    EXPECT_EQ(page->iSelfZero[0][2], 7) << "sets, since an empty label is no zero";
    // The label still shows the forward reading of 10, without a trailing zero. A clear would have
    // replaced it with dashes.
    EXPECT_EQ(text(kX.forward_label), u"0.1");
}

// 0 and 3 lie just outside the valid axis numbers 1 and 2. Both axes hold both readings, so a call
// that took a wrong number for an axis would have an offset to write, 7 for X or 12 for Y.
TEST_F(Zero, CalcOfAnotherAxisNumberDoesNothing) {
    captured(kX, 10, 3);
    captured(kY, 20, 4);
    const auto before = page->iSelfZero;
    // The count also catches a write that stores a value equal to the one already there.
    const int writes = backend->settings().write_count();
    page->SelfZeroCalc(0);
    page->SelfZeroCalc(3);
    EXPECT_EQ(page->iSelfZero, before);
    EXPECT_EQ(backend->settings().write_count(), writes);
    EXPECT_EQ(text(u"tblkSzVal1"), u"----");
    EXPECT_EQ(text(u"tblkSzVal2"), u"----");
}

// Only the offset survives a restart, not the readings it came from. The axes therefore come up
// with dashes for the readings and with Set/Clear as the one enabled button.
TEST_F(Zero, StoredOffsetComesUpAsSet) {
    start_with({{u"SzVal1", u"-150"}, {u"SzVal2", u"12345"}});
    EXPECT_EQ(text(u"tblkSzVal1"), u"-1.50");
    EXPECT_EQ(text(u"TBlkSZ1"), u"-1.50");
    EXPECT_EQ(text(u"tblkSzVal2"), u"123.45");
    EXPECT_EQ(text(u"TBlkSZ2"), u"123.45");
    for (const auto& axis : kAxes) {
        EXPECT_EQ(text(axis.forward_label), u"----") << axis.name;
        EXPECT_EQ(text(axis.reversed_label), u"----") << axis.name;
        EXPECT_EQ(enabled(axis), (Enabled{false, false, true})) << axis.name;
    }
}

TEST_F(Zero, SetInStandbyLeavesTheDisplayAlone) {
    captured(kX, 10, 3);
    measure(); // standby
    // The last reading captured was the reversed one, 3, with no zero yet. Had the new offset of 7
    // been applied to it, the text would change to -0.04.
    ASSERT_EQ(text(u"TboxQtv1"), u"0.03");
    const auto margin = page->BBL1LL->Margin();
    button(kX.set_clear)->Press();
    ASSERT_EQ(text(kX.offset_label), u"0.07");
    // Long enough for five display ticks, so a correction made by a tick instead of the press
    // would show too.
    run_for(1000ms);
    EXPECT_EQ(text(u"TboxQtv1"), u"0.03");
    EXPECT_EQ(page->BBL1LL->Margin(), margin);
}

} // namespace
