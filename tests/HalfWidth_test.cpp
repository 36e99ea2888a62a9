// Tests of the code page 932 two-byte table and the half-width test of the sensor ID.
// SPDX-License-Identifier: MIT
#include "monitor/HalfWidth.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>

namespace {

using monitor::is_double_byte_unit;
using monitor::is_half_width;

// The characters outside the double-byte set whose best fit is a double-byte character.
constexpr std::array<char16_t, 10> kTwoByteBestFits = {u'\u00A2', u'\u00A3', u'\u00AB', u'\u00AC', u'\u00AF',
                                                       u'\u00B5', u'\u00B7', u'\u00B8', u'\u00BB', u'\u3094'};

// Pads to at least four digits, so 0x41 gives "U+0041". Even eight digits with the prefix and
// terminator need only 11 of the 16 characters.
std::string hex(std::uint32_t unit) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(unit));
    return buffer;
}

// Counts over a range that includes both ends. The counter is 32 bits wide because a char16_t
// would wrap from 0xFFFF to 0 and the loop would not end.
std::size_t count_two_byte(std::uint32_t first, std::uint32_t last) {
    std::size_t count = 0;
    for (std::uint32_t unit = first; unit <= last; ++unit) {
        count += is_double_byte_unit(static_cast<char16_t>(unit)) ? 1 : 0;
    }
    return count;
}

// Checks the table by totals that must add up: 9216 two-byte units less 10 best fits leave 9206,
// and less the 1880 user-defined units leave 7326. The area 0xE000 to 0xE757 has 0x758 = 1880
// units, so its count also shows that it has no gaps.
TEST(HalfWidthTable, CountsMatchTheCodePage) {
    EXPECT_EQ(count_two_byte(0x0000, 0xFFFF), 9216u) << "all two-byte code units";
    EXPECT_EQ(count_two_byte(0xE000, 0xE757), 1880u) << "user-defined area, every unit";
    EXPECT_EQ(count_two_byte(0xE758, 0xF8FF), 0u) << "private use beyond the user-defined area";

    // The best fits are scattered, so they are counted from their list rather than over a range.
    std::size_t best_fits = 0;
    for (char16_t unit : kTwoByteBestFits) {
        best_fits += is_double_byte_unit(unit) ? 1 : 0;
    }
    EXPECT_EQ(best_fits, 10u) << "best fits written as two bytes";
    EXPECT_EQ(count_two_byte(0x0000, 0xFFFF) - best_fits, 9206u) << "the double-byte set";
    EXPECT_EQ(count_two_byte(0x0000, 0xFFFF) - best_fits - 1880u, 7326u)
        << "characters of the published table outside the user-defined area";
}

// A run of code units that all have the same width, with both ends included. The name becomes part
// of the test's name, so it may hold only letters, digits and underscores and must not occur
// twice.
struct UnitRange {
    const char* name;
    char32_t first;
    char32_t last;
    bool two_byte;
};

// GoogleTest finds this through the argument's type and prints the range in readable form instead
// of as raw bytes.
void PrintTo(const UnitRange& range, std::ostream* out) {
    *out << range.name << " " << hex(range.first) << ".." << hex(range.last);
}

// Adds no state; it only ties the range parameter to the test below.
class HalfWidthUnits : public testing::TestWithParam<UnitRange> {};

TEST_P(HalfWidthUnits, EveryUnitOfTheRangeHasItsWidth) {
    const UnitRange& range = GetParam();
    // The char32_t counter can step past 0xFFFF, which ends the range "last_unit"; a char16_t
    // could not.
    for (char32_t unit = range.first; unit <= range.last; ++unit) {
        // A failure does not stop the loop, so a wrong table entry shows every unit it affects.
        EXPECT_EQ(is_double_byte_unit(static_cast<char16_t>(unit)), range.two_byte)
            << range.name << ": " << hex(unit);
    }
}

// Ranges may overlap, as the fullwidth digits do with the fullwidth forms. A single character has
// the same first and last value. Neighbours on both sides of an edge pin it down: 0xE757 is two
// bytes and 0xE758 is one.
const UnitRange kUnitRanges[] = {
    // The code page's single bytes.
    {"ascii_and_0x80", 0x0000, 0x0080, false},
    {"halfwidth_katakana", 0xFF61, 0xFF9F, false},
    {"single_byte_private_use", 0xF8F0, 0xF8F3, false},
    // Double-byte characters.
    {"fullwidth_forms", 0xFF01, 0xFF5E, true},
    {"fullwidth_digits", 0xFF10, 0xFF19, true},
    {"fullwidth_signs", 0xFFE0, 0xFFE5, true},
    {"ideographic_space", 0x3000, 0x3000, true},
    {"ideographic_comma_and_full_stop", 0x3001, 0x3002, true},
    {"corner_brackets", 0x300C, 0x300D, true},
    {"hiragana", 0x3041, 0x3093, true},
    {"katakana", 0x30A1, 0x30F6, true},
    {"circled_numbers", 0x2460, 0x2473, true},
    {"greek_capitals", 0x0391, 0x03A1, true},
    {"cyrillic_capitals", 0x0410, 0x042F, true},
    {"box_drawing_light_horizontal", 0x2500, 0x2500, true},
    {"kanji_a", 0x4E9C, 0x4E9C, true},
    {"section_sign", 0x00A7, 0x00A7, true},
    {"diaeresis", 0x00A8, 0x00A8, true},
    {"degree_sign", 0x00B0, 0x00B0, true},
    {"plus_minus", 0x00B1, 0x00B1, true},
    {"acute_accent", 0x00B4, 0x00B4, true},
    {"pilcrow", 0x00B6, 0x00B6, true},
    {"multiplication_sign", 0x00D7, 0x00D7, true},
    {"division_sign", 0x00F7, 0x00F7, true},
    {"user_defined_area", 0xE000, 0xE757, true},
    // Published-table values where converters disagree, and NEC and IBM extensions.
    {"horizontal_bar", 0x2015, 0x2015, true},
    {"parallel_to", 0x2225, 0x2225, true},
    {"nec_contour_integral", 0x222E, 0x222E, true},
    {"nec_right_triangle", 0x22BF, 0x22BF, true},
    {"small_roman_numerals", 0x2170, 0x2179, true},
    {"ibm_kanji", 0x7E8A, 0x7E8A, true},
    {"ibm_compatibility_ideographs", 0xFA0E, 0xFA2D, true},
    // One byte: best fits to a single byte, characters the code page lacks, surrogate halves.
    {"latin1_letters_before_times", 0x00C0, 0x00D6, false},
    {"latin1_letters_between", 0x00D8, 0x00F6, false},
    {"latin1_letters_after_divide", 0x00F8, 0x00FF, false},
    {"wave_dash", 0x301C, 0x301C, false},
    {"minus_sign", 0x2212, 0x2212, false},
    {"double_vertical_line", 0x2016, 0x2016, false},
    {"em_dash", 0x2014, 0x2014, false},
    {"broken_bar", 0x00A6, 0x00A6, false},
    {"yen_sign", 0x00A5, 0x00A5, false},
    {"overline", 0x203E, 0x203E, false},
    {"no_break_space", 0x00A0, 0x00A0, false},
    {"kanji_outside_jis", 0x4E02, 0x4E02, false},
    {"private_use_after_user_defined", 0xE758, 0xE758, false},
    {"apple_private_use", 0xF86F, 0xF86F, false},
    {"surrogate_halves", 0xD800, 0xDFFF, false},
    {"replacement_character", 0xFFFD, 0xFFFD, false},
    {"last_unit", 0xFFFF, 0xFFFF, false},
};

// Takes each test's name from its range, so a failure names the characters concerned rather than
// an index.
INSTANTIATE_TEST_SUITE_P(Ranges, HalfWidthUnits, testing::ValuesIn(kUnitRanges),
                         [](const testing::TestParamInfo<UnitRange>& info) { return info.param.name; });

// Checks one by one the units that the count test only adds up, so a failure names the unit. The
// last check shows that a best fit to a single byte does not count.
TEST(HalfWidthTable, BestFitsToDoubleByteCountTwo) {
    for (char16_t unit : kTwoByteBestFits) {
        EXPECT_TRUE(is_double_byte_unit(unit)) << hex(unit);
    }
    EXPECT_FALSE(is_double_byte_unit(u'\u00E9')) << "é becomes e";
}

// The view points into a string literal, which lives as long as the program, so the table owns no
// text.
struct TextCase {
    const char* name;
    std::u16string_view text;
    bool half_width;
};

constexpr TextCase kTextCases[] = {
    {"empty", u"", true},
    {"ascii_digits", u"01", true},
    {"latin_letters", u"AB", true},
    {"minus_and_digit", u"-5", true},
    {"halfwidth_katakana", u"\uFF71\uFF72", true},
    {"e_acute_and_digit", u"\u00E91", true},
    {"emoji_surrogate_pair", u"\U0001F600", true},
    {"lone_surrogate", u"\xD800", true},
    {"micro_and_digit", u"\u00B51", false},
    {"cent_and_digit", u"\u00A21", false},
    {"digit_and_fullwidth_digit", u"0\uFF12", false},
    {"fullwidth_digits", u"\uFF10\uFF11", false},
    {"two_byte_unit_last", u"abcdefg\u6F22", false},
    {"two_byte_unit_among_one_byte", u"a\u3000b", false},
};

// One two-byte unit anywhere makes the text fail, so the cases put it first, in the middle and
// last. The empty text has none and passes.
TEST(HalfWidthText, PassesOnlyWithoutTwoByteUnits) {
    for (const TextCase& c : kTextCases) {
        EXPECT_EQ(is_half_width(c.text), c.half_width) << c.name;
    }
}

// The pair is 0xD83D 0xDE00. Each half is judged as a unit of its own and counts as one byte, so
// the text passes although the character itself lies outside the 16-bit range.
TEST(HalfWidthText, EmojiIsTwoCodeUnits) {
    constexpr std::u16string_view emoji = u"\U0001F600";
    ASSERT_EQ(emoji.size(), 2u);
    EXPECT_TRUE(is_half_width(emoji));
}

} // namespace
