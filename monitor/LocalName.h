// Splitting the sensor's advertised local name into its fields.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace monitor {

// One tilt reading as the intake stores it: the value in 0.01 mm/m and the six-character text.
struct TiltSample {
    std::int32_t value = 0;
    std::u16string text;
};

struct LocalNameReading {
    std::u16string id;          // characters 3-4
    std::u16string temperature; // characters 15-16, ".", character 18
    char16_t battery_flag = 0;  // character 17; u'b' means low
    // Absent when character 8 is U+0000: the advertisement carries no tilt reading.
    std::optional<TiltSample> x, y;
};

// Whether the name has the sensor's shape: the prefix "QTV" in this case, 19 or 20 characters and
// no U+0000 at character 3. Cheap, so it runs before anything is split.
bool has_sensor_shape(std::u16string_view name);

// The ID, temperature and battery flag of a name that has the sensor's shape.
LocalNameReading split_common(std::u16string_view name);

// The tilt samples of a name that has the sensor's shape; none when a tilt field is not an
// integer field. `x`/`y` of the result stay absent when character 8 is U+0000.
std::optional<LocalNameReading> split_tilt(std::u16string_view name, LocalNameReading reading);

} // namespace monitor
