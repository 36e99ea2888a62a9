// Splitting the sensor's advertised local name into its fields.
// SPDX-License-Identifier: MIT
#include "monitor/LocalName.h"

#include "monitor/NumberText.h"

namespace monitor {

bool has_sensor_shape(std::u16string_view name) {
    return name.size() >= 19 && name.size() <= 20 && name.substr(0, 3) == u"QTV" && name[3] != u'\0';
}

LocalNameReading split_common(std::u16string_view name) {
    LocalNameReading reading;
    reading.id = std::u16string(name.substr(3, 2));
    reading.temperature = std::u16string(name.substr(15, 2)) + u"." + std::u16string(name.substr(18, 1));
    reading.battery_flag = name[17];
    return reading;
}

namespace {
// Characters 0-2 of a field are sign and integer part, 3-4 the hundredths: -0123 gives -01.23.
TiltSample sample_text(std::u16string_view field, std::int32_t value) {
    return TiltSample{value, std::u16string(field.substr(0, 3)) + u"." + std::u16string(field.substr(3, 2))};
}
} // namespace

std::optional<LocalNameReading> split_tilt(std::u16string_view name, LocalNameReading reading) {
    if (name[8] == u'\0')
        return reading;
    auto x_field = name.substr(5, 5);
    auto y_field = name.substr(10, 5);
    auto x = parse_whole_number(x_field);
    if (!x)
        return std::nullopt;
    auto y = parse_whole_number(y_field);
    if (!y)
        return std::nullopt;
    reading.x = sample_text(x_field, *x);
    reading.y = sample_text(y_field, *y);
    return reading;
}

} // namespace monitor
