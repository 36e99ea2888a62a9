// The application object: its lifecycle events, as the page and the shell see them.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/ui/Event.h"

#include <memory>
#include <mutex>
#include <string>

namespace platform::appmodel {

class SuspendingDeferral {
public:
    explicit SuspendingDeferral(std::shared_ptr<bool> completed) : completed_(std::move(completed)) {}
    void Complete() const { *completed_ = true; }

private:
    std::shared_ptr<bool> completed_;
};

class SuspendingOperation {
public:
    SuspendingDeferral GetDeferral() const { return SuspendingDeferral(completed_); }
    // Whether every deferral taken has been completed (none taken counts as complete).
    bool deferral_completed() const { return *completed_; }
    void deferral_taken() const { *completed_ = false; }

private:
    std::shared_ptr<bool> completed_ = std::make_shared<bool>(true);
};

class SuspendingEventArgs {
public:
    const appmodel::SuspendingOperation& SuspendingOperation() const { return operation_; }

private:
    appmodel::SuspendingOperation operation_;
};

struct LaunchActivatedEventArgs {
    bool PrelaunchActivated = false;
    std::u16string Arguments;
};

class Application {
public:
    using SuspendingEvent = Event<const Application&, const SuspendingEventArgs&>;
    using ResumingEvent = Event<const Application&, const Application&>;

    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The running application. A bare Application is created on first use when no derived one
    // exists (tests of the page need only its events).
    static Application& Current();

    event_token Suspending(SuspendingEvent::Handler handler) { return suspending_.add(std::move(handler)); }
    void Suspending(event_token token) { suspending_.remove(token); }
    event_token Resuming(ResumingEvent::Handler handler) { return resuming_.add(std::move(handler)); }
    void Resuming(event_token token) { resuming_.remove(token); }

    // The backend delivers each launch (the first, and a later start of the program while it
    // runs) here, on the UI thread.
    void Launch(const LaunchActivatedEventArgs& args) { OnLaunched(args); }

    std::size_t suspending_handler_count() const { return suspending_.size(); }
    std::size_t resuming_handler_count() const { return resuming_.size(); }

    // Raised by the backend's system-sleep source, on the UI thread.
    void RaiseSuspending(const SuspendingEventArgs& args) const { suspending_.raise(*this, args); }
    void RaiseResuming() const { resuming_.raise(*this, *this); }

protected:
    virtual void OnLaunched(const LaunchActivatedEventArgs&) {}

private:
    SuspendingEvent suspending_;
    ResumingEvent resuming_;
};

} // namespace platform::appmodel
