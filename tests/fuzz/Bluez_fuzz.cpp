// Fuzz target: BlueZ's property signals decoded and applied to the per-device cache, no bus needed.
// The input is a sequence of signals whose properties hold values of every D-Bus type; Name and
// RSSI come present, absent, invalidated and of the wrong type. A model of its own says what each
// decoded change and each report must be.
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
#include <vector>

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

struct Properties {
    PropertyMap map;
    std::map<std::string, Value> model;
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
    // malformed paths or signatures; such a value becomes a plain integer.
    std::pair<sdbus::Variant, Value> variant() {
        const std::uint8_t type = byte() % 20;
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
                auto inner = variant().first;
                return {sdbus::Variant(std::vector<sdbus::Variant>{std::move(inner)}), {}};
            }
            case 18:
                return {sdbus::Variant(std::vector<std::string>{"0000180f-0000-1000-8000-00805f9b34fb"}), {}};
            default:
                return {
                    sdbus::Variant(std::map<std::string, sdbus::Variant>{{"Name", sdbus::Variant(int16())}}),
                    {}};
            }
        } catch (const sdbus::Error&) {
            return {sdbus::Variant(static_cast<std::int32_t>(type)), {}};
        }
    }

    std::string key() {
        const std::uint8_t choice = byte();
        if (choice < 0xF0)
            return kKeys[choice % kKeys.size()];
        return bytes(choice % 8);
    }

    Properties properties() {
        Properties p;
        for (int count = byte() % 6; count > 0; --count) {
            auto k = key();
            auto [variant, value] = this->variant();
            // The later of two equal keys wins in both.
            p.map.insert_or_assign(k, std::move(variant));
            p.model.insert_or_assign(k, std::move(value));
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

    void added(Signals& in) {
        const std::string path = in.path();
        InterfaceMap interfaces;
        std::map<std::string, std::map<std::string, Value>> models;
        for (int count = in.byte() % 4; count > 0; --count) {
            auto interface = in.interface();
            auto p = in.properties();
            interfaces.insert_or_assign(interface, std::move(p.map));
            models.insert_or_assign(interface, std::move(p.model));
        }
        const auto adapter = decode_adapter_added(interfaces);
        fuzz::check(adapter.has_value() == (models.count(kAdapterInterface) == 1), "an added adapter");
        if (adapter)
            fuzz::check(adapter->powered == powered_in(models[kAdapterInterface]).value_or(false),
                        "an added adapter's power, off when not told");
        const auto change = decode_device_added(interfaces);
        fuzz::check(change.has_value() == (models.count(kDeviceInterface) == 1), "an added device");
        if (!change)
            return;
        const auto& model = models[kDeviceInterface];
        fuzz::check(change->complete && change->report, "an added device is complete and heard");
        fuzz::check(change->name == name_in(model) && change->rssi == rssi_in(model),
                    "an added device's name and RSSI");
        devices_[path] = Device{name_in(model), rssi_in(model)};
        apply(path, *change);
    }

    void changed(Signals& in) {
        const std::string path = in.path();
        const std::string interface = in.interface();
        auto p = in.properties();
        const auto invalidated = in.invalidated();

        const auto adapter = decode_adapter_properties_changed(interface, p.map, invalidated);
        fuzz::check(adapter.has_value() == (interface == kAdapterInterface), "a change of an adapter");
        if (adapter) {
            auto powered = powered_in(p.model);
            if (!powered && listed(invalidated, "Powered"))
                powered = false;
            fuzz::check(adapter->powered == powered, "an adapter's power change");
        }

        const auto change = decode_device_properties_changed(interface, p.map, invalidated);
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

    void listed_whole(Signals& in) {
        const std::string path = in.path();
        auto p = in.properties();
        const auto adapter = decode_adapter_properties(p.map);
        fuzz::check(adapter.powered == powered_in(p.model).value_or(false),
                    "an adapter's power, off when not told");
        const auto change = decode_device_properties(p.map);
        fuzz::check(change.complete && !change.report, "a listed device is complete and not heard");
        fuzz::check(change.name == name_in(p.model) && change.rssi == rssi_in(p.model),
                    "a listed device's name and RSSI");
        devices_[path] = Device{name_in(p.model), rssi_in(p.model)};
        apply(path, change);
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
// PropertiesChanged, a device as GetManagedObjects lists it, InterfacesRemoved, the bus lost)
// followed by its object path, interfaces and properties.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Signals in(data, size);
    Checker checker;
    while (!in.empty()) {
        switch (in.byte() % 8) {
        case 0:
        case 1:
            checker.added(in);
            break;
        case 2:
        case 3:
        case 4:
            checker.changed(in);
            break;
        case 5:
            checker.listed_whole(in);
            break;
        case 6:
            checker.removed(in);
            break;
        default:
            checker.cleared();
        }
    }
    return 0;
}
