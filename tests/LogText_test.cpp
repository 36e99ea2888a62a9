// The log text on plain strings: the record, its time stamp, and what a save carries over.
// SPDX-License-Identifier: MIT
#include "monitor/LogText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

using monitor::build_log_text;
using monitor::make_log_record;

// Kept without a line feed: the expected texts below show build_log_text ending the header line
// itself, with a bare LF even where the old first line ended in CR LF.
constexpr std::u16string_view kHeader = u"TimeStamp,X_Val,Y_Val,Temp";
// The cap counts the new record together with the carried lines, so a save keeps at most nine old
// lines: in the 16-line case below, NEW plus lineb to linej.
constexpr int kMaxRecords = 10;

std::string narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? std::string(1, static_cast<char>(c)) : "\\u" + std::to_string(c);
    return out;
}

// Takes the old text first and the record second, the reverse of build_log_text. Both are string
// views, so swapped arguments still compile.
std::u16string save(std::u16string_view old_text, std::u16string_view record) {
    return build_log_text(kHeader, record, old_text, kMaxRecords);
}

// Ends every entry with a line feed, the last one too, so an empty string in the list stands for
// one empty line: {"R1", ""} gives "R1\n\n".
std::u16string lines(const std::vector<std::u16string>& each) {
    std::u16string out;
    for (const auto& line : each)
        out += line + u"\n";
    return out;
}

TEST(LogTimestamp, FormatsEveryFieldZeroPadded) {
    struct Case {
        monitor::LocalDateTime time;
        std::u16string_view expected;
    } cases[] = {
        {{2024, 3, 5, 9, 7, 2}, u"2024_03_05_09_07_02"},
        {{1999, 12, 31, 23, 59, 59}, u"1999_12_31_23_59_59"},
        {{2025, 1, 1, 0, 0, 0}, u"2025_01_01_00_00_00"},
        {{987, 10, 10, 10, 10, 10}, u"0987_10_10_10_10_10"},
        {{2024, 2, 29, 12, 30, 45}, u"2024_02_29_12_30_45"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(monitor::format_log_timestamp(c.time), c.expected) << narrow(c.expected);
}

// The stamp is local time: the same instant reads differently in another zone.
TEST(LogTimestamp, UsesTheLocalTimeZone) {
    const char* saved = std::getenv("TZ");
    // Copied before the loop, since setenv may invalidate the pointer getenv returned. The
    // optional keeps an unset TZ apart from an empty one for the restore.
    const std::optional<std::string> old_tz = saved ? std::optional<std::string>(saved) : std::nullopt;
    using namespace std::chrono;
    // sys_days counts in UTC, so this is 09:07:02 UTC whatever zone the process runs in.
    const auto instant = sys_days{year{2024} / March / 5} + hours{9} + minutes{7} + seconds{2};
    struct Case {
        const char* zone;
        std::u16string_view expected;
    } cases[] = {
        {"UTC0", u"2024_03_05_09_07_02"},
        {"JST-9", u"2024_03_05_18_07_02"},
        {"EST5", u"2024_03_05_04_07_02"},
        {"HST10", u"2024_03_04_23_07_02"}, // the day before
    };
    // POSIX zone strings give the hours to add to local time to reach UTC, so the sign is the
    // reverse of the usual one: JST-9 is 9 hours ahead (09:07 becomes 18:07) and HST10 is 10 hours
    // behind (23:07 on the 4th). tzset makes the C library take up the new value.
    for (const auto& c : cases) {
        ::setenv("TZ", c.zone, 1);
        ::tzset();
        // An EXPECT lets a failed zone go on to the restore below; an ASSERT would return with TZ
        // still changed for later tests in this process.
        EXPECT_EQ(monitor::log_timestamp(instant), c.expected) << c.zone;
    }
    if (old_tz)
        ::setenv("TZ", old_tz->c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

// Fields are joined with bare commas and not trimmed: the two blanks before [deg] and the one
// after --- survive, and four empty texts leave the stamp followed by four commas.
TEST(LogRecord, JoinsTheFiveTextsAsShown) {
    struct Case {
        const char* name;
        std::u16string_view x, y, temperature, unit, expected;
    } cases[] = {
        {"millimetres", u"0.12", u"-0.05", u"23", u"[mm/m]", u"2024_03_05_09_07_02,0.12,-0.05,23,[mm/m]"},
        {"degrees keep their leading blanks", u"0.007", u"-0.003", u"23", u"  [deg]",
         u"2024_03_05_09_07_02,0.007,-0.003,23,  [deg]"},
        {"lost link keeps the trailing blank", u"----", u"----", u"--- ", u"[mm/m]",
         u"2024_03_05_09_07_02,----,----,--- ,[mm/m]"},
        {"empty texts stay empty fields", u"", u"", u"", u"", u"2024_03_05_09_07_02,,,,"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(make_log_record(u"2024_03_05_09_07_02", c.x, c.y, c.temperature, c.unit), c.expected)
            << c.name;
}

// Radio text never breaks a record: whatever a device puts in its name, the record stays one line
// of five fields, with U+FFFD where a character would end the line or split or quote a field.
TEST(LogRecord, TextThatWouldBreakTheRecordIsReplaced) {
    const std::u16string fffd = u"\uFFFD";
    struct Case {
        const char* name;
        std::u16string temperature;
        std::u16string written;
    } cases[] = {
        {"comma and quote", u",\"", fffd + fffd},
        {"CR LF", u"\r\n", fffd + fffd},
        {"NUL and tab", std::u16string(u"\0\t", 2), fffd + fffd},
        {"VT and FF", u"\v\f", fffd + fffd},
        {"file and unit separators", u"\x1C\x1F", fffd + fffd},
        {"DEL and the first C1", u"\x7F\x80", fffd + fffd},
        {"NEL and the last C1", u"\x85\x9F", fffd + fffd},
        {"line and paragraph separators", u"\u2028\u2029", fffd + fffd},
        {"one of them beside a digit", u"2\n", u"2" + fffd},
        // Kept: nothing here ends a line or splits a field.
        {"blank and no-break space", u" \u00A0", u" \u00A0"},
        {"semicolon and apostrophe", u";'", u";'"},
        {"byte-order mark and zero-width space", u"\uFEFF\u200B", u"\uFEFF\u200B"},
        {"wide digits", u"２３", u"２３"},
        {"half of a surrogate pair", u"2\xD83D", u"2\xD83D"}, // the encoder writes it as U+FFFD
    };
    for (const auto& c : cases) {
        const auto record =
            make_log_record(u"2024_03_05_09_07_02", u"0.12", u"-0.05", c.temperature, u"[mm/m]");
        EXPECT_EQ(record, u"2024_03_05_09_07_02,0.12,-0.05," + c.written + u",[mm/m]") << c.name;
        EXPECT_EQ(record.find_first_of(u"\r\n"), std::u16string::npos) << c.name;
        EXPECT_EQ(std::count(record.begin(), record.end(), u','), 4) << c.name;
    }
    // Every field gets the same care, whichever element it comes from.
    EXPECT_EQ(make_log_record(u"T", u"1,2", u"\"3", u"4", u"\n[mm/m]"),
              u"T,1" + fffd + u"2," + fffd + u"3,4," + fffd + u"[mm/m]");
}

// n line feeds give n + 1 pieces, so a text ending in a line feed has an empty last piece. The
// save tests rest on this: that piece is carried as an old line and written back as an empty one.
TEST(LogSplit, KeepsEveryPiece) {
    struct Case {
        const char* name;
        std::u16string_view text;
        std::vector<std::u16string_view> pieces;
    } cases[] = {
        {"empty text", u"", {u""}},
        {"no line feed", u"abc", {u"abc"}},
        {"final line feed", u"a\n", {u"a", u""}},
        {"empty lines between", u"a\n\n\nb", {u"a", u"", u"", u"b"}},
        {"only line feeds", u"\n\n", {u"", u"", u""}},
        {"carriage return stays", u"a\r\nb\r", {u"a\r", u"b\r"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(monitor::split_at_line_feeds(c.text), c.pieces) << c.name;
}

// Both saves of the worked example, character for character.
TEST(LogBuild, WorkedExample) {
    const std::u16string start = u"TimeStamp,X_Val,Y_Val,Temp\n";
    const auto first =
        save(start, make_log_record(u"2024_03_05_09_07_02", u"0.12", u"-0.05", u"23", u"[mm/m]"));
    EXPECT_EQ(first, u"TimeStamp,X_Val,Y_Val,Temp\n"
                     u"2024_03_05_09_07_02,0.12,-0.05,23,[mm/m]\n"
                     u"\n");
    // The first result splits into header, record and two empty pieces. Both empty pieces are
    // carried, so the one empty line becomes two.
    const auto second =
        save(first, make_log_record(u"2024_03_05_09_15_40", u"1.20", u"-0.35", u"24", u"[mm/m]"));
    EXPECT_EQ(second, u"TimeStamp,X_Val,Y_Val,Temp\n"
                      u"2024_03_05_09_15_40,1.20,-0.35,24,[mm/m]\n"
                      u"2024_03_05_09_07_02,0.12,-0.05,23,[mm/m]\n"
                      u"\n"
                      u"\n");
}

// Copies byte by byte, which is right for ASCII alone; a multi-byte character would not become its
// UTF-16 form.
std::u16string widen(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// A record told apart by its minute and its X value.
std::u16string record_number(int n) {
    // Two digits and the terminator, enough for n from 0 to 99. record_number(3) is
    // "2024_03_05_09_03_00,0.03,0.00,23,[mm/m]".
    char minute[3];
    std::snprintf(minute, sizeof minute, "%02d", n);
    return widen("2024_03_05_09_" + std::string(minute) + "_00,0." + std::string(minute) + ",0.00,23,[mm/m]");
}

// From the header with a line feed: n records and n empty lines up to 5, 10 - n empty lines from 6
// to 9, and from the tenth save on the ten newest records alone.
TEST(LogBuild, ContinuesToTheEleventhSave) {
    std::u16string text = u"TimeStamp,X_Val,Y_Val,Temp\n";
    for (int n = 1; n <= 12; ++n) {
        text = save(text, record_number(n));
        std::vector<std::u16string> expected{std::u16string(kHeader)};
        for (int k = n; k >= 1 && k > n - 10; --k)
            expected.push_back(record_number(k));
        // A save can carry nine old pieces, records first. Save 5 finds 4 records, 4 empty lines
        // and the piece after the last line feed, exactly nine. Save 6 finds 5 records, which
        // leave room for 4 empty pieces. Save 10 finds 9 records, which leave none.
        const int empties = n <= 5 ? n : n <= 9 ? 10 - n : 0;
        for (int e = 0; e < empties; ++e)
            expected.push_back(u"");
        EXPECT_EQ(text, lines(expected)) << "after save " << n;
    }
    // The eleventh save: 11 lines, the newest first, no empty one.
    EXPECT_EQ(monitor::split_at_line_feeds(text).size(), 12u); // 11 lines and the piece after the last
}

// A first line without its line feed carries nothing; the second save then finds one empty line.
TEST(LogBuild, HeaderWithoutLineFeed) {
    const auto first = save(u"TimeStamp,X_Val,Y_Val,Temp", u"R1");
    EXPECT_EQ(first, lines({std::u16string(kHeader), u"R1"}));
    EXPECT_EQ(save(first, u"R2"), lines({std::u16string(kHeader), u"R2", u"R1", u""}));
}

TEST(LogBuild, OldTextsOfEveryShape) {
    // Builds linea to linep. linea stands in the header's place and is dropped; the nine lines
    // after it reach the cap, so linek to linep and the empty last piece are lost.
    std::u16string sixteen;
    for (int i = 1; i <= 16; ++i)
        sixteen += u"line" + std::u16string(1, static_cast<char16_t>(u'a' + i - 1)) + u"\n";
    struct Case {
        const char* name;
        std::u16string old_text;
        std::u16string expected;
    } cases[] = {
        {"16 lines keep old lines 2 to 10", sixteen,
         lines({std::u16string(kHeader), u"NEW", u"lineb", u"linec", u"lined", u"linee", u"linef", u"lineg",
                u"lineh", u"linei", u"linej"})},
        {"CR LF lines keep their carriage returns",
         u"TimeStamp,X_Val,Y_Val,Temp\r\nA,1,2,3,[mm/m]\r\nB,4,5,6,[mm/m]\r\n",
         u"TimeStamp,X_Val,Y_Val,Temp\nNEW\nA,1,2,3,[mm/m]\r\nB,4,5,6,[mm/m]\r\n\n"},
        {"one line without a line feed", u"TimeStamp,X_Val,Y_Val,Temp,and,more",
         lines({std::u16string(kHeader), u"NEW"})},
        {"carriage returns alone are no line ends", u"TimeStamp\rA,1\rB,2\r",
         lines({std::u16string(kHeader), u"NEW"})},
        {"a first line that is not the header is dropped", u"garbage first\nA,1\n",
         lines({std::u16string(kHeader), u"NEW", u"A,1", u""})},
        {"empty lines in the middle are carried", u"h\n\nA\n\n",
         lines({std::u16string(kHeader), u"NEW", u"", u"A", u"", u""})},
        {"non-ASCII text is carried unchanged", u"h\n温度,２３\n",
         lines({std::u16string(kHeader), u"NEW", u"温度,２３", u""})},
    };
    // Saves a second time for the message, so that a mismatch also shows the actual text with its
    // non-ASCII characters as numbers.
    for (const auto& c : cases)
        EXPECT_EQ(save(c.old_text, u"NEW"), c.expected) << c.name << ": " << narrow(save(c.old_text, u"NEW"));
}

} // namespace
