// Hands Start and Stop to the backend scanner's thread and its reports to the watcher's subscribers.
// SPDX-License-Identifier: MIT
#include "platform/bluetooth/BluetoothLEAdvertisementWatcher.h"

#include "platform/Backend.h"

namespace platform::bluetooth {

using Status = BluetoothLEAdvertisementWatcherStatus;

// Drives one backend source and passes its reports on to subscribers. Start and Stop run on the
// caller's thread and hold control_ while the source works; the two sink callbacks come from the
// source's thread and raise the events from there.
BluetoothLEAdvertisementWatcher::BluetoothLEAdvertisementWatcher()
    : source_(backend().bluetooth->create_source(*this)) {}

BluetoothLEAdvertisementWatcher::~BluetoothLEAdvertisementWatcher() {
    // The source's thread reports into this watcher until the source is gone.
    delivering_ = false;
    source_.reset();
}

void BluetoothLEAdvertisementWatcher::Start() {
    std::lock_guard lock(control_);
    if (status_ == Status::Started)
        return;
    delivering_ = true;
    status_ = Status::Started;
    source_->start(filter_.settings());
}

void BluetoothLEAdvertisementWatcher::Stop() {
    {
        std::lock_guard lock(control_);
        if (status_ != Status::Started)
            return;
        delivering_ = false;
        status_ = Status::Stopping;
        source_->stop();
    }
    wait_out_delivery();
}

void BluetoothLEAdvertisementWatcher::wait_out_delivery() {
    // On the delivering thread itself (a handler that stops the watcher) there is nothing to wait
    // for, and locking would deadlock.
    if (delivering_thread_.load() == std::this_thread::get_id())
        return;
    std::lock_guard wait(delivery_);
}

void BluetoothLEAdvertisementWatcher::advertisement_received(const std::u16string& local_name,
                                                             std::int16_t rssi_dbm) {
    std::lock_guard lock(delivery_);
    if (!delivering_)
        return;
    delivering_thread_ = std::this_thread::get_id();
    try {
        received_.raise(*this, BluetoothLEAdvertisementReceivedEventArgs(local_name, rssi_dbm));
    } catch (...) {
        delivering_thread_ = std::thread::id{};
        throw;
    }
    delivering_thread_ = std::thread::id{};
}

void BluetoothLEAdvertisementWatcher::stop_done() {
    {
        std::lock_guard lock(control_);
        // A Start() since this stop was asked keeps the watcher started.
        if (status_ == Status::Stopping)
            status_ = Status::Stopped;
    }
    stopped_.raise(*this, BluetoothLEAdvertisementWatcherStoppedEventArgs{});
}

void BluetoothLEAdvertisementWatcher::scanning_aborted() {
    {
        std::lock_guard lock(control_);
        // A Stop() already on its way reports the end itself.
        if (status_ != Status::Started)
            return;
        delivering_ = false;
        status_ = Status::Aborted;
    }
    stopped_.raise(*this, BluetoothLEAdvertisementWatcherStoppedEventArgs{});
}

} // namespace platform::bluetooth
