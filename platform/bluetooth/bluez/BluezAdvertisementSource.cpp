// BlueZ discovery and the signals that carry advertisements, all on one connection thread.
// SPDX-License-Identifier: MIT
#include "platform/bluetooth/bluez/BluezAdvertisementSource.h"

#include "platform/bluetooth/bluez/BluezDecoding.h"

#include <sdbus-c++/Error.h>
#include <sdbus-c++/IProxy.h>
#include <sdbus-c++/Types.h>

#include <algorithm>
#include <utility>

namespace platform::bluetooth::bluez {

namespace {

constexpr const char* kBluezName = "org.bluez";
constexpr const char* kBusName = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
constexpr const char* kObjectManagerInterface = "org.freedesktop.DBus.ObjectManager";
constexpr const char* kInProgress = "org.bluez.Error.InProgress";
constexpr const char* kNameHasNoOwner = "org.freedesktop.DBus.Error.NameHasNoOwner";

// bluetoothd answers these at once; the bound only keeps a hung daemon from holding the caller.
constexpr auto kCallTimeout = std::chrono::seconds(5);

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

template <typename... Args>
sdbus::MethodReply call(sdbus::IConnection& connection, const std::string& destination,
                        const std::string& path, const char* interface, const char* method,
                        const Args&... args) {
    auto proxy = sdbus::createProxy(connection, destination, path);
    auto message = proxy->createMethodCall(interface, method);
    if constexpr (sizeof...(args) > 0)
        (message << ... << args);
    return proxy->callMethod(message);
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

BluezAdvertisementSource::BluezAdvertisementSource(AdvertisementSink& sink) : sink_(sink) {}

BluezAdvertisementSource::~BluezAdvertisementSource() {
    thread_.run_and_wait([this] {
        do_stop();
        disconnect();
    });
    thread_.shut_down();
}

void BluezAdvertisementSource::start(const SignalStrengthSettings& settings) {
    thread_.run_and_wait([this, &settings] { do_start(settings); });
}

void BluezAdvertisementSource::stop() {
    thread_.run_and_wait([this] { do_stop(); });
}

void BluezAdvertisementSource::do_start(const SignalStrengthSettings& settings) {
    if (scanning_)
        return;
    gate_ = SignalStrengthGate(settings);

    auto not_started = [this] {
        sink_.scanning_stopped();
    };
    if (!ensure_connected())
        return not_started();

    // The owner query is also a round trip: every signal sent to us before it has arrived by the
    // time the answer has, and dispatching them brings the adapters up to date before one is
    // chosen (an adapter added or powered just before this start counts). The answer is applied
    // first, so an owner change that came after it wins.
    bluez_owner_changed(query_bluez_owner());
    thread_.dispatch_pending();
    if (!connection_ || bluez_owner_.empty())
        return not_started();

    const std::string adapter = first_powered_adapter();
    if (adapter.empty())
        return not_started();

    try {
        const std::map<std::string, sdbus::Variant> filter{
            {"Transport", sdbus::Variant(std::string("le"))},
            {"DuplicateData", sdbus::Variant(true)},
            {"RSSI", sdbus::Variant(discovery_rssi_limit(settings))},
        };
        call(*connection_, bluez_owner_, adapter, kAdapterInterface, "SetDiscoveryFilter", filter);
    } catch (const sdbus::Error&) {
        return not_started();
    }
    try {
        call(*connection_, bluez_owner_, adapter, kAdapterInterface, "StartDiscovery");
    } catch (const sdbus::Error& error) {
        // Our discovery session is already running: that is the scanning we asked for.
        if (error.getName() != kInProgress)
            return not_started();
    }
    scanning_adapter_ = adapter;
    scanning_ = true;
}

void BluezAdvertisementSource::do_stop() {
    if (!scanning_)
        return;
    scanning_ = false;
    const std::string adapter = std::exchange(scanning_adapter_, {});
    if (!connection_ || bluez_owner_.empty())
        return;
    try {
        call(*connection_, bluez_owner_, adapter, kAdapterInterface, "StopDiscovery");
    } catch (const sdbus::Error&) {
        // "No discovery started", NotReady, UnknownObject, ServiceUnknown: there is no discovery of
        // ours left, which is what stopping asks for.
    }
}

bool BluezAdvertisementSource::ensure_connected() {
    if (connection_)
        return true;
    try {
        connection_ = sdbus::createSystemBusConnection();
        connection_->setMethodCallTimeout(kCallTimeout);
        auto guarded = [this](void (BluezAdvertisementSource::*handler)(sdbus::Message&)) {
            return [this, handler](sdbus::Message& message) {
                // Nothing may unwind into sd-bus: a malformed signal is ignored.
                try {
                    (this->*handler)(message);
                } catch (...) {
                }
            };
        };
        // The rules go in before the objects are read, so no change between the two is missed.
        matches_.push_back(connection_->addMatch(kNameOwnerChangedRule,
                                                 guarded(&BluezAdvertisementSource::on_name_owner_changed)));
        matches_.push_back(connection_->addMatch(kInterfacesAddedRule,
                                                 guarded(&BluezAdvertisementSource::on_interfaces_added)));
        matches_.push_back(connection_->addMatch(kInterfacesRemovedRule,
                                                 guarded(&BluezAdvertisementSource::on_interfaces_removed)));
        matches_.push_back(connection_->addMatch(kPropertiesChangedRule,
                                                 guarded(&BluezAdvertisementSource::on_properties_changed)));
        thread_.serve(connection_.get(), [this] {
            disconnect();
            end_unasked();
        });
        bluez_owner_changed(query_bluez_owner());
    } catch (...) {
        disconnect();
    }
    return connection_ != nullptr;
}

void BluezAdvertisementSource::disconnect() {
    thread_.serve(nullptr, nullptr);
    // The match slots belong to the connection and must go first.
    matches_.clear();
    connection_.reset();
    bluez_owner_.clear();
    adapters_.clear();
    devices_.clear();
    gate_.reset();
}

std::string BluezAdvertisementSource::query_bluez_owner() {
    if (!connection_)
        return {};
    try {
        auto reply =
            call(*connection_, kBusName, kBusPath, kBusName, "GetNameOwner", std::string(kBluezName));
        std::string owner;
        reply >> owner;
        return owner;
    } catch (const sdbus::Error& error) {
        if (error.getName() != kNameHasNoOwner)
            disconnect();
        return {};
    }
}

void BluezAdvertisementSource::bluez_owner_changed(const std::string& owner) {
    if (owner == bluez_owner_)
        return;
    // Whatever we knew, including our discovery session, belonged to the bluetoothd that left.
    bluez_owner_ = owner;
    adapters_.clear();
    devices_.clear();
    gate_.reset();
    end_unasked();
    if (!owner.empty())
        load_objects();
}

void BluezAdvertisementSource::load_objects() {
    try {
        // Sent to the owner's unique name: a call to a unique name can never activate a service.
        auto reply = call(*connection_, bluez_owner_, "/", kObjectManagerInterface, "GetManagedObjects");
        std::map<sdbus::ObjectPath, InterfaceMap> objects;
        reply >> objects;
        for (const auto& [path, interfaces] : objects) {
            if (auto adapter = decode_adapter_added(interfaces))
                adapters_[path].powered = adapter->powered.value_or(false);
            if (interfaces.count(kDeviceInterface))
                devices_.apply(path, decode_device_properties(interfaces.at(kDeviceInterface)));
        }
    } catch (const sdbus::Error&) {
        // bluetoothd went away meanwhile; its NameOwnerChanged is on its way.
    }
}

void BluezAdvertisementSource::end_unasked() {
    if (!scanning_)
        return;
    scanning_ = false;
    scanning_adapter_.clear();
    sink_.scanning_stopped();
}

std::string BluezAdvertisementSource::first_powered_adapter() const {
    for (const auto& [path, adapter] : adapters_) {
        if (adapter.powered)
            return path;
    }
    return {};
}

bool BluezAdvertisementSource::from_bluez(const sdbus::Message& message) const {
    return !bluez_owner_.empty() && message.getSender() == bluez_owner_;
}

void BluezAdvertisementSource::on_name_owner_changed(sdbus::Message& message) {
    if (message.getSender() != kBusName)
        return;
    std::string name, old_owner, new_owner;
    message >> name >> old_owner >> new_owner;
    if (name == kBluezName)
        bluez_owner_changed(new_owner);
}

void BluezAdvertisementSource::on_interfaces_added(sdbus::Message& message) {
    if (!from_bluez(message))
        return;
    sdbus::ObjectPath path;
    InterfaceMap interfaces;
    message >> path >> interfaces;
    if (auto adapter = decode_adapter_added(interfaces))
        adapters_[path].powered = adapter->powered.value_or(false);
    if (auto device = decode_device_added(interfaces))
        device_changed(path, *device);
}

void BluezAdvertisementSource::on_interfaces_removed(sdbus::Message& message) {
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
        if (path == scanning_adapter_)
            end_unasked();
    }
}

void BluezAdvertisementSource::on_properties_changed(sdbus::Message& message) {
    if (!from_bluez(message))
        return;
    const std::string path = message.getPath();
    std::string interface;
    PropertyMap changed;
    std::vector<std::string> invalidated;
    message >> interface >> changed >> invalidated;

    if (auto device = decode_device_properties_changed(interface, changed, invalidated)) {
        device_changed(path, *device);
        return;
    }
    if (auto adapter = decode_adapter_properties_changed(interface, changed, invalidated)) {
        auto it = adapters_.find(path);
        if (it == adapters_.end() || !adapter->powered)
            return;
        it->second.powered = *adapter->powered;
        if (!it->second.powered && path == scanning_adapter_)
            end_unasked();
    }
}

void BluezAdvertisementSource::device_changed(const std::string& path, const DeviceChange& change) {
    auto report = devices_.apply(path, change);
    if (!report || !scanning_)
        return;
    // Only the adapter we scan with: another client's discovery on another adapter is not ours.
    if (!path.starts_with(scanning_adapter_ + "/"))
        return;
    if (!gate_.admit(path, report->rssi_dbm, std::chrono::steady_clock::now()))
        return;
    sink_.advertisement_received(report->name, report->rssi_dbm);
}

} // namespace platform::bluetooth::bluez
