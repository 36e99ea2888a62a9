// UTF-8 and UTF-16 conversions where the markup file and file names meet the UTF-16 texts.
// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::markup {

// The UTF-16 form of a UTF-8 text, or none when the bytes are not well-formed UTF-8 (overlong
// forms, surrogates and values beyond U+10FFFF included).
inline std::optional<std::u16string> from_utf8(std::string_view bytes) {
    std::u16string out;
    // Enough for the whole result: no sequence gives more UTF-16 units than it has bytes.
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        char32_t cp = 0;
        std::size_t extra = 0;
        char32_t minimum = 0;
        // The lead byte gives the first payload bits, the number of bytes to follow and the
        // smallest value that needs this length. E2 82 AC starts with 2 and two more bytes, then
        // grows to 0x82 and to 0x20AC.
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            cp = lead & 0x1F, extra = 1, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            cp = lead & 0x0F, extra = 2, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            cp = lead & 0x07, extra = 3, minimum = 0x10000;
        } else {
            // A continuation byte (0x80 to 0xBF) in lead position, or a lead from 0xF8 up, starts
            // no sequence.
            return std::nullopt;
        }
        // The last byte read is at i + extra, so it must lie inside the text before the loop below
        // touches it.
        if (extra > 0 && i + extra >= bytes.size())
            return std::nullopt;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            cp = (cp << 6) | (next & 0x3F);
        }
        // Without `minimum`, C0 80 would pass as a two-byte zero.
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return std::nullopt;
        // U+1F600 less 0x10000 is 0xF600; its upper ten bits give D83D and its lower ten DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += extra + 1;
    }
    return out;
}

// The UTF-8 form of a UTF-16 text; a lone surrogate becomes U+FFFD.
inline std::string to_utf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // The bounds test comes before the look at the next unit, so a high surrogate at the end
        // falls through to the replacement below.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            // The low half is used up here; otherwise the loop would meet it again as a lone
            // surrogate.
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        // Each range takes the shortest form: U+00E9 becomes C3 A9, with 3 in the lead byte and
        // 0x29 in the next.
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

} // namespace platform::markup
