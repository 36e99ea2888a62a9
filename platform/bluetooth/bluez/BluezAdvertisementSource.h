// The advertisement source on BlueZ: LE discovery on the first powered adapter, over the system bus.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/bluetooth/AdvertisementSource.h"

#include <cstdint>
#include <memory>

namespace platform::bluetooth::bluez {

// Reports each Device1 object BlueZ adds, and each Device1 property change that carries Name or
// RSSI, as one advertisement, filtered by the signal-strength settings on a monotonic clock.
//
// start() and stop() only hand the request to the source's bus thread. Every call there is
// asynchronous, so a bluetoothd that takes its name and never answers holds up nothing: not the
// caller, not a later stop(), not the destructor. Advertisements, stop_done() and the log lines
// come from that thread.
//
// While started, the source follows BlueZ: it connects to the system bus (DBUS_SYSTEM_BUS_ADDRESS,
// when set, names it), waits for bluetoothd, for an adapter and for the adapter to be powered, and
// starts discovery as soon as all are there; bluetoothd restarting, an adapter going away or being
// powered off puts it back to waiting. What it waits for is logged once when the wait begins and
// once when it ends. bluetoothd is never started by D-Bus activation: its name is looked up first
// and every call goes to the owner's unique name.
//
// While scanning, a second start() changes nothing, not even the signal-strength settings.
class BluezAdvertisementSource final : public AdvertisementSource {
public:
    explicit BluezAdvertisementSource(AdvertisementSink& sink);
    // Does not wait for bluetoothd. Should the bus daemon itself hang in the middle of a connection
    // attempt, the bus thread is left to finish by itself after a short wait, and no longer reports
    // to the sink.
    ~BluezAdvertisementSource() override;
    BluezAdvertisementSource(const BluezAdvertisementSource&) = delete;
    BluezAdvertisementSource& operator=(const BluezAdvertisementSource&) = delete;

    void start(const SignalStrengthSettings& settings) override;
    void stop() override;
    bool scanning() const override;

private:
    // Everything the bus thread touches, the thread included.
    class Scanner;
    std::unique_ptr<Scanner> scanner_;
};

// The RSSI limit given to BlueZ's discovery filter for these settings: the weaker threshold, or
// BlueZ's floor when none is set. Any limit makes BlueZ report RSSI with every advertisement, and a
// report below the weaker threshold could not be delivered anyway.
std::int16_t discovery_rssi_limit(const SignalStrengthSettings& settings);

} // namespace platform::bluetooth::bluez
