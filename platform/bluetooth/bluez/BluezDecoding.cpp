// Decoding of BlueZ's Device1 and Adapter1 property maps.
// SPDX-License-Identifier: MIT
#include "platform/bluetooth/bluez/BluezDecoding.h"

#include <algorithm>

namespace platform::bluetooth::bluez {

namespace {

template <typename T> std::optional<T> value_of(const PropertyMap& map, const char* key) {
    auto it = map.find(key);
    if (it == map.end() || !it->second.containsValueOfType<T>())
        return std::nullopt;
    return it->second.get<T>();
}

bool listed(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

void append_utf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

} // namespace

std::u16string utf8_to_utf16(std::string_view utf8) {
    struct Lead {
        std::size_t length; // bytes in the sequence; 0: not a lead byte
        char32_t bits;      // the code point bits the lead byte carries
        char32_t minimum;   // the smallest code point of this length (shorter forms are overlong)
    };
    auto lead_of = [](unsigned char byte) -> Lead {
        if (byte >= 0xC2 && byte <= 0xDF)
            return {2, static_cast<char32_t>(byte & 0x1Fu), 0x80};
        if (byte >= 0xE0 && byte <= 0xEF)
            return {3, static_cast<char32_t>(byte & 0x0Fu), 0x800};
        if (byte >= 0xF0 && byte <= 0xF4)
            return {4, static_cast<char32_t>(byte & 0x07u), 0x10000};
        return {0, 0, 0};
    };

    std::u16string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            out.push_back(byte);
            ++i;
            continue;
        }
        const Lead lead = lead_of(byte);
        char32_t cp = lead.bits;
        bool ok = lead.length != 0 && i + lead.length <= utf8.size();
        for (std::size_t k = 1; ok && k < lead.length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            ok = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3Fu);
        }
        ok = ok && cp >= lead.minimum && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (!ok) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        append_utf16(out, cp);
        i += lead.length;
    }
    return out;
}

DeviceChange decode_device_properties(const PropertyMap& properties) {
    DeviceChange change;
    if (auto name = value_of<std::string>(properties, "Name"))
        change.name = utf8_to_utf16(*name);
    change.rssi = value_of<std::int16_t>(properties, "RSSI");
    change.complete = true;
    return change;
}

std::optional<DeviceChange> decode_device_added(const InterfaceMap& interfaces) {
    auto it = interfaces.find(kDeviceInterface);
    if (it == interfaces.end())
        return std::nullopt;
    DeviceChange change = decode_device_properties(it->second);
    change.report = true;
    return change;
}

std::optional<DeviceChange> decode_device_properties_changed(const std::string& interface,
                                                             const PropertyMap& changed,
                                                             const std::vector<std::string>& invalidated) {
    if (interface != kDeviceInterface)
        return std::nullopt;
    DeviceChange change;
    if (auto name = value_of<std::string>(changed, "Name"))
        change.name = utf8_to_utf16(*name);
    change.rssi = value_of<std::int16_t>(changed, "RSSI");
    change.name_invalidated = !change.name && listed(invalidated, "Name");
    change.rssi_invalidated = !change.rssi && listed(invalidated, "RSSI");
    change.report = change.name.has_value() || change.rssi.has_value();
    return change;
}

AdapterChange decode_adapter_properties(const PropertyMap& properties) {
    return AdapterChange{value_of<bool>(properties, "Powered").value_or(false)};
}

std::optional<AdapterChange> decode_adapter_added(const InterfaceMap& interfaces) {
    auto it = interfaces.find(kAdapterInterface);
    if (it == interfaces.end())
        return std::nullopt;
    return decode_adapter_properties(it->second);
}

std::optional<AdapterChange> decode_adapter_properties_changed(const std::string& interface,
                                                               const PropertyMap& changed,
                                                               const std::vector<std::string>& invalidated) {
    if (interface != kAdapterInterface)
        return std::nullopt;
    AdapterChange change;
    change.powered = value_of<bool>(changed, "Powered");
    if (!change.powered && listed(invalidated, "Powered"))
        change.powered = false;
    return change;
}

} // namespace platform::bluetooth::bluez
