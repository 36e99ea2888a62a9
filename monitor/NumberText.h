// Locale-independent number texts: the parses and formats the page uses.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace monitor {

// A whole-number text: optional white space (blank or U+0009..U+000D), an optional sign directly
// before one or more digits 0-9, optional white space, nothing else; value within 32 bits.
std::optional<std::int32_t> parse_whole_number(std::u16string_view text);

// A decimal number text as the division texts are written ("0.05", "10.0", "-2.5", ".5"),
// with the same white space allowed around it; none for anything else.
std::optional<float> parse_number_text(std::u16string_view text);

// v / 100 with exactly two decimals and at least one integer digit ("#0.00"): 7 -> 0.07,
// -150 -> -1.50. Exact for every 32-bit v.
std::u16string format_hundredths(std::int32_t v);

// A value with two decimals and at least two integer digits ("#00.00"): 0.1 -> 00.10,
// -5 -> -05.00. A value that rounds to zero has no sign.
std::u16string format_two_decimals_2int(double value);

// v / 100 with at most two decimals, trailing zeros and point left off: 150 -> 1.5, 200 -> 2.
std::u16string format_hundredths_short(std::int32_t v);

// A whole number in decimal digits with "-" for a negative value.
std::u16string format_integer(std::int32_t v);

// ASCII to UTF-16 and back for texts known to be ASCII (number texts).
std::u16string ascii_to_u16(std::string_view text);

} // namespace monitor
