// The BlueZ advertisement source against python-dbusmock's BlueZ on a private bus: scanning
// lifecycle, the calls BlueZ sees, following BlueZ through its faults, what the log says, and
// which signals become advertisements.
// SPDX-License-Identifier: MIT
#include "PrivateBus.h"
#include "RecordingSink.h"

#include "platform/Backend.h"
#include "platform/bluetooth/BluetoothLEAdvertisementWatcher.h"
#include "platform/bluetooth/bluez/BluezAdvertisementSource.h"
#include "platform/bluetooth/bluez/BluezBluetoothService.h"
#include "platform/testing/TestBackend.h"
#include "platform/text/Unicode.h"
#include "tests/SensorNames.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

using namespace dbustest;
using platform::bluetooth::SignalStrengthSettings;
using platform::bluetooth::bluez::BluezAdvertisementSource;
using platform::testing::ScopedTestLog;
using platform::unicode::utf16_to_utf8;
using namespace std::chrono_literals;

namespace {

using Names = std::vector<std::string>;
using Properties = std::map<std::string, sdbus::Variant>;

// In range from -90 dBm, out of range below -95, with a timeout of 2000 ms. The second value is
// the one that BlueZ receives as the RSSI of its discovery filter.
const SignalStrengthSettings kPageSettings{-90, -95, 2000ms};
constexpr const char* kDevice1 = "org.bluez.Device1";
constexpr const char* kAdapter1 = "org.bluez.Adapter1";
constexpr const char* kSensorAddress = "C0:FF:EE:00:00:01";
// Two names of the sensor: its example reading, and the same reading with another battery flag.
const std::u16string kReading = sensor_names::kExample;
const std::u16string kNextReading =
    sensor_names::sensor_name({.id = u"01", .x = -123, .y = 456, .battery = u'n'});

// Builds the Python statement that becomes the body of a mocked method. With the name
// org.bluez.Error.Failed and the default message it gives: raise
// dbus.exceptions.DBusException('refused', name='org.bluez.Error.Failed'). Both arguments land
// between single quotes as they are, so they must not contain a quote or a backslash.
std::string raise_python(const std::string& name, const std::string& message = "refused") {
    return "raise dbus.exceptions.DBusException('" + message + "', name='" + name + "')";
}

// The RSSI stays an `std::int16_t` so that the variant carries the D-Bus type n, as BlueZ's own
// property does; a plain int would be sent as type i.
Properties name_and_rssi(const std::string& name, std::int16_t rssi) {
    return {{"Name", sdbus::Variant(name)}, {"RSSI", sdbus::Variant(rssi)}};
}

std::vector<std::u16string> names_of(const std::vector<RecordingSink::Received>& received) {
    std::vector<std::u16string> names;
    for (const auto& r : received)
        names.push_back(r.name);
    return names;
}

// What the tests read of the log: the bluetooth lines containing a text, and the warnings.
class LogReader {
public:
    // Counts lines that contain the text anywhere, over the whole life of the log. A count of 1
    // late in a test therefore also says that the line did not appear earlier.
    std::size_t count(std::string_view part) { return log_->matching(platform::log::bluetooth, part).size(); }
    // Waits for at least `times` lines. Tests that need an exact number call `count` afterwards.
    bool wait_for(std::string_view part, std::size_t times = 1) {
        return eventually([&] { return count(part) >= times; });
    }
    std::vector<std::string> warnings() {
        std::vector<std::string> found;
        // Looks at lines of every category, unlike `count`, which sees only the bluetooth ones.
        for (const auto& line : log_->lines())
            if (line.level >= platform::log::Level::Warning)
                found.push_back(line.message);
        return found;
    }

private:
    ScopedTestLog log_;
};

class BluezSourceTest : public ::testing::Test {
protected:
    // Every call made before this one has been handled once it returns: stops are answered in
    // call order.
    void stop_and_settle() {
        // The sink counts stop notices from the start of the test, so `stops` has to match the
        // number of `source.stop()` calls. A test that calls `source.stop()` directly must raise
        // it too, or the next wait would be satisfied by an older notice. A failed assertion
        // leaves only this helper, not the test that called it.
        source.stop();
        ASSERT_TRUE(sink.wait_stops_done(++stops, kGenerousBound));
    }
    bool wait_scanning(bool scanning = true) {
        return eventually([&] { return source.scanning() == scanning; });
    }

    LogReader log; // first: it outlives the source's last line
    PrivateBus bus;
    // Optional, so that a test can drop BlueZ and put a new one on the bus while the source lives
    // on.
    std::optional<BluezMock> bluez{std::in_place, bus};
    RecordingSink sink;
    // Declared after the sink, the mock and the bus, so it is destroyed before them and never
    // reports to a sink that is gone.
    BluezAdvertisementSource source{sink};
    int stops = 0;
};

TEST_F(BluezSourceTest, StartingTwiceSetsTheLeFilterAndStartsDiscoveryOnce) {
    const auto adapter = bluez->add_adapter();
    source.start(kPageSettings);
    // The second start comes before scanning is confirmed and the third, below, once it runs.
    // Neither may lead to another StartDiscovery.
    source.start(kPageSettings);
    ASSERT_TRUE(wait_scanning());
    source.start(kPageSettings);
    stop_and_settle();
    EXPECT_FALSE(source.scanning());

    EXPECT_EQ(bluez->method_names(adapter), (Names{"SetDiscoveryFilter", "StartDiscovery", "StopDiscovery"}));
    // The first index picks the call, the second its first argument, the filter dictionary.
    const auto filter = bluez->calls(adapter, "SetDiscoveryFilter").at(0).at(0).get<Properties>();
    EXPECT_EQ(filter.size(), 3u);
    ASSERT_TRUE(filter.at("Transport").containsValueOfType<std::string>());
    EXPECT_EQ(filter.at("Transport").get<std::string>(), "le");
    ASSERT_TRUE(filter.at("DuplicateData").containsValueOfType<bool>());
    EXPECT_TRUE(filter.at("DuplicateData").get<bool>());
    // The type is checked as well as the value: BlueZ takes this entry as a 16-bit integer, and
    // reading a variant as another type than it holds would throw.
    ASSERT_TRUE(filter.at("RSSI").containsValueOfType<std::int16_t>()) << filter.at("RSSI").peekValueType();
    EXPECT_EQ(filter.at("RSSI").get<std::int16_t>(), -95);
    EXPECT_EQ(sink.aborted(), 0);
    EXPECT_EQ(log.warnings(), Names{});
}

TEST_F(BluezSourceTest, StoppingWhatDoesNotScanCallsNothing) {
    const auto adapter = bluez->add_adapter();
    // A stop with nothing to stop is still answered, otherwise this would run into the bound. The
    // same holds for the second of the two stops in a row below.
    stop_and_settle();
    EXPECT_FALSE(source.scanning());
    EXPECT_EQ(bluez->method_names(adapter), Names{});

    source.start(kPageSettings);
    ASSERT_TRUE(wait_scanning());
    stop_and_settle();
    stop_and_settle();
    EXPECT_FALSE(source.scanning());
    EXPECT_EQ(bluez->method_names(adapter), (Names{"SetDiscoveryFilter", "StartDiscovery", "StopDiscovery"}));
    EXPECT_EQ(sink.aborted(), 0);
}

TEST_F(BluezSourceTest, StartStopStartInQuickSuccessionEndsScanning) {
    const auto adapter = bluez->add_adapter();
    source.start(kPageSettings);
    source.stop();
    source.start(kPageSettings);
    // The stop's notice is awaited before scanning. The first start could already have set
    // `scanning()`, and checking that alone might pass on its account instead of the second
    // start's.
    ASSERT_TRUE(sink.wait_stops_done(++stops, kGenerousBound));
    ASSERT_TRUE(wait_scanning());
    source.start(kPageSettings);
    stop_and_settle(); // the second stop
    // How far the first start got before its stop was handled is a matter of timing, so no exact
    // list is expected. What has to hold is the balance of starts and stops, and that a stop comes
    // last.
    const auto calls = bluez->method_names(adapter);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "StopDiscovery");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "StartDiscovery"),
              std::count(calls.begin(), calls.end(), "StopDiscovery"))
        << "every discovery started was stopped again";
}

// --- BlueZ's answers -----------------------------------------------------------------------------

struct StartAnswer {
    // Used in failure messages and as the suffix of the generated test's name, so it may hold only
    // letters, digits and underscores.
    const char* name;
    std::optional<std::string> error; // none: StartDiscovery succeeds
    // Whether the source counts as scanning after this answer. InProgress is an error that does:
    // discovery is already running, so there is nothing to retry or warn about.
    bool scanning;
};

// Found by GoogleTest through its name, so that failures show the case's name instead of the
// struct's raw bytes.
void PrintTo(const StartAnswer& answer, std::ostream* os) {
    *os << answer.name;
}

class StartDiscoveryAnswers : public BluezSourceTest, public ::testing::WithParamInterface<StartAnswer> {};

TEST_P(StartDiscoveryAnswers, ScanOrAreRetriedUntilBluezAgrees) {
    const auto& answer = GetParam();
    const auto adapter = bluez->add_adapter();
    if (answer.error)
        bluez->set_method(adapter, kAdapter1, "StartDiscovery", "", raise_python(*answer.error));

    source.start(kPageSettings);
    if (answer.scanning) {
        ASSERT_TRUE(wait_scanning()) << answer.name;
        EXPECT_EQ(log.warnings(), Names{}) << answer.name;
    } else {
        // Three calls mean at least two retries after the first refusal. The count of the log line
        // further down then shows that the retries stayed silent.
        ASSERT_TRUE(eventually([&] { return bluez->calls(adapter, "StartDiscovery").size() >= 3; }))
            << answer.name << ": a refusal is tried again";
        EXPECT_FALSE(source.scanning()) << answer.name;
        EXPECT_EQ(log.count("BlueZ refused to start discovery on /org/bluez/hci0 (" + *answer.error +
                            ": refused); retrying"),
                  1u)
            << answer.name << ": said once, not at every try";

        // `pass` is a Python body that does nothing, so from now on the call succeeds. The source
        // finds out at its next retry, as the test makes no other call.
        bluez->set_method(adapter, kAdapter1, "StartDiscovery", "", "pass");
        ASSERT_TRUE(wait_scanning()) << answer.name << ": scans once BlueZ agrees, with no new start";
        EXPECT_EQ(log.count("scanning for advertisements on /org/bluez/hci0"), 1u) << answer.name;
    }
    stop_and_settle();
    EXPECT_EQ(sink.aborted(), 0) << answer.name;
}

INSTANTIATE_TEST_SUITE_P(Answers, StartDiscoveryAnswers,
                         ::testing::Values(StartAnswer{"Success", std::nullopt, true},
                                           StartAnswer{"InProgress", "org.bluez.Error.InProgress", true},
                                           StartAnswer{"NotReady", "org.bluez.Error.NotReady", false},
                                           StartAnswer{"Failed", "org.bluez.Error.Failed", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BluezSourceTest, ARefusedFilterIsRetriedAndSaidOnce) {
    const auto adapter = bluez->add_adapter();
    bluez->set_method(adapter, kAdapter1, "SetDiscoveryFilter", "a{sv}",
                      raise_python("org.bluez.Error.NotReady"));
    source.start(kPageSettings);
    ASSERT_TRUE(eventually([&] { return bluez->calls(adapter, "SetDiscoveryFilter").size() >= 3; }));
    // The filter comes first and has to be accepted: while it is refused, discovery is not even
    // attempted, or BlueZ would scan without the settings asked for.
    EXPECT_EQ(bluez->calls(adapter, "StartDiscovery").size(), 0u);
    EXPECT_EQ(log.count("BlueZ refused the discovery filter on /org/bluez/hci0 "
                        "(org.bluez.Error.NotReady: refused); retrying"),
              1u);

    // As the template's own: StartDiscovery reads the filter back.
    bluez->set_method(adapter, kAdapter1, "SetDiscoveryFilter", "a{sv}",
                      "self.props['org.bluez.Adapter1']['DiscoveryFilter'] = args[0]");
    // Reached by the source's own retry, with no second start from the test.
    ASSERT_TRUE(wait_scanning());
    EXPECT_EQ(log.count("scanning for advertisements on /org/bluez/hci0"), 1u);
}

// An error that BlueZ can give to StopDiscovery, with the message that goes with it.
struct StopAnswer {
    const char* name;
    const char* error;
    const char* message;
};

void PrintTo(const StopAnswer& answer, std::ostream* os) {
    *os << answer.name;
}

class StopDiscoveryErrors : public BluezSourceTest, public ::testing::WithParamInterface<StopAnswer> {};

// After each of these errors the source treats discovery as ended: it still answers the stop, is
// no longer scanning, does not abort and logs no warning. The mocked error stays in place, so both
// stops in this test meet it.
TEST_P(StopDiscoveryErrors, CountAsStopped) {
    const auto& answer = GetParam();
    const auto adapter = bluez->add_adapter();
    bluez->set_method(adapter, kAdapter1, "StopDiscovery", "", raise_python(answer.error, answer.message));

    source.start(kPageSettings);
    ASSERT_TRUE(wait_scanning());
    stop_and_settle();
    EXPECT_FALSE(source.scanning()) << answer.name;

    source.start(kPageSettings);
    EXPECT_TRUE(wait_scanning()) << answer.name << ": a later start scans again";
    stop_and_settle();
    // The second start sets the filter again before it starts discovery; the source does not rely
    // on the filter of the previous round.
    EXPECT_EQ(bluez->method_names(adapter), (Names{"SetDiscoveryFilter", "StartDiscovery", "StopDiscovery",
                                                   "SetDiscoveryFilter", "StartDiscovery", "StopDiscovery"}))
        << answer.name;
    EXPECT_EQ(sink.aborted(), 0) << answer.name;
    EXPECT_EQ(log.warnings(), Names{}) << answer.name;
}

INSTANTIATE_TEST_SUITE_P(
    Errors, StopDiscoveryErrors,
    ::testing::Values(StopAnswer{"NoDiscoveryStarted", "org.bluez.Error.Failed", "No discovery started"},
                      StopAnswer{"NotReady", "org.bluez.Error.NotReady", "Resource Not Ready"},
                      StopAnswer{"UnknownObject", "org.freedesktop.DBus.Error.UnknownObject", "gone"},
                      StopAnswer{"ServiceUnknown", "org.freedesktop.DBus.Error.ServiceUnknown", "gone"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Following BlueZ while started ---------------------------------------------------------------

// Something done to BlueZ's adapters, what the log says then, and what undoes it.
struct AdapterStep {
    const char* name;
    std::function<void(BluezMock&)> step;
    // Matched as part of a log line. Tests wait for it before they undo the step, so that the
    // source is known to have noticed.
    const char* waiting_line;
    std::function<void(BluezMock&)> undo;
};

void PrintTo(const AdapterStep& step, std::ostream* os) {
    *os << step.name;
}

// Done before the start, so no scanning is possible; undone after it.
class AdapterAfterStart : public BluezSourceTest, public ::testing::WithParamInterface<AdapterStep> {};

TEST_P(AdapterAfterStart, IsUsedWithoutAnotherStart) {
    const auto& late = GetParam();
    // For the Added case this does nothing, as a bus without any adapter is already the state
    // wanted. For PoweredOn it adds an adapter and turns it off.
    late.step(*bluez);
    source.start(kPageSettings);
    ASSERT_TRUE(log.wait_for(late.waiting_line)) << late.name;
    EXPECT_FALSE(source.scanning()) << late.name;

    late.undo(*bluez);
    ASSERT_TRUE(wait_scanning()) << late.name;
    // One filter and one start in total, so the adapter was not called in vain while it was off.
    EXPECT_EQ(bluez->method_names("/org/bluez/hci0"), (Names{"SetDiscoveryFilter", "StartDiscovery"}))
        << late.name;
    EXPECT_EQ(log.count("scanning for advertisements on /org/bluez/hci0"), 1u) << late.name;
    // Still one: waiting is logged when it begins and not repeated.
    EXPECT_EQ(log.count(late.waiting_line), 1u) << late.name;

    // A device added during scanning counts as an advertisement, which proves that the source not
    // only claims to scan but also delivers.
    bluez->add_device("hci0", kSensorAddress, utf16_to_utf8(kReading));
    ASSERT_TRUE(sink.wait_received(1, kGenerousBound)) << late.name;
    // Waiting for an adapter must not look like a stop to the sink, because nobody asked for one.
    EXPECT_EQ(sink.stops_done(), 0) << late.name;
    EXPECT_EQ(sink.aborted(), 0) << late.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdapterAfterStart,
    ::testing::Values(
        AdapterStep{"Added", [](BluezMock&) {}, "no Bluetooth adapter; waiting for one",
                    [](BluezMock& bluez) {
                        bluez.add_adapter();
                    }},
        AdapterStep{"PoweredOn", [](BluezMock& bluez) { bluez.set_powered(bluez.add_adapter(), false); },
                    "the Bluetooth adapter /org/bluez/hci0 is off; waiting for it to be powered on",
                    [](BluezMock& bluez) {
                        bluez.set_powered("/org/bluez/hci0", true);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// Done to the adapter being scanned with, and undone.
class AdapterLostWhileScanning : public BluezSourceTest, public ::testing::WithParamInterface<AdapterStep> {};

TEST_P(AdapterLostWhileScanning, PausesScanningUntilItIsBack) {
    const auto& lost = GetParam();
    bluez->add_adapter();
    source.start(kPageSettings);
    ASSERT_TRUE(wait_scanning());

    lost.step(*bluez);
    // The loss has to be seen before it is undone. Otherwise the wait for scanning below could
    // pass on the state from before the step.
    ASSERT_TRUE(wait_scanning(false)) << lost.name;
    ASSERT_TRUE(log.wait_for(lost.waiting_line)) << lost.name;
    lost.undo(*bluez);
    ASSERT_TRUE(wait_scanning()) << lost.name;
    // Scanning began twice but is announced once; coming back after an outage does not repeat the
    // line.
    EXPECT_EQ(log.count("scanning for advertisements on /org/bluez/hci0"), 1u) << lost.name;
    EXPECT_EQ(sink.stops_done(), 0) << lost.name << ": no stop notice while started";
    EXPECT_EQ(sink.aborted(), 0) << lost.name;

    bluez->add_device("hci0", kSensorAddress, utf16_to_utf8(kReading));
    EXPECT_TRUE(sink.wait_received(1, kGenerousBound)) << lost.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdapterLostWhileScanning,
    ::testing::Values(AdapterStep{
                          "PoweredOff", [](BluezMock& bluez) { bluez.set_powered("/org/bluez/hci0", false); },
                          "the Bluetooth adapter /org/bluez/hci0 is off; waiting for it to be powered on",
                          [](BluezMock& bluez) {
                              bluez.set_powered("/org/bluez/hci0", true);
                          }},
                      AdapterStep{"Removed", [](BluezMock& bluez) { bluez.remove_adapter(); },
                                  "no Bluetooth adapter; waiting for one",
                                  [](BluezMock& bluez) {
                                      // The default name makes this /org/bluez/hci0 again, the
                                      // path the test goes on using.
                                      bluez.add_adapter();
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// The adapter is chosen by order and power together: hci0 is passed over while it is off and hci1
// is used. Once hci0 is powered the next start takes hci0, although hci1 is powered too.
TEST_F(BluezSourceTest, ScansOnTheFirstPoweredAdapter) {
    const auto first = bluez->add_adapter("hci0");
    bluez->set_powered(first, false);
    source.start(kPageSettings);
    ASSERT_TRUE(log.wait_for("the Bluetooth adapter /org/bluez/hci0 is off"));

    const auto second = bluez->add_adapter("hci1");
    ASSERT_TRUE(wait_scanning());
    stop_and_settle();
    // An adapter that is off gets no calls at all, not even the filter.
    EXPECT_EQ(bluez->method_names(first), Names{});
    EXPECT_EQ(bluez->method_names(second), (Names{"SetDiscoveryFilter", "StartDiscovery", "StopDiscovery"}));

    // Powered just before the start, the first adapter is first again.
    bluez->set_powered(first, true);
    // The choice is made anew at each start and does not stick to the adapter used last.
    source.start(kPageSettings);
    ASSERT_TRUE(wait_scanning());
    stop_and_settle();
    EXPECT_EQ(bluez->method_names(first), (Names{"SetDiscoveryFilter", "StartDiscovery", "StopDiscovery"}));
    EXPECT_EQ(sink.aborted(), 0);
}

TEST_F(BluezSourceTest, BluetoothdRestartingIsFollowedAndNeverActivated) {
    bluez->add_adapter();
    source.start(kPageSettings);
    ASSERT_TRUE(wait_scanning());

    bluez->kill();
    ASSERT_TRUE(wait_scanning(false));
    ASSERT_TRUE(log.wait_for("bluetoothd has stopped; waiting for it"));
    // A D-Bus call to a name without an owner makes the bus start the service if it is
    // activatable, unless the message forbids that. The source must only wait for bluetoothd to
    // come back, not cause its start.
    EXPECT_FALSE(bus.bluez_activation_requested());

    // Destroys the killed mock and puts a new one on the same bus. The new one starts with no
    // adapters and no recorded calls, so the method list checked below holds only what came after
    // the restart.
    bluez.emplace(bus);
    const auto adapter = bluez->add_adapter();
    ASSERT_TRUE(wait_scanning()) << "scanning resumes with no new start";
    EXPECT_EQ(bluez->method_names(adapter), (Names{"SetDiscoveryFilter", "StartDiscovery"}));
    // The colon begins a unique bus name, the address of the new owner. The count covers the whole
    // test, so finding bluetoothd already running at the first start did not produce this line.
    EXPECT_EQ(log.count("bluetoothd is running (:"), 1u);
    EXPECT_EQ(log.count("bluetoothd has stopped"), 1u);

    bluez->add_device("hci0", kSensorAddress, utf16_to_utf8(kReading));
    EXPECT_TRUE(sink.wait_received(1, kGenerousBound));
    EXPECT_EQ(sink.stops_done(), 0);
    EXPECT_EQ(sink.aborted(), 0);
    EXPECT_FALSE(bus.bluez_activation_requested());
}

TEST_F(BluezSourceTest, TheSystemBusGoingAwayAndComingBackIsFollowed) {
    bluez->add_adapter();
    source.start(kPageSettings);
    ASSERT_TRUE(wait_scanning());

    bus.kill_daemon();
    ASSERT_TRUE(wait_scanning(false));
    ASSERT_TRUE(log.wait_for("lost the connection to the system bus ("));
    // Reconnecting is tried again and again, and said once.
    ASSERT_TRUE(log.wait_for("connecting to the system bus", 4));
    EXPECT_EQ(log.count("cannot connect to the system bus ("), 1u);

    // The old mock lived on the daemon that was killed, so it is dropped before the new daemon
    // starts and then made again on the new bus.
    bluez.reset();
    bus.restart_daemon();
    bluez.emplace(bus);
    const auto adapter = bluez->add_adapter();
    ASSERT_TRUE(wait_scanning());
    // One line for two connections: it is said on recovery, not when the first connection succeeds
    // at the start.
    EXPECT_EQ(log.count("connected to the system bus"), 1u);
    // Both calls are made again, because the adapter belongs to a new BlueZ that knows nothing of
    // the earlier filter or discovery.
    EXPECT_EQ(bluez->method_names(adapter), (Names{"SetDiscoveryFilter", "StartDiscovery"}));
    EXPECT_EQ(sink.stops_done(), 0);
    EXPECT_EQ(sink.aborted(), 0);
}

// The same parts as in `BluezSourceTest` but without a mock, so nothing owns org.bluez when the
// source starts.
class WithoutBluetoothd : public ::testing::Test {
protected:
    LogReader log;
    PrivateBus bus;
    RecordingSink sink;
    BluezAdvertisementSource source{sink};
};

TEST_F(WithoutBluetoothd, StartWaitsForItWithoutActivatingIt) {
    source.start(kPageSettings);
    // The source learns this by asking the bus who owns the name, which is why the error comes
    // from the bus itself and no service has to be started to get it.
    ASSERT_TRUE(log.wait_for("bluetoothd is not running (org.freedesktop.DBus.Error.NameHasNoOwner); "
                             "waiting for it"));
    EXPECT_FALSE(source.scanning());
    EXPECT_FALSE(bus.bluez_activation_requested());
    EXPECT_FALSE(bus.name_has_owner("org.bluez"));

    // Local to the test, so it is gone before the fixture's source is. The stop below is therefore
    // awaited while BlueZ is still there to answer.
    BluezMock bluez(bus);
    bluez.add_adapter();
    ASSERT_TRUE(eventually([&] { return source.scanning(); }));
    // Said here because its absence had been reported before.
    EXPECT_EQ(log.count("bluetoothd is running (:"), 1u);
    EXPECT_EQ(log.count("bluetoothd is not running"), 1u);
    source.stop();
    EXPECT_TRUE(sink.wait_stops_done(1, kGenerousBound));
    EXPECT_EQ(sink.aborted(), 0);
}

TEST(WithoutSystemBus, StartKeepsTryingAndSaysSoOnce) {
    LogReader log;
    // Set before the source is made and, being declared earlier, destroyed after it, so the source
    // never sees another address.
    ScopedSystemBusAddress nowhere("unix:path=/nonexistent/lm-test-bus");
    RecordingSink sink;
    BluezAdvertisementSource source(sink);
    source.start(kPageSettings);
    ASSERT_TRUE(log.wait_for("connecting to the system bus", 3));
    // Matched only up to the common prefix of the D-Bus error names, which leaves the exact error
    // open.
    EXPECT_EQ(log.count("cannot connect to the system bus (org.freedesktop.DBus.Error."), 1u)
        << testing::PrintToString(log.warnings());
    EXPECT_FALSE(source.scanning());
    // A stop is answered even though no connection was ever made.
    source.stop();
    EXPECT_TRUE(sink.wait_stops_done(1, kGenerousBound));
    EXPECT_EQ(sink.aborted(), 0);
}

TEST(UnansweringSystemBus, HoldsUpNeitherTheCallerNorTheDestructor) {
    UnansweringBus hung;
    RecordingSink sink;
    // Held by pointer so that the test can pick the moment of destruction and run it on another
    // thread.
    auto source = std::make_unique<BluezAdvertisementSource>(sink);
    source->start(kPageSettings);
    source->stop();
    // The connection attempt hangs in its handshake; the stop is answered only after it.
    EXPECT_EQ(sink.stops_done(), 0);
    auto gone = std::async(std::launch::async, [&] { source.reset(); });
    // Destruction runs in the background so that a destructor stuck behind the handshake shows up
    // as a failed wait and not as a silent hang of this line.
    ASSERT_EQ(gone.wait_for(kGenerousBound), std::future_status::ready) << "destruction waited for the bus";
    // The stop requested above was still waiting for its answer, and destruction drops that answer
    // instead of delivering it late.
    EXPECT_EQ(sink.stops_done(), 0) << "nothing reaches the sink once the source is gone";
}

// --- Which signals are advertisements ------------------------------------------------------------

TEST_F(BluezSourceTest, DeviceAddsAndNameOrRssiChangesAreAdvertisements) {
    bluez->add_adapter();
    source.start(kPageSettings);
    ASSERT_TRUE(wait_scanning());

    // The mock adds devices at -79 dBm.
    const auto device = bluez->add_device("hci0", kSensorAddress, utf16_to_utf8(kReading));
    // Only the name changes, so the report takes its RSSI from what the source already knows, the
    // -79 of the device's addition.
    bluez->update_properties(device, kDevice1, {{"Name", sdbus::Variant(utf16_to_utf8(kNextReading))}});
    // The reverse case: only the RSSI changes and the name is the one set last. That is why
    // `kNextReading` is expected twice, first at -79 and then at -60.
    bluez->update_properties(device, kDevice1, {{"RSSI", sdbus::Variant(std::int16_t{-60})}});

    // None of these is an advertisement.
    bluez->update_properties(device, kDevice1, {{"Connected", sdbus::Variant(true)}});
    // The changed properties are empty and Name stands only in the list of invalidated ones. That
    // gives no new value, so it must not be reported with the old one.
    bluez->emit_signal(device, "org.freedesktop.DBus.Properties", "PropertiesChanged", "sa{sv}as",
                       {sdbus::Variant(std::string(kDevice1)), sdbus::Variant(Properties{}),
                        sdbus::Variant(std::vector<std::string>{"Name"})});
    // Carries a name and an RSSI but for another interface of the same object, so the interface
    // argument has to be checked and not just the path.
    bluez->emit_signal(device, "org.freedesktop.DBus.Properties", "PropertiesChanged", "sa{sv}as",
                       {sdbus::Variant(std::string("org.bluez.Battery1")),
                        sdbus::Variant(name_and_rssi("QTV99-other-interface", -50)),
                        sdbus::Variant(std::vector<std::string>{})});
    {
        // The same signal from somebody who is not bluetoothd.
        auto impostor = sdbus::createObject(bus.connection(), device);
        auto signal = impostor->createSignal("org.freedesktop.DBus.Properties", "PropertiesChanged");
        signal << std::string(kDevice1) << name_and_rssi("QTV66-impostor", -50) << std::vector<std::string>{};
        impostor->emitSignal(signal);
    }

    // Sent last, so that the wait for four reports ends only after the signals above have had
    // their turn; one wrongly let through would show up as an extra name. The bytes also check the
    // conversion from UTF-8: E6 B8 AC becomes U+6E2C and E5 AE 9A becomes U+5B9A.
    bluez->update_properties(device, kDevice1, name_and_rssi("QTV01 \xE6\xB8\xAC\xE5\xAE\x9A", -61));

    ASSERT_TRUE(sink.wait_received(4, kGenerousBound));
    const auto received = sink.received();
    EXPECT_EQ(names_of(received),
              (std::vector<std::u16string>{kReading, kNextReading, kNextReading, u"QTV01 \u6E2C\u5B9A"}));
    // Ends the test before the indexes below could run past the end.
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[0].rssi, -79);
    EXPECT_EQ(received[1].rssi, -79) << "a name alone comes with the RSSI known before";
    EXPECT_EQ(received[2].rssi, -60);
    EXPECT_EQ(received[3].rssi, -61);
    for (const auto& r : received)
        EXPECT_NE(r.thread, std::this_thread::get_id());
}

// Four names are set and two arrive. A and C are set while nothing scans, and they are also still
// the device's current name when the next start reads the known devices, so that reading must not
// produce reports either.
TEST_F(BluezSourceTest, NothingIsDeliveredWhileNotScanning) {
    bluez->add_adapter();
    const auto device = bluez->add_device("hci0", kSensorAddress, "before the first start");
    bluez->update_properties(device, kDevice1, name_and_rssi("A", -60));
    source.start(kPageSettings);
    ASSERT_TRUE(wait_scanning());
    bluez->update_properties(device, kDevice1, name_and_rssi("B", -60));
    // A report still on its way when the stop is handled may be dropped; this one is waited for.
    ASSERT_TRUE(sink.wait_received(1, kGenerousBound));
    // Settled before C is set, since a stop still on its way could let C through.
    stop_and_settle();
    bluez->update_properties(device, kDevice1, name_and_rssi("C", -60));
    source.start(kPageSettings);
    ASSERT_TRUE(wait_scanning());
    bluez->update_properties(device, kDevice1, name_and_rssi("D", -60));

    // D is set last, so once the second report is in, A and C would already have shown up in the
    // list.
    ASSERT_TRUE(sink.wait_received(2, kGenerousBound));
    EXPECT_EQ(names_of(sink.received()), (std::vector<std::u16string>{u"B", u"D"}));
}

// -91 is below the in-range threshold of -90 and stays out, then -90 brings the device in. From
// there -95 is enough to be delivered, while -96 is dropped. That one drop does not put the device
// out of range, because the hour of timeout has not passed, so the last -95 is delivered although
// it could not have brought the device in.
TEST_F(BluezSourceTest, TheRangeFilterAppliesToEachReport) {
    // A long timeout keeps this test free of the wall clock; the timeout itself is tested on fixed times.
    const SignalStrengthSettings settings{-90, -95, std::chrono::hours(1)};
    bluez->add_adapter();
    // The mock adds the device at -79. Added after the start it would be in range at once, and the
    // -91 below would then be delivered, being above -95.
    const auto device = bluez->add_device("hci0", kSensorAddress, "added before the start");
    source.start(settings);
    ASSERT_TRUE(wait_scanning());
    bluez->update_properties(device, kDevice1, name_and_rssi("-91 stays out", -91));
    bluez->update_properties(device, kDevice1, name_and_rssi("-90 comes in", -90));
    bluez->update_properties(device, kDevice1, name_and_rssi("-95 stays in", -95));
    bluez->update_properties(device, kDevice1, name_and_rssi("-96 is dropped", -96));
    bluez->update_properties(device, kDevice1, name_and_rssi("-95 again", -95));

    ASSERT_TRUE(sink.wait_received(3, kGenerousBound));
    EXPECT_EQ(names_of(sink.received()),
              (std::vector<std::u16string>{u"-90 comes in", u"-95 stays in", u"-95 again"}));
}

TEST_F(BluezSourceTest, DevicesOfAnotherAdapterAreNotDelivered) {
    bluez->add_adapter("hci0");
    bluez->add_adapter("hci1");
    source.start(kPageSettings);
    ASSERT_TRUE(wait_scanning());
    // Added before ours, so if devices of hci1 were delivered, this name would come first in the
    // list.
    bluez->add_device("hci1", "C0:FF:EE:00:00:02", "seen by the other adapter");
    bluez->add_device("hci0", kSensorAddress, "ours");

    ASSERT_TRUE(sink.wait_received(1, kGenerousBound));
    EXPECT_EQ(names_of(sink.received()), (std::vector<std::u16string>{u"ours"}));
}

// --- The watcher on this backend ----------------------------------------------------------------

using namespace platform::bluetooth;

// A watcher on the BlueZ backend whose events are recorded.
class BluezWatcher {
public:
    BluezWatcher() {
        // The service has to be in place before the watcher is built, as the watcher takes its
        // source from the installed backend.
        backend_.bluetooth = &service_;
        platform::install_backend(backend_);
        watcher = std::make_unique<BluetoothLEAdvertisementWatcher>();
        // The same three values as `kPageSettings`, this time through the watcher's own interface.
        // They are set before any Start.
        watcher->SignalStrengthFilter().InRangeThresholdInDBm(-90);
        watcher->SignalStrengthFilter().OutOfRangeThresholdInDBm(-95);
        watcher->SignalStrengthFilter().OutOfRangeTimeout(2000ms);
        watcher->Received([this](const auto&, const BluetoothLEAdvertisementReceivedEventArgs& args) {
            events.advertisement_received(args.Advertisement().LocalName(), args.RawSignalStrengthInDBm());
        });
        // Recorded as the sink's stop notices: one per Stopped event.
        watcher->Stopped([this](const auto&, const auto&) { events.stop_done(); });
    }
    ~BluezWatcher() {
        // The watcher goes first, while the service it got its source from and the recorder its
        // handlers write to still exist. Member order alone would destroy the service before it.
        watcher.reset();
        platform::install_backend(platform::Backend{});
    }

    RecordingSink events;
    std::unique_ptr<BluetoothLEAdvertisementWatcher> watcher;

private:
    bluez::BluezBluetoothService service_;
    platform::Backend backend_;
};

// The fixture's own `source` is never started here, so the calls the mock records come from the
// watcher's source. That is also why the test waits for StartDiscovery calls and does not ask
// `source.scanning()`.
TEST_F(BluezSourceTest, TheWatcherOnBluezStaysStartedThroughAnAdapterOutageAndStopsWhenStopped) {
    const auto adapter = bluez->add_adapter();
    const auto device = bluez->add_device("hci0", kSensorAddress, "added before the start");
    BluezWatcher w;
    auto& watcher = *w.watcher;

    watcher.Start();
    EXPECT_EQ(watcher.Status(), BluetoothLEAdvertisementWatcherStatus::Started);
    ASSERT_TRUE(eventually([&] { return bluez->calls(adapter, "StartDiscovery").size() == 1; }));
    bluez->update_properties(device, kDevice1, name_and_rssi(utf16_to_utf8(kReading), -60));
    ASSERT_TRUE(w.events.wait_received(1, kGenerousBound));
    EXPECT_EQ(names_of(w.events.received()), (std::vector<std::u16string>{kReading}));
    EXPECT_NE(w.events.received().at(0).thread, std::this_thread::get_id());

    bluez->set_powered(adapter, false);
    ASSERT_TRUE(log.wait_for("is off; waiting for it to be powered on"));
    EXPECT_EQ(watcher.Status(), BluetoothLEAdvertisementWatcherStatus::Started);
    // The outage stays between source and BlueZ: the watcher keeps its Status and raises no event.
    EXPECT_EQ(w.events.stops_done(), 0) << "no Stopped event while started";

    bluez->set_powered(adapter, true);
    // The second discovery follows from the adapter's power alone, with no call on the watcher.
    ASSERT_TRUE(eventually([&] { return bluez->calls(adapter, "StartDiscovery").size() == 2; }));
    bluez->update_properties(device, kDevice1, name_and_rssi(utf16_to_utf8(kNextReading), -60));
    ASSERT_TRUE(w.events.wait_received(2, kGenerousBound)) << "readings come again with no new Start";

    watcher.Stop();
    ASSERT_TRUE(w.events.wait_stops_done(1, kGenerousBound));
    EXPECT_EQ(watcher.Status(), BluetoothLEAdvertisementWatcherStatus::Stopped);
    // One stop for two discoveries: the one that ended with the adapter's power was not stopped by
    // a call.
    EXPECT_EQ(bluez->calls(adapter, "StopDiscovery").size(), 1u);
    // The out-of-range threshold set on the watcher has come all the way through to BlueZ's
    // filter, in the type BlueZ expects.
    EXPECT_EQ(bluez->calls(adapter, "SetDiscoveryFilter")
                  .at(0)
                  .at(0)
                  .get<Properties>()
                  .at("RSSI")
                  .get<std::int16_t>(),
              -95);
}

class SilentBluetoothdTest : public ::testing::Test {
protected:
    LogReader log;
    PrivateBus bus;
    SilentBluetoothd bluetoothd{bus};
};

TEST_F(SilentBluetoothdTest, NeitherStartNorStopWaitsForItAndTheUiQueueRunsOn) {
    using Status = BluetoothLEAdvertisementWatcherStatus;
    // The test's own thread plays the UI thread, and its queue runs only when `run_pending` is
    // called.
    platform::testing::TestUiLoop ui;
    BluezWatcher w;
    auto& watcher = *w.watcher;

    watcher.Start();
    EXPECT_EQ(watcher.Status(), Status::Started);
    // Makes sure that the call is pending before the rounds begin, or they would not show what
    // they are meant to.
    ASSERT_TRUE(bluetoothd.wait_for_calls("GetManagedObjects", 1)) << "the call bluetoothd never answers";

    // The call is pending: the UI thread goes on starting, stopping and running its queue.
    int ran = 0;
    for (int round = 0; round < 5; ++round) {
        watcher.Stop();
        // Not a check for Stopping, because the source may already have answered and moved Status
        // on to Stopped. Both are right.
        EXPECT_NE(watcher.Status(), Status::Started) << round;
        ui.post([&] { ++ran; });
        watcher.Start();
        EXPECT_EQ(watcher.Status(), Status::Started) << round;
        ui.post([&] { ++ran; });
        // Each round posts two tasks, so ten have run after five rounds. A Start or Stop that
        // waited for bluetoothd would hold up this loop.
        ui.run_pending();
    }
    EXPECT_EQ(ran, 10);
    watcher.Stop();
    // Five stops in the rounds and this one make six, each with a Stopped event of its own even if
    // a later Start had overtaken it.
    ASSERT_TRUE(w.events.wait_stops_done(6, kGenerousBound)) << "each Stop is answered, answer or not";
    EXPECT_EQ(watcher.Status(), Status::Stopped);

    // Started again, the unanswered call times out and is tried again: said once.
    watcher.Start();
    ASSERT_TRUE(bluetoothd.wait_for_calls("GetManagedObjects", 3)) << "tried again after each timeout";
    // NoReply is the D-Bus error for a call that timed out, so this line comes from giving up on
    // the answer and not from a refusal.
    ASSERT_TRUE(log.wait_for("bluetoothd does not answer (org.freedesktop.DBus.Error.NoReply"));
    EXPECT_EQ(log.count("bluetoothd does not answer"), 1u);
    // Timeouts do not abort the watcher; it stays Started while the source tries again.
    EXPECT_EQ(watcher.Status(), Status::Started);
    EXPECT_TRUE(w.events.received().empty());
    // Destroyed with the call in flight: w's destructor must not wait for it.
}

} // namespace
