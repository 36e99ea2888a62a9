// One thread with a queue of jobs: the pattern every service thread here is built on.
// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace platform::threading {

// Runs the jobs handed to it one at a time, in the order they were posted, on a thread of its own;
// timed jobs run once their time has come, in time order. A job that throws ends there, not the
// thread.
//
// A thread that must also wait on something else (the bus thread polls its connection) gives an
// IdleWait: the thread calls wait() instead of sleeping on its own condition variable, and calls
// wake() from the posting thread whenever a job arrives, so wait() can return at once.
class WorkThread {
public:
    using clock = std::chrono::steady_clock;

    struct IdleWait {
        // On the thread, with no job due: returns when woken or by `until` (none: no deadline).
        std::function<void(std::optional<clock::time_point> until)> wait;
        // From any thread: makes a wait() in progress, or the next one, return.
        std::function<void()> wake;
    };

    WorkThread();
    explicit WorkThread(IdleWait idle);
    // Stops as stop(Pending::Run) does. Never from one of its own jobs.
    ~WorkThread();
    WorkThread(const WorkThread&) = delete;
    WorkThread& operator=(const WorkThread&) = delete;

    // Callable from any thread; after stop() posts are dropped.
    void post(std::function<void()> job);
    void post_at(clock::time_point when, std::function<void()> job);
    // Runs `job` on the thread and returns when it has run; on the thread itself it runs at once.
    // After stop() it does not run.
    void run_and_wait(const std::function<void()>& job);
    // Returns once no job is queued or running (timed jobs not yet due do not count).
    void wait_idle();
    bool is_this_thread() const { return std::this_thread::get_id() == id_; }
    // On the thread: whether a job is due or the thread is asked to end, for loops that must yield.
    bool work_waiting() const;

    enum class Pending { Run, Drop };
    // Ends the thread: with Run the jobs already queued (not the timed ones) run first, with Drop
    // none does. Returns once the thread has ended, or at once when called on the thread itself (a
    // job that runs then is the last). Callable from several threads at once: each returns once
    // the thread has ended.
    void stop(Pending pending = Pending::Run);

private:
    struct Timed {
        clock::time_point when;
        std::uint64_t seq;
        std::function<void()> job;
    };
    void loop();
    // Under the lock: moves timed jobs that are due to the queue; returns the next deadline.
    std::optional<clock::time_point> take_due_timed(clock::time_point now);
    void notify();

    IdleWait idle_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> jobs_;
    std::vector<Timed> timed_; // a heap on (when, seq)
    std::uint64_t seq_ = 0;
    bool busy_ = false;
    bool quit_ = false;
    bool drop_ = false;
    std::thread::id id_;
    // Held while joining: a std::thread may be joined by one caller only.
    std::mutex join_mutex_;
    std::thread thread_; // last: started once everything it uses exists
};

} // namespace platform::threading
