// Fuzz target: the split of the sensor's local name, checked field by field against a reading of
// the name format of its own.
// SPDX-License-Identifier: MIT
#include "FuzzSupport.h"

#include "monitor/LocalName.h"

// Takes the whole input as one name and runs it through the shape test, the common split and the
// tilt split, comparing each result with what fuzz::read_name expects. The order matters:
// split_tilt builds on the reading split_common returned, and the run ends early once the expected
// reading has no further fields to compare.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reader input(data, size);
    const std::u16string name = input.rest_as_units();
    const auto expected = fuzz::read_name(name);

    fuzz::check(monitor::has_sensor_shape(name) == expected.accepted, "the shape test");
    // Both splits run only on names of the accepted shape.
    if (!expected.accepted)
        return 0;

    auto reading = monitor::split_common(name);
    fuzz::check(reading.id == expected.id, "the sensor ID");
    fuzz::check(reading.temperature == expected.temperature, "the temperature text");
    fuzz::check(reading.battery_flag == expected.battery, "the battery flag");

    const auto with_tilt = monitor::split_tilt(name, reading);
    // No tilt still yields a reading, with x and y empty; an empty result means the name is
    // dropped.
    if (expected.no_tilt) {
        fuzz::check(with_tilt && !with_tilt->x && !with_tilt->y,
                    "a name without tilt keeps its common fields");
        return 0;
    }
    if (!expected.tilt_fields_are_numbers) {
        fuzz::check(!with_tilt, "a tilt field that is no whole number drops the name");
        return 0;
    }
    fuzz::check(with_tilt && with_tilt->x && with_tilt->y, "both tilt samples");
    // Texts that differ, for instance in leading zeros, can give the same number, so the value
    // alone would not show a wrongly cut field.
    fuzz::check(with_tilt->x->value == expected.x->value && with_tilt->x->text == expected.x->text,
                "the X sample");
    fuzz::check(with_tilt->y->value == expected.y->value && with_tilt->y->text == expected.y->text,
                "the Y sample");
    fuzz::check(with_tilt->id == expected.id && with_tilt->temperature == expected.temperature,
                "the common fields survive the tilt split");
    return 0;
}
