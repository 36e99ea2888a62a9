// A source that scans nothing: the page shows the lost-link look, as it does without a radio.
// SPDX-License-Identifier: MIT
#include "platform/qt/NoRadioBluetoothService.h"

#include "platform/bluetooth/AdvertisementSource.h"

#include <atomic>

namespace platform::qt {

namespace {

class NoRadioSource final : public bluetooth::AdvertisementSource {
public:
    void start(const bluetooth::SignalStrengthSettings&) override { scanning_ = true; }
    void stop() override { scanning_ = false; }
    bool scanning() const override { return scanning_; }

private:
    std::atomic<bool> scanning_{false};
};

} // namespace

std::unique_ptr<bluetooth::AdvertisementSource>
NoRadioBluetoothService::create_source(bluetooth::AdvertisementSink&) {
    return std::make_unique<NoRadioSource>();
}

} // namespace platform::qt
