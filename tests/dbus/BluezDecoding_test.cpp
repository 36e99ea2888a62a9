// Decoding BlueZ's signals: which ones are advertisements, what the cache makes of them, and reading
// the dictionaries in place, from messages built on a private bus but never sent.
// SPDX-License-Identifier: MIT
#include "platform/bluetooth/bluez/BluezAdvertisementSource.h"
#include "platform/bluetooth/bluez/BluezDecoding.h"
#include "platform/bluetooth/bluez/DeviceCache.h"
#include "platform/text/Unicode.h"

#include "PrivateBus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform::bluetooth::bluez;
using namespace std::chrono_literals;

namespace {

// Decodes BlueZ signals by two routes and checks that they agree: from property maps held in
// memory, and in place from a sealed D-Bus message. The rows of changed_cases feed both routes, so
// a change in decoding rules shows up in the map test and in the InPlace fixture alike. The
// decoded DeviceChange values then drive a DeviceCache, whose reports depend on everything applied
// before them. Conversion of names to UTF-16 and the choice of the RSSI limit for discovery are
// checked on their own, without a bus.
sdbus::Variant text(const char* s) {
    return sdbus::Variant(std::string(s));
}
// The parameter type matters: std::int16_t gives the variant the D-Bus type the decoder accepts
// for RSSI. A plain -61 would make an int32 variant, which is the "RSSI of the wrong type" case.
sdbus::Variant dbm(std::int16_t v) {
    return sdbus::Variant(v);
}

// An empty `expected` means that the signal concerns some other interface. That differs from a
// DeviceChange whose report is false, which concerns a device but is no advertisement.
struct ChangedCase {
    const char* name;
    std::string interface;
    PropertyMap changed;
    std::vector<std::string> invalidated;
    std::optional<DeviceChange> expected;
};

// Leaves `complete` at its default, as a PropertiesChanged signal tells only part of a device's
// state; the InterfacesAdded test sets it on top. The two trailing flags are both bool, so their
// order, name before RSSI, is easily swapped unnoticed.
DeviceChange change(std::optional<std::u16string> name, std::optional<std::int16_t> rssi, bool report,
                    bool name_invalidated = false, bool rssi_invalidated = false) {
    DeviceChange c;
    c.name = std::move(name);
    c.rssi = rssi;
    c.report = report;
    c.name_invalidated = name_invalidated;
    c.rssi_invalidated = rssi_invalidated;
    return c;
}

// Shared by the map test and the in-place test, so a row added here is checked by both. The table
// is built on the first call and lives until the program ends, which keeps the returned reference
// valid.
const std::vector<ChangedCase>& changed_cases() {
    // A change is a report when Name or RSSI arrives with the right type. A wrongly typed value
    // counts as absent and does not spoil its neighbours: a uint32 Name beside an int16 RSSI of
    // -50 still gives a report of -50 without a name. Invalidation alone sets its flags but makes
    // no report.
    static const std::vector<ChangedCase> cases = {
        {"RSSI only", kDeviceInterface, {{"RSSI", dbm(-61)}}, {}, change(std::nullopt, -61, true)},
        {"Name only", kDeviceInterface, {{"Name", text("QTV01")}}, {}, change(u"QTV01", std::nullopt, true)},
        {"Name and RSSI",
         kDeviceInterface,
         {{"Name", text("QTV01")}, {"RSSI", dbm(-70)}},
         {},
         change(u"QTV01", -70, true)},
        {"Name and RSSI among others",
         kDeviceInterface,
         {{"Name", text("QTV01")},
          {"RSSI", dbm(-70)},
          {"TxPower", dbm(4)},
          {"Connected", sdbus::Variant(false)}},
         {},
         change(u"QTV01", -70, true)},
        {"invalidated only",
         kDeviceInterface,
         {},
         {"Name", "RSSI"},
         change(std::nullopt, std::nullopt, false, true, true)},
        {"other properties only",
         kDeviceInterface,
         {{"Connected", sdbus::Variant(true)}},
         {},
         change(std::nullopt, std::nullopt, false)},
        {"RSSI of the wrong type",
         kDeviceInterface,
         {{"RSSI", sdbus::Variant(std::int32_t{-61})}},
         {},
         change(std::nullopt, std::nullopt, false)},
        {"Name of the wrong type",
         kDeviceInterface,
         {{"Name", sdbus::Variant(std::uint32_t{7})}, {"RSSI", dbm(-50)}},
         {},
         change(std::nullopt, -50, true)},
        {"RSSI changed and Name invalidated",
         kDeviceInterface,
         {{"RSSI", dbm(-50)}},
         {"Name"},
         change(std::nullopt, -50, true, true)},
        {"another interface",
         "org.bluez.Battery1",
         {{"Name", text("QTV01")}, {"RSSI", dbm(-61)}},
         {},
         std::nullopt},
        {"the adapter's interface", kAdapterInterface, {{"Name", text("host")}}, {}, std::nullopt},
    };
    return cases;
}

TEST(BluezDecoding, PropertiesChanged) {
    for (const auto& c : changed_cases())
        EXPECT_EQ(decode_device_properties_changed(c.interface, c.changed, c.invalidated), c.expected)
            << c.name;
}

// Unlike a PropertiesChanged signal, an added device is a report even when it carries neither Name
// nor RSSI. Only the absence of the device interface gives an empty result.
TEST(BluezDecoding, InterfacesAdded) {
    struct Case {
        const char* name;
        InterfaceMap interfaces;
        std::optional<DeviceChange> expected;
    };
    // Takes its argument by value, so it can mark the result of change() as a full account of the
    // device and hand it back within a table row.
    auto complete = [](DeviceChange c) {
        c.complete = true;
        return c;
    };
    const Case cases[] = {
        {"device with Name and RSSI",
         {{kDeviceInterface, {{"Name", text("QTV01")}, {"RSSI", dbm(-79)}, {"Alias", text("alias")}}}},
         complete(change(u"QTV01", -79, true))},
        // BlueZ adds a device on its first advertisement, whatever it carries.
        {"device without Name or RSSI",
         {{kDeviceInterface, {{"Alias", text("C0-FF-EE")}}}},
         complete(change(std::nullopt, std::nullopt, true))},
        {"device with a wrongly typed Name",
         {{kDeviceInterface, {{"Name", sdbus::Variant(true)}}}},
         complete(change(std::nullopt, std::nullopt, true))},
        {"adapter", {{kAdapterInterface, {{"Powered", sdbus::Variant(true)}}}}, std::nullopt},
        {"other interfaces only",
         {{"org.bluez.Battery1", {{"Percentage", sdbus::Variant(std::uint8_t{5})}}}},
         std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode_device_added(c.interfaces), c.expected) << c.name;
}

// Three outcomes are kept apart: no value when the signal is not about an adapter, an empty
// AdapterChange when it is but says nothing usable about Powered, and a definite on or off.
TEST(BluezDecoding, AdapterPowered) {
    EXPECT_EQ(decode_adapter_added({{kAdapterInterface, {{"Powered", sdbus::Variant(true)}}}}),
              AdapterChange{true});
    // For an added adapter a missing Powered means off, since the signal lists all there is. In a
    // PropertiesChanged signal a missing Powered means unchanged, as the Discovering case below
    // shows.
    EXPECT_EQ(decode_adapter_added({{kAdapterInterface, {}}}), AdapterChange{false}) << "Powered missing";
    EXPECT_EQ(decode_adapter_added({{kDeviceInterface, {}}}), std::nullopt);
    EXPECT_EQ(decode_adapter_properties_changed(kAdapterInterface, {{"Powered", sdbus::Variant(false)}}, {}),
              AdapterChange{false});
    // An invalidated Powered has no value to read, so it is taken as off rather than as unchanged.
    EXPECT_EQ(decode_adapter_properties_changed(kAdapterInterface, {}, {"Powered"}), AdapterChange{false});
    EXPECT_EQ(
        decode_adapter_properties_changed(kAdapterInterface, {{"Discovering", sdbus::Variant(false)}}, {}),
        AdapterChange{});
    EXPECT_EQ(decode_adapter_properties_changed(kAdapterInterface, {{"Powered", text("yes")}}, {}),
              AdapterChange{})
        << "wrong type";
    EXPECT_EQ(decode_adapter_properties_changed(kDeviceInterface, {{"Powered", sdbus::Variant(false)}}, {}),
              std::nullopt);
}

// Malformed input never fails; it is replaced and the valid text around it survives. In these
// cases each offending byte becomes one U+FFFD: the cut-off E6 B8 gives two, the encoded surrogate
// ED A0 80 gives three.
TEST(BluezDecoding, Utf8ToUtf16) {
    struct Case {
        const char* name;
        std::string utf8;
        std::u16string utf16;
    };
    // The four-byte case crosses the limit of one UTF-16 unit: U+1F600 less 0x10000 is 0xF600,
    // which splits into the units D83D and DE00, so the name grows to four units including A and
    // Z.
    const Case cases[] = {
        {"empty", "", u""},
        {"ASCII", "QTV01-01230045625b30", u"QTV01-01230045625b30"},
        {"two-byte", "\xC3\xA9", u"\u00E9"},
        {"three-byte", "\xE6\xB8\xAC\xE5\xAE\x9A", u"\u6E2C\u5B9A"},
        {"half-width katakana", "\xEF\xBD\xB1", u"\uFF71"},
        {"four-byte becomes a surrogate pair", "A\xF0\x9F\x98\x80Z", u"A\U0001F600Z"},
        {"stray continuation byte", "A\x80Z", u"A\uFFFDZ"},
        {"cut-off sequence", "A\xE6\xB8", u"A\uFFFD\uFFFD"},
        {"overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::unicode::utf8_to_utf16_lossy(c.utf8), c.utf16) << c.name;
}

// The steps build on each other: each apply() merges into what earlier ones left for that path, so
// moving or dropping one changes what later ones expect.
TEST(DeviceCache, ReportsCarryTheNameAndRssiKnownSoFar) {
    DeviceCache cache;
    const std::string a = "/org/bluez/hci0/dev_A";
    const std::string b = "/org/bluez/hci0/dev_B";
    using Report = DeviceCache::Report;
    // Stands in a report for an RSSI that is not known. A name that is not known has no such
    // marker and is reported as an empty string.
    const auto unknown = DeviceCache::kUnknownRssi;

    auto added = *decode_device_added({{kDeviceInterface, {{"Name", text("QTV01")}, {"RSSI", dbm(-70)}}}});
    EXPECT_EQ(cache.apply(a, added), (Report{u"QTV01", -70})) << "added";
    EXPECT_EQ(cache.apply(a, change(std::nullopt, -65, true)), (Report{u"QTV01", -65})) << "RSSI only";
    EXPECT_EQ(cache.apply(a, change(u"QTV02", std::nullopt, true)), (Report{u"QTV02", -65})) << "Name only";
    // The invalidation drops the -65 silently. Its effect only shows in the next step, where a
    // Name-only change reports the unknown RSSI instead of -65.
    EXPECT_EQ(cache.apply(a, change(std::nullopt, std::nullopt, false, false, true)), std::nullopt)
        << "invalidation is no report";
    EXPECT_EQ(cache.apply(a, change(u"QTV03", std::nullopt, true)), (Report{u"QTV03", unknown}))
        << "RSSI invalidated";
    // One change may both invalidate and report: QTV03 is forgotten before the report is made, so
    // the -60 comes with an empty name.
    EXPECT_EQ(cache.apply(a, change(std::nullopt, -60, true, true)), (Report{u"", -60}))
        << "Name invalidated";

    EXPECT_EQ(cache.apply(b, change(std::nullopt, -50, true)), (Report{u"", -50}))
        << "unknown device, RSSI only";
    // A snapshot is stored but not reported, as reading a device's properties does not mean that
    // it has just advertised. The next RSSI change brings the stored name out.
    EXPECT_EQ(cache.apply(b, decode_device_properties({{"Name", text("other")}})), std::nullopt)
        << "a snapshot is no report";
    EXPECT_EQ(cache.apply(b, change(std::nullopt, -51, true)), (Report{u"other", -51}))
        << "the snapshot replaced what was known";

    cache.remove(a);
    EXPECT_EQ(cache.apply(a, change(std::nullopt, -40, true)), (Report{u"", -40}))
        << "removed devices start afresh";
    // The RSSI change after remove() made an entry for the first device again, so both paths
    // count.
    EXPECT_EQ(cache.size(), 2u);
}

// --- Reading in place ----------------------------------------------------------------------------

// Properties of every shape BlueZ sends, and some it does not, around the ones the source reads.
PropertyMap with_every_other_type(PropertyMap properties) {
    // emplace leaves a key that is already present alone, so whatever a case supplies itself keeps
    // its value. The names added here must stay clear of Name, RSSI and Powered, or the crowded
    // runs would no longer expect the same result as the plain ones.
    properties.emplace("Address", text("C0:FF:EE:00:00:01"));
    properties.emplace("Adapter", sdbus::Variant(sdbus::ObjectPath("/org/bluez/hci0")));
    properties.emplace("UUIDs",
                       sdbus::Variant(std::vector<std::string>{"0000180f-0000-1000-8000-00805f9b34fb"}));
    // Keyed by uint16 rather than by string, so a reader that takes every dictionary inside a
    // variant for a string-keyed one goes wrong here.
    properties.emplace("ManufacturerData",
                       sdbus::Variant(std::map<std::uint16_t, sdbus::Variant>{
                           {0x004c, sdbus::Variant(std::vector<std::uint8_t>{2, 21, 0xff})},
                           {0xffff, sdbus::Variant(std::vector<std::uint8_t>{1})}}));
    // The inner byte array is empty: there are no elements to step over, but its length and its
    // variant still have to be passed.
    properties.emplace("ServiceData", sdbus::Variant(std::map<std::string, sdbus::Variant>{
                                          {"0000feaa-0000-1000-8000-00805f9b34fb",
                                           sdbus::Variant(std::vector<std::uint8_t>{})}}));
    properties.emplace("AdvertisingFlags", sdbus::Variant(std::vector<std::uint8_t>{6}));
    properties.emplace("Class", sdbus::Variant(std::uint32_t{0x240404}));
    properties.emplace("Appearance", sdbus::Variant(std::uint16_t{0x00c1}));
    properties.emplace("ServicesResolved", sdbus::Variant(false));
    // Elements of 64 bits are aligned to 8 bytes in a D-Bus message, so padding may lie between
    // the array's length and its first element.
    properties.emplace("Timestamps", sdbus::Variant(std::vector<std::uint64_t>{1, 2, 3}));
    properties.emplace("Weight", sdbus::Variant(0.5));
    properties.emplace("Nested",
                       sdbus::Variant(std::vector<std::vector<std::string>>{{"a"}, {}, {"b", "c"}}));
    properties.emplace("Pair", sdbus::Variant(sdbus::Struct<std::int32_t, std::string>{-1, "x"}));
    properties.emplace("Variants", sdbus::Variant(std::vector<sdbus::Variant>{text("a"), dbm(3)}));
    // Here a signature is itself the value. Its text names a dictionary, but none follows in the
    // message.
    properties.emplace("Kind", sdbus::Variant(sdbus::Signature("a{sv}")));
    properties.emplace("Empty", sdbus::Variant(std::map<std::string, sdbus::Variant>{}));
    return properties;
}

// GoogleTest makes a new fixture object for each test, so each test in this group has a bus daemon
// of its own.
class InPlace : public ::testing::Test {
protected:
    // A message with `args` as its body, ready to be read; it ends with a marker, so a reader that
    // does not step over exactly its part leaves the rest misread.
    template <typename... Args> sdbus::Signal body(const Args&... args) {
        auto message = object_->createSignal("org.lm.Test", "Body");
        (message << ... << args);
        message << std::string("end");
        // Sealing ends the writing; sd-bus refuses to read from a message that is still open for
        // appending.
        message.seal();
        return message;
    }
    static void expect_marker(sdbus::Message& message, const std::string& case_name) {
        // Starts out empty, so an extraction that yields nothing fails the comparison just as a
        // wrong string does.
        std::string marker;
        message >> marker;
        EXPECT_EQ(marker, "end") << case_name;
    }

private:
    dbustest::PrivateBus bus_;
    // Declared after bus_ because its initializer needs the connection; being destroyed in reverse
    // order, it is also gone before the connection closes.
    std::unique_ptr<sdbus::IObject> object_ =
        sdbus::createObject(bus_.connection(), "/org/bluez/hci0/dev_C0_FF_EE_00_00_01");
};

// Runs each row twice, plain and crowded with other types. The expected result is the same both
// times, so a reader that stumbles over a property it should skip is caught.
TEST_F(InPlace, PropertiesChangedAgreesWithTheMaps) {
    for (const auto& c : changed_cases()) {
        for (const bool crowded : {false, true}) {
            const auto name = std::string(c.name) + (crowded ? ", among every other type" : "");
            const auto changed = crowded ? with_every_other_type(c.changed) : c.changed;
            auto message = body(c.interface, changed, c.invalidated);
            std::string interface;
            // Each read moves the message's position, so the reads must follow the order of the
            // body: interface, changed properties, invalidated names, marker.
            message >> interface;
            const auto picked = read_properties(message);
            const auto invalidated = read_invalidated(message);
            expect_marker(message, name);
            EXPECT_EQ(picked, pick(changed)) << name;
            EXPECT_EQ(invalidated, pick(c.invalidated)) << name;
            EXPECT_EQ(device_changed(interface, picked, invalidated), c.expected) << name;
            // The table holds expectations for devices only, so for adapters the map decoder's
            // answer serves as the reference.
            EXPECT_EQ(adapter_changed(interface, picked, invalidated),
                      decode_adapter_properties_changed(c.interface, changed, c.invalidated))
                << name;
        }
    }
}

TEST_F(InPlace, InterfacesAddedAgreesWithTheMaps) {
    struct Case {
        const char* name;
        InterfaceMap interfaces;
    };
    const Case cases[] = {
        {"a device among other interfaces",
         {{"org.freedesktop.DBus.Introspectable", {}},
          {kDeviceInterface, with_every_other_type({{"Name", text("QTV01")}, {"RSSI", dbm(-79)}})},
          {"org.bluez.Battery1",
           {{"Percentage", sdbus::Variant(std::uint8_t{5})}, {"Source", text("battery")}}}}},
        {"an adapter", {{kAdapterInterface, with_every_other_type({{"Powered", sdbus::Variant(true)}})}}},
        {"a wrongly typed Name and Powered",
         {{kDeviceInterface, {{"Name", dbm(1)}}}, {kAdapterInterface, {{"Powered", text("yes")}}}}},
        {"no interface the source reads", {{"org.bluez.Battery1", {}}}},
        {"no interfaces", {}},
    };
    for (const auto& c : cases) {
        auto message = body(sdbus::ObjectPath("/org/bluez/hci0/dev_C0_FF_EE_00_00_01"), c.interfaces);
        sdbus::ObjectPath path;
        // The object path comes first in the body and has to be consumed before read_interfaces
        // can start at the dictionary.
        message >> path;
        const auto picked = read_interfaces(message);
        expect_marker(message, c.name);
        EXPECT_EQ(picked, pick(c.interfaces)) << c.name;
        EXPECT_EQ(device_added(picked), decode_device_added(c.interfaces)) << c.name;
        EXPECT_EQ(adapter_added(picked), decode_adapter_added(c.interfaces)) << c.name;
    }
}

// The values are plain strings where variants belong, so the message as a whole has the wrong
// shape and reading throws. A wrong type inside a variant, by contrast, is just passed over.
TEST_F(InPlace, AMessageOfAnotherShapeIsAnError) {
    auto message = body(std::map<std::string, std::string>{{"Name", "QTV01"}});
    EXPECT_THROW(read_properties(message), sdbus::Error);
}

// The limit is the lower of the two thresholds, whichever way round they are given: -90 and -95
// give -95, -80 and -70 give -80. With neither set it is -127, which is also the lowest value
// returned, so -200 becomes -127.
TEST(BluezDecoding, DiscoveryRssiLimit) {
    using platform::bluetooth::SignalStrengthSettings;
    struct Case {
        const char* name;
        SignalStrengthSettings settings;
        std::int16_t expected;
    };
    const Case cases[] = {
        {"the page's settings", {-90, -95, 2000ms}, -95},
        {"in-range threshold only", {-90, std::nullopt, std::nullopt}, -90},
        {"thresholds the other way round", {-80, -70, std::nullopt}, -80},
        {"nothing set", {}, -127},
        {"below BlueZ's floor", {-200, std::nullopt, std::nullopt}, -127},
    };
    for (const auto& c : cases)
        EXPECT_EQ(discovery_rssi_limit(c.settings), c.expected) << c.name;
}

} // namespace
