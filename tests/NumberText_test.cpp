// Number texts: the grammar of whole numbers and the display formats, in any locale.
// SPDX-License-Identifier: MIT
#include "monitor/NumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>

using namespace monitor;

namespace {
// Feeds tables of cases to the number parsers and formatters and compares whole results, then
// repeats a few calls under foreign regional settings. A parser answers a refused text with an
// empty optional; a formatter returns UTF-16, which narrow turns into bytes for comparing and for
// failure messages. narrow makes one byte of each code unit, which is exact for ASCII only. The
// last test changes locales that the whole process shares, so it must put them back.
std::string narrow(const std::u16string& s) {
    return std::string(s.begin(), s.end());
}
} // namespace

TEST(NumberText, WholeNumberGrammar) {
    struct Case {
        const char16_t* text;
        // nullopt refuses the whole text: "12.34" does not give 12, and one past either limit is
        // neither wrapped nor clamped.
        std::optional<std::int32_t> expected;
    } cases[] = {
        {u"7", 7},
        {u"-150", -150},
        {u" 12 ", 12},
        {u"\t\n\v\f\r12\r", 12},
        {u"+3", 3},
        {u"-0123", -123},
        {u"00456", 456},
        {u" -123", -123},
        {u"+0007", 7},
        {u"00000", 0},
        {u"-2147483648", INT32_MIN},
        {u"2147483647", INT32_MAX},
        {u"2147483648", std::nullopt},
        {u"-2147483649", std::nullopt},
        {u"99999999999999999999", std::nullopt},
        {u"", std::nullopt},
        {u"   ", std::nullopt},
        {u"abc", std::nullopt},
        {u"1.5", std::nullopt},
        {u"1,5", std::nullopt},
        {u"12.34", std::nullopt},
        {u"ab123", std::nullopt},
        {u"- 123", std::nullopt},
        {u"+-1", std::nullopt},
        {u"-", std::nullopt},
        {u"1 2", std::nullopt},
        {u"\u00a012", std::nullopt}, // no-break space is not white space here
        {u"\uff11", std::nullopt},   // full-width digit
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_whole_number(c.text), c.expected) << narrow(c.text);
}

TEST(NumberText, DivisionTexts) {
    struct Case {
        const char16_t* text;
        std::optional<float> expected;
    } cases[] = {
        {u"0.05", 0.05f},     {u"0.1", 0.1f},         {u"1.0", 1.0f},         {u"10.0", 10.0f},
        {u"2.5", 2.5f},       {u" 5 ", 5.0f},         {u"-2.5", -2.5f},       {u".5", 0.5f},
        {u"", std::nullopt},  {u"abc", std::nullopt}, {u"1,5", std::nullopt}, {u"1.2.3", std::nullopt},
        {u"-", std::nullopt}, {u".", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_number_text(c.text), c.expected) << narrow(c.text);
}

TEST(NumberText, HundredthsAreExact) {
    struct Case {
        // INT32_MIN has no positive counterpart in 32 bits, so this row catches a formatter that
        // negates the value before widening it.
        std::int32_t v;
        const char* text;
    } cases[] = {
        {7, "0.07"},
        {-7, "-0.07"},
        {1, "0.01"},
        {0, "0.00"},
        {-150, "-1.50"},
        {12345, "123.45"},
        {99999, "999.99"},
        {-9999, "-99.99"},
        {-100, "-1.00"},
        {INT32_MIN, "-21474836.48"},
        {INT32_MAX, "21474836.47"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(narrow(format_hundredths(c.v)), c.text) << c.v;
    // Every reading the sensor can send: the text is v / 100 written out, never float noise.
    for (std::int32_t v = -9999; v <= 99999; ++v) {
        auto text = narrow(format_hundredths(v));
        auto point = text.find('.');
        ASSERT_NE(point, std::string::npos);
        ASSERT_EQ(text.size() - point, 3u) << v;
        // Leaving out the point must give v again: "-0.07" becomes "-0" + "07" = "-007", which
        // reads as -7.
        ASSERT_EQ(std::stoi(text.substr(0, point) + text.substr(point + 1)), v) << text;
    }
}

TEST(NumberText, DegreeTexts) {
    struct Case {
        // The integer part has at least two digits, not counting the sign: -5.0 gives "-05.00". A
        // value that rounds to zero loses its sign, and 9.996 carries over to "10.00".
        double degrees;
        const char* text;
    } cases[] = {
        {0.0997, "00.10"},   {0.1003, "00.10"}, {0.9999, "01.00"},   {2.49999, "02.50"}, {-5.0, "-05.00"},
        {0.0, "00.00"},      {-0.0, "00.00"},   {-0.0006, "00.00"},  {-0.004, "00.00"},  {57.29997, "57.30"},
        {-5.7294, "-05.73"}, {9.996, "10.00"},  {123.456, "123.46"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(narrow(format_two_decimals_2int(c.degrees)), c.text) << c.degrees;
}

TEST(NumberText, CaptureLabel) {
    struct Case {
        // Trailing zeros go, and the point with them when no decimals are left: 150 gives "1.5",
        // 200 gives "2".
        std::int32_t v;
        const char* text;
    } cases[] = {{150, "1.5"}, {7, "0.07"},   {-1234, "-12.34"}, {200, "2"},
                 {0, "0"},     {-50, "-0.5"}, {1745, "17.45"}};
    for (const auto& c : cases)
        EXPECT_EQ(narrow(format_hundredths_short(c.v)), c.text) << c.v;
}

namespace {
// With this facet a stream that follows the global locale would write 1234.56 as 1.234,56.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};
} // namespace

TEST(NumberText, RegionalSettingsChangeNothing) {
    // A German-style locale in the process must not leak into the page's texts.
    auto previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    // The C library has a locale of its own, which the unnamed C++ locale above need not reach.
    // The first name installed here is used; with none of them, only the C++ side is tested.
    for (const char* name : {"de_DE.UTF-8", "ja_JP.UTF-8", "C.UTF-8"})
        if (std::setlocale(LC_ALL, name) != nullptr)
            break;
    EXPECT_EQ(narrow(format_hundredths(123456)), "1234.56");
    EXPECT_EQ(narrow(format_two_decimals_2int(2.49999)), "02.50");
    EXPECT_EQ(parse_number_text(u"0.5"), 0.5f);
    EXPECT_EQ(parse_number_text(u"0,5"), std::nullopt);
    EXPECT_EQ(narrow(format_integer(-1234567)), "-1234567");
    std::locale::global(previous);
    std::setlocale(LC_ALL, "C");
}
