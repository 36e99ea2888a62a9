// The Bluetooth service of a build without BlueZ: scanning finds nothing, as with no radio.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Backend.h"

namespace platform::qt {

class NoRadioBluetoothService final : public BluetoothService {
public:
    std::unique_ptr<bluetooth::AdvertisementSource>
    create_source(bluetooth::AdvertisementSink& sink) override;
};

} // namespace platform::qt
