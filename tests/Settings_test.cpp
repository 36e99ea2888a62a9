// Reading the stored settings at start-up: every key, its default and its fallbacks.
// SPDX-License-Identifier: MIT
#include "PageFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <string>

namespace {

// Inherits the usual start on an empty store. Tests that need stored content replace that page
// through start_with().
class StoredSettings : public PageTest {};

TEST_F(StoredSettings, FirstRunGivesEveryDefault) {
    // 999 in this slot means that no zero offset is held, and the page shows it as "----".
    EXPECT_EQ(page->iSelfZero[0][2], 999);
    EXPECT_EQ(page->iSelfZero[1][2], 999);
    EXPECT_EQ(page->sLogPath, std::u16string());
    EXPECT_EQ(text(u"tblkLogPath"), u"----");
    EXPECT_EQ(page->sMsrPos_ID[0], std::u16string(u"01"));
    EXPECT_EQ(page->Sences[0], std::u16string(u"0.05"));
    EXPECT_EQ(text(u"tblkUnit"), u"[mm/m]");
}

TEST_F(StoredSettings, ReadingWritesNoKey) {
    backend->settings().clear();
    // Counted after clear(), so only writes made by the read itself can raise it. The pump()
    // before the comparison lets handlers queued by the read run, as they could write too.
    const int writes = backend->settings().write_count();
    page->Container_Get();
    pump();
    EXPECT_EQ(backend->settings().write_count(), writes);
    EXPECT_TRUE(backend->settings().snapshot().empty());
}

// --- Stored zero offsets -------------------------------------------------------------------------

struct OffsetCase {
    // Also becomes the suffix of the test's name, where googletest takes only letters, digits and
    // underscores; hence "blanks_around" and not "blanks around".
    const char* name;
    std::optional<std::u16string> stored; // none: key absent
    std::int32_t offset;
};

// Lets googletest show the case by name in its messages rather than as raw bytes. It must stay in
// the namespace of OffsetCase to be found.
void PrintTo(const OffsetCase& c, std::ostream* out) {
    *out << c.name;
}

class StoredOffset : public PageTest, public ::testing::WithParamInterface<OffsetCase> {
protected:
    // Keeps the inherited SetUp from starting a page before the parameter's texts are in the
    // store. The test calls start() itself, and the inherited TearDown still stops that page.
    void SetUp() override {}
};

TEST_P(StoredOffset, ReadsAsTheOffsetOrAsNoZero) {
    const auto& c = GetParam();
    Stored values;
    // Without a text the map stays empty, which tests a missing key as distinct from a key holding
    // an empty text.
    if (c.stored) {
        values[u"SzVal1"] = *c.stored;
        values[u"SzVal2"] = *c.stored;
    }
    start(store_of(values));

    EXPECT_EQ(page->iSelfZero[0][2], c.offset);
    EXPECT_EQ(page->iSelfZero[1][2], c.offset);
    // Nothing is written back, whatever the text held.
    EXPECT_EQ(stored(u"SzVal1"), c.stored);
    // Compares optionals, so for the absent case a default written to the store would show up as a
    // difference.
    EXPECT_EQ(stored(u"SzVal2"), c.stored);
    // The set-up chain shows what was read: no zero as "----".
    if (c.offset == 999)
        EXPECT_EQ(text(u"tblkSzVal1"), u"----");
    else
        EXPECT_NE(text(u"tblkSzVal1"), u"----");
}

// The range is exact at both ends: 2147483647 is read as a number while 2147483648 gives 999. A
// stored 999 cannot be told from having no zero, so it is shown as "----" as well.
INSTANTIATE_TEST_SUITE_P(
    Texts, StoredOffset,
    ::testing::Values(OffsetCase{"seven", u"7", 7}, OffsetCase{"negative", u"-150", -150},
                      OffsetCase{"blanks_around", u" 12 ", 12},
                      OffsetCase{"control_whitespace", u"\t12\r\n", 12}, OffsetCase{"plus_sign", u"+3", 3},
                      OffsetCase{"absent", std::nullopt, 999}, OffsetCase{"empty_after_clear", u"", 999},
                      OffsetCase{"letters", u"abc", 999}, OffsetCase{"decimal_point", u"1.5", 999},
                      OffsetCase{"decimal_comma", u"1,5", 999},
                      OffsetCase{"blank_between_sign_and_digits", u"- 5", 999},
                      OffsetCase{"two_signs", u"+-3", 999}, OffsetCase{"only_blanks", u"  ", 999},
                      OffsetCase{"full_width_digits", u"\uFF11\uFF12", 999},
                      OffsetCase{"one_beyond_32_bits", u"2147483648", 999},
                      OffsetCase{"lowest_32_bit", u"-2147483648", std::numeric_limits<std::int32_t>::min()},
                      OffsetCase{"highest_32_bit", u"2147483647", std::numeric_limits<std::int32_t>::max()},
                      OffsetCase{"stored_999_is_no_zero", u"999", 999}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Log path, sensor ID, division and unit texts ------------------------------------------------

struct TextCase {
    const char* name;
    // Put into the store before the page starts; keys left out have to give their defaults.
    std::map<std::u16string, std::u16string> stored;
    std::u16string log_path;   // sLogPath
    std::u16string path_shown; // tblkLogPath
    std::u16string id;
    std::u16string division;
};

TEST_F(StoredSettings, OtherKeysAreTakenUnchecked) {
    const TextCase cases[] = {
        {"log path",
         {{u"LogPath", u"/home/u/Documents/Tarvolk-G_Log.csv"}},
         u"/home/u/Documents/Tarvolk-G_Log.csv",
         u"/home/u/Documents/Tarvolk-G_Log.csv",
         u"01",
         u"0.05"},
        {"empty log path", {{u"LogPath", u""}}, u"", u"----", u"01", u"0.05"},
        {"sensor id", {{u"QtvMnID1", u"AB"}}, u"", u"----", u"AB", u"0.05"},
        {"empty sensor id", {{u"QtvMnID1", u""}}, u"", u"----", u"", u"0.05"},
        {"division", {{u"DivSences1", u"0.2"}}, u"", u"----", u"01", u"0.2"},
        {"division no number", {{u"DivSences1", u"abc"}}, u"", u"----", u"01", u"abc"},
    };
    for (const auto& c : cases) {
        // Every case gets a new store and page, so nothing read in one case can carry over to the
        // next.
        start_with(c.stored);
        EXPECT_EQ(page->sLogPath, c.log_path) << c.name;
        EXPECT_EQ(text(u"tblkLogPath"), c.path_shown) << c.name;
        // The default "01" applies only when the key is absent: a stored empty ID stays empty. The
        // log path differs only in its display, where empty becomes "----".
        EXPECT_EQ(page->sMsrPos_ID[0], c.id) << c.name;
        EXPECT_EQ(text(u"tbxQtvMnID1"), c.id) << c.name;
        EXPECT_EQ(page->Sences[0], c.division) << c.name;
    }
}

TEST_F(StoredSettings, UnitTextShownAsStoredOrDefault) {
    struct Case {
        const char* name;
        Stored stored;
        std::u16string unit;
    } cases[] = {
        {"absent", {}, u"[mm/m]"},
        {"empty", {{u"Munit", u""}}, u"[mm/m]"},
        {"degrees without a division", {{u"Munit", u"  [deg]"}}, u"  [deg]"},
        {"any text", {{u"Munit", u"[x]"}}, u"[x]"},
    };
    for (const auto& c : cases) {
        // An empty unit text falls back to "[mm/m]" just as a missing key does, unlike the empty
        // sensor ID above.
        start_with(c.stored);
        EXPECT_EQ(text(u"tblkUnit"), c.unit) << c.name;
    }
    // Degrees shown while the values stay in mm/m with the default division.
    start_with({{u"Munit", u"  [deg]"}});
    // The numeric form of the division follows the default text "0.05"; the unit text has no
    // influence on it.
    EXPECT_FLOAT_EQ(page->Sencef[0], 0.05f);
}

TEST_F(StoredSettings, UnitTextIsCorrectedByTheDivisionAfterwards) {
    // The two stored texts disagree on purpose. Start-up settles it in favour of the division:
    // 10.0 turns the unit into degrees, on screen and in the store.
    start_with({{u"DivSences1", u"10.0"}, {u"Munit", u"[mm/m]"}});
    EXPECT_EQ(text(u"tblkUnit"), u"  [deg]");
    EXPECT_EQ(stored(u"Munit"), std::u16string(u"  [deg]"));

    // Container_Get alone shows the stored unit text as it is; the division step replaces it.
    backend->settings().set(u"Munit", u"[mm/m]");
    // The order matters: this call brings back the stored "[mm/m]", and only a DivSenceSet() after
    // it puts the unit right again. Called the other way round, the wrong unit would stay on
    // screen.
    page->Container_Get();
    EXPECT_EQ(text(u"tblkUnit"), u"[mm/m]");
    page->DivSenceSet();
    EXPECT_EQ(text(u"tblkUnit"), u"  [deg]");
}

} // namespace
