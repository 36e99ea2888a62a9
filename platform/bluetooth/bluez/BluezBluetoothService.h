// The Bluetooth service of the Linux backends: advertisement sources on BlueZ.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Backend.h"

namespace platform::bluetooth::bluez {

class BluezBluetoothService final : public BluetoothService {
public:
    // Each source has its own system-bus connection and thread.
    std::unique_ptr<AdvertisementSource> create_source(AdvertisementSink& sink) override;
};

} // namespace platform::bluetooth::bluez
