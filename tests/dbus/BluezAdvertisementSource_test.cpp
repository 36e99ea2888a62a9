// The BlueZ advertisement source against python-dbusmock's BlueZ on a private bus: scanning
// lifecycle, the calls BlueZ sees, and which signals become advertisements.
// SPDX-License-Identifier: MIT
#include "PrivateBus.h"
#include "RecordingSink.h"

#include "platform/Backend.h"
#include "platform/bluetooth/BluetoothLEAdvertisementWatcher.h"
#include "platform/bluetooth/bluez/BluezAdvertisementSource.h"
#include "platform/bluetooth/bluez/BluezBluetoothService.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace dbustest;
using platform::bluetooth::SignalStrengthSettings;
using platform::bluetooth::bluez::BluezAdvertisementSource;
using namespace std::chrono_literals;

namespace {

using Names = std::vector<std::string>;
using Properties = std::map<std::string, sdbus::Variant>;

// Drives a real source through start() and stop() and compares three records: the method calls the
// mock logged for each adapter, the stop notices in the sink and the advertisements in the sink.
// What start() and stop() do themselves is checked as soon as they return; what arrives as a
// signal is waited for with kGenerousBound, since it comes in on another thread. Most tests share
// a fixture that builds bus, mock, sink and source but no adapter, so each test sets up its own
// adapters and devices. Tests of unwanted signals end with a wanted one, whose arrival shows that
// the earlier ones from the mock have been passed over.
const SignalStrengthSettings kPageSettings{-90, -95, 2000ms, std::nullopt};
constexpr const char* kDevice1 = "org.bluez.Device1";
constexpr const char* kAdapter1 = "org.bluez.Adapter1";

// Returns a Python statement that the mock runs as the body of a method, so that the D-Bus call
// fails with the given error name. Both texts are pasted between single quotes without escaping,
// so neither may contain a single quote or a backslash. With "org.bluez.Error.Failed" the result
// is: raise dbus.exceptions.DBusException('refused', name='org.bluez.Error.Failed').
std::string raise_python(const std::string& name, const std::string& message = "refused") {
    return "raise dbus.exceptions.DBusException('" + message + "', name='" + name + "')";
}

// The order of the members matters: the mock is built on the bus and the source refers to the
// sink, so each comes after what it needs. Destruction runs the other way, so the source goes
// first, while sink, mock and bus still exist.
class BluezSourceTest : public ::testing::Test {
protected:
    PrivateBus bus;
    // Optional so that a test can build a second mock in its place on the same bus, as the test of
    // a dying bluetoothd does.
    std::optional<BluezMock> bluez{std::in_place, bus};
    RecordingSink sink;
    BluezAdvertisementSource source{sink};
};

TEST_F(BluezSourceTest, StartingTwiceSetsTheLeFilterAndStartsDiscoveryOnce) {
    const auto adapter = bluez->add_adapter();
    source.start(kPageSettings);
    EXPECT_TRUE(source.scanning());
    source.start(kPageSettings);
    EXPECT_TRUE(source.scanning());

    // The exact list pins two rules: the filter is set before discovery starts, and the second
    // start() adds no calls. Had it repeated them, there would be four names here.
    EXPECT_EQ(bluez->method_names(adapter), (Names{"SetDiscoveryFilter", "StartDiscovery"}));
    // The first at(0) picks the call, the second its first argument, which is the dictionary of
    // filter properties.
    const auto filter = bluez->calls(adapter, "SetDiscoveryFilter").at(0).at(0).get<Properties>();
    EXPECT_EQ(filter.size(), 3u);
    ASSERT_TRUE(filter.at("Transport").containsValueOfType<std::string>());
    EXPECT_EQ(filter.at("Transport").get<std::string>(), "le");
    ASSERT_TRUE(filter.at("DuplicateData").containsValueOfType<bool>());
    EXPECT_TRUE(filter.at("DuplicateData").get<bool>());
    // BlueZ takes this entry as a 16-bit signed integer, so the type counts as much as the value.
    // The ASSERT ends the test before get() would throw on another type, and the message prints
    // the type that was found.
    ASSERT_TRUE(filter.at("RSSI").containsValueOfType<std::int16_t>()) << filter.at("RSSI").peekValueType();
    // The lower of the two thresholds is sent, not -90: a device already in range may still be
    // reported down to -95, so BlueZ must not hold those signals back.
    EXPECT_EQ(filter.at("RSSI").get<std::int16_t>(), -95);
    EXPECT_EQ(sink.stopped(), 0);
}

TEST_F(BluezSourceTest, StoppingWhatDoesNotScanCallsNothing) {
    const auto adapter = bluez->add_adapter();
    source.stop();
    EXPECT_FALSE(source.scanning());
    EXPECT_EQ(bluez->method_names(adapter), Names{});

    source.start(kPageSettings);
    source.stop();
    source.stop();
    EXPECT_FALSE(source.scanning());
    // One StopDiscovery for two stops: the second finds nothing scanning and stays off the bus.
    EXPECT_EQ(bluez->method_names(adapter), (Names{"SetDiscoveryFilter", "StartDiscovery", "StopDiscovery"}));
    EXPECT_EQ(sink.stopped(), 0) << "a stop that was asked for is no stop notice";
}

struct StartAnswer {
    const char* name;
    std::optional<std::string> error; // none: StartDiscovery succeeds
    bool scanning;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to show the parameter in
// its output, instead of a dump of the object's bytes.
void PrintTo(const StartAnswer& answer, std::ostream* os) {
    *os << answer.name;
}

class StartDiscoveryAnswers : public BluezSourceTest, public ::testing::WithParamInterface<StartAnswer> {};

// InProgress counts as scanning although the call fails, so the later stop() does send
// StopDiscovery. The other errors leave the source stopped with exactly one notice.
TEST_P(StartDiscoveryAnswers, DecideWhetherTheSourceScans) {
    const auto& answer = GetParam();
    const auto adapter = bluez->add_adapter();
    if (answer.error)
        bluez->set_method(adapter, kAdapter1, "StartDiscovery", "", raise_python(*answer.error));

    source.start(kPageSettings);
    EXPECT_EQ(source.scanning(), answer.scanning) << answer.name;
    EXPECT_EQ(sink.stopped(), answer.scanning ? 0 : 1) << answer.name;

    // After a failed start there is nothing to stop: no StopDiscovery goes out and the notice
    // count stays at 1.
    source.stop();
    const Names expected = answer.scanning ? Names{"SetDiscoveryFilter", "StartDiscovery", "StopDiscovery"}
                                           : Names{"SetDiscoveryFilter", "StartDiscovery"};
    EXPECT_EQ(bluez->method_names(adapter), expected) << answer.name;
    EXPECT_EQ(sink.stopped(), answer.scanning ? 0 : 1) << answer.name;
}

// The lambda turns the name field into the suffix of the test's name. GoogleTest wants these
// suffixes unique and made of letters, digits and underscores, which limits what a new row may be
// called.
INSTANTIATE_TEST_SUITE_P(Answers, StartDiscoveryAnswers,
                         ::testing::Values(StartAnswer{"Success", std::nullopt, true},
                                           StartAnswer{"InProgress", "org.bluez.Error.InProgress", true},
                                           StartAnswer{"NotReady", "org.bluez.Error.NotReady", false},
                                           StartAnswer{"Failed", "org.bluez.Error.Failed", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StopAnswer {
    const char* name;
    const char* error;
    const char* message;
};

void PrintTo(const StopAnswer& answer, std::ostream* os) {
    *os << answer.name;
}

class StopDiscoveryErrors : public BluezSourceTest, public ::testing::WithParamInterface<StopAnswer> {};

// Whatever error StopDiscovery returns, the source must not go on believing that it scans, or the
// next start() would be taken for a repeated one and do nothing. The error is also no reason for a
// stop notice, since the caller asked for the stop.
TEST_P(StopDiscoveryErrors, CountAsStopped) {
    const auto& answer = GetParam();
    const auto adapter = bluez->add_adapter();
    bluez->set_method(adapter, kAdapter1, "StopDiscovery", "", raise_python(answer.error, answer.message));

    source.start(kPageSettings);
    ASSERT_TRUE(source.scanning());
    source.stop();
    EXPECT_FALSE(source.scanning()) << answer.name;
    EXPECT_EQ(sink.stopped(), 0) << answer.name;

    source.start(kPageSettings);
    EXPECT_TRUE(source.scanning()) << answer.name << ": a later start scans again";
    // The failed StopDiscovery is in the mock's log too, and the new start sends the filter again
    // instead of relying on the one set before.
    EXPECT_EQ(bluez->method_names(adapter), (Names{"SetDiscoveryFilter", "StartDiscovery", "StopDiscovery",
                                                   "SetDiscoveryFilter", "StartDiscovery"}))
        << answer.name;
}

INSTANTIATE_TEST_SUITE_P(
    Errors, StopDiscoveryErrors,
    ::testing::Values(StopAnswer{"NoDiscoveryStarted", "org.bluez.Error.Failed", "No discovery started"},
                      StopAnswer{"NotReady", "org.bluez.Error.NotReady", "Resource Not Ready"},
                      StopAnswer{"UnknownObject", "org.freedesktop.DBus.Error.UnknownObject", "gone"},
                      StopAnswer{"ServiceUnknown", "org.freedesktop.DBus.Error.ServiceUnknown", "gone"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BluezSourceTest, WithoutAnAdapterStartEndsStoppedUntilOneIsAdded) {
    source.start(kPageSettings);
    EXPECT_FALSE(source.scanning());
    EXPECT_EQ(sink.stopped(), 1);

    // There is no wait between adding the adapter and starting, so start() has to see the adapter
    // by itself and not depend on a signal having been handled by then.
    const auto adapter = bluez->add_adapter();
    source.start(kPageSettings);
    EXPECT_TRUE(source.scanning()) << "the adapter added just before the start is used";
    EXPECT_EQ(sink.stopped(), 1);
    EXPECT_EQ(bluez->method_names(adapter), (Names{"SetDiscoveryFilter", "StartDiscovery"}));
}

TEST_F(BluezSourceTest, ScansOnTheFirstPoweredAdapter) {
    const auto first = bluez->add_adapter("hci0");
    bluez->set_powered(first, false);
    source.start(kPageSettings);
    EXPECT_FALSE(source.scanning()) << "the only adapter is off";
    EXPECT_EQ(sink.stopped(), 1);

    // The mock's new adapter is powered from the start, unlike hci0, so the search must go past
    // the first adapter instead of giving up there.
    const auto second = bluez->add_adapter("hci1");
    source.start(kPageSettings);
    EXPECT_TRUE(source.scanning());
    // An adapter that is off gets no calls at all, not even the filter.
    EXPECT_EQ(bluez->method_names(first), Names{});
    EXPECT_EQ(bluez->method_names(second), (Names{"SetDiscoveryFilter", "StartDiscovery"}));

    // The stop is needed before the next start: a start while scanning does nothing, so the source
    // would stay on hci1 and the choice would not be made again.
    source.stop();
    bluez->set_powered(first, true);
    source.start(kPageSettings);
    EXPECT_EQ(bluez->method_names(first), (Names{"SetDiscoveryFilter", "StartDiscovery"}))
        << "powered again, the first adapter is first again";
    EXPECT_EQ(sink.stopped(), 1);
}

TEST_F(BluezSourceTest, PoweringTheAdapterOffEndsScanningOnce) {
    const auto adapter = bluez->add_adapter();
    source.start(kPageSettings);
    ASSERT_TRUE(source.scanning());

    // The change of Powered reaches the source as a signal, so the test waits for the notice
    // before it looks at the state.
    bluez->set_powered(adapter, false);
    ASSERT_TRUE(sink.wait_stopped(1, kGenerousBound));
    EXPECT_FALSE(source.scanning());
    source.stop();
    EXPECT_EQ(bluez->method_names(adapter), (Names{"SetDiscoveryFilter", "StartDiscovery"}))
        << "nothing of ours is left to stop";

    // With the adapter still off this start fails as a start of its own, which gives the second
    // notice; the earlier stop() added none.
    source.start(kPageSettings);
    EXPECT_FALSE(source.scanning());
    EXPECT_EQ(sink.stopped(), 2) << "the start that found no powered adapter";
}

TEST_F(BluezSourceTest, RemovingTheAdapterEndsScanningOnce) {
    bluez->add_adapter();
    source.start(kPageSettings);
    ASSERT_TRUE(source.scanning());

    bluez->remove_adapter();
    ASSERT_TRUE(sink.wait_stopped(1, kGenerousBound));
    EXPECT_FALSE(source.scanning());
    // The loss of the adapter has already ended the scan and sent its notice, so this stop() must
    // not send another.
    source.stop();
    EXPECT_EQ(sink.stopped(), 1);
}

TEST_F(BluezSourceTest, BluetoothdDyingEndsScanningAndIsNeverActivated) {
    bluez->add_adapter();
    source.start(kPageSettings);
    ASSERT_TRUE(source.scanning());

    bluez->kill();
    ASSERT_TRUE(sink.wait_stopped(1, kGenerousBound));
    EXPECT_FALSE(source.scanning());
    source.stop();
    // Nobody owns the BlueZ name now. The start must end with a notice of its own, bringing the
    // count to 2, and must not make the bus launch the service, which an ordinary method call to
    // an activatable name can do.
    source.start(kPageSettings);
    EXPECT_FALSE(source.scanning());
    EXPECT_EQ(sink.stopped(), 2);
    EXPECT_FALSE(bus.bluez_activation_requested());

    // A bluetoothd that comes back is followed.
    bluez.emplace(bus);
    const auto adapter = bluez->add_adapter();
    source.start(kPageSettings);
    EXPECT_TRUE(source.scanning());
    // The new mock begins with an empty log and no adapters, so these two calls belong to the
    // start just made. They show that the same source object finds the new owner of the name.
    EXPECT_EQ(bluez->method_names(adapter), (Names{"SetDiscoveryFilter", "StartDiscovery"}));
}

TEST_F(BluezSourceTest, TheBusGoingAwayEndsScanningOnce) {
    bluez->add_adapter();
    source.start(kPageSettings);
    ASSERT_TRUE(source.scanning());

    // This takes away the daemon itself, so no signal from BlueZ announces the end; the source has
    // to notice the broken connection.
    bus.kill_daemon();
    ASSERT_TRUE(sink.wait_stopped(1, kGenerousBound));
    EXPECT_FALSE(source.scanning());
    source.stop();
    // A start on the dead connection must return normally and report the failure as a second
    // notice, not throw.
    source.start(kPageSettings);
    EXPECT_FALSE(source.scanning());
    EXPECT_EQ(sink.stopped(), 2);
}

// The same set-up as the other fixture but with no mock, so the BlueZ name has no owner from the
// beginning.
class WithoutBluetoothd : public ::testing::Test {
protected:
    PrivateBus bus;
    RecordingSink sink;
    BluezAdvertisementSource source{sink};
};

TEST_F(WithoutBluetoothd, StartEndsStoppedWithoutActivatingIt) {
    source.start(kPageSettings);
    EXPECT_FALSE(source.scanning());
    EXPECT_EQ(sink.stopped(), 1);
    source.stop();
    EXPECT_EQ(sink.stopped(), 1);
    EXPECT_FALSE(bus.bluez_activation_requested());
    EXPECT_FALSE(bus.name_has_owner("org.bluez"));
}

TEST(WithoutSystemBus, StartEndsStopped) {
    const char* previous = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    // Copied into a string because setenv() may change or release the memory that getenv() pointed
    // to.
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/lm-test-bus", 1);
    {
        // The inner block destroys the source before the old address is put back. Use EXPECT and
        // not ASSERT in here: a failing ASSERT returns from the test at once and would leave the
        // useless address set for the tests that follow.
        RecordingSink sink;
        BluezAdvertisementSource source(sink);
        source.start(kPageSettings);
        EXPECT_FALSE(source.scanning());
        EXPECT_EQ(sink.stopped(), 1);
        source.stop();
        source.start(kPageSettings);
        EXPECT_EQ(sink.stopped(), 2);
    }
    if (saved)
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", saved->c_str(), 1);
    else
        ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

// --- Which signals are advertisements ------------------------------------------------------------

constexpr const char* kSensorAddress = "C0:FF:EE:00:00:01";

std::vector<std::u16string> names_of(const std::vector<RecordingSink::Received>& received) {
    std::vector<std::u16string> names;
    for (const auto& r : received)
        names.push_back(r.name);
    return names;
}

// The int16_t parameter decides the D-Bus type of the variant. Passing -60 straight to
// sdbus::Variant would make a 32-bit integer, which the decoder ignores as an RSSI.
Properties name_and_rssi(const char* name, std::int16_t rssi) {
    return {{"Name", sdbus::Variant(std::string(name))}, {"RSSI", sdbus::Variant(rssi)}};
}

TEST_F(BluezSourceTest, DeviceAddsAndNameOrRssiChangesAreAdvertisements) {
    bluez->add_adapter();
    source.start(kPageSettings);
    ASSERT_TRUE(source.scanning());

    // The mock adds devices at -79 dBm.
    const auto device = bluez->add_device("hci0", kSensorAddress, "QTV01-01230045625b30");
    bluez->update_properties(device, kDevice1,
                             {{"Name", sdbus::Variant(std::string("QTV01-01230045625n30"))}});
    bluez->update_properties(device, kDevice1, {{"RSSI", sdbus::Variant(std::int16_t{-60})}});

    // None of these is an advertisement.
    bluez->update_properties(device, kDevice1, {{"Connected", sdbus::Variant(true)}});
    // An empty set of changes with Name in the invalidated list: the old name no longer holds, but
    // nothing new was received, so there is nothing to report.
    bluez->emit_signal(device, "org.freedesktop.DBus.Properties", "PropertiesChanged", "sa{sv}as",
                       {sdbus::Variant(std::string(kDevice1)), sdbus::Variant(Properties{}),
                        sdbus::Variant(std::vector<std::string>{"Name"})});
    // Same object path and signal, but the properties belong to another interface. Its Name and
    // RSSI must not be taken for the device's.
    bluez->emit_signal(device, "org.freedesktop.DBus.Properties", "PropertiesChanged", "sa{sv}as",
                       {sdbus::Variant(std::string("org.bluez.Battery1")),
                        sdbus::Variant(name_and_rssi("QTV99-other-interface", -50)),
                        sdbus::Variant(std::vector<std::string>{})});
    {
        // The same signal from somebody who is not bluetoothd.
        auto impostor = sdbus::createObject(bus.connection(), device);
        // Path, interface, member and contents all match a genuine report; the sender is the one
        // difference, so the source has to tell them apart by that.
        auto signal = impostor->createSignal("org.freedesktop.DBus.Properties", "PropertiesChanged");
        signal << std::string(kDevice1) << name_and_rssi("QTV66-impostor", -50) << std::vector<std::string>{};
        impostor->emitSignal(signal);
    }

    // The fourth wanted report, after the add, the name change and the RSSI change. Signals from
    // one sender keep their order, so once it is here the mock's unwanted ones before it have been
    // handled. The escaped bytes are the UTF-8 form of U+6E2C U+5B9A.
    bluez->update_properties(device, kDevice1, name_and_rssi("QTV01 \xE6\xB8\xAC\xE5\xAE\x9A", -61));

    ASSERT_TRUE(sink.wait_received(4, kGenerousBound));
    const auto received = sink.received();
    // The third entry repeats the second name because the change of RSSI alone is completed with
    // the name known so far.
    EXPECT_EQ(names_of(received),
              (std::vector<std::u16string>{u"QTV01-01230045625b30", u"QTV01-01230045625n30",
                                           u"QTV01-01230045625n30", u"QTV01 \u6E2C\u5B9A"}));
    // The comparison above lets the test go on when it fails, so this ASSERT guards the indexing
    // below.
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[0].rssi, -79);
    EXPECT_EQ(received[1].rssi, -79) << "a name alone comes with the RSSI known before";
    EXPECT_EQ(received[2].rssi, -60);
    EXPECT_EQ(received[3].rssi, -61);
    // Reports come in on a thread other than the one that called start(), so a sink must be ready
    // for calls from there.
    for (const auto& r : received)
        EXPECT_NE(r.thread, std::this_thread::get_id());
}

TEST_F(BluezSourceTest, NothingIsDeliveredWhileNotScanning) {
    bluez->add_adapter();
    const auto device = bluez->add_device("hci0", kSensorAddress, "before the first start");
    bluez->update_properties(device, kDevice1, name_and_rssi("A", -60));
    source.start(kPageSettings);
    bluez->update_properties(device, kDevice1, name_and_rssi("B", -60));
    // A report still on its way when stop() runs may be dropped; this one is waited for.
    ASSERT_TRUE(sink.wait_received(1, kGenerousBound));
    source.stop();
    // Sent between stop() and the next start(), so it must be lost and not be kept for the new
    // scan. The exact list at the end would show it between B and D.
    bluez->update_properties(device, kDevice1, name_and_rssi("C", -60));
    source.start(kPageSettings);
    bluez->update_properties(device, kDevice1, name_and_rssi("D", -60));

    ASSERT_TRUE(sink.wait_received(2, kGenerousBound));
    EXPECT_EQ(names_of(sink.received()), (std::vector<std::u16string>{u"B", u"D"}));
}

TEST_F(BluezSourceTest, TheRangeFilterAppliesToEachReport) {
    // A long timeout keeps this test free of the wall clock; the timeout itself is tested on fixed times.
    const SignalStrengthSettings settings{-90, -95, std::chrono::hours(1), std::nullopt};
    bluez->add_adapter();
    // Added before the start on purpose. The mock gives a new device -79 dBm, which is above -90,
    // so an add during the scan would be delivered and bring the device into range before the
    // first step.
    const auto device = bluez->add_device("hci0", kSensorAddress, "added before the start");
    source.start(settings);
    // The device begins out of range, where a report must reach -90 to count; -91 misses that by
    // one.
    bluez->update_properties(device, kDevice1, name_and_rssi("-91 stays out", -91));
    bluez->update_properties(device, kDevice1, name_and_rssi("-90 comes in", -90));
    bluez->update_properties(device, kDevice1, name_and_rssi("-95 stays in", -95));
    bluez->update_properties(device, kDevice1, name_and_rssi("-96 is dropped", -96));
    // The -96 before it was dropped but did not take the device out of range, because the hour of
    // the timeout has not passed. So -95 is enough here, although it would be too weak for a
    // device coming in.
    bluez->update_properties(device, kDevice1, name_and_rssi("-95 again", -95));

    ASSERT_TRUE(sink.wait_received(3, kGenerousBound));
    EXPECT_EQ(names_of(sink.received()),
              (std::vector<std::u16string>{u"-90 comes in", u"-95 stays in", u"-95 again"}));
}

TEST_F(BluezSourceTest, DevicesOfAnotherAdapterAreNotDelivered) {
    bluez->add_adapter("hci0");
    bluez->add_adapter("hci1");
    source.start(kPageSettings);
    // The foreign device is added before ours, so its report would be first in the list if the
    // source, which scans on hci0, let it through.
    bluez->add_device("hci1", "C0:FF:EE:00:00:02", "seen by the other adapter");
    bluez->add_device("hci0", kSensorAddress, "ours");

    ASSERT_TRUE(sink.wait_received(1, kGenerousBound));
    EXPECT_EQ(names_of(sink.received()), (std::vector<std::u16string>{u"ours"}));
}

// --- The watcher on this backend ----------------------------------------------------------------

TEST_F(BluezSourceTest, TheWatcherOnBluezDeliversNamesAndStopNotices) {
    using namespace platform::bluetooth;
    // The fixture's own source is not started in this test, so the calls on the adapter come from
    // the watcher. The backend holds the address of this service, which is therefore declared
    // before the watcher and outlives it.
    bluez::BluezBluetoothService service;
    platform::Backend backend;
    backend.bluetooth = &service;
    platform::install_backend(backend);

    const auto adapter = bluez->add_adapter();
    const auto device = bluez->add_device("hci0", kSensorAddress, "added before the start");
    BluetoothLEAdvertisementWatcher watcher;
    watcher.SignalStrengthFilter().InRangeThresholdInDBm(-90);
    watcher.SignalStrengthFilter().OutOfRangeThresholdInDBm(-95);
    watcher.SignalStrengthFilter().OutOfRangeTimeout(2000ms);
    // A second sink, filled by hand from the event handlers, so that the same waiting and
    // recording serve for the watcher's events.
    RecordingSink events; // records what the watcher's events carry
    watcher.Received([&](const auto&, const BluetoothLEAdvertisementReceivedEventArgs& args) {
        events.advertisement_received(args.Advertisement().LocalName(), args.RawSignalStrengthInDBm());
    });
    watcher.Stopped([&](const auto&, const auto&) { events.scanning_stopped(); });

    watcher.Start();
    EXPECT_EQ(watcher.Status(), BluetoothLEAdvertisementWatcherStatus::Started);
    bluez->update_properties(device, kDevice1, name_and_rssi("QTV01-01230045625b30", -60));
    ASSERT_TRUE(events.wait_received(1, kGenerousBound));
    EXPECT_EQ(names_of(events.received()), (std::vector<std::u16string>{u"QTV01-01230045625b30"}));
    EXPECT_NE(events.received().at(0).thread, std::this_thread::get_id());

    bluez->set_powered(adapter, false);
    ASSERT_TRUE(events.wait_stopped(1, kGenerousBound));
    // Read right after the Stopped event was seen, so the watcher must have set its status by
    // then. Losing the adapter gives Aborted.
    EXPECT_EQ(watcher.Status(), BluetoothLEAdvertisementWatcherStatus::Aborted);
    // Stopping an aborted watcher raises no second Stopped event.
    watcher.Stop();
    EXPECT_EQ(events.stopped(), 1);
    // The thresholds set on the watcher reach BlueZ: of -90 and -95 the lower one is sent, as with
    // a source started directly.
    EXPECT_EQ(bluez->calls(adapter, "SetDiscoveryFilter")
                  .at(0)
                  .at(0)
                  .get<Properties>()
                  .at("RSSI")
                  .get<std::int16_t>(),
              -95);
}

} // namespace
