// An advertisement sink that records what a source reports, for tests that wait on it.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/bluetooth/AdvertisementSource.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dbustest {

class RecordingSink final : public platform::bluetooth::AdvertisementSink {
public:
    struct Received {
        std::u16string name;
        std::int16_t rssi;
        std::thread::id thread;
    };

    void advertisement_received(const std::u16string& local_name, std::int16_t rssi_dbm) override {
        std::lock_guard lock(mutex_);
        received_.push_back({local_name, rssi_dbm, std::this_thread::get_id()});
        changed_.notify_all();
    }
    void stop_done() override {
        std::lock_guard lock(mutex_);
        ++stops_done_;
        changed_.notify_all();
    }
    void scanning_aborted() override {
        std::lock_guard lock(mutex_);
        ++aborted_;
        changed_.notify_all();
    }

    std::vector<Received> received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }
    int stops_done() const {
        std::lock_guard lock(mutex_);
        return stops_done_;
    }
    int aborted() const {
        std::lock_guard lock(mutex_);
        return aborted_;
    }
    // Waits, at most `bound`, until `count` advertisements have arrived.
    bool wait_received(std::size_t count, std::chrono::milliseconds bound) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound, [&] { return received_.size() >= count; });
    }
    // Waits, at most `bound`, until `count` stops have been answered: by then the source has
    // handled every call made before the last of them.
    bool wait_stops_done(int count, std::chrono::milliseconds bound) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound, [&] { return stops_done_ >= count; });
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Received> received_;
    int stops_done_ = 0;
    int aborted_ = 0;
};

} // namespace dbustest
