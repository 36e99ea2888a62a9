// The D-Bus connection thread: poll(2) on the connection and a wake-up eventfd.
// SPDX-License-Identifier: MIT
#include "platform/bluetooth/bluez/BusThread.h"

#include <sdbus-c++/IConnection.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <poll.h>
#include <system_error>

namespace platform::bluetooth::bluez {

// Runs queued jobs and D-Bus dispatch in turn on one thread. Other threads push work onto the
// mutex-guarded queue and then write to the eventfd; the loop swaps the queue out, runs it
// unlocked, dispatches messages until new work waits, and sleeps in poll on both descriptors. The
// connection and its failure handler have no lock, so they must be touched from jobs or the loop
// alone. The thread starts last here, once the eventfd it polls exists.
BusThread::BusThread() {
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd_ < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
    thread_ = std::thread([this] { loop(); });
}

BusThread::~BusThread() {
    shut_down();
    ::close(wake_fd_);
}

void BusThread::shut_down() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake();
    // A thread cannot join itself, so a call from a job only sets the flag and leaves the join to
    // a later call, such as the destructor's.
    if (thread_.joinable() && !is_this_thread())
        thread_.join();
}

void BusThread::wake() {
    const std::uint64_t one = 1;
    // A full counter already means "wake up"; nothing else can go wrong with an eventfd write.
    [[maybe_unused]] auto written = ::write(wake_fd_, &one, sizeof one);
}

void BusThread::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (quit_)
            return;
        jobs_.push_back(std::move(job));
    }
    wake();
}

void BusThread::run_and_wait(std::function<void()> job) {
    if (is_this_thread()) {
        // Queuing here would wait for a job that only this thread can run.
        job();
        return;
    }
    bool finished = false;
    bool queued = false;
    {
        std::lock_guard lock(mutex_);
        if (!quit_) {
            queued = true;
            // Capturing by reference works because the caller's frame stays until finished is set
            // under the mutex.
            jobs_.push_back([&] {
                try {
                    job();
                } catch (...) {
                }
                std::lock_guard inner(mutex_);
                finished = true;
                done_.notify_all();
            });
        }
    }
    // Once shutdown has begun, the call returns without running the job.
    if (!queued)
        return;
    wake();
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return finished; });
}

bool BusThread::jobs_waiting() {
    std::lock_guard lock(mutex_);
    return !jobs_.empty() || quit_;
}

void BusThread::serve(sdbus::IConnection* connection, std::function<void()> on_failure) {
    connection_ = connection;
    on_failure_ = std::move(on_failure);
}

void BusThread::fail() {
    connection_ = nullptr;
    // Moving the handler out first lets it call serve again without overwriting the function that
    // is running.
    auto handler = std::move(on_failure_);
    on_failure_ = nullptr;
    if (handler) {
        try {
            handler();
        } catch (...) {
        }
    }
}

void BusThread::dispatch_pending() {
    try {
        while (connection_ && connection_->processPendingRequest()) {
        }
    } catch (...) {
        // sd-bus reports a closed or broken connection by failing to process it.
        fail();
    }
}

void BusThread::loop() {
    for (;;) {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(mutex_);
            batch.swap(jobs_);
            // Leaving only on an empty batch runs the jobs queued before quit_ was set.
            if (batch.empty() && quit_)
                return;
        }
        for (auto& job : batch) {
            try {
                job();
            } catch (...) {
            }
        }

        // Dispatch what has arrived, but let queued work in between so a flood of signals cannot
        // hold up a waiting start or stop.
        try {
            while (connection_ && !jobs_waiting() && connection_->processPendingRequest()) {
            }
        } catch (...) {
            fail();
        }

        pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {-1, 0, 0}};
        int timeout_ms = -1;
        if (connection_) {
            try {
                const auto data = connection_->getEventLoopPollData();
                fds[1] = {data.fd, data.events, 0};
                if (auto relative = data.getRelativeTimeout()) {
                    // Rounding up turns 0.4 ms into 1; rounding down would give 0 and spin until
                    // the deadline.
                    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*relative).count();
                    timeout_ms = static_cast<int>(std::clamp<long long>(ms, 0, INT_MAX));
                }
            } catch (...) {
                fail();
                continue;
            }
        }
        if (jobs_waiting())
            timeout_ms = 0;
        const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
        // An interrupted or failed poll only means another round.
        if (::poll(fds, count, timeout_ms) > 0 && (fds[0].revents & POLLIN)) {
            std::uint64_t value = 0;
            // Reading resets the counter, or poll would return at once each round. Jobs are pushed
            // before the wake-up, so the next swap finds them.
            [[maybe_unused]] auto read_bytes = ::read(wake_fd_, &value, sizeof value);
        }
    }
}

} // namespace platform::bluetooth::bluez
