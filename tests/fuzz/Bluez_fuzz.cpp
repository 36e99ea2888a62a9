// Fuzz target: BlueZ's signals read in place from D-Bus messages, decoded and applied to the
// per-device cache, with no bus. The input is a sequence of signals whose dictionaries hold values
// of every D-Bus type, keys twice over among them; Name, RSSI and Powered come present, absent,
// invalidated and of the wrong type. A model of its own says what each reading, each decoded
// change and each report must be; each reader must take exactly its part of the message.
// SPDX-License-Identifier: MIT
#include "FuzzSupport.h"

#include "platform/bluetooth/bluez/BluezDecoding.h"
#include "platform/bluetooth/bluez/DeviceCache.h"

#include <fcntl.h>

#include <sdbus-c++/Error.h>
#include <sdbus-c++/Types.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <vector>

// sdbus-c++ 1.2 exports this (a message on a pseudo-connection, for building and reading bodies
// without a bus) but declares it in none of its headers.
namespace sdbus {
PlainMessage createPlainMessage();
}

namespace {

using namespace platform::bluetooth::bluez;

constexpr std::array<const char*, 10> kKeys = {"Name",    "RSSI",  "Alias", "Powered", "Address",
                                               "TxPower", "UUIDs", "name",  "RSSI ",   ""};
constexpr std::array<const char*, 3> kPaths = {"/org/bluez/hci0/dev_00_11_22_33_44_55",
                                               "/org/bluez/hci0/dev_66_77_88_99_AA_BB", "/org/bluez/hci1"};
constexpr std::array<const char*, 4> kInterfaces = {kDeviceInterface, kAdapterInterface,
                                                    "org.freedesktop.DBus.Properties", "org.bluez.Device2"};

// What the model needs of a property: a string (its text as BlueZ sent it), an int16, a boolean,
// or something else.
struct Value {
    char type = 0; // 's', 'n', 'b', or 0 for any other type
    std::string text;
    std::int16_t number = 0;
    bool flag = false;
};

// A dictionary as it stands in the message: entries in order, a key possibly twice. The first
// entry of a key decides, as it does for a map built from the message.
struct Properties {
    std::vector<std::pair<std::string, sdbus::Variant>> entries;
    std::map<std::string, Value> model;

    void write(sdbus::Message& message) const {
        message.openContainer("{sv}");
        for (const auto& [key, value] : entries) {
            message.openDictEntry("sv");
            message << key << value;
            message.closeDictEntry();
        }
        message.closeContainer();
    }
};

class Signals {
public:
    Signals(const std::uint8_t* data, std::size_t size) : input_(data, size) {}

    bool empty() const { return input_.empty(); }
    std::uint8_t byte() { return input_.byte(); }

    std::string bytes(std::size_t count) {
        std::string out;
        while (out.size() < count && !input_.empty())
            out.push_back(static_cast<char>(input_.byte()));
        return out;
    }

    std::int16_t int16() { return static_cast<std::int16_t>(byte() | (byte() << 8)); }

    // One value of a type the input chooses. The bus refuses strings that are not UTF-8 and
    // malformed paths or signatures; such a value becomes a plain integer. Values nest a few
    // levels deep, well within what the bus carries (32 arrays and 32 structs).
    std::pair<sdbus::Variant, Value> variant(int depth = 0) {
        std::uint8_t type = byte() % 24;
        if (depth >= 6 && (type == 17 || type == 21 || type == 22))
            type = 4;
        try {
            switch (type) {
            case 0: {
                const bool flag = byte() & 1;
                return {sdbus::Variant(flag), Value{'b', {}, 0, flag}};
            }
            case 1:
                return {sdbus::Variant(static_cast<std::uint8_t>(byte())), {}};
            case 2: {
                const std::int16_t number = int16();
                return {sdbus::Variant(number), Value{'n', {}, number, false}};
            }
            case 3:
                return {sdbus::Variant(static_cast<std::uint16_t>(int16())), {}};
            case 4:
                return {sdbus::Variant(static_cast<std::int32_t>(int16())), {}};
            case 5:
                return {sdbus::Variant(static_cast<std::uint32_t>(int16())), {}};
            case 6:
                return {sdbus::Variant(static_cast<std::int64_t>(int16())), {}};
            case 7:
                return {sdbus::Variant(static_cast<std::uint64_t>(byte())), {}};
            case 8:
                return {sdbus::Variant(static_cast<double>(int16()) / 4), {}};
            case 9:
            case 10: {
                std::string text = bytes(byte() % 32);
                sdbus::Variant variant(text);
                return {std::move(variant), Value{'s', std::move(text), 0, false}};
            }
            case 11:
                return {sdbus::Variant(sdbus::ObjectPath(bytes(byte() % 16))), {}};
            case 12:
                return {sdbus::Variant(sdbus::Signature(bytes(byte() % 8))), {}};
            case 13:
                return {sdbus::Variant(sdbus::UnixFd(null_fd())), {}};
            case 14: {
                const std::string raw = bytes(byte() % 16);
                return {sdbus::Variant(std::vector<std::uint8_t>(raw.begin(), raw.end())), {}};
            }
            case 15: {
                std::map<std::uint16_t, sdbus::Variant> data;
                data[static_cast<std::uint16_t>(int16())] = sdbus::Variant(std::vector<std::uint8_t>{1, 2});
                return {sdbus::Variant(data), {}};
            }
            case 16:
                return {sdbus::Variant(sdbus::make_struct(int16(), std::string("QTV"))), {}};
            case 17: {
                // A value wrapped in an array of variants is not the type it holds.
                auto inner = variant(depth + 1).first;
                return {sdbus::Variant(std::vector<sdbus::Variant>{std::move(inner)}), {}};
            }
            case 18:
                return {sdbus::Variant(std::vector<std::string>{"0000180f-0000-1000-8000-00805f9b34fb"}), {}};
            case 19:
                return {sdbus::Variant(
                            std::vector<std::vector<std::string>>{{"a"}, {}, {"b", bytes(byte() % 4)}}),
                        {}};
            case 20:
                return {sdbus::Variant(std::vector<sdbus::Struct<std::int16_t, std::string>>{
                            {int16(), "x"}, {int16(), bytes(byte() % 4)}}),
                        {}};
            case 21: {
                std::map<std::string, std::map<std::string, sdbus::Variant>> nested;
                nested[bytes(byte() % 4)]["RSSI"] = variant(depth + 1).first;
                return {sdbus::Variant(nested), {}};
            }
            case 22: {
                const std::string raw = bytes(byte() % 8);
                return {sdbus::Variant(sdbus::make_struct(
                            std::vector<std::uint8_t>(raw.begin(), raw.end()),
                            std::map<std::string, sdbus::Variant>{{"Name", variant(depth + 1).first}},
                            std::vector<double>{})),
                        {}};
            }
            default:
                return {
                    sdbus::Variant(std::map<std::string, sdbus::Variant>{{"Name", sdbus::Variant(int16())}}),
                    {}};
            }
        } catch (const sdbus::Error&) {
            return {sdbus::Variant(static_cast<std::int32_t>(type)), {}};
        }
    }

    // A key or a property name: one of the table, or a few bytes of the input as the bus carries
    // them (up to a NUL, and only text: the bus refuses bytes that are not UTF-8).
    std::string key() {
        const std::uint8_t choice = byte();
        if (choice < 0xF0)
            return kKeys[choice % kKeys.size()];
        std::string raw = bytes(choice % 8);
        raw.resize(std::min(raw.size(), raw.find('\0')));
        if (!fuzz::read_utf8(raw))
            std::erase_if(raw, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        return raw;
    }

    Properties properties() {
        Properties p;
        for (int count = byte() % 6; count > 0; --count) {
            auto k = key();
            auto [variant, value] = this->variant();
            p.entries.emplace_back(k, std::move(variant));
            p.model.emplace(std::move(k), std::move(value));
        }
        return p;
    }

    std::vector<std::string> invalidated() {
        std::vector<std::string> names;
        for (int count = byte() % 4; count > 0; --count)
            names.push_back(key());
        return names;
    }

    std::string interface() { return kInterfaces[byte() % kInterfaces.size()]; }
    std::string path() { return kPaths[byte() % kPaths.size()]; }

private:
    static int null_fd() {
        static const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        return fd;
    }

    fuzz::Reader input_;
};

// The model of one device: what BlueZ last told of its name and signal strength.
struct Device {
    std::optional<std::u16string> name;
    std::optional<std::int16_t> rssi;
};

// D-Bus carries a string up to its first NUL; BlueZ's strings are UTF-8 (the bus checks).
std::optional<std::u16string> name_in(const std::map<std::string, Value>& model) {
    auto it = model.find("Name");
    if (it == model.end() || it->second.type != 's')
        return std::nullopt;
    const std::string& text = it->second.text;
    auto decoded = fuzz::read_utf8(std::string_view(text).substr(0, text.find('\0')));
    fuzz::check(decoded.has_value(), "the bus took a string that is not UTF-8");
    return decoded;
}

std::optional<std::int16_t> rssi_in(const std::map<std::string, Value>& model) {
    auto it = model.find("RSSI");
    if (it == model.end() || it->second.type != 'n')
        return std::nullopt;
    return it->second.number;
}

std::optional<bool> powered_in(const std::map<std::string, Value>& model) {
    auto it = model.find("Powered");
    if (it == model.end() || it->second.type != 'b')
        return std::nullopt;
    return it->second.flag;
}

bool listed(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A message body ready to be read, ended by a marker: a reader that does not step over exactly its
// part leaves the marker misread.
class Body {
public:
    Body() : message_(sdbus::createPlainMessage()) {}
    sdbus::Message& write() { return message_; }
    sdbus::Message& read() {
        message_ << std::string("end");
        message_.seal();
        message_.rewind(true);
        return message_;
    }
    void expect_end() {
        std::string marker;
        message_ >> marker;
        fuzz::check(marker == "end", "a reader takes exactly its part of the message");
    }

private:
    sdbus::PlainMessage message_;
};

PropertyPick expected_pick(const std::map<std::string, Value>& model) {
    return PropertyPick{name_in(model), rssi_in(model), powered_in(model)};
}

class Checker {
public:
    // A change that stands for an advertisement reports the device as the model has it then.
    void apply(const std::string& path, const DeviceChange& change) {
        auto report = cache_.apply(path, change);
        fuzz::check(report.has_value() == change.report, "a report for each advertisement, and only then");
        if (report) {
            const Device& d = devices_[path];
            fuzz::check(report->name == d.name.value_or(u""), "the report's name is the device's last name");
            fuzz::check(report->rssi_dbm == d.rssi.value_or(DeviceCache::kUnknownRssi),
                        "the report's signal strength is the device's last one");
        }
        fuzz::check(cache_.size() == devices_.size(), "the cache holds the devices it was told of");
    }

    // InterfacesAdded (oa{sa{sv}}), or one object of GetManagedObjects' answer when `listed`.
    void added(Signals& in, bool listed) {
        const std::string path = in.path();
        std::vector<std::pair<std::string, Properties>> interfaces;
        std::map<std::string, std::map<std::string, Value>> models; // the first entry decides
        for (int count = in.byte() % 4; count > 0; --count) {
            auto interface = in.interface();
            auto p = in.properties();
            models.emplace(interface, p.model);
            interfaces.emplace_back(std::move(interface), std::move(p));
        }
        Body body;
        auto& out = body.write();
        out << sdbus::ObjectPath(path);
        out.openContainer("{sa{sv}}");
        for (const auto& [interface, p] : interfaces) {
            out.openDictEntry("sa{sv}");
            out << interface;
            p.write(out);
            out.closeDictEntry();
        }
        out.closeContainer();

        auto& message = body.read();
        sdbus::ObjectPath read_path;
        message >> read_path;
        const auto picked = read_interfaces(message);
        body.expect_end();
        // The same message read into maps, as tests and the older code read it, says the same.
        message.rewind(true);
        InterfaceMap maps;
        message >> read_path >> maps;
        fuzz::check(pick(maps) == picked, "reading in place agrees with reading into maps");

        const auto device = models.find(kDeviceInterface);
        const auto adapter = models.find(kAdapterInterface);
        fuzz::check(picked.device.has_value() == (device != models.end()) &&
                        picked.adapter.has_value() == (adapter != models.end()),
                    "which interfaces an object has");
        if (adapter != models.end()) {
            fuzz::check(*picked.adapter == expected_pick(adapter->second), "the adapter's properties");
            const auto change =
                listed ? std::optional(adapter_snapshot(*picked.adapter)) : adapter_added(picked);
            fuzz::check(change && change->powered == powered_in(adapter->second).value_or(false),
                        "an adapter's power, off when not told");
        }
        if (device == models.end()) {
            fuzz::check(!device_added(picked), "no device without Device1");
            return;
        }
        fuzz::check(*picked.device == expected_pick(device->second), "the device's properties");
        const auto change = listed ? std::optional(device_snapshot(*picked.device)) : device_added(picked);
        fuzz::check(change && change->complete && change->report == !listed,
                    "an added device is complete and heard; a listed one is not heard");
        fuzz::check(change->name == name_in(device->second) && change->rssi == rssi_in(device->second),
                    "a whole device's name and RSSI");
        devices_[path] = Device{change->name, change->rssi};
        apply(path, *change);
    }

    // PropertiesChanged (sa{sv}as).
    void changed(Signals& in) {
        const std::string path = in.path();
        const std::string interface = in.interface();
        const auto p = in.properties();
        const auto invalidated = in.invalidated();
        Body body;
        auto& out = body.write();
        out << interface;
        p.write(out);
        out << invalidated;

        auto& message = body.read();
        std::string read_interface;
        message >> read_interface;
        const auto picked = read_properties(message);
        const auto picked_invalidated = read_invalidated(message);
        body.expect_end();
        message.rewind(true);
        PropertyMap map;
        std::vector<std::string> names;
        message >> read_interface >> map >> names;
        fuzz::check(pick(map) == picked && pick(names) == picked_invalidated,
                    "reading in place agrees with reading into maps");
        fuzz::check(picked == expected_pick(p.model), "the changed properties");
        fuzz::check(picked_invalidated == InvalidatedPick{listed(invalidated, "Name"),
                                                          listed(invalidated, "RSSI"),
                                                          listed(invalidated, "Powered")},
                    "the invalidated properties");

        const auto adapter = adapter_changed(read_interface, picked, picked_invalidated);
        fuzz::check(adapter.has_value() == (interface == kAdapterInterface), "a change of an adapter");
        if (adapter) {
            auto powered = powered_in(p.model);
            if (!powered && listed(invalidated, "Powered"))
                powered = false;
            fuzz::check(adapter->powered == powered, "an adapter's power change");
        }

        const auto change = device_changed(read_interface, picked, picked_invalidated);
        fuzz::check(change.has_value() == (interface == kDeviceInterface), "a change of a device");
        if (!change)
            return;
        const auto name = name_in(p.model);
        const auto rssi = rssi_in(p.model);
        fuzz::check(change->name == name && change->rssi == rssi, "a changed name and RSSI");
        fuzz::check(change->name_invalidated == (!name && listed(invalidated, "Name")),
                    "an invalidated name");
        fuzz::check(change->rssi_invalidated == (!rssi && listed(invalidated, "RSSI")),
                    "an invalidated RSSI");
        fuzz::check(!change->complete && change->report == (name || rssi),
                    "a change is an advertisement when it carries a name or an RSSI");
        Device& d = devices_[path];
        if (name)
            d.name = name;
        else if (change->name_invalidated)
            d.name.reset();
        if (rssi)
            d.rssi = rssi;
        else if (change->rssi_invalidated)
            d.rssi.reset();
        apply(path, *change);
    }

    // A body of another shape than the reader expects is an error of the bus library, nothing else.
    void misshapen(Signals& in) {
        Body body;
        auto& out = body.write();
        switch (in.byte() % 3) {
        case 0:
            out << in.variant().first;
            break;
        case 1:
            out << std::map<std::string, std::string>{{"Name", "QTV01"}};
            break;
        default:
            out << std::vector<std::string>{"Name"};
        }
        auto& message = body.read();
        const std::uint8_t reader = in.byte() % 2;
        try {
            if (reader == 0)
                (void)read_properties(message);
            else
                (void)read_interfaces(message);
        } catch (const sdbus::Error&) {
            return;
        }
        fuzz::fail("a body of another shape is refused");
    }

    void removed(Signals& in) {
        const std::string path = in.path();
        cache_.remove(path);
        devices_.erase(path);
        fuzz::check(cache_.size() == devices_.size(), "a removed device leaves the cache");
    }

    void cleared() {
        cache_.clear();
        devices_.clear();
        fuzz::check(cache_.size() == 0, "a cleared cache is empty");
    }

private:
    DeviceCache cache_;
    std::map<std::string, Device> devices_;
};

} // namespace

// Input: signals one after another, each a byte that says which (InterfacesAdded,
// PropertiesChanged, an object as GetManagedObjects lists it, a body of another shape,
// InterfacesRemoved, the bus lost) followed by its object path, interfaces and properties.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Signals in(data, size);
    Checker checker;
    while (!in.empty()) {
        switch (in.byte() % 8) {
        case 0:
        case 1:
            checker.added(in, false);
            break;
        case 2:
        case 3:
        case 4:
            checker.changed(in);
            break;
        case 5:
            checker.added(in, true);
            break;
        case 6:
            if (in.byte() % 4 == 0)
                checker.misshapen(in);
            else
                checker.removed(in);
            break;
        default:
            checker.cleared();
        }
    }
    return 0;
}
