// What the fuzz targets share: failing a check, turning input bytes into texts, and independent
// readings of the sensor's name fields to check the real code against.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace fuzz {

// A failed check is a crash to libFuzzer, which keeps the input that caused it.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void check(bool condition, const char* what) {
    if (!condition)
        fail(what);
}

// Reads input bytes front to back; running out reads as zero.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ >= size_; }
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    // Up to `count` UTF-16 code units, little-endian; fewer when the input ends first.
    std::u16string units(std::size_t count) {
        std::u16string text;
        while (text.size() < count && size_ - pos_ >= 2) {
            text.push_back(static_cast<char16_t>(data_[pos_] | (data_[pos_ + 1] << 8)));
            pos_ += 2;
        }
        return text;
    }
    std::u16string rest_as_units() { return units(size_); }
    std::string_view rest_as_bytes() {
        std::string_view rest(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
        pos_ = size_;
        return rest;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

inline bool is_surrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// UTF-8 read from its definition: decodes first, then judges the code point (the shortest form,
// no surrogate, at most U+10FFFF). None for bytes that are not well-formed UTF-8.
inline std::optional<std::u16string> read_utf8(std::string_view bytes) {
    static constexpr char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    std::u16string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const std::size_t n = lead < 0x80           ? 1
                              : (lead >> 5) == 0x6  ? 2
                              : (lead >> 4) == 0xE  ? 3
                              : (lead >> 3) == 0x1E ? 4
                                                    : 0;
        if (n == 0 || bytes.size() - i < n)
            return std::nullopt;
        char32_t c = n == 1 ? lead : lead & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            c = (c << 6) | (next & 0x3F);
        }
        if (c < shortest[n] || is_surrogate(c) || c > 0x10FFFF)
            return std::nullopt;
        if (c < 0x10000) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            out.push_back(static_cast<char16_t>(0xD7C0 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
        }
        i += n;
    }
    return out;
}

// Whether every surrogate in the text is part of a pair.
inline bool well_formed(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            ++i;
        else if (is_surrogate(text[i]))
            return false;
    }
    return true;
}

// The whole-number grammar, read straight from its definition: optional white space (U+0020,
// U+0009..U+000D), an optional sign directly before one or more digits 0-9, optional white space,
// nothing else; the value within -2147483648..2147483647. The range is decided on the digit text,
// with no arithmetic that could overflow.
inline std::optional<std::int32_t> read_whole_number(std::u16string_view text) {
    auto space = [](char16_t c) {
        return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    };
    auto digit = [](char16_t c) {
        return c >= u'0' && c <= u'9';
    };
    std::size_t begin = 0, end = text.size();
    while (begin < end && space(text[begin]))
        ++begin;
    while (end > begin && space(text[end - 1]))
        --end;
    bool negative = false;
    if (begin < end && (text[begin] == u'+' || text[begin] == u'-')) {
        negative = text[begin] == u'-';
        ++begin;
    }
    if (begin == end)
        return std::nullopt;
    for (std::size_t i = begin; i < end; ++i)
        if (!digit(text[i]))
            return std::nullopt;
    while (end - begin > 1 && text[begin] == u'0')
        ++begin;
    std::string digits;
    for (std::size_t i = begin; i < end; ++i)
        digits.push_back(static_cast<char>(text[i]));
    const std::string limit = negative ? "2147483648" : "2147483647";
    if (digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit))
        return std::nullopt;
    std::int64_t magnitude = 0;
    for (char c : digits)
        magnitude = magnitude * 10 + (c - '0');
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

// One tilt reading as the sensor's name gives it: the field's value and its six-character text.
struct NameSample {
    std::int32_t value;
    std::u16string text;
};

// What one name gives, read position by position from the name format.
struct NameReading {
    bool accepted = false; // the prefix, the length and character 3 are right
    std::u16string id, temperature;
    char16_t battery = 0;
    bool no_tilt = false;           // character 8 is U+0000
    std::optional<NameSample> x, y; // when both tilt fields are whole numbers
    bool tilt_fields_are_numbers = false;
};

inline NameReading read_name(std::u16string_view name) {
    NameReading r;
    if (name.size() != 19 && name.size() != 20)
        return r;
    if (name[0] != u'Q' || name[1] != u'T' || name[2] != u'V' || name[3] == 0)
        return r;
    r.accepted = true;
    r.id = {name[3], name[4]};
    r.temperature = {name[15], name[16], u'.', name[18]};
    r.battery = name[17];
    r.no_tilt = name[8] == 0;
    auto x = read_whole_number(name.substr(5, 5));
    auto y = read_whole_number(name.substr(10, 5));
    r.tilt_fields_are_numbers = x && y;
    if (r.tilt_fields_are_numbers) {
        r.x = NameSample{*x, {name[5], name[6], name[7], u'.', name[8], name[9]}};
        r.y = NameSample{*y, {name[10], name[11], name[12], u'.', name[13], name[14]}};
    }
    return r;
}

// v / 100 with two decimals and at least one integer digit, by integer arithmetic.
inline std::u16string hundredths_text(std::int32_t v) {
    const std::int64_t magnitude = v < 0 ? -static_cast<std::int64_t>(v) : v;
    std::string text = (v < 0 ? "-" : "") + std::to_string(magnitude / 100) + "." +
                       static_cast<char>('0' + magnitude % 100 / 10) +
                       static_cast<char>('0' + magnitude % 10);
    return std::u16string(text.begin(), text.end());
}

inline std::string narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text)
        out.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
    return out;
}

} // namespace fuzz
