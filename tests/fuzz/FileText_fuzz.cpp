// Fuzz target: a file's bytes read as text (UTF-8 with or without a byte-order mark, UTF-16 in
// either byte order), checked against a decoder of its own; then the log built from that text,
// checked for its shape and for reading back as written.
// SPDX-License-Identifier: MIT
#include "FuzzSupport.h"

#include "monitor/LogText.h"
#include "platform/storage/FileIO.h"
#include "platform/text/Unicode.h"

#include <vector>

namespace {

// Expects the bytes after the byte-order mark. An odd count cannot be whole units and gives none,
// while no bytes at all give an empty text. The bytes 41 00 read little-endian as 0 * 256 + 0x41,
// which is "A".
std::optional<std::u16string> decode_utf16(std::string_view bytes, bool big_endian) {
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    std::u16string out;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        out.push_back(static_cast<char16_t>(big_endian ? a * 256 + b : b * 256 + a));
    }
    if (!fuzz::well_formed(out))
        return std::nullopt;
    return out;
}

// substr stops at the end of short input, so files under three bytes need no size test. Only one
// mark is taken off; a file that is nothing but a mark is an empty text.
std::optional<std::u16string> decode_file(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return fuzz::read_utf8(bytes.substr(3));
    if (bytes.substr(0, 2) == "\xFF\xFE")
        return decode_utf16(bytes.substr(2), false);
    if (bytes.substr(0, 2) == "\xFE\xFF")
        return decode_utf16(bytes.substr(2), true);
    return fuzz::read_utf8(bytes);
}

// What UTF-8 can hold of a text: each unpaired surrogate becomes U+FFFD.
std::u16string writable(std::u16string_view text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            out.push_back(text[i]);
            // Steps over the low half as well, or the next turn would take it for an unpaired
            // surrogate.
            out.push_back(text[++i]);
        } else {
            out.push_back(fuzz::is_surrogate(text[i]) ? u'\uFFFD' : text[i]);
        }
    }
    return out;
}

// Splitting at n line feeds gives n + 1 pieces, so the result is never empty: "a\nb\n" gives "a",
// "b" and "".
std::vector<std::u16string> lines_of(std::u16string_view text) {
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n') {
            lines.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    lines.emplace_back(text.substr(start));
    return lines;
}

void check_unicode(std::string_view bytes) {
    namespace unicode = platform::unicode;
    const auto strict = unicode::utf8_to_utf16(bytes);
    // Compares optionals, so both decoders must also refuse the same bytes.
    fuzz::check(strict == fuzz::read_utf8(bytes), "strict UTF-8 decoding");
    const auto lossy = unicode::utf8_to_utf16_lossy(bytes);
    fuzz::check(fuzz::well_formed(lossy), "lossy decoding leaves no unpaired surrogate");
    if (strict) {
        fuzz::check(lossy == *strict, "lossy decoding of well-formed UTF-8");
        fuzz::check(unicode::utf16_to_utf8(*strict) == bytes, "well-formed UTF-8 round trip");
    }
    fuzz::check(fuzz::read_utf8(unicode::utf16_to_utf8(lossy)) == lossy, "lossy text round trip");
}

} // namespace

// Input: one byte n, n UTF-16 units of record fields (the temperature, then the unit, as the radio
// and the settings store give them), then the file's bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reader input(data, size);
    const std::u16string fields = input.units(input.byte() % 32);
    const std::string_view file = input.rest_as_bytes();

    check_unicode(file);
    const auto text = platform::storage::text::decode_file_text(file);
    fuzz::check(text == decode_file(file), "file text decoding");
    if (!text)
        return 0;

    const std::u16string_view header = u"TimeStamp,X_Val,Y_Val,Temp";
    // The first four units are the temperature and the rest the unit: six units split into four
    // and two. With fewer than four, the unit is empty.
    const std::u16string_view temperature = std::u16string_view(fields).substr(0, 4);
    const std::u16string_view unit = std::u16string_view(fields).substr(temperature.size());
    const auto record =
        monitor::make_log_record(u"2024_03_05_09_07_02", u"-01.23", u"004.56", temperature, unit);
    const auto log = monitor::build_log_text(header, record, *text, 10);

    const auto lines = lines_of(log);
    fuzz::check(lines.back().empty(), "the log ends with a line feed");
    // The empty piece after the last line feed is not a line.
    const std::size_t count = lines.size() - 1;
    fuzz::check(count <= 11, "at most eleven lines");
    fuzz::check(count >= 2 && lines[0] == header, "the header comes first");
    std::size_t commas = 0;
    for (char16_t c : lines[1])
        commas += c == u',';
    // Temperature and unit are arbitrary units, so a comma or line feed among them must not reach
    // the record unchanged.
    fuzz::check(commas == 4, "the record is one line of five fields");
    const auto old_lines = lines_of(*text);
    // The new record pushes old lines down by one and the old first line is dropped, so log line i
    // is old line i - 1.
    for (std::size_t i = 2; i < count; ++i)
        fuzz::check(i - 1 < old_lines.size() && lines[i] == old_lines[i - 1],
                    "old lines 2 to 10 follow unchanged");
    // An empty file is one piece, so count is 2; three pieces give 4; ten or more give 11.
    fuzz::check(count == 2 + std::min<std::size_t>(old_lines.size() - 1, 9),
                "every old line 2 to 10 is kept");

    const auto written = platform::unicode::utf16_to_utf8(log);
    // The fields may hold unpaired surrogates, which UTF-8 cannot carry, so the comparison is with
    // writable(log), not the log itself.
    fuzz::check(platform::storage::text::decode_file_text(written) == writable(log),
                "the log reads back as written");
    return 0;
}
