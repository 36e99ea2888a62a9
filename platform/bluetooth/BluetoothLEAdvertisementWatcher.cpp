// Hands the backend scanner's reports to the watcher's subscribers.
// SPDX-License-Identifier: MIT
#include "platform/bluetooth/BluetoothLEAdvertisementWatcher.h"

#include "platform/Backend.h"

namespace platform::bluetooth {

// Drives one backend source and passes its reports on to subscribers. Start and Stop run on the
// caller's thread and hold control_ while the source works; the two sink callbacks come from the
// source's thread and raise the events from there.
BluetoothLEAdvertisementWatcher::BluetoothLEAdvertisementWatcher()
    : source_(backend().bluetooth->create_source(*this)) {}

BluetoothLEAdvertisementWatcher::~BluetoothLEAdvertisementWatcher() {
    // Stop first so the source's thread no longer reports into a watcher being destroyed.
    if (source_)
        source_->stop();
    source_.reset();
}

void BluetoothLEAdvertisementWatcher::Start() {
    std::lock_guard lock(control_);
    source_->start(filter_.settings());
    // A source's start returns no error, so scanning() is what tells success from failure.
    status_ = source_->scanning() ? BluetoothLEAdvertisementWatcherStatus::Started
                                  : BluetoothLEAdvertisementWatcherStatus::Aborted;
}

void BluetoothLEAdvertisementWatcher::Stop() {
    std::lock_guard lock(control_);
    source_->stop();
    // A watcher that was never started stays Created, while an Aborted one becomes Stopped.
    if (status_ != BluetoothLEAdvertisementWatcherStatus::Created)
        status_ = BluetoothLEAdvertisementWatcherStatus::Stopped;
}

void BluetoothLEAdvertisementWatcher::advertisement_received(const std::u16string& local_name,
                                                             std::int16_t rssi_dbm) {
    received_.raise(*this, BluetoothLEAdvertisementReceivedEventArgs(local_name, rssi_dbm));
}

// Must not lock control_: the BlueZ source calls this for a failed start while Start holds the
// mutex and waits.
void BluetoothLEAdvertisementWatcher::scanning_stopped() {
    status_ = BluetoothLEAdvertisementWatcherStatus::Aborted;
    stopped_.raise(*this, BluetoothLEAdvertisementWatcherStoppedEventArgs{});
}

} // namespace platform::bluetooth
