// Decoding of BlueZ's Device1 and Adapter1 property dictionaries, in place or from maps.
// SPDX-License-Identifier: MIT
#include "platform/bluetooth/bluez/BluezDecoding.h"
#include "platform/text/Unicode.h"

#include <sdbus-c++/Error.h>

#include <algorithm>
#include <string_view>
#include <utility>

namespace platform::bluetooth::bluez {

namespace {

using namespace std::string_view_literals;

// A key that is absent and a key whose variant holds another type both give nullopt. The type is
// checked first because get<T>() throws on a mismatch.
template <typename T> std::optional<T> value_of(const PropertyMap& map, const char* key) {
    auto it = map.find(key);
    if (it == map.end() || !it->second.containsValueOfType<T>())
        return std::nullopt;
    return it->second.get<T>();
}

// --- Reading in place ----------------------------------------------------------------------------

// The length of the complete type that `signature` starts with; 0 when it starts with none.
std::size_t complete_type_length(std::string_view signature) {
    // An empty signature ends the recursion below, so a lone "a" with no element type comes out as
    // 0 rather than 1.
    if (signature.empty())
        return 0;
    switch (signature[0]) {
    case 'a': {
        // An array is one character longer than its element: for "a{sv}" the element "{sv}" is 4
        // long, so the result is 5.
        const auto element = complete_type_length(signature.substr(1));
        return element ? element + 1 : 0;
    }
    case '(':
    case '{': {
        const char close = signature[0] == '(' ? ')' : '}';
        std::size_t at = 1;
        // Steps over whole members, not characters, so that a nested closing bracket is not taken
        // for this one. In "(ia{sv})u", `at` goes from 1 to 2 past "i", then to 7 past "a{sv}",
        // where the ")" gives a length of 8.
        while (at < signature.size() && signature[at] != close) {
            const auto member = complete_type_length(signature.substr(at));
            if (member == 0)
                return 0;
            at += member;
        }
        // When the signature runs out before the closing bracket there is no complete type.
        return at < signature.size() ? at + 1 : 0;
    }
    // Any other character counts as a type of length 1, known or not; skip() is what throws for a
    // code it has no case for.
    default:
        return 1;
    }
}

// The result is the message's own state after the read: it turns false when the read meets the end
// of the enclosing array, which is how the array loop in skip() stops.
template <typename T> bool drop(sdbus::Message& message) {
    T value{};
    message >> value;
    return static_cast<bool>(message);
}

// Declared ahead because skip() and skip_members() call each other for nested types.
bool skip(sdbus::Message& message, std::string_view type);

// Skips the members of a struct or dict entry whose signature is `members`.
void skip_members(sdbus::Message& message, std::string_view members) {
    while (!members.empty()) {
        const auto length = complete_type_length(members);
        if (length == 0)
            throw sdbus::Error("org.freedesktop.DBus.Error.InvalidSignature", std::string(members));
        // The result can be ignored: the signature fixes how many members there are, so there is
        // no end of array to detect here.
        skip(message, members.substr(0, length));
        members.remove_prefix(length);
    }
}

// Reads one value of the complete type `type` and drops it, building nothing but what sd-bus needs
// to step over it. False, with the message's flag cleared, at the end of the enclosing array.
bool skip(sdbus::Message& message, std::string_view type) {
    // `type` must hold at least its first character, which selects the case.
    switch (type[0]) {
    case 'y':
        return drop<std::uint8_t>(message);
    case 'b':
        return drop<bool>(message);
    case 'n':
        return drop<std::int16_t>(message);
    case 'q':
        return drop<std::uint16_t>(message);
    case 'i':
        return drop<std::int32_t>(message);
    case 'u':
        return drop<std::uint32_t>(message);
    case 'x':
        return drop<std::int64_t>(message);
    case 't':
        return drop<std::uint64_t>(message);
    case 'd':
        return drop<double>(message);
    case 's': {
        char* text = nullptr;
        message >> text; // points into the message: nothing is copied
        return static_cast<bool>(message);
    }
    case 'o':
        return drop<sdbus::ObjectPath>(message);
    case 'g':
        return drop<sdbus::Signature>(message);
    case 'h':
        return drop<sdbus::UnixFd>(message);
    case 'v': {
        // Only met as a dictionary's value here, where a variant always follows; inside an array
        // it is read whole, since telling the end of an array of variants needs the variant.
        std::string kind, contents;
        // The variant's signature is known only from the message itself. enterVariant() has to be
        // given it, and the recursive call steps over the value by it, so a variant within a
        // variant works too.
        message.peekType(kind, contents);
        message.enterVariant(contents);
        skip(message, contents);
        message.exitVariant();
        return true;
    }
    case '(': {
        // The brackets are stripped, "(ii)" becoming "ii". A failed enter means that the enclosing
        // array has no further struct, so nothing was consumed and there is nothing to exit.
        if (!message.enterStruct(std::string(type.substr(1, type.size() - 2))))
            return false;
        skip_members(message, type.substr(1, type.size() - 2));
        message.exitStruct();
        return true;
    }
    case 'a': {
        const auto element = type.substr(1);
        // False here is the end of an outer array, as when the arrays of an "aai" run out.
        if (!message.enterContainer(std::string(element)))
            return false;
        if (element[0] == '{') {
            const auto members = element.substr(1, element.size() - 2);
            const std::string entry(members);
            while (message.enterDictEntry(entry)) {
                skip_members(message, members);
                message.exitDictEntry();
            }
        } else if (element == "v"sv) {
            for (;;) {
                sdbus::Variant value;
                message >> value;
                if (!message)
                    break;
            }
        } else {
            // The loop ends on the read that finds no further element. An element that is itself
            // an array returns true even when empty, so an empty inner array does not end the
            // outer one.
            while (skip(message, element)) {
            }
        }
        // Reaching the end left the message in its failed state. Without this reset the next enter
        // or read would look like an end too: in an "aai", the second inner array would be lost.
        message.clearFlags();
        message.exitContainer();
        return true;
    }
    default:
        throw sdbus::Error("org.freedesktop.DBus.Error.InvalidSignature", std::string(type));
    }
}

// Calls `take(key, type)` for each entry of the a{sv} at `message`, positioned at the entry's
// variant, whose type is `type`; an entry `take` does not read (it returns false) is skipped.
template <typename Take> void read_dictionary(sdbus::Message& message, Take take) {
    // `take` must either read the whole variant and return true, or leave it untouched and return
    // false. A variant read in part would leave the entry unfinished when exitDictEntry() is
    // called.
    message.enterContainer("{sv}");
    while (message.enterDictEntry("sv")) {
        char* key = nullptr;
        message >> key;
        std::string kind, contents;
        message.peekType(kind, contents);
        if (!take(std::string_view(key ? key : ""), std::string_view(contents))) {
            message.enterVariant(contents);
            skip(message, contents);
            message.exitVariant();
        }
        message.exitDictEntry();
    }
    message.clearFlags();
    message.exitContainer();
}

// `type` must be the signature that matches T. With T = char* the result points into the message,
// so it has to be used or copied while the message lives.
template <typename T> T read_variant(sdbus::Message& message, const char* type) {
    T value{};
    message.enterVariant(type);
    message >> value;
    message.exitVariant();
    return value;
}

} // namespace

PropertyPick pick(const PropertyMap& properties) {
    PropertyPick picked;
    if (auto name = value_of<std::string>(properties, "Name"))
        picked.name = unicode::utf8_to_utf16_lossy(*name);
    picked.rssi = value_of<std::int16_t>(properties, "RSSI");
    picked.powered = value_of<bool>(properties, "Powered");
    return picked;
}

InvalidatedPick pick(const std::vector<std::string>& invalidated) {
    auto listed = [&](std::string_view name) {
        return std::find(invalidated.begin(), invalidated.end(), name) != invalidated.end();
    };
    return InvalidatedPick{listed("Name"), listed("RSSI"), listed("Powered")};
}

// An interface present with no usable properties still gives an engaged but empty pick, which
// device_added() counts as a device.
InterfacesPick pick(const InterfaceMap& interfaces) {
    InterfacesPick picked;
    if (auto it = interfaces.find(kDeviceInterface); it != interfaces.end())
        picked.device = pick(it->second);
    if (auto it = interfaces.find(kAdapterInterface); it != interfaces.end())
        picked.adapter = pick(it->second);
    return picked;
}

PropertyPick read_properties(sdbus::Message& message) {
    PropertyPick picked;
    // As with a map built from the message, the first entry of a key decides.
    bool name_seen = false, rssi_seen = false, powered_seen = false;
    // True only on the first call for a flag. The callers test it before the type, so a first
    // entry of the wrong type uses up its key: with RSSI sent as "i" and then as "n", both are
    // skipped and rssi stays empty, just as value_of() finds on a map.
    auto first = [](bool& seen) {
        return !std::exchange(seen, true);
    };
    read_dictionary(message, [&](std::string_view key, std::string_view type) {
        if (key == "Name"sv && first(name_seen) && type == "s"sv) {
            const char* name = read_variant<char*>(message, "s");
            picked.name = unicode::utf8_to_utf16_lossy(name ? name : "");
            return true;
        }
        if (key == "RSSI"sv && first(rssi_seen) && type == "n"sv) {
            picked.rssi = read_variant<std::int16_t>(message, "n");
            return true;
        }
        if (key == "Powered"sv && first(powered_seen) && type == "b"sv) {
            picked.powered = read_variant<bool>(message, "b");
            return true;
        }
        // The variant is still unread at this point, and read_dictionary() steps over it.
        return false;
    });
    return picked;
}

InvalidatedPick read_invalidated(sdbus::Message& message) {
    InvalidatedPick picked;
    message.enterContainer("s");
    for (;;) {
        char* name = nullptr;
        // At the end of the list `name` stays null, so the message is tested before a string_view
        // is built from it.
        message >> name;
        if (!message)
            break;
        const std::string_view listed(name);
        picked.name = picked.name || listed == "Name"sv;
        picked.rssi = picked.rssi || listed == "RSSI"sv;
        picked.powered = picked.powered || listed == "Powered"sv;
    }
    message.clearFlags();
    message.exitContainer();
    return picked;
}

// Every interface's dictionary is consumed, whether read or skipped, since the entry can be left
// only once its value has been read.
InterfacesPick read_interfaces(sdbus::Message& message) {
    InterfacesPick picked;
    message.enterContainer("{sa{sv}}");
    while (message.enterDictEntry("sa{sv}")) {
        char* interface = nullptr;
        message >> interface;
        const std::string_view name(interface ? interface : "");
        // An interface listed twice is read as a map of it would be: the first entry decides.
        if (name == kDeviceInterface && !picked.device)
            picked.device = read_properties(message);
        else if (name == kAdapterInterface && !picked.adapter)
            picked.adapter = read_properties(message);
        else
            skip(message, "a{sv}");
        message.exitDictEntry();
    }
    message.clearFlags();
    message.exitContainer();
    return picked;
}

DeviceChange device_snapshot(const PropertyPick& properties) {
    DeviceChange change;
    change.name = properties.name;
    change.rssi = properties.rssi;
    // `report` stays false: a snapshot tells what is known of the device, not that it was just
    // heard. device_added() sets it on top of this.
    change.complete = true;
    return change;
}

std::optional<DeviceChange> device_added(const InterfacesPick& interfaces) {
    if (!interfaces.device)
        return std::nullopt;
    DeviceChange change = device_snapshot(*interfaces.device);
    change.report = true;
    return change;
}

std::optional<DeviceChange> device_changed(std::string_view interface, const PropertyPick& changed,
                                           const InvalidatedPick& invalidated) {
    if (interface != kDeviceInterface)
        return std::nullopt;
    DeviceChange change;
    change.name = changed.name;
    change.rssi = changed.rssi;
    // A new value wins over an invalidation in the same signal. With RSSI -60 changed and both
    // Name and RSSI invalidated, rssi is -60, only name_invalidated is set, and the change is a
    // report.
    change.name_invalidated = !change.name && invalidated.name;
    change.rssi_invalidated = !change.rssi && invalidated.rssi;
    change.report = change.name.has_value() || change.rssi.has_value();
    return change;
}

AdapterChange adapter_snapshot(const PropertyPick& properties) {
    // A snapshot always settles the power state, whereas adapter_changed() may leave it empty.
    return AdapterChange{properties.powered.value_or(false)};
}

std::optional<AdapterChange> adapter_added(const InterfacesPick& interfaces) {
    if (!interfaces.adapter)
        return std::nullopt;
    return adapter_snapshot(*interfaces.adapter);
}

std::optional<AdapterChange> adapter_changed(std::string_view interface, const PropertyPick& changed,
                                             const InvalidatedPick& invalidated) {
    if (interface != kAdapterInterface)
        return std::nullopt;
    AdapterChange change;
    change.powered = changed.powered;
    // An invalidated Powered without a new value reads as off. When the signal does not mention
    // Powered at all, the field stays empty, meaning no news rather than off.
    if (!change.powered && invalidated.powered)
        change.powered = false;
    return change;
}

} // namespace platform::bluetooth::bluez
