// Fuzz target: the whole-number grammar of the stored zero offsets (and the sensor's tilt fields),
// checked against a reading of the grammar of its own.
// SPDX-License-Identifier: MIT
#include "FuzzSupport.h"

#include "monitor/NumberText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reader input(data, size);
    const std::u16string text = input.rest_as_units();

    const auto parsed = monitor::parse_whole_number(text);
    const auto expected = fuzz::read_whole_number(text);
    fuzz::check(parsed.has_value() == expected.has_value(), "whether the text is a whole number");
    if (parsed) {
        fuzz::check(*parsed == *expected, "the value");
        // The page writes offsets with format_integer; what it writes must read back.
        fuzz::check(monitor::parse_whole_number(monitor::format_integer(*parsed)) == parsed,
                    "a written offset reads back");
    }
    return 0;
}
