// The D-Bus connection thread: poll(2) on the connection and a wake-up eventfd between jobs.
// SPDX-License-Identifier: MIT
#include "platform/bluetooth/bluez/BusThread.h"

#include <sdbus-c++/Error.h>
#include <sdbus-c++/IConnection.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <exception>
#include <future>
#include <poll.h>
#include <system_error>
#include <thread>
#include <utility>

namespace platform::bluetooth::bluez {

namespace {

int make_wake_fd() {
    const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
    return fd;
}

int poll_timeout_ms(std::optional<BusThread::clock::time_point> until) {
    if (!until)
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - BusThread::clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

} // namespace

BusThread::BusThread()
    : wake_fd_(make_wake_fd()), work_(threading::WorkThread::IdleWait{[this](auto until) { idle(until); },
                                                                      [this] {
                                                                          wake();
                                                                      }}) {}

BusThread::~BusThread() {
    work_.stop(threading::WorkThread::Pending::Run);
    ::close(wake_fd_);
}

bool BusThread::finish_within(std::chrono::milliseconds bound, std::function<void()> last) {
    auto finished = std::make_shared<std::promise<void>>();
    finished_ = finished->get_future().share();
    work_.post([this, last = std::move(last), finished] {
        try {
            last();
        } catch (...) {
        }
        // On the thread itself this only asks the loop to end after this job.
        work_.stop(threading::WorkThread::Pending::Drop);
        finished->set_value();
    });
    if (finished_.wait_for(bound) != std::future_status::ready)
        return false;
    work_.stop(threading::WorkThread::Pending::Drop);
    return true;
}

std::string failure_cause(const std::exception& error) {
    const auto* bus_error = dynamic_cast<const sdbus::Error*>(&error);
    if (!bus_error)
        return error.what();
    if (bus_error->getMessage().empty())
        return bus_error->getName();
    return bus_error->getName() + ": " + bus_error->getMessage();
}

void destroy_when_finished(std::shared_ptr<void> owner, const BusThread& thread) {
    std::thread([owner = std::move(owner), finished = thread.finished_]() mutable {
        if (finished.valid())
            finished.wait();
        owner.reset(); // joins the bus thread, which has ended or is about to
    }).detach();
}

void BusThread::wake() {
    const std::uint64_t one = 1;
    // A full counter already means "wake up"; nothing else can go wrong with an eventfd write.
    [[maybe_unused]] auto written = ::write(wake_fd_, &one, sizeof one);
}

void BusThread::serve(sdbus::IConnection* connection, FailureHandler on_failure) {
    connection_ = connection;
    on_failure_ = std::move(on_failure);
}

void BusThread::fail(const std::string& cause) {
    connection_ = nullptr;
    auto handler = std::exchange(on_failure_, nullptr);
    if (handler) {
        try {
            handler(cause);
        } catch (...) {
        }
    }
}

void BusThread::idle(std::optional<clock::time_point> until) {
    int timeout_ms = poll_timeout_ms(until);
    pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {-1, 0, 0}};
    if (connection_) {
        try {
            // Dispatch what has arrived, but let queued work in between so a flood of signals
            // cannot hold up a start or a stop.
            while (connection_ && !work_.work_waiting() && connection_->processPendingRequest()) {
            }
            if (connection_) {
                const auto data = connection_->getEventLoopPollData();
                fds[1] = {data.fd, data.events, 0};
                if (auto relative = data.getRelativeTimeout()) {
                    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*relative).count();
                    const int bus_ms = static_cast<int>(std::clamp<long long>(ms, 0, INT_MAX));
                    timeout_ms = timeout_ms < 0 ? bus_ms : std::min(timeout_ms, bus_ms);
                }
            }
        } catch (const std::exception& error) {
            // sd-bus reports a closed or broken connection by failing to process it.
            fail(failure_cause(error));
            return;
        } catch (...) {
            fail("unknown failure");
            return;
        }
    }
    if (work_.work_waiting())
        return;
    const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
    // An interrupted or failed poll only means another round.
    if (::poll(fds, count, timeout_ms) > 0 && (fds[0].revents & POLLIN)) {
        std::uint64_t value = 0;
        [[maybe_unused]] auto read_bytes = ::read(wake_fd_, &value, sizeof value);
    }
}

} // namespace platform::bluetooth::bluez
