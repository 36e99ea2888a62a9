// Test fixtures: a private D-Bus daemon standing in for the system bus, and fake peers on it.
// SPDX-License-Identifier: MIT
#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace dbustest {

inline constexpr auto kGenerousBound = std::chrono::seconds(30);

// Polls `ready` until it holds, at most `bound`; whether it came to hold.
template <typename Predicate>
bool eventually(Predicate ready, std::chrono::milliseconds bound = kGenerousBound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Points DBUS_SYSTEM_BUS_ADDRESS at `address` for its lifetime.
class ScopedSystemBusAddress {
public:
    explicit ScopedSystemBusAddress(const std::string& address);
    ~ScopedSystemBusAddress();
    ScopedSystemBusAddress(const ScopedSystemBusAddress&) = delete;
    ScopedSystemBusAddress& operator=(const ScopedSystemBusAddress&) = delete;

private:
    std::optional<std::string> previous_;
};

// A child process that dies with the thread that started it (PR_SET_PDEATHSIG), so a test that
// crashes leaves no daemon behind; the destructor kills it and reaps it.
class ChildProcess {
public:
    // Runs `argv` (an absolute program path first). Its standard output goes to `stdout_fd` when
    // given, otherwise to `log_file`; standard error to `log_file`.
    ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& log_file,
                 int stdout_fd = -1);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    void signal_and_reap(int signal_number);

private:
    pid_t pid_ = -1;
};

// Reads one line from `fd`, waiting at most `bound`; none on timeout or end of file.
std::optional<std::string> read_line(int fd, std::chrono::milliseconds bound);

// A dbus-daemon on a socket in a fresh temporary folder. While it lives, DBUS_SYSTEM_BUS_ADDRESS
// names it, so everything in the test process that opens "the system bus" gets this one.
//
// The bus can activate org.bluez: its service file only records that activation was asked for,
// so a test can tell whether anything tried to start bluetoothd by D-Bus activation.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& address() const { return address_; }
    const std::filesystem::path& folder() const { return folder_; }
    // The test's own client connection (no event loop: synchronous calls only).
    sdbus::IConnection& connection() { return *connection_; }

    bool name_has_owner(const std::string& name);
    // Polls until `name` is owned (or not), at most `bound`.
    bool wait_for_name(const std::string& name, bool owned, std::chrono::milliseconds bound = kGenerousBound);
    bool bluez_activation_requested() const;
    // Kills the daemon: every connection to it breaks.
    void kill_daemon();
    // Starts a new daemon at the same address, as a restarted system bus would be.
    void restart_daemon();

private:
    void start_daemon();

    std::filesystem::path folder_;
    std::string address_;
    std::optional<ScopedSystemBusAddress> address_in_use_;
    std::unique_ptr<ChildProcess> daemon_;
    std::unique_ptr<sdbus::IConnection> connection_;
};

// A python-dbusmock server with one of its templates, owning the template's bus name.
class DbusMock {
public:
    DbusMock(PrivateBus& bus, const std::string& template_name, const std::string& bus_name);
    ~DbusMock();

    const std::string& bus_name() const { return bus_name_; }
    // Kills the server at once (as a crash would) and waits until the bus has dropped its name.
    void kill();

    // A method call on one of the mock's objects; throws sdbus::Error on an error answer.
    template <typename... Args>
    sdbus::MethodReply call(const std::string& path, const std::string& interface, const std::string& method,
                            const Args&... args) {
        auto proxy = sdbus::createProxy(bus_.connection(), bus_name_, path);
        auto message = proxy->createMethodCall(interface, method);
        if constexpr (sizeof...(args) > 0)
            (message << ... << args);
        return proxy->callMethod(message);
    }

    // The methods called on the object at `path`, in order, as the mock logged them.
    std::vector<std::string> method_names(const std::string& path);
    // The arguments of each such call.
    std::vector<std::vector<sdbus::Variant>> calls(const std::string& path, const std::string& method);
    // Replaces (or adds) a method of an object with Python code run by the mock.
    void set_method(const std::string& path, const std::string& interface, const std::string& method,
                    const std::string& in_signature, const std::string& python_code);
    // Sets properties and emits one PropertiesChanged carrying them.
    void update_properties(const std::string& path, const std::string& interface,
                           const std::map<std::string, sdbus::Variant>& properties);
    // Emits an arbitrary signal from an object of the mock.
    void emit_signal(const std::string& path, const std::string& interface, const std::string& name,
                     const std::string& signature, const std::vector<sdbus::Variant>& arguments);

private:
    PrivateBus& bus_;
    std::string bus_name_;
    std::unique_ptr<ChildProcess> process_;
};

// The bluez5 template with the helpers the tests use.
class BluezMock : public DbusMock {
public:
    explicit BluezMock(PrivateBus& bus) : DbusMock(bus, "bluez5", "org.bluez") {}
    // Returns the adapter's object path.
    std::string add_adapter(const std::string& device_name = "hci0");
    void remove_adapter(const std::string& device_name = "hci0");
    void set_powered(const std::string& adapter_path, bool powered);
    // Returns the device's object path.
    std::string add_device(const std::string& adapter_device_name, const std::string& address,
                           const std::string& name);
};

// A bluetoothd that takes org.bluez on the bus and never answers a call: a small python-dbus
// service that holds every method call it gets and prints its name.
class SilentBluetoothd {
public:
    explicit SilentBluetoothd(PrivateBus& bus);
    ~SilentBluetoothd();
    SilentBluetoothd(const SilentBluetoothd&) = delete;
    SilentBluetoothd& operator=(const SilentBluetoothd&) = delete;
    // Waits until `count` calls of `method` have arrived (counting from the start), at most `bound`.
    bool wait_for_calls(const std::string& method, std::size_t count,
                        std::chrono::milliseconds bound = kGenerousBound);

private:
    std::unique_ptr<ChildProcess> process_;
    int output_ = -1;
    std::map<std::string, std::size_t> calls_;
};

// A system bus address whose socket takes connections and never says a word, as a hung bus
// daemon would; DBUS_SYSTEM_BUS_ADDRESS names it while it lives.
class UnansweringBus {
public:
    UnansweringBus();
    ~UnansweringBus();
    UnansweringBus(const UnansweringBus&) = delete;
    UnansweringBus& operator=(const UnansweringBus&) = delete;

private:
    std::filesystem::path folder_;
    int socket_ = -1;
    std::optional<ScopedSystemBusAddress> address_;
};

// tools/fake-sensor: its own private bus with BlueZ and a simulated sensor. While it lives,
// DBUS_SYSTEM_BUS_ADDRESS names its bus.
class FakeSensor {
public:
    FakeSensor();
    ~FakeSensor();
    FakeSensor(const FakeSensor&) = delete;
    FakeSensor& operator=(const FakeSensor&) = delete;

    const std::string& address() const { return address_; }

private:
    std::filesystem::path folder_;
    std::string address_;
    std::optional<ScopedSystemBusAddress> address_in_use_;
    std::unique_ptr<ChildProcess> process_;
};

} // namespace dbustest
