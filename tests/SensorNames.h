// The local names a tilt sensor advertises, built from their parts for the tests.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace sensor_names {

// The sensor's own example: ID "01", X -1.23 mm/m, Y 4.56 mm/m, 25.3 degrees, battery low.
inline const std::u16string kExample = u"QTV01-01230045625b30";

// The five characters of a tilt field. From a number in 0.01 mm/m the way the sensor writes it
// (7 -> "00007", -123 -> "-0123"); from a text as it stands, so a test can send a malformed one.
struct TiltField {
    TiltField(std::int32_t hundredths) {
        const bool negative = hundredths < 0;
        std::string digits = std::to_string(negative ? -static_cast<std::int64_t>(hundredths) : hundredths);
        const std::size_t width = negative ? 4 : 5;
        if (digits.size() > width)
            throw std::out_of_range("a tilt field holds -9999 to 99999");
        digits.insert(0, width - digits.size(), '0');
        if (negative)
            digits.insert(0, 1, '-');
        text.assign(digits.begin(), digits.end());
    }
    TiltField(const char16_t* sent) : TiltField(std::u16string(sent)) {}
    TiltField(std::u16string sent) : text(std::move(sent)) {
        if (text.size() != 5)
            throw std::invalid_argument("a tilt field is five characters");
    }

    std::u16string text;
};

// Each part of a name, character positions as sent. The defaults are sensor "01" level at
// 25.3 degrees with a good battery.
struct SensorName {
    std::u16string id = u"01";      // 3-4
    TiltField x = 0;                // 5-9
    TiltField y = 0;                // 10-14
    std::u16string degrees = u"25"; // 15-16
    char16_t battery = u'g';        // 17: 'b' is low
    char16_t tenths = u'3';         // 18
    std::u16string spare = u"0";    // 19; empty gives the 19-character name
};

inline std::u16string sensor_name(const SensorName& parts) {
    return u"QTV" + parts.id + parts.x.text + parts.y.text + parts.degrees + parts.battery + parts.tenths +
           parts.spare;
}

// The common case: sensor `id` reading (x, y), the other parts at their defaults.
inline std::u16string sensor_name(const std::u16string& id, std::int32_t x, std::int32_t y) {
    return sensor_name(SensorName{.id = id, .x = x, .y = y});
}

} // namespace sensor_names
