// End to end: the simulated sensor on its own bus, through the BlueZ watcher, to the page's texts
// in the Qt window (offscreen), on real timers.
// SPDX-License-Identifier: MIT
#include "PrivateBus.h"
#include "QtFixture.h"

#include "monitor/MainPage.h"
#include "platform/appmodel/Frame.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::bluetooth::BluetoothLEAdvertisementWatcherStatus;
using qt_testing::qs;

// tools/fake-sensor adds its one adapter as hci0.
constexpr const char* kAdapterPath = "/org/bluez/hci0";

// The folder of a bus listening on "unix:path=<folder>/bus,...".
std::filesystem::path socket_folder(const std::string& address) {
    const std::string prefix = "unix:path=";
    const auto start = address.find(prefix);
    if (start == std::string::npos)
        return {};
    const auto from = start + prefix.size();
    return std::filesystem::path(address.substr(from, address.find(',', from) - from)).parent_path();
}

// A value text as the page writes it: "#0.00" in mm/m, "#00.00" in degrees.
bool is_value_text(const QString& text) {
    static const QRegularExpression shape(QStringLiteral("^-?[0-9]+\\.[0-9]{2}$"));
    return shape.match(text).hasMatch();
}

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A first start: the sensor ID is the stored default, "01", the simulated sensor's.
        QFile::remove(platform::qt::QtSettingsStore::default_file());
        // First, so that everything that opens the system bus afterwards opens the sensor's.
        sensor_ = std::make_unique<dbustest::FakeSensor>();
        bus_folder_ = socket_folder(sensor_->address());
        bus_ = sdbus::createSystemBusConnection();

        // Nothing injected: BlueZ, the Qt timers, the default locations. Only system sleep is left
        // out: logind is not on the sensor's bus, and sleep is not what this test is about.
        platform::qt::QtBackendOptions options;
        options.single_instance = false;
        options.system_sleep = false;
        qt_ = std::make_unique<platform::qt::QtBackend>(qt_testing::fake_argc(), qt_testing::fake_argv(),
                                                        options);
        page_ = qt_testing::show_main_page(*qt_, frame_);
        ASSERT_NE(page_, nullptr);
        pump();
    }

    void TearDown() override {
        // Back to standby first, so no tick's step is still queued for the page when it goes.
        if (page_ && page_->bMeasure.load())
            click(u"btnMsr");
        if (qt_) {
            pump();
            qt_->host().set_window_content(nullptr);
        }
        page_.reset();
        frame_.reset();
        qt_.reset();
        bus_.reset();
        sensor_.reset();
        // The sensor's bus, its BlueZ and their folder went with it.
        if (!bus_folder_.empty()) {
            EXPECT_FALSE(std::filesystem::exists(bus_folder_)) << bus_folder_;
        }
    }

    void pump() { qt_testing::pump(*qt_); }

    // Runs the event loop until `ready` holds, at most the generous bound.
    template <typename Predicate> bool wait_until(Predicate ready) {
        const auto bound = std::chrono::duration_cast<std::chrono::milliseconds>(dbustest::kGenerousBound);
        return QTest::qWaitFor(ready, static_cast<int>(bound.count()));
    }

    template <typename W> W* widget(std::u16string_view name) {
        return qt_->host().window().findChild<W*>(qs(name));
    }

    // What the window shows in the named text.
    QString label_text(std::u16string_view name) {
        auto* label = widget<QLabel>(name);
        return label ? label->text() : QStringLiteral("<no such label>");
    }

    // A user's click in the middle of the named button.
    void click(std::u16string_view name) {
        auto* button = widget<QPushButton>(name);
        ASSERT_NE(button, nullptr) << qs(name).toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        pump();
    }

    // How often the mock adapter has been asked to run `method`, as the mock logged it.
    std::size_t adapter_calls(const std::string& method) {
        auto proxy = sdbus::createProxy(*bus_, "org.bluez", kAdapterPath);
        std::vector<sdbus::Struct<std::uint64_t, std::vector<sdbus::Variant>>> logged;
        proxy->callMethod("GetMethodCalls")
            .onInterface("org.freedesktop.DBus.Mock")
            .withArguments(method)
            .storeResultsTo(logged);
        return logged.size();
    }

    bool adapter_discovering() {
        auto proxy = sdbus::createProxy(*bus_, "org.bluez", kAdapterPath);
        const sdbus::Variant value = proxy->getProperty("Discovering").onInterface("org.bluez.Adapter1");
        return value.get<bool>();
    }

    std::unique_ptr<dbustest::FakeSensor> sensor_;
    std::filesystem::path bus_folder_;
    std::unique_ptr<sdbus::IConnection> bus_; // the test's own, to ask the mock what it saw
    std::unique_ptr<platform::qt::QtBackend> qt_;
    std::shared_ptr<platform::appmodel::Frame> frame_;
    std::shared_ptr<Quorvane::MainPage> page_;
};

TEST_F(EndToEndTest, TheSimulatedSensorsReadingsReachTheWindowWhileMeasuring) {
    // Standby: nothing scans and the texts are the markup's.
    EXPECT_EQ(label_text(u"TboxQtv1"), QStringLiteral("----"));
    EXPECT_EQ(label_text(u"tblkTherm"), QStringLiteral("--- "));
    EXPECT_EQ(adapter_calls("StartDiscovery"), 0u);

    click(u"btnMsr");
    EXPECT_EQ(label_text(u"tblkStatus"), QStringLiteral("測 定 中"));
    EXPECT_EQ(page_->watcher->Status(), BluetoothLEAdvertisementWatcherStatus::Started);
    // The watcher's thread talks to BlueZ; the click has already returned.
    ASSERT_TRUE(wait_until([&] { return adapter_calls("StartDiscovery") == 1u; }));
    ASSERT_TRUE(wait_until([&] { return adapter_discovering(); }))
        << "the simulated sensor advertises only while discovery runs";

    // A display tick shows the newest reading: the sensor's X sweeps within ±2.50 mm/m, its Y
    // within ±1.80, shown at the default division (mm/m).
    ASSERT_TRUE(wait_until([&] { return is_value_text(label_text(u"TboxQtv1")); }))
        << "the value text stayed " << label_text(u"TboxQtv1").toStdString();
    const QString x = label_text(u"TboxQtv1");
    const QString y = label_text(u"TboxQtv2");
    EXPECT_LE(std::abs(x.toDouble()), 2.50) << x.toStdString();
    ASSERT_TRUE(is_value_text(y)) << "both axes come from the same advertisement: " << y.toStdString();
    EXPECT_LE(std::abs(y.toDouble()), 1.80) << y.toStdString();

    // The link tick after that display step shows the temperature's integer part (the sensor's
    // temperature stays within 22.5 and 25.5 degrees). Each link tick gives the link picture a new
    // source, which tells when one has run; it may already have run with the display step.
    const auto link_picture = page_->imgDenpa1->Source();
    if (label_text(u"tblkTherm") == QStringLiteral("--- ")) {
        ASSERT_TRUE(wait_until([&] { return page_->imgDenpa1->Source() != link_picture; }))
            << "no link tick came";
    }
    const QString therm = label_text(u"tblkTherm");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^2[2-5]$")).match(therm).hasMatch())
        << therm.toStdString();
    EXPECT_EQ(page_->imgDenpa1->SourceUri(), u"ms-appx:///images/DmyClr.gif") << "the link looks fresh";

    // Back to standby: the watcher stops, and so does BlueZ's discovery.
    click(u"btnMsr");
    EXPECT_EQ(label_text(u"tblkStatus"), QStringLiteral("測定待機中"));
    ASSERT_TRUE(wait_until(
        [&] { return page_->watcher->Status() == BluetoothLEAdvertisementWatcherStatus::Stopped; }));
    EXPECT_EQ(adapter_calls("StopDiscovery"), 1u);
    EXPECT_EQ(adapter_calls("StartDiscovery"), 1u);
    EXPECT_FALSE(adapter_discovering());
}

} // namespace
