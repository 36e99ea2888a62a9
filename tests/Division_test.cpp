// The scale division: the six radio buttons, the stored division text and what it selects.
// SPDX-License-Identifier: MIT
#include "PageFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <ostream>
#include <string>

namespace {

using namespace std::chrono_literals;
using platform::ui::RadioButton;
using platform::ui::Thickness;

// Each name must exist on the page, because checked() looks up every entry and uses the result at
// once.
constexpr std::array<std::u16string_view, 6> kRadios = {u"RBtn_01m", u"RBtn_02m", u"RBtn_05m",
                                                        u"RBtn_01d", u"RBtn_05d", u"RBtn_10d"};

class Division : public PageTest {
protected:
    // Looks the button up on each call instead of keeping it, so a test can go on using it after
    // restart().
    std::shared_ptr<RadioButton> radio(std::u16string_view name) const {
        return platform::ui::find<RadioButton>(*page, name);
    }
    // The one radio button checked, or the empty name when none is.
    std::u16string checked() const {
        std::u16string found;
        for (auto name : kRadios)
            if (radio(name)->IsChecked()) {
                // A second checked button is reported as a failure but does not stop the loop; the
                // last one found is then returned.
                EXPECT_TRUE(found.empty()) << "two division radio buttons checked";
                found = std::u16string(name);
            }
        return found;
    }
};

struct Choice {
    const char* name;
    std::u16string_view radio;
    // The exact stored spelling, so 1.0 and not 1: the next start picks the radio button from this
    // text.
    std::u16string text;
    // The degree unit has two leading spaces, which count in the comparison.
    std::u16string unit;
    Thickness marker;
    float value;
};

// Makes GoogleTest print the choice's name in failure messages instead of the bytes of the struct.
void PrintTo(const Choice& c, std::ostream* out) {
    *out << c.name;
}

class DivisionChoice : public Division, public ::testing::WithParamInterface<Choice> {};

TEST_P(DivisionChoice, ClickStoresAndApplies) {
    const auto& c = GetParam();
    radio(c.radio)->Press();
    pump();
    EXPECT_EQ(page->Sences[0], c.text);
    EXPECT_FLOAT_EQ(page->Sencef[0], c.value);
    EXPECT_EQ(stored(u"DivSences1"), c.text);
    EXPECT_EQ(text(u"tblkUnit"), c.unit);
    EXPECT_EQ(stored(u"Munit"), c.unit);
    EXPECT_EQ(page->bdrUnitDeg->Margin(), c.marker);
    EXPECT_EQ(checked(), std::u16string(c.radio));

    // The next start comes up the same way.
    restart();
    EXPECT_EQ(checked(), std::u16string(c.radio));
    EXPECT_EQ(text(u"tblkUnit"), c.unit);
    EXPECT_EQ(page->bdrUnitDeg->Margin(), c.marker);
    EXPECT_FLOAT_EQ(page->Sencef[0], c.value);
}

// The two markers differ in their second number alone, 71 against 2, which moves the marker
// between the two unit groups.
const Thickness kMm{35, 71, 0, 0};
const Thickness kDeg{35, 2, 0, 0};

INSTANTIATE_TEST_SUITE_P(Radios, DivisionChoice,
                         ::testing::Values(Choice{"mm_0_1", u"RBtn_01m", u"0.1", u"[mm/m]", kMm, 0.1f},
                                           Choice{"mm_0_2", u"RBtn_02m", u"0.2", u"[mm/m]", kMm, 0.2f},
                                           Choice{"mm_0_5", u"RBtn_05m", u"0.5", u"[mm/m]", kMm, 0.5f},
                                           Choice{"deg_1_0", u"RBtn_01d", u"1.0", u"  [deg]", kDeg, 1.0f},
                                           Choice{"deg_5_0", u"RBtn_05d", u"5.0", u"  [deg]", kDeg, 5.0f},
                                           Choice{"deg_10_0", u"RBtn_10d", u"10.0", u"  [deg]", kDeg, 10.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Division, ChoosingTheCheckedOneAgainStoresTheSameTexts) {
    radio(u"RBtn_05m")->Press();
    pump();
    const int writes = backend->settings().write_count();
    // The write count shows that the texts were written again, and this snapshot shows that their
    // contents stayed the same.
    const auto before = backend->settings().snapshot();
    radio(u"RBtn_05m")->Press();
    pump();
    EXPECT_EQ(backend->settings().write_count(), writes + 2); // "DivSences1" and "Munit" again
    EXPECT_EQ(backend->settings().snapshot(), before);
    EXPECT_EQ(checked(), u"RBtn_05m");
    EXPECT_EQ(text(u"tblkUnit"), u"[mm/m]");
}

// The page wires the handler to its six radio buttons only; other senders reach it only by a
// direct call.
TEST_F(Division, OnlyASixRadioButtonChanges) {
    const Thickness marker = page->bdrUnitDeg->Margin();
    const int writes = backend->settings().write_count();
    // Calls the handler directly, because a press could never bring it a sender of this kind.
    page->RB_Divx_Checked(page->btnMsr, {}); // not a radio button
    auto stray = std::make_shared<RadioButton>();
    stray->Name(u"RBtn_20d");
    page->RB_Divx_Checked(stray, {}); // a radio button of another name
    pump();
    EXPECT_EQ(backend->settings().write_count(), writes);
    // Still the division of a first start, so neither call replaced it.
    EXPECT_EQ(page->Sences[0], std::u16string(u"0.05"));
    EXPECT_EQ(page->bdrUnitDeg->Margin(), marker);
    EXPECT_EQ(checked(), u"");
}

// Division texts the page did not store itself: used as they parse, or replaced by the default
// value when they would make the display divide by zero or a negative; nothing is written back.
TEST_F(Division, StoredTextsOutsideTheSix) {
    struct Case {
        const char* name;
        std::u16string stored;
        float value;
    } cases[] = {
        {"other number", u"2.5", 2.5f},
        {"small number", u"0.01", 0.01f},
        {"blank around", u" 1.0 ", 1.0f},
        {"no number", u"abc", 0.05f},
        {"empty", u"", 0.05f},
        {"zero", u"0", 0.05f},
        {"negative", u"-1.0", 0.05f},
        {"decimal comma", u"0,5", 0.05f},
        {"negative zero", u"-0.0", 0.05f},
    };
    for (const auto& c : cases) {
        start_with({{u"DivSences1", c.stored}});
        // The number falls back to 0.05 when the text does not parse or is not above zero: "0,5"
        // gives 0.05, while "2.5" is used as it is.
        EXPECT_FLOAT_EQ(page->Sencef[0], c.value) << c.name;
        // The text is kept even when its number was replaced, so Sences and Sencef may disagree
        // here.
        EXPECT_EQ(page->Sences[0], c.stored) << c.name;
        // The radio button is matched by exact text: " 1.0 " parses to 1.0 and still checks none.
        EXPECT_EQ(checked(), u"") << c.name;
        EXPECT_EQ(text(u"tblkUnit"), u"[mm/m]") << c.name;
        EXPECT_EQ(stored(u"DivSences1"), c.stored) << c.name;
        EXPECT_EQ(stored(u"Munit"), std::nullopt) << c.name;
    }
}

TEST_F(Division, FirstStartSelectsNothing) {
    EXPECT_FLOAT_EQ(page->Sencef[0], 0.05f);
    EXPECT_EQ(checked(), u"");
    EXPECT_EQ(stored(u"Munit"), std::nullopt);
    EXPECT_EQ(stored(u"DivSences1"), std::nullopt);
}

TEST_F(Division, NewDivisionShowsWithTheNextSample) {
    measure();
    advertise(sensor_name(u"01", 4363, 0));
    run_for(200ms);
    EXPECT_EQ(text(u"TboxQtv1"), u"43.63");

    radio(u"RBtn_10d")->Press();
    pump();
    EXPECT_EQ(text(u"TboxQtv1"), u"43.63"); // unchanged until a sample is shown
    advertise(sensor_name(u"01", 4363, 0));
    run_for(200ms);
    EXPECT_EQ(text(u"TboxQtv1"), u"02.50"); // 2.5 degrees
}

} // namespace
