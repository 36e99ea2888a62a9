// Coroutine types for the page's waits: fire_and_forget handlers and awaitable actions/operations.
// SPDX-License-Identifier: MIT
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>

namespace platform {

// Ends the program with the message of an exception nothing caught, as an unhandled error does on
// the platform the page was written for.
[[noreturn]] void terminate_with(std::exception_ptr error) noexcept;

// Return type of a coroutine that starts at once and is never awaited.
//
// Lifetime rule: such a coroutine may rely on the page (it lives as long as the process), but
// anything else it touches after a co_await must be owned by the coroutine frame (copied into a
// local or a by-value parameter): references passed in may dangle by then.
struct fire_and_forget {
    struct promise_type {
        fire_and_forget get_return_object() const noexcept { return {}; }
        std::suspend_never initial_suspend() const noexcept { return {}; }
        std::suspend_never final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() const noexcept { terminate_with(std::current_exception()); }
    };
};

namespace detail {

// Decides where an awaiting coroutine resumes: awaited on the UI thread, it resumes through the UI
// queue; awaited elsewhere, it resumes inline on whichever thread completes the operation.
struct ResumeTarget {
    bool on_ui = false;
    static ResumeTarget capture();
    void resume(std::coroutine_handle<> handle) const;
};

template <typename T> struct AsyncState {
    std::mutex mutex;
    bool done = false;
    std::variant<std::monostate, T, std::exception_ptr> result;
    std::coroutine_handle<> waiter;
    ResumeTarget target;
    std::function<void()> on_complete; // for callers that do not await

    void finish(std::variant<std::monostate, T, std::exception_ptr> value) {
        std::coroutine_handle<> resume_now;
        std::function<void()> callback;
        ResumeTarget where;
        {
            std::lock_guard lock(mutex);
            if (done)
                return;
            done = true;
            result = std::move(value);
            resume_now = std::exchange(waiter, {});
            callback = std::move(on_complete);
            where = target;
        }
        if (resume_now)
            where.resume(resume_now);
        if (callback)
            callback();
    }
};

struct Unit {};

} // namespace detail

// An operation that completes later with a T or an error. The completing side keeps a copy and
// calls complete() or fail(); one coroutine may await it.
template <typename T> class AsyncOperation {
public:
    AsyncOperation() : state_(std::make_shared<detail::AsyncState<T>>()) {}

    void complete(T value) const { state_->finish(std::move(value)); }
    void fail(std::exception_ptr error) const { state_->finish(std::move(error)); }

    bool is_done() const {
        std::lock_guard lock(state_->mutex);
        return state_->done;
    }

    // The result once done; rethrows the error of a failed operation.
    T get() const {
        std::lock_guard lock(state_->mutex);
        if (!state_->done)
            throw std::logic_error("operation not complete");
        if (auto* error = std::get_if<std::exception_ptr>(&state_->result))
            std::rethrow_exception(*error);
        return std::get<T>(state_->result);
    }

    // Runs `callback` (on the completing thread) once the operation is done.
    void on_completed(std::function<void()> callback) const {
        {
            std::lock_guard lock(state_->mutex);
            if (!state_->done) {
                state_->on_complete = std::move(callback);
                return;
            }
        }
        callback();
    }

    bool await_ready() const { return is_done(); }
    bool await_suspend(std::coroutine_handle<> handle) const {
        auto target = detail::ResumeTarget::capture();
        std::lock_guard lock(state_->mutex);
        if (state_->done)
            return false;
        state_->waiter = handle;
        state_->target = target;
        return true;
    }
    T await_resume() const { return get(); }

private:
    std::shared_ptr<detail::AsyncState<T>> state_;
};

// An operation without a result.
class AsyncAction {
public:
    void complete() const { op_.complete(detail::Unit{}); }
    void fail(std::exception_ptr error) const { op_.fail(std::move(error)); }
    bool is_done() const { return op_.is_done(); }
    void get() const { op_.get(); }
    void on_completed(std::function<void()> callback) const { op_.on_completed(std::move(callback)); }

    bool await_ready() const { return op_.await_ready(); }
    bool await_suspend(std::coroutine_handle<> handle) const { return op_.await_suspend(handle); }
    void await_resume() const { op_.get(); }

private:
    AsyncOperation<detail::Unit> op_;
};

} // namespace platform
