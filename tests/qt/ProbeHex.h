// The probe's wire form of a text: UTF-16 code units in hex, so every unit (a lone surrogate too)
// crosses the command line and the output exactly.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace qt_testing {

inline std::u16string from_hex(std::string_view hex) {
    std::u16string text;
    for (std::size_t i = 0; i + 4 <= hex.size(); i += 4)
        text.push_back(static_cast<char16_t>(std::stoul(std::string(hex.substr(i, 4)), nullptr, 16)));
    return text;
}

inline std::string to_hex(const std::u16string& text) {
    std::string hex;
    char unit[5];
    for (char16_t c : text) {
        std::snprintf(unit, sizeof unit, "%04x", static_cast<unsigned>(c));
        hex += unit;
    }
    return hex;
}

} // namespace qt_testing
