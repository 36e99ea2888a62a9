#!/usr/bin/python3
# Generates monitor/HalfWidth.cpp, the table of UTF-16 code units that code page 932 writes as two bytes.
# SPDX-License-Identifier: MIT
"""Derive the two-byte code units of code page 932 and write them out as a C++ bitmap.

Run with /usr/bin/python3 from anywhere; standard library only:

    /usr/bin/python3 tools/make-halfwidth-table.py            # derive, check, write monitor/HalfWidth.cpp
    /usr/bin/python3 tools/make-halfwidth-table.py --verify   # derive, check, compare with the file on disk

How the set is derived
----------------------
A code unit takes two bytes when code page 932 writes it with a double-byte code.  That set is taken from
the decode direction of the double-byte codes (lead 0x81-0x9F or 0xE0-0xFC, trail 0x40-0x7E or 0x80-0xFC),
because that direction is the round-trip part of Microsoft's published CP932 table: every defined code
decodes to exactly one character, and every character so decoded is written back as a double-byte code
(possibly a different, preferred one: the NEC row 13 and IBM duplicates are one-way, which changes which
code is written but not whether the character takes two bytes).  The encode direction of the converters
on a Linux machine is NOT used for membership: each of them carries one-way mappings of its own that the
published table does not have (the JIS-style U+301C, U+2016, U+2212, U+2014 and the Latin-1 signs).

Rules applied on top of Python's cp932 codec (the base of the derivation):

1. Published-table values are pinned for the code points on which Shift_JIS converters are known to
   disagree (PUBLISHED_VARIANTS).  The codec's value is replaced by the pinned one should it ever differ,
   and the replacement is reported.
2. The user-defined area (lead 0xF0-0xF9) is computed by its rule, U+E000 onwards, 188 characters per lead
   byte, and the codec is only checked against it; the published table leaves that area out, the code page
   itself maps it.
3. Characters that the published table does not have must not appear (NOT_IN_TABLE), whatever a converter
   makes of them: they count one byte ("?" or a single-byte best fit).
4. Ten characters outside the double-byte set are written by the code page's best-fit table as a
   double-byte character (BEST_FIT_TWO_BYTE); they count two bytes too.  Every other best fit (such as
   e for U+00E9) is a single byte, and so is every unmappable character ("?") and each surrogate half.
5. The counts must come out as published: 6879 JIS X 0208 codes, 83 in NEC row 13, 374 NEC-selected IBM
   extensions, 388 IBM extensions, 7326 distinct characters among those 7724 codes, 1880 user-defined
   characters, 9206 double-byte characters and, with the best fits, 9216 two-byte code units.

How it is checked
-----------------
Besides the counts: every double-byte character encodes to two bytes with Python's codec, and the only
further characters that the codec encodes to two bytes are the known one-way mappings (KNOWN_ONE_WAY).
Where glibc's iconv (CP932) and ICU's uconv (windows-31j) are installed, the same is checked for them in
both directions: each decodes every defined double-byte code to the same character as the derivation, and
encodes to two bytes exactly the double-byte set plus known one-way mappings.  The single bytes of the code
page (U+0000-U+0080, U+FF61-U+FF9F, U+F8F0-U+F8F3) must be outside the set.
"""

import argparse
import collections
import os
import shutil
import subprocess
import sys

LEAD_BYTES = list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD))
TRAIL_BYTES = list(range(0x40, 0x7F)) + list(range(0x80, 0xFD))
USER_DEFINED_LEADS = range(0xF0, 0xFA)
USER_DEFINED_FIRST = 0xE000
USER_DEFINED_COUNT = 1880

# Codes whose value in Microsoft's published table differs between Shift_JIS converters (the JIS and IBM
# mappings use U+2014, U+301C, U+2016, U+2212, U+00A2, U+00A3, U+00AC, U+00A6, U+00A5 or U+203E here).
PUBLISHED_VARIANTS = {
    0x815C: 0x2015,  # HORIZONTAL BAR, not EM DASH
    0x815F: 0xFF3C,  # FULLWIDTH REVERSE SOLIDUS
    0x8160: 0xFF5E,  # FULLWIDTH TILDE, not WAVE DASH
    0x8161: 0x2225,  # PARALLEL TO, not DOUBLE VERTICAL LINE
    0x817C: 0xFF0D,  # FULLWIDTH HYPHEN-MINUS, not MINUS SIGN
    0x818F: 0xFFE5,  # FULLWIDTH YEN SIGN, not YEN SIGN
    0x8150: 0xFFE3,  # FULLWIDTH MACRON, not OVERLINE
    0x8191: 0xFFE0,  # FULLWIDTH CENT SIGN, not CENT SIGN
    0x8192: 0xFFE1,  # FULLWIDTH POUND SIGN, not POUND SIGN
    0x81CA: 0xFFE2,  # FULLWIDTH NOT SIGN, not NOT SIGN
    0xEEF9: 0xFFE2,  # NEC-selected IBM duplicate of 0x81CA
    0xFA54: 0xFFE2,  # IBM duplicate of 0x81CA
    0xEEFA: 0xFFE4,  # FULLWIDTH BROKEN BAR, not BROKEN BAR
    0xFA55: 0xFFE4,  # IBM duplicate of 0xEEFA
}

# Characters that are not in the published table.  None of them may end up in the double-byte set.
NOT_IN_TABLE = {
    0x00A5: "YEN SIGN: 0x5C is the backslash",
    0x203E: "OVERLINE: 0x7E is the tilde",
    0x2014: "EM DASH: 0x815C is U+2015",
    0x2016: "DOUBLE VERTICAL LINE: 0x8161 is U+2225",
    0x2212: "MINUS SIGN: 0x817C is U+FF0D",
    0x301C: "WAVE DASH: 0x8160 is U+FF5E",
    0x00A6: "BROKEN BAR: 0xFA55 is U+FFE4",
}

# Best fits that the code page writes as a double-byte character, with the code written.  Only the length
# of the code matters here; the code is checked to be a defined double-byte code.
BEST_FIT_TWO_BYTE = {
    0x00A2: 0x8191,  # CENT SIGN -> FULLWIDTH CENT SIGN
    0x00A3: 0x8192,  # POUND SIGN -> FULLWIDTH POUND SIGN
    0x00AB: 0x8173,  # LEFT-POINTING DOUBLE ANGLE QUOTATION MARK -> LEFT DOUBLE ANGLE BRACKET
    0x00AC: 0x81CA,  # NOT SIGN -> FULLWIDTH NOT SIGN
    0x00AF: 0x8150,  # MACRON -> FULLWIDTH MACRON
    0x00B5: 0x83CA,  # MICRO SIGN -> GREEK SMALL LETTER MU
    0x00B7: 0x8145,  # MIDDLE DOT -> KATAKANA MIDDLE DOT
    0x00B8: 0x8143,  # CEDILLA -> FULLWIDTH COMMA
    0x00BB: 0x8174,  # RIGHT-POINTING DOUBLE ANGLE QUOTATION MARK -> RIGHT DOUBLE ANGLE BRACKET
    0x3094: 0x8394,  # HIRAGANA LETTER VU -> KATAKANA LETTER VU
}

# Characters outside the double-byte set that a converter on this machine encodes to two bytes anyway,
# by a one-way mapping of its own.  They are tolerated in the checks and left out of the table (apart from
# those in BEST_FIT_TWO_BYTE, which are in the table for that reason alone).
KNOWN_ONE_WAY = {
    0x00A2: "to 0x8191 (Python, glibc)",
    0x00A3: "to 0x8192 (Python, glibc)",
    0x00AC: "to 0x81CA (Python, glibc)",
    0x00A5: "to 0x818F (some converters)",
    0x00A6: "to 0xFA55 (some converters)",
    0x203E: "to 0x8150 (some converters)",
    0x2014: "to 0x815C (glibc)",
    0x2016: "to 0x8161 (Python, glibc)",
    0x2212: "to 0x817C (Python, glibc)",
    0x301C: "to 0x8160 (Python, glibc)",
    0xF86F: "to 0x8782 (ICU)",
}

# The code page's single bytes, which must stay out of the set.
SINGLE_BYTE_UNITS = list(range(0x0000, 0x0081)) + list(range(0xFF61, 0xFFA0)) + list(range(0xF8F0, 0xF8F4))

EXPECTED_GROUP_COUNTS = {
    "JIS X 0208": 6879,
    "NEC row 13": 83,
    "NEC-selected IBM extensions": 374,
    "IBM extensions": 388,
}
EXPECTED_TABLE_CODES = 7724
EXPECTED_TABLE_CHARACTERS = 7326
EXPECTED_DOUBLE_BYTE = 9206
EXPECTED_TWO_BYTE_UNITS = 9216


class DerivationError(Exception):
    pass


def require(condition, message):
    if not condition:
        raise DerivationError(message)


def group_of(code):
    lead = code >> 8
    if lead == 0x87:
        return "NEC row 13"
    if lead in (0xED, 0xEE):
        return "NEC-selected IBM extensions"
    if 0xFA <= lead <= 0xFC:
        return "IBM extensions"
    if lead in USER_DEFINED_LEADS:
        return "user-defined"
    return "JIS X 0208"


def user_defined_char(lead, trail):
    return USER_DEFINED_FIRST + (lead - 0xF0) * len(TRAIL_BYTES) + TRAIL_BYTES.index(trail)


def all_double_byte_codes():
    return [(lead << 8) | trail for lead in LEAD_BYTES for trail in TRAIL_BYTES]


def decode_published_table(notes):
    """Map every defined double-byte code to its character: Python's codec with rules 1 to 3."""
    table = {}
    for code in all_double_byte_codes():
        lead, trail = code >> 8, code & 0xFF
        try:
            text = bytes([lead, trail]).decode("cp932")
        except UnicodeDecodeError:
            text = None
        require(text is None or len(text) == 1, "0x%04X decodes to more than one character" % code)
        value = ord(text) if text is not None else None

        if lead in USER_DEFINED_LEADS:
            expected = user_defined_char(lead, trail)
            if value != expected:
                notes.append("rule 2: 0x%04X is U+%04X, the codec gave %r" % (code, expected, text))
            table[code] = expected
            continue
        if code in PUBLISHED_VARIANTS:
            expected = PUBLISHED_VARIANTS[code]
            if value != expected:
                notes.append("rule 1: 0x%04X is U+%04X, the codec gave %r" % (code, expected, text))
            table[code] = expected
            continue
        if value is not None:
            require(value not in NOT_IN_TABLE, "rule 3: 0x%04X decodes to U+%04X" % (code, value))
            table[code] = value
    return table


def derive(notes):
    table = decode_published_table(notes)

    counts = collections.Counter(group_of(code) for code in table)
    for group, expected in EXPECTED_GROUP_COUNTS.items():
        require(counts[group] == expected, "%s: %d codes, expected %d" % (group, counts[group], expected))
    require(counts["user-defined"] == USER_DEFINED_COUNT, "user-defined: %d codes" % counts["user-defined"])

    published = {code: char for code, char in table.items() if group_of(code) != "user-defined"}
    require(len(published) == EXPECTED_TABLE_CODES, "%d table codes" % len(published))
    table_chars = set(published.values())
    require(
        len(table_chars) == EXPECTED_TABLE_CHARACTERS,
        "%d distinct table characters, expected %d" % (len(table_chars), EXPECTED_TABLE_CHARACTERS),
    )
    user_defined = set(range(USER_DEFINED_FIRST, USER_DEFINED_FIRST + USER_DEFINED_COUNT))
    require(not (table_chars & user_defined), "table characters in the user-defined area")
    double_byte = table_chars | user_defined
    require(len(double_byte) == EXPECTED_DOUBLE_BYTE, "%d double-byte characters" % len(double_byte))

    for unit, code in BEST_FIT_TWO_BYTE.items():
        require(unit not in double_byte, "best fit U+%04X is itself a double-byte character" % unit)
        require(code in published, "best fit U+%04X: 0x%04X is not a defined code" % (unit, code))
    two_byte = double_byte | set(BEST_FIT_TWO_BYTE)
    require(len(two_byte) == EXPECTED_TWO_BYTE_UNITS, "%d two-byte units" % len(two_byte))

    require(not (two_byte & set(NOT_IN_TABLE)), "characters that are not in the table got in")
    require(not (two_byte & set(SINGLE_BYTE_UNITS)), "single bytes of the code page got in")
    require(all(unit <= 0xFFFF and not 0xD800 <= unit <= 0xDFFF for unit in two_byte), "non-BMP or surrogate")
    return published, double_byte, two_byte


def check_encoder(name, encoded_lengths, double_byte, notes):
    """encoded_lengths: {unit: byte count, 0 when unmappable}.  Membership must match up to KNOWN_ONE_WAY."""
    two = {unit for unit, length in encoded_lengths.items() if length == 2}
    missing = double_byte - two
    require(not missing, "%s: double-byte characters not written as two bytes: %s"
            % (name, " ".join("U+%04X" % unit for unit in sorted(missing)[:20])))
    extra = two - double_byte
    unknown = extra - set(KNOWN_ONE_WAY)
    require(not unknown, "%s: unexplained two-byte characters %s"
            % (name, " ".join("U+%04X" % unit for unit in sorted(unknown))))
    wider = [unit for unit, length in encoded_lengths.items() if length > 2]
    require(not wider, "%s: characters written with more than two bytes" % name)
    notes.append("%s encoder: %d two-byte, the double-byte set plus one-way %s" % (
        name, len(two), " ".join("U+%04X" % unit for unit in sorted(extra)) or "none"))


def encodable_units():
    # Surrogate halves cannot be fed to a converter alone; they are one "?" each.  LF is the separator.
    return [unit for unit in range(0x10000) if not 0xD800 <= unit <= 0xDFFF and unit != 0x0A]


def python_encoder_lengths():
    lengths = {}
    for unit in encodable_units():
        try:
            lengths[unit] = len(chr(unit).encode("cp932"))
        except UnicodeEncodeError:
            lengths[unit] = 0
    return lengths


def run_tool(command, data):
    result = subprocess.run(command, input=data, capture_output=True, check=False)
    stderr = result.stderr.decode(errors="replace")[:300]
    require(result.returncode == 0, "%s failed: %s" % (command[0], stderr))
    return result.stdout


def tool_encoder_lengths(command):
    """One character per line, unmappable ones skipped by the tool, so each line holds its encoding."""
    units = encodable_units()
    data = "".join(chr(unit) + "\n" for unit in units).encode("utf-16le")
    lines = run_tool(command, data).split(b"\n")
    require(len(lines) == len(units) + 1, "%s: unexpected output" % command[0])
    return {unit: len(line) for unit, line in zip(units, lines)}


def check_tool_decoder(name, command, published, notes):
    codes = sorted(published)
    data = b"".join(bytes([code >> 8, code & 0xFF]) + b"\n" for code in codes)
    lines = run_tool(command, data).decode("utf-16le").split("\n")
    require(len(lines) == len(codes) + 1, "%s decoder: unexpected output" % name)
    differences = ["0x%04X" % code for code, line in zip(codes, lines) if line != chr(published[code])]
    require(not differences, "%s decoder differs at %s" % (name, " ".join(differences[:20])))
    notes.append("%s decoder: all %d table codes as derived" % (name, len(codes)))


def check_converters(published, double_byte, notes):
    check_encoder("Python cp932", python_encoder_lengths(), double_byte, notes)
    tools = [
        ("glibc iconv CP932", "iconv", ["-f", "CP932", "-t", "UTF-16LE"],
         ["-c", "-f", "UTF-16LE", "-t", "CP932"]),
        ("ICU uconv windows-31j", "uconv", ["-f", "windows-31j", "-t", "UTF-16LE"],
         ["-f", "UTF-16LE", "-t", "windows-31j", "--to-callback", "skip"]),
    ]
    for name, program, decode_args, encode_args in tools:
        path = shutil.which(program)
        if path is None:
            notes.append("%s: not installed, not checked" % name)
            continue
        check_tool_decoder(name, [path] + decode_args, published, notes)
        check_encoder(name, tool_encoder_lengths([path] + encode_args), double_byte, notes)


def bitmap_words(two_byte):
    words = [0] * 1024
    for unit in two_byte:
        words[unit >> 6] |= 1 << (unit & 63)
    return words


HEADER = """\
// The code units that code page 932 writes as two bytes, and the half-width test built on them.
// SPDX-License-Identifier: MIT
//
// Generated by tools/make-halfwidth-table.py: run it again rather than editing the table.
//
// The set: the characters that the double-byte codes of code page 932 (lead 0x81-0x9F, 0xE0-0xFC) decode
// to in Microsoft's published CP932 table, i.e. JIS X 0208 with the NEC and IBM extensions, 7326
// characters from 7724 codes; the 1880 user-defined characters U+E000-U+E757 (lead 0xF0-0xF9); and the ten
// characters whose best fit is a double-byte character: U+00A2 U+00A3 U+00AB U+00AC U+00AF U+00B5 U+00B7
// U+00B8 U+00BB U+3094.  Taken from Python's cp932 decoder with the published values pinned where Shift_JIS
// converters disagree (0x815C U+2015, 0x8160 U+FF5E, 0x8161 U+2225, 0x817C U+FF0D, 0x8191 U+FFE0,
// 0x8192 U+FFE1, 0x81CA U+FFE2, 0xFA55 U+FFE4, ...).  Not in it, so one byte: U+2014, U+2016, U+2212,
// U+301C, U+00A5, U+00A6, U+203E, which some converters write as two bytes by a one-way mapping.
//
// Checked by the script on each run: the per-group code counts, 9206 double-byte characters and 9216
// two-byte units; Python's cp932 encoder writes every double-byte character as two bytes and no further
// character except its known one-way mappings; where installed, glibc's iconv (CP932) and ICU's uconv
// (windows-31j) decode every table code to the same character and encode as Python's does, up to their
// own known one-way mappings.  The static_assert below keeps the count.
"""

SOURCE = """\
#include "monitor/HalfWidth.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace monitor {

namespace {

// Bit (unit % 64) of word (unit / 64) is set when the unit takes two bytes.
// clang-format off
constexpr std::array<std::uint64_t, 1024> kTwoByteUnits = {{
{rows}
}};
// clang-format on

constexpr std::size_t count_two_byte_units() {
    std::size_t count = 0;
    for (std::uint64_t word : kTwoByteUnits) {
        count += static_cast<std::size_t>(std::popcount(word));
    }
    return count;
}

static_assert(count_two_byte_units() == {total}, "the table lost or gained code units");

} // namespace

bool is_double_byte_unit(char16_t unit) noexcept {
    return ((kTwoByteUnits[unit >> 6] >> (unit & 63u)) & 1u) != 0;
}

bool is_half_width(std::u16string_view text) noexcept {
    for (char16_t unit : text) {
        if (is_double_byte_unit(unit)) {
            return false;
        }
    }
    return true;
}

} // namespace monitor
"""


def render(two_byte):
    words = bitmap_words(two_byte)
    rows = []
    for start in range(0, len(words), 4):
        cells = " ".join("0x%016xULL," % word for word in words[start:start + 4])
        rows.append("    %s // U+%04X" % (cells, start * 64))
    return HEADER + "\n" + SOURCE.replace("{rows}", "\n".join(rows)).replace("{total}", str(len(two_byte)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--output", help="file to write (default: monitor/HalfWidth.cpp in this repository)")
    parser.add_argument("--verify", action="store_true", help="compare with the file instead of writing it")
    args = parser.parse_args()
    repository = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    output = args.output or os.path.join(repository, "monitor", "HalfWidth.cpp")

    notes = []
    try:
        published, double_byte, two_byte = derive(notes)
        check_converters(published, double_byte, notes)
    except DerivationError as error:
        print("make-halfwidth-table: %s" % error, file=sys.stderr)
        return 1
    for note in notes:
        print(note)
    print("%d double-byte characters, %d two-byte code units" % (len(double_byte), len(two_byte)))

    text = render(two_byte)
    if args.verify:
        with open(output, encoding="utf-8") as existing:
            if existing.read() != text:
                print("make-halfwidth-table: %s is not what the script generates" % output, file=sys.stderr)
                return 1
        print("%s is up to date" % output)
        return 0
    with open(output, "w", encoding="utf-8") as out:
        out.write(text)
    print("wrote %s" % output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
