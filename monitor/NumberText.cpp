// Locale-independent number texts: the parses and formats the page uses.
// SPDX-License-Identifier: MIT
#include "monitor/NumberText.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace monitor {

namespace {

bool is_space(char16_t c) {
    return c == u' ' || (c >= 0x09 && c <= 0x0D);
}
bool is_digit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

std::u16string_view trim(std::u16string_view text) {
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

// Skips the outer white space and one sign, then builds the magnitude digit by digit in 64 bits,
// so range checks can be made before narrowing to 32 bits.
std::optional<std::int32_t> parse_whole_number(std::u16string_view text) {
    text = trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (char16_t c : text) {
        if (!is_digit(c))
            return std::nullopt;
        value = value * 10 + (c - u'0');
        // The limit is one above the largest positive result so that the digits of -2147483648 get
        // through. Checking after each digit also keeps the 64-bit value from overflowing, however
        // long the text is.
        if (value > 2147483648LL)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // Only an unsigned or plus-signed 2147483648 is stopped here; after a minus the same digits
    // have become -2147483648, which fits.
    if (value > 2147483647LL)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<float> parse_number_text(std::u16string_view text) {
    text = trim(text);
    std::string ascii;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        // A plus is skipped without being copied, because std::from_chars accepts only a minus
        // sign.
        if (text[i] == u'-')
            ascii.push_back('-');
        ++i;
    }
    std::size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        char16_t c = text[i];
        if (is_digit(c)) {
            ++digits;
            ascii.push_back(static_cast<char>(c));
        } else if (c == u'.' && !point) {
            point = true;
            ascii.push_back('.');
        } else {
            return std::nullopt;
        }
    }
    // Refuses empty text, a lone sign and a lone point, while "5." and ".5" each have a digit and
    // go on.
    if (digits == 0)
        return std::nullopt;
    float value = 0;
    auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (ec != std::errc{} || end != ascii.data() + ascii.size())
        return std::nullopt;
    return value;
}

std::u16string ascii_to_u16(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

std::u16string format_integer(std::int32_t v) {
    return ascii_to_u16(std::to_string(v));
}

std::u16string format_hundredths(std::int32_t v) {
    // Widened before negating, since 2147483648 does not fit in 32 bits. The sign is written
    // separately because the quotient can lose it: -7 gives 0 whole and 07 hundredths, hence
    // -0.07.
    std::int64_t magnitude = v < 0 ? -static_cast<std::int64_t>(v) : v;
    std::string text = v < 0 ? "-" : "";
    text += std::to_string(magnitude / 100);
    text += '.';
    auto cents = magnitude % 100;
    text += static_cast<char>('0' + cents / 10);
    text += static_cast<char>('0' + cents % 10);
    return ascii_to_u16(text);
}

std::u16string format_two_decimals_2int(double value) {
    char buffer[64];
    auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed, 2);
    std::string digits(buffer, ec == std::errc{} ? end : buffer);
    // For -0.001 the digits are 0.00, nothing but zeros and a point, so the minus is dropped.
    bool zero = digits.find_first_not_of("0.") == std::string::npos;
    // At least two digits before the point; no sign on a value that rounds to zero.
    std::string text = value < 0 && !zero ? "-" : "";
    // A point at index 1 means a single integer digit: 5.00 becomes 05.00, while 12.50 stays as it
    // is.
    if (digits.find('.') == 1)
        text += '0';
    text += digits;
    return ascii_to_u16(text);
}

std::u16string format_hundredths_short(std::int32_t v) {
    std::u16string text = format_hundredths(v);
    // "#0.00" always has a point, so trimming stops at it at the latest.
    auto keep = text.find_last_not_of(u'0');
    // For 150 the text 1.50 is kept up to the 5, giving 1.5; for 200 the search lands on the point
    // of 2.00, which goes too, leaving 2.
    if (text[keep] == u'.')
        --keep;
    text.resize(keep + 1);
    return text;
}

} // namespace monitor
