// UTF-8 and UTF-16 conversions where files, D-Bus and the markup meet the page's UTF-16 texts.
// SPDX-License-Identifier: MIT
#include "platform/text/Unicode.h"

namespace platform::unicode {

namespace {

// Length of the well-formed UTF-8 sequence at `i` and its code point; 0 when there is none.
std::size_t utf8_sequence(std::string_view bytes, std::size_t i, char32_t& code_point) {
    // The cast matters because char may be signed: without it, bytes from 0x80 up could turn
    // negative and fail every range test below.
    auto byte = [&](std::size_t k) {
        return static_cast<unsigned char>(bytes[k]);
    };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    }
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    // The lead byte fixes the length and supplies the top bits. 0xC0 and 0xC1 are left out because
    // they could only start overlong forms; 0x80 to 0xBF are continuation bytes and fall through
    // to the final branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code_point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code_point = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0; // overlong below
        else if (lead == 0xED)
            high = 0x9F; // surrogates above
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code_point = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90; // overlong below
        else if (lead == 0xF4)
            high = 0x8F; // beyond U+10FFFF above
    } else {
        return 0;
    }
    // Must come before the loop, which reads up to `length` bytes. The callers keep `i` below the
    // size, so the subtraction cannot wrap.
    if (bytes.size() - i < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = byte(i + k);
        if (k == 1 ? (next < low || next > high) : (next < 0x80 || next > 0xBF))
            return 0;
        // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
        code_point = (code_point << 6) | (next & 0x3F);
    }
    return length;
}

// Values from 0x10000 up are split into a surrogate pair: U+1F600 leaves 0xF600, whose upper ten
// bits give 0xD83D and lower ten 0xDE00.
void append_code_point(std::u16string& out, char32_t code_point) {
    if (code_point < 0x10000) {
        out.push_back(static_cast<char16_t>(code_point));
    } else {
        code_point -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (code_point >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (code_point & 0x3FF)));
    }
}

} // namespace

bool is_high_surrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

std::optional<std::u16string> utf8_to_utf16(std::string_view bytes) {
    std::u16string out;
    // No sequence yields more UTF-16 units than it has bytes (four bytes give two units), so this
    // one reservation is enough.
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t code_point;
        const std::size_t length = utf8_sequence(bytes, i, code_point);
        // One malformed sequence rejects the whole input; the part converted so far is dropped.
        if (length == 0)
            return std::nullopt;
        append_code_point(out, code_point);
        i += length;
    }
    return out;
}

std::u16string utf8_to_utf16_lossy(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t code_point;
        const std::size_t length = utf8_sequence(bytes, i, code_point);
        append_code_point(out, length == 0 ? U'\uFFFD' : code_point);
        // Moving on by a single byte after a failure lets a valid character right behind it
        // survive: E2 82 41 gives U+FFFD, U+FFFD, "A".
        i += length == 0 ? 1 : length;
    }
    return out;
}

std::string utf16_to_utf8(std::u16string_view text) {
    std::string out;
    // Only a lower bound, since one unit can need three bytes; the string grows as required.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code_point = text[i];
        if (is_high_surrogate(text[i]) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
            // Reverses the split in append_code_point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            code_point = 0x10000 + ((code_point - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            // Skips the low half, which would otherwise be read again as a lone surrogate.
            ++i;
        } else if (is_high_surrogate(text[i]) || is_low_surrogate(text[i])) {
            code_point = 0xFFFD;
        }
        if (code_point < 0x80) {
            out.push_back(static_cast<char>(code_point));
        } else if (code_point < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
            out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
        } else if (code_point < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
        } else {
            // The four-byte form is reached only through a joined pair, as a single unit stays
            // below 0x10000. U+1F600 becomes F0 9F 98 80.
            out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
        }
    }
    return out;
}

} // namespace platform::unicode
