// The application object: start, launch, its window, lifecycle events and component loading.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/ui/Elements.h"
#include "platform/ui/Event.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace platform::appmodel {

class Window;

class SuspendingDeferral {
public:
    explicit SuspendingDeferral(std::shared_ptr<int> outstanding) : outstanding_(std::move(outstanding)) {}
    // Completing a deferral (or a copy of it) again changes nothing.
    void Complete() const {
        if (!std::exchange(*completed_, true))
            --*outstanding_;
    }

private:
    std::shared_ptr<int> outstanding_;
    std::shared_ptr<bool> completed_ = std::make_shared<bool>(false);
};

class SuspendingOperation {
public:
    // Taking a deferral holds the suspension open until that deferral is completed.
    SuspendingDeferral GetDeferral() const {
        ++*outstanding_;
        return SuspendingDeferral(outstanding_);
    }
    // Whether every deferral taken has been completed (none taken counts as complete).
    bool deferral_completed() const { return *outstanding_ == 0; }

private:
    std::shared_ptr<int> outstanding_ = std::make_shared<int>(0);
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

struct ApplicationInitializationCallbackParams {};

// Where a component's markup comes from: this program has only the application's own package.
enum class ComponentResourceLocation { Application };

// Receives each connection point of a loaded markup, in document order.
using ComponentConnector = std::function<void(std::int32_t connectionId, const ui::IInspectable& target)>;

class Application {
public:
    using SuspendingEvent = Event<const Application&, const SuspendingEventArgs&>;
    using ResumingEvent = Event<const Application&, const Application&>;
    using InitializationCallback = std::function<void(const ApplicationInitializationCallbackParams&)>;

    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Hands the process to the backend's application host: `callback` runs on the UI thread and
    // makes the application object, then the host serves events until the program ends. Returns
    // the exit status.
    static int Start(InitializationCallback callback);

    // The running application. A bare Application is created on first use when no derived one
    // exists (tests of the page need only its events).
    static Application& Current();

    // Loads the markup at the package address `resourceLocator` ("ms-appx:///...") into `component`:
    // builds its elements, makes the first element inside the root the component's content and
    // calls `connector` for every connection point, the component itself (id 1) included, in
    // document order before returning. A missing or unreadable file, malformed markup or a value
    // that cannot be read throws platform::markup::MarkupError naming the file (and the line);
    // whatever `connector` throws leaves the load unchanged. The backend's component loader (the
    // markup loader) does the work.
    static void LoadComponent(ui::Page& component, const ui::Uri& resourceLocator,
                              ComponentResourceLocation location, const ComponentConnector& connector);

    // The same for a component that connects itself through its own Connect(id, target).
    template <typename Component>
    static void LoadComponent(Component& component, const ui::Uri& resourceLocator,
                              ComponentResourceLocation location = ComponentResourceLocation::Application) {
        LoadComponent(
            static_cast<ui::Page&>(component), resourceLocator, location,
            [&component](std::int32_t id, const ui::IInspectable& target) { component.Connect(id, target); });
    }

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
    friend class Window;

    SuspendingEvent suspending_;
    ResumingEvent resuming_;
    // The one window belongs to the application object, so a new application starts with an
    // empty window.
    std::unique_ptr<Window> window_;
};

} // namespace platform::appmodel
