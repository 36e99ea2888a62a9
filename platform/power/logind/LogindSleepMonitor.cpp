// The PrepareForSleep subscription on the system bus, served by a bus thread of its own.
// SPDX-License-Identifier: MIT
#include "platform/power/logind/LogindSleepMonitor.h"

#include "platform/bluetooth/bluez/BusThread.h"
#include "platform/log/Log.h"

#include <sdbus-c++/sdbus-c++.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

namespace platform::power::logind {

using bluetooth::bluez::failure_cause;

namespace {

constexpr const char* kLogindName = "org.freedesktop.login1";
constexpr const char* kBusName = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
constexpr const char* kNameHasNoOwner = "org.freedesktop.DBus.Error.NameHasNoOwner";

// The sender rule is resolved by the bus to logind's current owner, so only logind's own signal
// reaches us, and a logind that starts later is followed without anything on our side.
constexpr const char* kPrepareForSleepRule =
    "type='signal',sender='org.freedesktop.login1',path='/org/freedesktop/login1',"
    "interface='org.freedesktop.login1.Manager',member='PrepareForSleep'";
// Only to say in the log when logind comes and goes.
constexpr const char* kNameOwnerChangedRule =
    "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
    "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='org.freedesktop.login1'";

// For the match registrations and the owner query, which the bus daemon itself answers.
constexpr auto kCallTimeout = std::chrono::seconds(5);
constexpr auto kFinishBound = std::chrono::seconds(2);

} // namespace

class LogindSleepMonitor::Listener {
public:
    explicit Listener(std::function<void(bool)> callback) : callback_(std::move(callback)) {
        thread_.post([this] { subscribe(); });
    }

    bool listening() const { return listening_.load(); }
    const bluetooth::bluez::BusThread& thread() const { return thread_; }

    // From the destructor: the callback is not called after this returns.
    void detach_callback() {
        std::lock_guard lock(callback_mutex_);
        callback_ = nullptr;
    }
    bool finish() {
        return thread_.finish_within(kFinishBound, [this] { disconnect(); });
    }

private:
    // Everything below runs on the bus thread.
    void subscribe() {
        try {
            connection_ = sdbus::createSystemBusConnection();
            connection_->setMethodCallTimeout(kCallTimeout);
            matches_.push_back(connection_->addMatch(kPrepareForSleepRule, [this](sdbus::Message& message) {
                // Nothing may unwind into sd-bus: a malformed signal or a failing callback ends here.
                try {
                    bool going_to_sleep = false;
                    message >> going_to_sleep;
                    notify(going_to_sleep);
                } catch (...) {
                }
            }));
            matches_.push_back(connection_->addMatch(kNameOwnerChangedRule, [this](sdbus::Message& message) {
                try {
                    std::string name, old_owner, new_owner;
                    message >> name >> old_owner >> new_owner;
                    if (message.getSender() == kBusName && name == kLogindName)
                        logind_owner(new_owner);
                } catch (...) {
                }
            }));
            thread_.serve(connection_.get(), [this](const std::string& why) { lost(why); });
            listening_ = true;
        } catch (const std::exception& error) {
            disconnect();
            log::warning(log::power, "cannot connect to the system bus (" + failure_cause(error) +
                                         "); sleep and wake-up will not be noticed");
            return;
        }
        query_logind();
    }

    void query_logind() {
        try {
            bus_proxy_ = sdbus::createProxy(*connection_, kBusName, kBusPath);
            auto call = bus_proxy_->createMethodCall(kBusName, "GetNameOwner");
            call << std::string(kLogindName);
            bus_proxy_->callMethod(
                call,
                [this](sdbus::MethodReply& reply, const sdbus::Error* error) {
                    try {
                        std::string owner;
                        if (!error)
                            reply >> owner;
                        else if (error->getName() != kNameHasNoOwner)
                            return log::warning(log::power,
                                                "cannot ask the system bus whether logind runs (" +
                                                    failure_cause(*error) + ")");
                        logind_owner(owner);
                    } catch (...) {
                    }
                },
                kCallTimeout);
        } catch (const std::exception& error) {
            log::warning(log::power,
                         "cannot ask the system bus whether logind runs (" + failure_cause(error) + ")");
        }
    }

    void logind_owner(const std::string& owner) {
        if (owner.empty())
            logind_condition_.begin(log::Level::Warning, "absent",
                                    std::string("logind is not running (") + kNameHasNoOwner +
                                        "); sleep and wake-up will not be noticed until it starts");
        else
            logind_condition_.end("logind is running (" + owner + "); sleep and wake-up are noticed again");
    }

    void notify(bool going_to_sleep) {
        std::lock_guard lock(callback_mutex_);
        if (callback_)
            callback_(going_to_sleep);
    }

    void lost(const std::string& why) {
        disconnect();
        log::warning(log::power, "lost the connection to the system bus (" + why +
                                     "); sleep and wake-up will no longer be noticed");
    }

    // Never inside a callback of the connection: only jobs and the failure handler call it.
    void disconnect() {
        listening_ = false;
        thread_.serve(nullptr, nullptr);
        bus_proxy_.reset();
        matches_.clear();
        connection_.reset();
    }

    std::mutex callback_mutex_;
    std::function<void(bool)> callback_; // guarded by callback_mutex_, held while calling it
    std::atomic<bool> listening_{false};
    log::Condition logind_condition_{log::power};
    std::unique_ptr<sdbus::IConnection> connection_;
    std::vector<sdbus::Slot> matches_;
    std::unique_ptr<sdbus::IProxy> bus_proxy_;
    bluetooth::bluez::BusThread thread_; // last: its thread goes first
};

LogindSleepMonitor::LogindSleepMonitor(std::function<void(bool going_to_sleep)> on_prepare_for_sleep)
    : listener_(std::make_unique<Listener>(std::move(on_prepare_for_sleep))) {}

LogindSleepMonitor::~LogindSleepMonitor() {
    listener_->detach_callback();
    if (!listener_->finish()) {
        const auto& thread = listener_->thread();
        bluetooth::bluez::destroy_when_finished(std::shared_ptr<Listener>(std::move(listener_)), thread);
    }
}

bool LogindSleepMonitor::listening() const {
    return listener_->listening();
}

} // namespace platform::power::logind
