// The advertisement source on BlueZ: LE discovery on the first powered adapter, over the system bus.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/bluetooth/AdvertisementSource.h"
#include "platform/bluetooth/SignalStrengthGate.h"
#include "platform/bluetooth/bluez/BusThread.h"
#include "platform/bluetooth/bluez/DeviceCache.h"

#include <sdbus-c++/IConnection.h>
#include <sdbus-c++/Message.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sdbus {
class IProxy;
}

namespace platform::bluetooth::bluez {

// Reports each Device1 object BlueZ adds, and each Device1 property change that carries Name or
// RSSI, as one advertisement, filtered by the signal-strength settings on a monotonic clock.
//
// The system bus is the one sd-bus opens (DBUS_SYSTEM_BUS_ADDRESS, when set, names it). The
// connection is opened at the first start and kept; a lost bus is opened again at the next start.
// bluetoothd is never started by D-Bus activation: nothing is sent to org.bluez unless the name
// has an owner.
//
// start() and stop() block the caller until BlueZ has answered (each call is bounded by the
// connection's method timeout) and never throw. Advertisements and scanning_stopped() reach the
// sink on the connection thread. While scanning, a second start() changes nothing, not even the
// signal-strength settings.
class BluezAdvertisementSource final : public AdvertisementSource {
public:
    explicit BluezAdvertisementSource(AdvertisementSink& sink);
    ~BluezAdvertisementSource() override;
    BluezAdvertisementSource(const BluezAdvertisementSource&) = delete;
    BluezAdvertisementSource& operator=(const BluezAdvertisementSource&) = delete;

    void start(const SignalStrengthSettings& settings) override;
    void stop() override;
    bool scanning() const override { return scanning_.load(); }

private:
    struct Adapter {
        bool powered = false;
    };

    // Everything below runs on the connection thread.
    void do_start(const SignalStrengthSettings& settings);
    void do_stop();
    bool ensure_connected();
    void disconnect();
    // Asks the bus who owns org.bluez (never activating it); empty when nobody does.
    std::string query_bluez_owner();
    void bluez_owner_changed(const std::string& owner);
    void load_objects();
    // Scanning ended without being asked.
    void end_unasked();
    std::string first_powered_adapter() const;

    void on_interfaces_added(sdbus::Message& message);
    void on_interfaces_removed(sdbus::Message& message);
    void on_properties_changed(sdbus::Message& message);
    void on_name_owner_changed(sdbus::Message& message);
    bool from_bluez(const sdbus::Message& message) const;
    void device_changed(const std::string& path, const DeviceChange& change);

    AdvertisementSink& sink_;
    std::atomic<bool> scanning_{false};

    std::unique_ptr<sdbus::IConnection> connection_;
    std::vector<sdbus::Slot> matches_;
    std::string bluez_owner_;
    std::map<std::string, Adapter> adapters_;
    DeviceCache devices_;
    SignalStrengthGate gate_;
    std::string scanning_adapter_;

    BusThread thread_;
};

// The RSSI limit given to BlueZ's discovery filter for these settings: the weaker threshold, or
// BlueZ's floor when none is set. Any limit makes BlueZ report RSSI with every advertisement, and a
// report below the weaker threshold could not be delivered anyway.
std::int16_t discovery_rssi_limit(const SignalStrengthSettings& settings);

} // namespace platform::bluetooth::bluez
