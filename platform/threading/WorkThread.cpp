// One thread with a queue of jobs.
// SPDX-License-Identifier: MIT
#include "platform/threading/WorkThread.h"

#include <algorithm>

namespace platform::threading {

namespace {
bool later(const auto& a, const auto& b) {
    return a.when != b.when ? a.when > b.when : a.seq > b.seq;
}
} // namespace

WorkThread::WorkThread() : WorkThread(IdleWait{}) {}

WorkThread::WorkThread(IdleWait idle) : idle_(std::move(idle)) {
    // The loop starts by taking the lock, so it and every job see the thread's id set.
    std::lock_guard lock(mutex_);
    thread_ = std::thread([this] { loop(); });
    id_ = thread_.get_id();
}

WorkThread::~WorkThread() {
    // Destroying a WorkThread from one of its own jobs would leave its loop running on a destroyed
    // object: the joinable thread then ends the program at once (std::thread's rule) rather than
    // letting it go on undefined.
    stop(Pending::Run);
}

void WorkThread::notify() {
    cv_.notify_all();
    if (idle_.wake)
        idle_.wake();
}

void WorkThread::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (quit_)
            return;
        jobs_.push_back(std::move(job));
    }
    notify();
}

void WorkThread::post_at(clock::time_point when, std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (quit_)
            return;
        timed_.push_back(Timed{when, seq_++, std::move(job)});
        std::push_heap(timed_.begin(), timed_.end(),
                       [](const Timed& a, const Timed& b) { return later(a, b); });
    }
    notify();
}

void WorkThread::run_and_wait(const std::function<void()>& job) {
    if (is_this_thread()) {
        job();
        return;
    }
    bool finished = false;
    {
        std::lock_guard lock(mutex_);
        if (quit_)
            return;
        jobs_.push_back([&] {
            try {
                job();
            } catch (...) {
            }
            std::lock_guard inner(mutex_);
            finished = true;
            cv_.notify_all();
        });
    }
    notify();
    std::unique_lock lock(mutex_);
    // A stop that drops the job must not leave the caller waiting for it.
    cv_.wait(lock, [&] { return finished || (quit_ && drop_) || (quit_ && !busy_ && jobs_.empty()); });
}

void WorkThread::wait_idle() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return (jobs_.empty() || drop_) && !busy_; });
}

bool WorkThread::work_waiting() const {
    std::lock_guard lock(mutex_);
    return quit_ || !jobs_.empty() || (!timed_.empty() && timed_.front().when <= clock::now());
}

void WorkThread::stop(Pending pending) {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        if (pending == Pending::Drop)
            drop_ = true;
    }
    notify();
    if (is_this_thread())
        return;
    std::lock_guard join(join_mutex_);
    if (thread_.joinable())
        thread_.join();
}

std::optional<WorkThread::clock::time_point> WorkThread::take_due_timed(clock::time_point now) {
    auto order = [](const Timed& a, const Timed& b) {
        return later(a, b);
    };
    while (!timed_.empty() && timed_.front().when <= now) {
        std::pop_heap(timed_.begin(), timed_.end(), order);
        jobs_.push_back(std::move(timed_.back().job));
        timed_.pop_back();
    }
    if (timed_.empty())
        return std::nullopt;
    return timed_.front().when;
}

void WorkThread::loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        std::optional<clock::time_point> next;
        if (!quit_)
            next = take_due_timed(clock::now());
        if (drop_)
            jobs_.clear();
        if (jobs_.empty()) {
            if (quit_) {
                timed_.clear();
                cv_.notify_all();
                return;
            }
            if (idle_.wait) {
                lock.unlock();
                idle_.wait(next);
                lock.lock();
            } else if (next) {
                cv_.wait_until(lock, *next);
            } else {
                cv_.wait(lock);
            }
            continue;
        }
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        lock.unlock();
        try {
            job();
        } catch (...) {
        }
        job = nullptr; // what the job holds goes before the thread reports itself idle
        lock.lock();
        busy_ = false;
        cv_.notify_all();
    }
}

} // namespace platform::threading
