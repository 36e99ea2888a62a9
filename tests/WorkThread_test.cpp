// The service thread with a queue: order, timed jobs, waiting, ending.
// SPDX-License-Identifier: MIT
#include "platform/threading/WorkThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::threading::WorkThread;
using namespace std::chrono_literals;

// A gate the test opens to let a job that waits on it go on.
class Gate {
public:
    void open() {
        std::lock_guard lock(mutex_);
        // The flag changes under the mutex, so a waiter that has just tested it cannot fall asleep
        // between that test and the notify and miss the opening.
        open_ = true;
        cv_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        // The predicate lets a wait that starts after open() return at once and ignores spurious
        // wakeups. The gate has no way to close again.
        cv_.wait(lock, [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

// Job 50 records its number before it throws, so all 100 entries are expected. An exception that
// escaped the thread's function would end the whole process through std::terminate.
TEST(WorkThread, RunsJobsInPostOrderOnItsOwnThreadAndSurvivesAThrow) {
    WorkThread thread;
    std::vector<int> order;
    bool on_thread = true;
    for (int i = 0; i < 100; ++i)
        thread.post([&, i] {
            // The flag latches: one job found on a wrong thread keeps it false, whatever later
            // jobs see.
            on_thread = on_thread && thread.is_this_thread();
            order.push_back(i);
            if (i == 50)
                throw std::runtime_error("a failing job");
        });
    // order and on_thread are plain variables written by the jobs, so the test must not read them
    // before the queue has run empty.
    thread.wait_idle();
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    EXPECT_TRUE(on_thread);
    EXPECT_FALSE(thread.is_this_thread());
}

TEST(WorkThread, TimedJobsRunInTimeOrderAfterTheirTime) {
    WorkThread thread;
    std::mutex mutex;
    std::vector<std::string> order;
    std::promise<void> last;
    auto now = WorkThread::clock::now();
    auto record = [&](std::string what, WorkThread::clock::time_point due) {
        // what and due are copied because they are parameters of record and are gone when the job
        // runs; order and mutex outlive it and are taken by reference.
        return [&, what, due] {
            std::lock_guard lock(mutex);
            // The suffix puts the time check into the order check: a job run before its time
            // records "a early", which fails the comparison below.
            order.push_back(what + (WorkThread::clock::now() >= due ? "" : " early"));
        };
    };
    // The thread is held until every job is posted, so a slow test machine cannot reorder them.
    Gate gate;
    thread.post([&] { gate.wait(); });
    thread.post_at(now + 60ms, record("c", now + 60ms));
    thread.post_at(now + 20ms, record("a", now + 20ms));
    thread.post_at(now + 20ms, record("b", now + 20ms)); // same time: post order
    thread.post(record("now", now));
    // Due 20 ms after "c", this job ends the wait once the recorded jobs have run.
    thread.post_at(now + 80ms, [&] { last.set_value(); });
    gate.open();
    last.get_future().wait();
    std::lock_guard lock(mutex);
    EXPECT_EQ(order, (std::vector<std::string>{"now", "a", "b", "c"}));
}

// The inner call sets 1 and the outer job then adds 1, so 2 shows both that the inner ran before
// the outer went on and that the outer call waited.
TEST(WorkThread, RunAndWaitRunsInlineOnTheThreadAndWaitsElsewhere) {
    WorkThread thread;
    int value = 0;
    thread.run_and_wait([&] {
        // A nested wait on the thread itself would deadlock unless it runs at once.
        thread.run_and_wait([&] { value = 1; });
        value += 1;
    });
    EXPECT_EQ(value, 2);
}

TEST(WorkThread, StopRunsOrDropsWhatIsQueuedAndRefusesLaterWork) {
    for (auto pending : {WorkThread::Pending::Run, WorkThread::Pending::Drop}) {
        SCOPED_TRACE(pending == WorkThread::Pending::Run ? "Run" : "Drop");
        auto thread = std::make_unique<WorkThread>();
        Gate gate;
        std::atomic<int> ran{0};
        std::promise<void> started;
        thread->post([&] {
            started.set_value();
            gate.wait();
        });
        started.get_future().wait(); // a Drop stop before the job began would drop it too
        for (int i = 0; i < 5; ++i)
            thread->post([&] { ++ran; });
        // Not due for an hour, this job must run in neither mode: a Run stop is expected to leave
        // 5, not 105, and must not wait for it.
        thread->post_at(WorkThread::clock::now() + 1h, [&] { ran += 100; });
        // The stop blocks until the thread ends, so it needs a thread of its own; called here, it
        // would keep the test from ever opening the gate.
        auto stopping = std::async(std::launch::async, [&] { thread->stop(pending); });
        // The stop cannot end while the first job still runs.
        EXPECT_EQ(stopping.wait_for(50ms), std::future_status::timeout);
        gate.open();
        stopping.get();
        EXPECT_EQ(ran.load(), pending == WorkThread::Pending::Run ? 5 : 0);
        thread->post([&] { ran += 1000; });
        // A refused job must also release its caller, or this call would hang. Adding 1000 makes a
        // late job stand out from the at most 105 the earlier ones could give.
        thread->run_and_wait([&] { ran += 1000; }); // returns without running
        EXPECT_LT(ran.load(), 1000);
    }
}

TEST(WorkThread, StopsFromSeveralThreadsAtOnceEachReturnOnceTheThreadHasEnded) {
    WorkThread thread;
    Gate gate;
    std::promise<void> started;
    std::atomic<bool> job_done{false};
    thread.post([&] {
        started.set_value();
        gate.wait();
        // Set as the job's last step, so a stop() that returns while this is still false came back
        // too early.
        job_done = true;
    });
    started.get_future().wait();
    std::atomic<int> waiting{0};
    auto stop = [&] {
        // Counted before the call, since a caller blocked inside stop() could no longer report
        // itself.
        ++waiting;
        thread.stop(WorkThread::Pending::Drop);
        return job_done.load();
    };
    auto first = std::async(std::launch::async, stop);
    auto second = std::async(std::launch::async, stop);
    while (waiting.load() < 2)
        std::this_thread::yield();
    // Both are in stop() by now, or about to be: give them a moment to reach the join together.
    std::this_thread::sleep_for(50ms);
    gate.open();
    EXPECT_TRUE(first.get()) << "returned before the thread ended";
    EXPECT_TRUE(second.get()) << "returned before the thread ended";
}

// The thread cannot join itself, so the inner stop must return and let the job reach its
// increment. The second job is either dropped from the queue or refused, depending on which thread
// is faster, so the result is 1 and not 11 both ways.
TEST(WorkThread, StopFromAJobEndsTheThreadAfterThatJob) {
    WorkThread thread;
    std::atomic<int> ran{0};
    thread.post([&] {
        thread.stop(WorkThread::Pending::Drop);
        ++ran;
    });
    thread.post([&] { ran += 10; });
    thread.stop(WorkThread::Pending::Run);
    EXPECT_EQ(ran.load(), 1);
}

TEST(WorkThread, AnIdleWaitIsWokenForEachPostAndGivenTheNextDeadline) {
    std::mutex mutex;
    std::condition_variable cv;
    bool woken = false;
    std::vector<bool> deadlines;
    WorkThread::IdleWait idle;
    idle.wait = [&](std::optional<WorkThread::clock::time_point> until) {
        std::unique_lock lock(mutex);
        // An empty until means that no timed job is pending and the wait may last until a wake.
        deadlines.push_back(until.has_value());
        if (until)
            cv.wait_until(lock, *until, [&] { return woken; });
        else
            cv.wait(lock, [&] { return woken; });
        // Resetting under the lock uses up one wake per wait. A wake that comes before the wait
        // starts leaves the flag true, so that wait returns at once and no post is lost.
        woken = false;
    };
    idle.wake = [&] {
        std::lock_guard lock(mutex);
        woken = true;
        cv.notify_all();
    };
    // The hooks refer to mutex, cv and woken, which must be declared before the thread so that
    // they are destroyed after it.
    WorkThread thread(idle);
    std::promise<void> timed;
    thread.post_at(WorkThread::clock::now() + 30ms, [&] { timed.set_value(); });
    timed.get_future().wait();
    int value = 0;
    thread.run_and_wait([&] { value = 7; });
    EXPECT_EQ(value, 7);
    // The thread may be entering another idle wait and appending to deadlines. This lock is the
    // last local, so it is released before the thread is destroyed, when a hook may need the mutex
    // again.
    std::lock_guard lock(mutex);
    EXPECT_TRUE(std::find(deadlines.begin(), deadlines.end(), true) != deadlines.end());
}

} // namespace
