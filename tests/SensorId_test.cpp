// The sensor ID entry: what the box accepts, what it refuses, and what is stored.
// SPDX-License-Identifier: MIT
#include "PageFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

const std::u16string kRefused = u"本体IDは半角の「 数 値 ２ 桁」で入力してください。(例:01)";

class SensorId : public PageTest {
protected:
    // What the user does: the box's text changes, then the UI thread serves the change.
    void type(const std::u16string& entry) {
        page->tbxQtvMnID1->Text(entry);
        pump();
    }
    std::optional<std::u16string> id() const {
        std::lock_guard lock(page->shared_mutex);
        return page->sMsrPos_ID[0];
    }
};

TEST_F(SensorId, RefusalTextIsExact) {
    EXPECT_EQ(kRefused.size(), 34u);
    type(u"\uFF10\uFF11");
    ASSERT_EQ(backend->dialogs().shown().size(), 1u);
    EXPECT_EQ(backend->dialogs().shown()[0], kRefused);
}

TEST_F(SensorId, TypingSequence) {
    ASSERT_EQ(text(u"tbxQtvMnID1"), u"01");
    int writes = backend->settings().write_count();

    type(u"0"); // last character deleted: nothing happens
    EXPECT_EQ(id(), u"01");
    EXPECT_EQ(text(u"tbxQtvMnID1"), u"0");
    EXPECT_EQ(backend->settings().write_count(), writes);

    type(u"05"); // stored, becomes the ID; the box keeps it without a further change
    EXPECT_EQ(id(), u"05");
    EXPECT_EQ(stored(u"QtvMnID1"), u"05");
    EXPECT_EQ(text(u"tbxQtvMnID1"), u"05");
    EXPECT_EQ(backend->settings().write_count(), writes + 1);
    writes = backend->settings().write_count();

    type(u"051"); // a third character: shown, ignored
    EXPECT_EQ(text(u"tbxQtvMnID1"), u"051");
    EXPECT_EQ(id(), u"05");

    type(u""); // emptied: ignored
    EXPECT_EQ(text(u"tbxQtvMnID1"), u"");
    EXPECT_EQ(id(), u"05");
    EXPECT_EQ(stored(u"QtvMnID1"), u"05");
    EXPECT_EQ(backend->settings().write_count(), writes);
    EXPECT_TRUE(backend->dialogs().shown().empty());
}

TEST_F(SensorId, HalfWidthPairsAreAccepted) {
    struct Case {
        const char* name;
        std::u16string entry;
    } cases[] = {
        {"letters", u"AB"},
        {"digit and letter", u"1a"},
        {"sign and digit", u"-5"},
        {"half-width katakana", u"\uFF71\uFF72"},
        {"accented letter, best fit one byte", u"\u00E91"},
        {"emoji, two code units", u"\U0001F600"},
        {"ascii punctuation", u"?!"},
    };
    for (const auto& c : cases) {
        type(c.entry);
        EXPECT_EQ(id(), c.entry) << c.name;
        EXPECT_EQ(stored(u"QtvMnID1"), c.entry) << c.name;
        EXPECT_EQ(text(u"tbxQtvMnID1"), c.entry) << c.name;
        EXPECT_TRUE(backend->dialogs().shown().empty()) << c.name;
    }
}

TEST_F(SensorId, TwoByteCharactersAreRefused) {
    struct Case {
        const char* name;
        std::u16string entry;
    } cases[] = {
        {"full-width digit after a digit", u"0\uFF12"},
        {"full-width digits", u"\uFF10\uFF11"},
        {"katakana", u"\u30A2\u30A4"},
        {"kanji", u"\u6570"},
        {"micro sign, best fit two bytes", u"\u00B51"},
        {"cent sign, best fit two bytes", u"\u00A21"},
        {"degree sign", u"\u00B0"},
        {"user-defined area", u"\uE0001"},
        {"ideographic space in a longer text", u"01\u3000"},
    };
    for (const auto& c : cases) {
        // The current ID is stored again by the extra run: drop the key to see it come back.
        backend->settings().clear();
        backend->dialogs().clear_history();
        type(c.entry);
        EXPECT_EQ(text(u"tbxQtvMnID1"), u"01") << c.name;
        EXPECT_EQ(id(), u"01") << c.name;
        EXPECT_EQ(backend->dialogs().shown(), std::vector<std::u16string>{kRefused}) << c.name;
        // Stored while the message is still open.
        EXPECT_EQ(backend->dialogs().open().size(), 1u) << c.name;
        EXPECT_EQ(stored(u"QtvMnID1"), u"01") << c.name;
        EXPECT_TRUE(backend->dialogs().close_oldest()) << c.name;
        pump();
        EXPECT_EQ(backend->dialogs().shown().size(), 1u) << c.name << ": no loop after the close";
    }
}

// Start-up always gives point 0 an ID (the stored one or "01"), so a page without any is reached
// only by clearing the field directly.
TEST_F(SensorId, IdWithoutAnyTextBecomes00) {
    backend->settings().clear();
    {
        std::lock_guard lock(page->shared_mutex);
        page->sMsrPos_ID[0].reset();
    }
    page->MsrPos_IDSet();
    EXPECT_EQ(id(), u"00");
    EXPECT_EQ(page->tbxQtvMnID1->Text(), u"00");
    pump(); // the box's change runs the entry handler, which stores what the box shows
    EXPECT_EQ(stored(u"QtvMnID1"), u"00");
}

// The store is read again whenever the box is set from it, as after a refused entry: what another
// writer left there replaces the ID the page held.
TEST_F(SensorId, StoredTextWinsOverTheIdHeld) {
    ASSERT_EQ(id(), u"01");
    backend->settings().set(u"QtvMnID1", u"42");
    type(u"\uFF10\uFF11");
    EXPECT_EQ(id(), u"42");
    EXPECT_EQ(page->tbxQtvMnID1->Text(), u"42");
    EXPECT_EQ(stored(u"QtvMnID1"), u"42");
}

TEST_F(SensorId, NewIdSelectsTheSensorOfTheNextAdvertisement) {
    type(u"07");
    measure();
    auto buffered = [&] {
        std::lock_guard lock(page->shared_mutex);
        return page->iLevel_Therme[0][0];
    };
    advertise(sensor_name(u"01", 123, 0));
    EXPECT_EQ(buffered(), 0) << "the former ID no longer matches";
    advertise(sensor_name(u"07", 456, 0));
    EXPECT_EQ(buffered(), 456);
}

} // namespace
