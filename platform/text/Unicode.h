// UTF-8 and UTF-16 conversions where files, D-Bus and the markup meet the page's UTF-16 texts.
// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::unicode {

bool is_high_surrogate(char16_t unit);
bool is_low_surrogate(char16_t unit);

// The UTF-16 form of well-formed UTF-8, or none (overlong forms, surrogates and values beyond
// U+10FFFF are not well-formed).
std::optional<std::u16string> utf8_to_utf16(std::string_view bytes);
// The same, with U+FFFD for each byte that starts no well-formed sequence.
std::u16string utf8_to_utf16_lossy(std::string_view bytes);
// The UTF-8 form of a UTF-16 text; a lone surrogate becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);

} // namespace platform::unicode
