// A source that scans nothing: the page shows the lost-link look, as it does without a radio.
// SPDX-License-Identifier: MIT
#include "platform/qt/NoRadioBluetoothService.h"

#include "platform/bluetooth/AdvertisementSource.h"
#include "platform/threading/WorkThread.h"

#include <atomic>

namespace platform::qt {

namespace {

class NoRadioSource final : public bluetooth::AdvertisementSource {
public:
    explicit NoRadioSource(bluetooth::AdvertisementSink& sink) : sink_(sink) {}
    // The thread goes first, so no notice reaches the sink once the source is being destroyed.
    ~NoRadioSource() override { thread_.stop(threading::WorkThread::Pending::Drop); }

    void start(const bluetooth::SignalStrengthSettings&) override { scanning_ = true; }
    // The watcher waits for the notice that the stop is done, and takes it on a thread that is not
    // the caller's, as from any source.
    void stop() override {
        scanning_ = false;
        thread_.post([this] { sink_.stop_done(); });
    }
    bool scanning() const override { return scanning_; }

private:
    bluetooth::AdvertisementSink& sink_;
    std::atomic<bool> scanning_{false};
    threading::WorkThread thread_;
};

} // namespace

std::unique_ptr<bluetooth::AdvertisementSource>
NoRadioBluetoothService::create_source(bluetooth::AdvertisementSink& sink) {
    return std::make_unique<NoRadioSource>(sink);
}

} // namespace platform::qt
