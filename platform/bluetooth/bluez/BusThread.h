// One thread that serves a D-Bus connection and runs the work handed to it.
// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace sdbus {
class IConnection;
}

namespace platform::bluetooth::bluez {

// Every use of the connection (calls, match callbacks, closing it) happens on this one thread.
// sdbus-c++'s own event loop thread cannot be handed work, and a call made from another thread while
// that loop dispatches a callback that waits for the caller would deadlock; with one thread doing
// both, a blocking call and the signals it lets queue up are simply handled in turn.
class BusThread {
public:
    BusThread();
    ~BusThread();
    BusThread(const BusThread&) = delete;
    BusThread& operator=(const BusThread&) = delete;

    // Queues `job`; callable from any thread. Exceptions a job throws end there.
    void post(std::function<void()> job);
    // Runs `job` on the thread and returns when it has run; on the thread itself it runs at once.
    void run_and_wait(std::function<void()> job);
    bool is_this_thread() const { return std::this_thread::get_id() == thread_.get_id(); }

    // On the thread: the connection to dispatch from now on, or none. `on_failure` runs on the
    // thread when the connection cannot be served any more (the bus went away); the connection is
    // dropped from the loop before it runs.
    void serve(sdbus::IConnection* connection, std::function<void()> on_failure);
    // On the thread: dispatches every message that has already arrived.
    void dispatch_pending();

    // Ends the thread after the jobs already queued; later posts are dropped.
    void shut_down();

private:
    void loop();
    void wake();
    bool jobs_waiting();
    void fail();

    int wake_fd_ = -1;
    std::mutex mutex_;
    std::condition_variable done_;
    std::deque<std::function<void()>> jobs_;
    bool quit_ = false;
    // Thread only.
    sdbus::IConnection* connection_ = nullptr;
    std::function<void()> on_failure_;
    std::thread thread_;
};

} // namespace platform::bluetooth::bluez
