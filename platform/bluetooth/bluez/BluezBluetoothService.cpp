// Creates BlueZ advertisement sources for the watcher.
// SPDX-License-Identifier: MIT
#include "platform/bluetooth/bluez/BluezBluetoothService.h"

#include "platform/bluetooth/bluez/BluezAdvertisementSource.h"

namespace platform::bluetooth::bluez {

std::unique_ptr<AdvertisementSource> BluezBluetoothService::create_source(AdvertisementSink& sink) {
    return std::make_unique<BluezAdvertisementSource>(sink);
}

} // namespace platform::bluetooth::bluez
