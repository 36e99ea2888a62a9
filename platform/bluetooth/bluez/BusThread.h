// One thread that serves a D-Bus connection and runs the work handed to it.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/threading/WorkThread.h"

#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

namespace sdbus {
class IConnection;
}

namespace platform::bluetooth::bluez {

// Every use of the connection (calls, match callbacks, reply callbacks, closing it) happens on this
// one thread. sdbus-c++'s own event loop thread cannot be handed work, and a call made from another
// thread while that loop dispatches would race with it; with one thread doing both, the work and
// the messages are simply handled in turn.
//
// Between jobs the thread dispatches what has arrived on the connection and then polls it together
// with a wake-up eventfd, so a posted job never waits for bus traffic. A flood of signals yields to
// queued work after each message.
class BusThread {
public:
    using clock = threading::WorkThread::clock;

    BusThread();
    // Runs the jobs already queued, then ends the thread.
    ~BusThread();
    BusThread(const BusThread&) = delete;
    BusThread& operator=(const BusThread&) = delete;
    friend void destroy_when_finished(std::shared_ptr<void> owner, const BusThread& thread);

    // Callable from any thread; exceptions a job throws end there.
    void post(std::function<void()> job) { work_.post(std::move(job)); }
    void post_at(clock::time_point when, std::function<void()> job) { work_.post_at(when, std::move(job)); }
    // Runs `job` on the thread and returns when it has run; on the thread itself it runs at once.
    void run_and_wait(const std::function<void()>& job) { work_.run_and_wait(job); }
    bool is_this_thread() const { return work_.is_this_thread(); }

    // On the thread: the connection to dispatch from now on, or none. `on_failure` runs on the
    // thread, outside any callback of the connection, when the connection cannot be served any more
    // (the bus went away), with sd-bus's reason; the connection is dropped from the loop before it
    // runs.
    using FailureHandler = std::function<void(const std::string& cause)>;
    void serve(sdbus::IConnection* connection, FailureHandler on_failure);

    // Ends the thread without waiting long for it: `last` runs on the thread after the jobs queued
    // so far, and the thread ends after it. Returns true once the thread has ended; false if it did
    // not get to `last` within `bound` (a job stuck in a call to a bus daemon that does not
    // answer). The thread then ends by itself whenever it gets there, so everything it touches,
    // this object included, must stay alive until then: see destroy_when_finished().
    bool finish_within(std::chrono::milliseconds bound, std::function<void()> last);

private:
    void idle(std::optional<clock::time_point> until);
    void wake();
    void fail(const std::string& cause);

    int wake_fd_ = -1;
    std::shared_future<void> finished_;
    // Thread only.
    sdbus::IConnection* connection_ = nullptr;
    FailureHandler on_failure_;
    threading::WorkThread work_; // last: its thread starts once everything it uses exists
};

// The cause of a bus failure as the log shows it: for a D-Bus error its name, and its text when it
// has one; otherwise what the exception says.
std::string failure_cause(const std::exception& error);

// Destroys `owner`, which holds `thread`, once finish_within() has let that thread end, from a
// detached thread of its own; until then nothing the stuck thread touches goes away under it.
void destroy_when_finished(std::shared_ptr<void> owner, const BusThread& thread);

} // namespace platform::bluetooth::bluez
