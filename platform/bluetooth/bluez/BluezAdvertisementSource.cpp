// BlueZ discovery and the signals that carry advertisements, all on one bus thread, never waiting
// for bluetoothd.
// SPDX-License-Identifier: MIT
#include "platform/bluetooth/bluez/BluezAdvertisementSource.h"

#include "platform/bluetooth/SignalStrengthGate.h"
#include "platform/bluetooth/bluez/BluezDecoding.h"
#include "platform/bluetooth/bluez/BusThread.h"
#include "platform/bluetooth/bluez/DeviceCache.h"
#include "platform/log/Log.h"

#include <sdbus-c++/Error.h>
#include <sdbus-c++/IConnection.h>
#include <sdbus-c++/IProxy.h>
#include <sdbus-c++/Message.h>
#include <sdbus-c++/Types.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::bluetooth::bluez {

namespace {

constexpr const char* kBluezName = "org.bluez";
constexpr const char* kBusName = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
constexpr const char* kObjectManagerInterface = "org.freedesktop.DBus.ObjectManager";
constexpr const char* kInProgress = "org.bluez.Error.InProgress";
constexpr const char* kNameHasNoOwner = "org.freedesktop.DBus.Error.NameHasNoOwner";
constexpr const char* kServiceUnknown = "org.freedesktop.DBus.Error.ServiceUnknown";
constexpr const char* kNoReply = "org.freedesktop.DBus.Error.NoReply";
constexpr const char* kTimeout = "org.freedesktop.DBus.Error.Timeout";

// bluetoothd answers at once; the bound is for one that has hung.
constexpr auto kCallTimeout = std::chrono::seconds(5);
// How soon a refused or unanswered step, or a bus that could not be reached, is tried again.
constexpr auto kRetryDelay = std::chrono::seconds(2);
// How long the destructor waits for the bus thread, which only a hung bus daemon can hold up.
constexpr auto kFinishBound = std::chrono::seconds(2);

// The bus forwards only what these rules ask for. The sender rules follow whoever owns the name;
// the callbacks still check the sender against the owner they know.
constexpr const char* kInterfacesAddedRule =
    "type='signal',sender='org.bluez',path='/',interface='org.freedesktop.DBus.ObjectManager',"
    "member='InterfacesAdded'";
constexpr const char* kInterfacesRemovedRule =
    "type='signal',sender='org.bluez',path='/',interface='org.freedesktop.DBus.ObjectManager',"
    "member='InterfacesRemoved'";
constexpr const char* kPropertiesChangedRule =
    "type='signal',sender='org.bluez',interface='org.freedesktop.DBus.Properties',"
    "member='PropertiesChanged',path_namespace='/org/bluez'";
constexpr const char* kNameOwnerChangedRule =
    "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
    "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='org.bluez'";

bool unanswered(const sdbus::Error& error) {
    return error.getName() == kNoReply || error.getName() == kTimeout;
}

bool owner_gone(const sdbus::Error& error) {
    return error.getName() == kServiceUnknown || error.getName() == kNameHasNoOwner;
}

} // namespace

std::int16_t discovery_rssi_limit(const SignalStrengthSettings& settings) {
    constexpr std::int16_t kBluezFloor = -127;
    std::int16_t limit = kBluezFloor;
    bool any = false;
    for (const auto& threshold : {settings.in_range_dbm, settings.out_of_range_dbm}) {
        if (!threshold)
            continue;
        limit = any ? std::min(limit, *threshold) : *threshold;
        any = true;
    }
    return std::max(limit, kBluezFloor);
}

class BluezAdvertisementSource::Scanner {
public:
    explicit Scanner(AdvertisementSink& sink) : sink_(&sink) {}

    void start(const SignalStrengthSettings& settings) {
        thread_.post([this, settings] { do_start(settings); });
    }
    void stop() {
        thread_.post([this] { do_stop(); });
    }
    bool scanning() const { return scanning_.load(); }
    const BusThread& thread() const { return thread_; }

    // From the destructor: no report reaches the sink after this returns.
    void detach_sink() {
        std::lock_guard lock(sink_mutex_);
        sink_ = nullptr;
    }
    // Closing the connection ends our discovery session in BlueZ; the calls still in flight are
    // dropped with their proxies.
    bool finish() {
        return thread_.finish_within(kFinishBound, [this] {
            wanted_ = false;
            disconnect();
        });
    }

private:
    // The one call of the scanning sequence in flight, if any.
    enum class Step { None, Owner, Objects, Filter, Discovery, StopDiscovery };
    using ReplyHandler = std::function<void(sdbus::MethodReply& reply, const sdbus::Error* error)>;

    // Everything below runs on the bus thread.
    void do_start(const SignalStrengthSettings& settings);
    void do_stop();
    // Takes the next step towards what was asked, unless a call is in flight or a retry is due.
    void advance();
    void answer_stops();
    void publish();
    template <typename Report> void tell_sink(Report report) {
        std::lock_guard lock(sink_mutex_);
        if (sink_)
            report(*sink_);
    }

    bool connect();
    void disconnect();
    void bus_lost(const std::string& why);
    void retry_later();
    void cancel_retry();

    void query_owner();
    void owner_changed(const std::string& owner);
    void load_objects();
    // A step of the sequence that failed: waits for bluetoothd's return, or says why and tries again.
    void step_failed(const sdbus::Error& error, log::Condition& condition, const std::string& fault,
                     const std::string& what);
    void set_filter(const std::string& adapter);
    void start_discovery(const std::string& adapter);
    void stop_discovery();
    void discovery_ended();
    std::string first_powered_adapter() const;

    template <typename... Args>
    void send(Step step, const std::string& destination, const std::string& path, const char* interface,
              const char* method, ReplyHandler on_reply, const Args&... args);
    sdbus::IProxy& proxy(const std::string& destination, const std::string& path);
    void retire_proxies();

    void on_interfaces_added(sdbus::Message& message);
    void on_interfaces_removed(sdbus::Message& message);
    void on_properties_changed(sdbus::Message& message);
    void on_name_owner_changed(sdbus::Message& message);
    bool from_bluez(const sdbus::Message& message) const;
    void device_changed(const std::string& path, const DeviceChange& change);

    std::mutex sink_mutex_;
    AdvertisementSink* sink_; // guarded by sink_mutex_, held while reporting
    std::atomic<bool> scanning_{false};

    bool wanted_ = false;
    SignalStrengthSettings settings_;
    int stops_to_answer_ = 0;

    std::unique_ptr<sdbus::IConnection> connection_;
    std::vector<sdbus::Slot> matches_;
    std::map<std::pair<std::string, std::string>, std::unique_ptr<sdbus::IProxy>> proxies_;
    // Proxies whose calls no longer matter; destroyed by a job of their own, never inside one of
    // their reply callbacks.
    std::vector<std::unique_ptr<sdbus::IProxy>> retired_;

    Step step_ = Step::None;
    // Bumped whenever the answers to the calls in flight stop mattering.
    std::uint64_t epoch_ = 0;
    bool retry_due_ = false;
    std::uint64_t retry_generation_ = 0;

    // bluetoothd's unique name: none until known, empty while nobody owns org.bluez.
    std::optional<std::string> bluez_owner_;
    bool objects_loaded_ = false;
    std::map<std::string, bool> adapters_; // path -> powered
    DeviceCache devices_;
    SignalStrengthGate gate_;
    bool discovering_ = false;
    std::string discovery_adapter_;

    // Why no scanning happens, one layer each, so each wait is logged when it begins and ends.
    log::Condition bus_condition_{log::bluetooth};
    log::Condition daemon_condition_{log::bluetooth};
    log::Condition scan_condition_{log::bluetooth};

    BusThread thread_; // last: its thread goes first
};

BluezAdvertisementSource::BluezAdvertisementSource(AdvertisementSink& sink)
    : scanner_(std::make_unique<Scanner>(sink)) {}

BluezAdvertisementSource::~BluezAdvertisementSource() {
    scanner_->detach_sink();
    if (!scanner_->finish()) {
        const auto& thread = scanner_->thread();
        destroy_when_finished(std::shared_ptr<Scanner>(std::move(scanner_)), thread);
    }
}

void BluezAdvertisementSource::start(const SignalStrengthSettings& settings) {
    scanner_->start(settings);
}

void BluezAdvertisementSource::stop() {
    scanner_->stop();
}

bool BluezAdvertisementSource::scanning() const {
    return scanner_->scanning();
}

void BluezAdvertisementSource::Scanner::do_start(const SignalStrengthSettings& settings) {
    if (wanted_)
        return;
    wanted_ = true;
    settings_ = settings;
    gate_ = SignalStrengthGate(settings);
    // Read the objects again: the answer comes after every signal BlueZ sent before it, so an
    // adapter added or powered just before this start is seen before one is chosen.
    objects_loaded_ = false;
    advance();
}

void BluezAdvertisementSource::Scanner::do_stop() {
    wanted_ = false;
    ++stops_to_answer_;
    advance();
}

void BluezAdvertisementSource::Scanner::publish() {
    scanning_ = wanted_ && discovering_;
}

void BluezAdvertisementSource::Scanner::answer_stops() {
    for (; stops_to_answer_ > 0; --stops_to_answer_)
        tell_sink([](AdvertisementSink& sink) { sink.stop_done(); });
}

void BluezAdvertisementSource::Scanner::advance() {
    publish();
    if (!wanted_) {
        if (discovering_ && step_ == Step::None)
            stop_discovery();
        // A StartDiscovery in flight may still give us a session, which then has to be stopped.
        if (!discovering_ && step_ != Step::Discovery)
            answer_stops();
        return;
    }
    // A start after the stops supersedes them: their work is done as far as anyone can tell.
    answer_stops();
    if (step_ != Step::None || retry_due_)
        return;

    if (!connection_ && !connect())
        return retry_later();
    if (!bluez_owner_)
        return query_owner();
    if (bluez_owner_->empty()) {
        daemon_condition_.begin(log::Level::Warning, "absent",
                                std::string("bluetoothd is not running (") + kNameHasNoOwner +
                                    "); waiting for it");
        return; // its NameOwnerChanged brings us back
    }
    if (!objects_loaded_)
        return load_objects();
    if (discovering_)
        return;

    const std::string adapter = first_powered_adapter();
    if (adapter.empty()) {
        // InterfacesAdded or the adapter's PropertiesChanged brings us back.
        if (adapters_.empty())
            scan_condition_.begin(log::Level::Warning, "no adapter", "no Bluetooth adapter; waiting for one");
        else
            scan_condition_.begin(log::Level::Warning, "adapter off",
                                  "the Bluetooth adapter " + adapters_.begin()->first +
                                      " is off; waiting for it to be powered on");
        return;
    }
    set_filter(adapter);
}

// --- Connection ----------------------------------------------------------------------------------

bool BluezAdvertisementSource::Scanner::connect() {
    log::debug(log::bluetooth, "connecting to the system bus");
    try {
        connection_ = sdbus::createSystemBusConnection();
        // For the match registrations, which the bus daemon itself answers.
        connection_->setMethodCallTimeout(kCallTimeout);
        auto guarded = [this](void (Scanner::*handler)(sdbus::Message&)) {
            return [this, handler](sdbus::Message& message) {
                // Nothing may unwind into sd-bus: a malformed signal is ignored.
                try {
                    (this->*handler)(message);
                } catch (...) {
                }
            };
        };
        // The rules go in before the owner is asked and the objects are read, so no change
        // between the two is missed.
        matches_.push_back(
            connection_->addMatch(kNameOwnerChangedRule, guarded(&Scanner::on_name_owner_changed)));
        matches_.push_back(
            connection_->addMatch(kInterfacesAddedRule, guarded(&Scanner::on_interfaces_added)));
        matches_.push_back(
            connection_->addMatch(kInterfacesRemovedRule, guarded(&Scanner::on_interfaces_removed)));
        matches_.push_back(
            connection_->addMatch(kPropertiesChangedRule, guarded(&Scanner::on_properties_changed)));
        thread_.serve(connection_.get(), [this](const std::string& why) { bus_lost(why); });
    } catch (const std::exception& error) {
        disconnect();
        bus_condition_.begin(log::Level::Warning, "unreachable",
                             "cannot connect to the system bus (" + failure_cause(error) + "); retrying");
        return false;
    }
    bus_condition_.end("connected to the system bus");
    return true;
}

void BluezAdvertisementSource::Scanner::disconnect() {
    thread_.serve(nullptr, nullptr);
    ++epoch_;
    step_ = Step::None;
    // Proxies and match slots belong to the connection and must go first. This never runs inside
    // a callback of the connection: only jobs and the bus thread's failure handler call it.
    proxies_.clear();
    retired_.clear();
    matches_.clear();
    connection_.reset();
    bluez_owner_.reset();
    objects_loaded_ = false;
    adapters_.clear();
    devices_.clear();
    gate_.reset();
    discovering_ = false;
    discovery_adapter_.clear();
    publish();
}

void BluezAdvertisementSource::Scanner::bus_lost(const std::string& why) {
    disconnect();
    if (wanted_)
        bus_condition_.begin(log::Level::Warning, "lost",
                             "lost the connection to the system bus (" + why + "); reconnecting");
    cancel_retry();
    advance();
}

void BluezAdvertisementSource::Scanner::retry_later() {
    if (retry_due_)
        return;
    retry_due_ = true;
    const auto generation = retry_generation_;
    thread_.post_at(BusThread::clock::now() + kRetryDelay, [this, generation] {
        if (generation != retry_generation_)
            return;
        retry_due_ = false;
        advance();
    });
}

void BluezAdvertisementSource::Scanner::cancel_retry() {
    retry_due_ = false;
    ++retry_generation_;
}

// --- Calls ---------------------------------------------------------------------------------------

sdbus::IProxy& BluezAdvertisementSource::Scanner::proxy(const std::string& destination,
                                                        const std::string& path) {
    auto& slot = proxies_[{destination, path}];
    if (!slot)
        slot = sdbus::createProxy(*connection_, destination, path);
    return *slot;
}

void BluezAdvertisementSource::Scanner::retire_proxies() {
    if (proxies_.empty())
        return;
    for (auto& [key, proxy] : proxies_)
        retired_.push_back(std::move(proxy));
    proxies_.clear();
    // Before the bus thread dispatches again, since it runs queued jobs first.
    thread_.post([this] { retired_.clear(); });
}

template <typename... Args>
void BluezAdvertisementSource::Scanner::send(Step step, const std::string& destination,
                                             const std::string& path, const char* interface,
                                             const char* method, ReplyHandler on_reply, const Args&... args) {
    step_ = step;
    const auto epoch = epoch_;
    auto answer = std::make_shared<ReplyHandler>(std::move(on_reply));
    auto handle = [this, epoch, answer](sdbus::MethodReply& reply, const sdbus::Error* error) {
        // Nothing may unwind into sd-bus; an answer that cannot be read counts as an error.
        if (epoch != epoch_)
            return;
        step_ = Step::None;
        try {
            (*answer)(reply, error);
        } catch (const sdbus::Error& unreadable) {
            sdbus::MethodReply none;
            try {
                (*answer)(none, &unreadable);
            } catch (...) {
            }
        } catch (...) {
        }
        try {
            advance();
        } catch (...) {
        }
    };
    try {
        auto& target = proxy(destination, path);
        auto message = target.createMethodCall(interface, method);
        if constexpr (sizeof...(args) > 0)
            (message << ... << args);
        target.callMethod(message, handle, kCallTimeout);
    } catch (const sdbus::Error& error) {
        // Not even sent (the connection is breaking, and the bus thread will notice): this counts
        // as the call's failure, and the step is tried again later rather than at once.
        step_ = Step::None;
        sdbus::MethodReply none;
        try {
            (*answer)(none, &error);
        } catch (...) {
        }
        retry_later();
    }
}

void BluezAdvertisementSource::Scanner::query_owner() {
    send(
        Step::Owner, kBusName, kBusPath, kBusName, "GetNameOwner",
        [this](sdbus::MethodReply& reply, const sdbus::Error* error) {
            if (!error) {
                std::string owner;
                reply >> owner;
                return owner_changed(owner);
            }
            if (error->getName() == kNameHasNoOwner)
                return owner_changed({});
            daemon_condition_.begin(log::Level::Warning, "owner",
                                    "cannot ask the system bus whether bluetoothd runs (" +
                                        failure_cause(*error) + "); retrying");
            retry_later();
        },
        std::string(kBluezName));
}

void BluezAdvertisementSource::Scanner::owner_changed(const std::string& owner) {
    if (bluez_owner_ && *bluez_owner_ == owner)
        return;
    const bool was_running = bluez_owner_ && !bluez_owner_->empty();
    // Whatever we knew, including our discovery session, belonged to the bluetoothd that left;
    // what we asked it no longer matters.
    ++epoch_;
    step_ = Step::None;
    retire_proxies();
    cancel_retry();
    bluez_owner_ = owner;
    objects_loaded_ = false;
    adapters_.clear();
    devices_.clear();
    gate_.reset();
    if (discovering_)
        log::debug(log::bluetooth, "stopped scanning: bluetoothd has gone");
    discovering_ = false;
    discovery_adapter_.clear();
    if (owner.empty()) {
        if (was_running && wanted_)
            daemon_condition_.begin(log::Level::Warning, "absent", "bluetoothd has stopped; waiting for it");
    } else {
        daemon_condition_.end("bluetoothd is running (" + owner + ")");
    }
    advance();
}

void BluezAdvertisementSource::Scanner::load_objects() {
    // Sent to the owner's unique name: a call to a unique name can never activate a service.
    send(Step::Objects, *bluez_owner_, "/", kObjectManagerInterface, "GetManagedObjects",
         [this](sdbus::MethodReply& reply, const sdbus::Error* error) {
             if (error)
                 return step_failed(*error, daemon_condition_,
                                    "objects:", "bluetoothd did not list its objects");
             adapters_.clear();
             devices_.clear();
             reply.enterContainer("{oa{sa{sv}}}");
             while (reply.enterDictEntry("oa{sa{sv}}")) {
                 sdbus::ObjectPath path;
                 reply >> path;
                 const auto interfaces = read_interfaces(reply);
                 if (auto adapter = adapter_added(interfaces))
                     adapters_[path] = adapter->powered.value_or(false);
                 if (interfaces.device)
                     devices_.apply(path, device_snapshot(*interfaces.device));
                 reply.exitDictEntry();
             }
             reply.clearFlags();
             reply.exitContainer();
             objects_loaded_ = true;
             if (auto it = adapters_.find(discovery_adapter_);
                 discovering_ && (it == adapters_.end() || !it->second))
                 discovery_ended();
             daemon_condition_.end("bluetoothd answers again");
         });
}

void BluezAdvertisementSource::Scanner::step_failed(const sdbus::Error& error, log::Condition& condition,
                                                    const std::string& fault, const std::string& what) {
    // A bluetoothd that has gone: its NameOwnerChanged is on its way and says what to do next.
    if (owner_gone(error))
        return;
    // The call's own timeout has paced an unanswered one: it is tried again at once.
    if (unanswered(error))
        return daemon_condition_.begin(log::Level::Warning, "silent",
                                       "bluetoothd does not answer (" + failure_cause(error) + "); retrying");
    condition.begin(log::Level::Warning, fault + error.getName(),
                    what + " (" + failure_cause(error) + "); retrying");
    retry_later();
}

void BluezAdvertisementSource::Scanner::set_filter(const std::string& adapter) {
    const std::map<std::string, sdbus::Variant> filter{
        {"Transport", sdbus::Variant(std::string("le"))},
        {"DuplicateData", sdbus::Variant(true)},
        {"RSSI", sdbus::Variant(discovery_rssi_limit(settings_))},
    };
    send(
        Step::Filter, *bluez_owner_, adapter, kAdapterInterface, "SetDiscoveryFilter",
        [this, adapter](sdbus::MethodReply&, const sdbus::Error* error) {
            if (!error) {
                // Straight on, before advance() could choose another adapter.
                if (wanted_)
                    start_discovery(adapter);
                return;
            }
            step_failed(*error, scan_condition_,
                        "filter:", "BlueZ refused the discovery filter on " + adapter);
        },
        filter);
}

void BluezAdvertisementSource::Scanner::start_discovery(const std::string& adapter) {
    send(Step::Discovery, *bluez_owner_, adapter, kAdapterInterface, "StartDiscovery",
         [this, adapter](sdbus::MethodReply&, const sdbus::Error* error) {
             // InProgress: our discovery session is already running, which is the scanning we want.
             if (!error || error->getName() == kInProgress) {
                 discovering_ = true;
                 discovery_adapter_ = adapter;
                 daemon_condition_.end("bluetoothd answers again");
                 scan_condition_.end("scanning for advertisements on " + adapter);
                 log::debug(log::bluetooth, "scanning on " + adapter);
                 return;
             }
             step_failed(*error, scan_condition_,
                         "discovery:", "BlueZ refused to start discovery on " + adapter);
         });
}

void BluezAdvertisementSource::Scanner::stop_discovery() {
    const std::string adapter = discovery_adapter_;
    send(Step::StopDiscovery, *bluez_owner_, adapter, kAdapterInterface, "StopDiscovery",
         [this, adapter](sdbus::MethodReply&, const sdbus::Error* error) {
             // "No discovery started", NotReady, UnknownObject, no answer: either way there is no
             // discovery of ours left that we could still stop.
             if (error)
                 log::debug(log::bluetooth, "StopDiscovery on " + adapter + ": " + failure_cause(*error));
             log::debug(log::bluetooth, "stopped scanning on " + adapter);
             discovery_ended();
         });
}

void BluezAdvertisementSource::Scanner::discovery_ended() {
    discovering_ = false;
    discovery_adapter_.clear();
    publish();
}

std::string BluezAdvertisementSource::Scanner::first_powered_adapter() const {
    for (const auto& [path, powered] : adapters_) {
        if (powered)
            return path;
    }
    return {};
}

// --- Signals -------------------------------------------------------------------------------------

bool BluezAdvertisementSource::Scanner::from_bluez(const sdbus::Message& message) const {
    return bluez_owner_ && !bluez_owner_->empty() && message.getSender() == *bluez_owner_;
}

void BluezAdvertisementSource::Scanner::on_name_owner_changed(sdbus::Message& message) {
    if (message.getSender() != kBusName)
        return;
    std::string name, old_owner, new_owner;
    message >> name >> old_owner >> new_owner;
    if (name == kBluezName)
        owner_changed(new_owner);
}

void BluezAdvertisementSource::Scanner::on_interfaces_added(sdbus::Message& message) {
    if (!from_bluez(message))
        return;
    sdbus::ObjectPath path;
    message >> path;
    const auto interfaces = read_interfaces(message);
    if (auto adapter = adapter_added(interfaces)) {
        adapters_[path] = adapter->powered.value_or(false);
        cancel_retry();
        advance();
    }
    if (auto device = bluez::device_added(interfaces))
        device_changed(path, *device);
}

void BluezAdvertisementSource::Scanner::on_interfaces_removed(sdbus::Message& message) {
    if (!from_bluez(message))
        return;
    sdbus::ObjectPath path;
    std::vector<std::string> interfaces;
    message >> path >> interfaces;
    auto has = [&](const char* name) {
        return std::find(interfaces.begin(), interfaces.end(), name) != interfaces.end();
    };
    if (has(kDeviceInterface)) {
        devices_.remove(path);
        gate_.forget(path);
    }
    if (has(kAdapterInterface)) {
        adapters_.erase(path);
        if (discovering_ && path == discovery_adapter_) {
            log::debug(log::bluetooth, "stopped scanning: " + path + " has gone");
            discovery_ended();
        }
        advance();
    }
}

void BluezAdvertisementSource::Scanner::on_properties_changed(sdbus::Message& message) {
    if (!from_bluez(message))
        return;
    // Read in place: a flood of these must not build a map of variants each.
    char* name = nullptr;
    message >> name;
    const std::string_view interface(name ? name : "");
    if (interface != kDeviceInterface && interface != kAdapterInterface)
        return;
    const auto changed = read_properties(message);
    const auto invalidated = read_invalidated(message);
    const std::string path = message.getPath();

    if (auto device = bluez::device_changed(interface, changed, invalidated)) {
        device_changed(path, *device);
        return;
    }
    if (auto adapter = adapter_changed(interface, changed, invalidated)) {
        auto it = adapters_.find(path);
        if (it == adapters_.end() || !adapter->powered || it->second == *adapter->powered)
            return;
        it->second = *adapter->powered;
        if (!it->second && discovering_ && path == discovery_adapter_) {
            // BlueZ drops the discovery sessions of an adapter that powers down.
            log::debug(log::bluetooth, "stopped scanning: " + path + " was powered off");
            discovery_ended();
        }
        if (it->second)
            cancel_retry();
        advance();
    }
}

void BluezAdvertisementSource::Scanner::device_changed(const std::string& path, const DeviceChange& change) {
    auto report = devices_.apply(path, change);
    if (!report || !wanted_ || !discovering_)
        return;
    // Only the adapter we scan with: another client's discovery on another adapter is not ours.
    if (!path.starts_with(discovery_adapter_ + "/"))
        return;
    if (!gate_.admit(path, report->rssi_dbm, std::chrono::steady_clock::now()))
        return;
    tell_sink([&](AdvertisementSink& sink) { sink.advertisement_received(report->name, report->rssi_dbm); });
}

} // namespace platform::bluetooth::bluez
