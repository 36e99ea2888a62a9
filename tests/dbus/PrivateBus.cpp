// The private bus, the dbusmock servers and the fake sensor that the D-Bus tests run against.
// SPDX-License-Identifier: MIT
#include "PrivateBus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace dbustest {

namespace {

// Gives each test a system bus of its own by starting real processes and pointing
// DBUS_SYSTEM_BUS_ADDRESS at them. ChildProcess starts and reaps the programs, and read_line takes
// from their pipes the address or the sign that they are ready. A PrivateBus must exist before a
// DbusMock or SilentBluetoothd, which find it through the inherited variable; FakeSensor and
// UnansweringBus set the variable themselves. Constructors return once the process is ready or
// throw with the log's path, and destructors take things down in the order the dependencies need.
std::filesystem::path make_temp_folder() {
    // mkdtemp overwrites the six X's in this buffer, so it must be a modifiable string, and
    // afterwards it holds the name of the new folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "lm-dbus-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    return pattern;
}

// Owns both ends; -1 marks one that is closed or has been handed to another owner, which the
// destructor then leaves alone.
struct Pipe {
    int read = -1, write = -1;
    Pipe() {
        int fds[2];
        // With O_CLOEXEC neither end survives exec. The child keeps only the copy that dup2 puts
        // on its standard output, as dup2 does not pass the flag on.
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw std::system_error(errno, std::generic_category(), "pipe2");
        read = fds[0];
        write = fds[1];
    }
    ~Pipe() {
        close_write();
        if (read >= 0)
            ::close(read);
    }
    // Resetting to -1 makes a second call harmless, which the destructor relies on after an
    // explicit close.
    void close_write() {
        if (write >= 0)
            ::close(write);
        write = -1;
    }
};

constexpr const char* kAddressVariable = "DBUS_SYSTEM_BUS_ADDRESS";

} // namespace

ScopedSystemBusAddress::ScopedSystemBusAddress(const std::string& address) {
    // Copied into a string, because the setenv below may invalidate the pointer from getenv. An
    // unset variable leaves previous_ empty, so that the destructor removes the variable instead
    // of setting it to an empty value.
    if (const char* value = std::getenv(kAddressVariable))
        previous_ = value;
    ::setenv(kAddressVariable, address.c_str(), 1);
}

// Restores what was there at construction, so nested instances have to end in reverse order.
ScopedSystemBusAddress::~ScopedSystemBusAddress() {
    if (previous_)
        ::setenv(kAddressVariable, previous_->c_str(), 1);
    else
        ::unsetenv(kAddressVariable);
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& log_file,
                           int stdout_fd) {
    // Everything the child needs is prepared before fork: after it only async-signal-safe calls.
    std::vector<char*> args;
    // The pointers refer to the caller's strings, which stay alive throughout the constructor.
    // execv takes non-const pointers but does not write through them.
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // Opened for appending, so a daemon that is restarted adds to the log of the one before it.
    const int log = ::open(log_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log < 0)
        throw std::system_error(errno, std::generic_category(), "open " + log_file.string());
    const pid_t parent = ::getpid();

    pid_ = ::fork();
    // On Linux the death signal follows the thread that forked, not the whole process: a child
    // made on a short-lived thread is killed when that thread ends.
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that dies after prctl. If it died between fork and
        // prctl, the child already has another parent and leaves by itself.
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(stdout_fd >= 0 ? stdout_fd : log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    // Saved at once, since the close that follows may overwrite errno.
    const int fork_errno = errno;
    ::close(log);
    if (pid_ < 0)
        throw std::system_error(fork_errno, std::generic_category(), "fork");
}

ChildProcess::~ChildProcess() {
    signal_and_reap(SIGKILL);
}

// With SIGKILL it blocks in waitpid until the child is gone. Any other signal is followed by a
// check every 10 ms. Either way the child is reaped on return, and a further call does nothing.
void ChildProcess::signal_and_reap(int signal_number) {
    // Besides making repeated calls harmless, this keeps kill() from ever getting -1, which would
    // signal every process the user may signal.
    if (pid_ <= 0)
        return;
    ::kill(pid_, signal_number);
    // A polite signal gets a generous while to be obeyed; then the process is killed.
    const auto deadline = std::chrono::steady_clock::now() + kGenerousBound;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, signal_number == SIGKILL ? 0 : WNOHANG);
        // An error other than EINTR, such as there being no such child, cannot be cured by waiting
        // longer, so it ends the loop too.
        if (done == pid_ || (done < 0 && errno != EINTR))
            break;
        if (done == 0 && std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        if (done == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Once reaped, the number may be given to an unrelated process, so it must not be signalled
    // again.
    pid_ = -1;
}

// Returns the line without its newline. Time running out, end of file and a read error all give an
// empty result, and a line begun but not finished by then is dropped.
std::optional<std::string> read_line(int fd, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::string line;
    for (;;) {
        // Worked out anew for each byte, so the bound covers the whole line and a slow trickle of
        // bytes cannot stretch it.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // A negative timeout would make poll wait without limit. Rounding down to whole
        // milliseconds means that less than 1 ms left, or a bound of zero, returns here without
        // looking at the descriptor.
        if (left.count() <= 0)
            return std::nullopt;
        pollfd pfd{fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        // Reads one byte at a time because nothing is buffered between calls: whatever follows the
        // newline has to stay in the pipe for the next call.
        char c = 0;
        const auto n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        if (c == '\n')
            return line;
        line.push_back(c);
    }
}

PrivateBus::PrivateBus() : folder_(make_temp_folder()) {
    std::filesystem::create_directory(folder_ / "services");
    {
        // The inner scope closes the file, which flushes it, before the daemon is started and
        // reads it.
        std::ofstream config(folder_ / "bus.conf");
        // Any client may own any name here, which lets the mocks take the names of BlueZ and
        // logind. The bus type is session, yet clients reach it as the system bus through the
        // environment variable.
        config << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                  " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                  "<busconfig>\n"
                  "  <type>session</type>\n"
                  "  <listen>unix:path="
               << (folder_ / "bus").string()
               << "</listen>\n"
                  "  <auth>EXTERNAL</auth>\n"
                  "  <servicedir>"
               << (folder_ / "services").string()
               << "</servicedir>\n"
                  "  <policy context=\"default\">\n"
                  "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                  "    <allow eavesdrop=\"true\"/>\n"
                  "    <allow own=\"*\"/>\n"
                  "  </policy>\n"
                  "</busconfig>\n";
    }
    {
        // Makes org.bluez activatable, but the command only creates a file and never takes the
        // name. A client that triggers activation thus leaves a trace, which
        // bluez_activation_requested() looks for.
        std::ofstream service(folder_ / "services" / "org.bluez.service");
        service << "[D-BUS Service]\nName=org.bluez\nExec=/bin/sh -c 'touch "
                << (folder_ / "bluez-activation-requested").string() << "'\n";
    }

    // The order is fixed: start_daemon sets address_, the variable then publishes it, and only
    // then can the connection find this bus.
    start_daemon();
    address_in_use_.emplace(address_);
    connection_ = sdbus::createSystemBusConnection();
}

void PrivateBus::start_daemon() {
    Pipe address_pipe;
    daemon_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/dbus-daemon", "--config-file=" + (folder_ / "bus.conf").string(),
                                 "--nofork", "--print-address=1"},
        folder_ / "dbus-daemon.log", address_pipe.write);
    // While this process held a write end, a daemon that died would cause no end of file, and
    // read_line would wait out its whole bound.
    address_pipe.close_write();
    auto address = read_line(address_pipe.read, kGenerousBound);
    if (!address || address->empty())
        throw std::runtime_error("dbus-daemon did not print its address; see " +
                                 (folder_ / "dbus-daemon.log").string());
    // Named without the daemon's guid, so the same address still names the bus once restarted.
    address_ = "unix:path=" + (folder_ / "bus").string();
    // The daemon prints its address with the guid after a comma, as in unix:path=/x/bus,guid=...,
    // so the comma makes sure that the path matches in full and not just as a prefix.
    if (!address->starts_with(address_ + ","))
        throw std::runtime_error("dbus-daemon listens elsewhere: " + *address);
}

// The connection goes before the daemon it talks to, and the folder goes last, as it holds the
// daemon's socket and log. The error_code overload keeps a failed removal from throwing out of the
// destructor.
PrivateBus::~PrivateBus() {
    connection_.reset();
    daemon_.reset();
    address_in_use_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

// The address does not change, so the environment variable stays as it is. sdbus objects and
// proxies refer to the connection they were made on, so those made on the old one must be gone
// before this call.
void PrivateBus::restart_daemon() {
    connection_.reset();
    daemon_->signal_and_reap(SIGKILL);
    // The killed daemon left its socket file, which a new one cannot bind over.
    std::filesystem::remove(folder_ / "bus");
    start_daemon();
    connection_ = sdbus::createSystemBusConnection();
}

bool PrivateBus::name_has_owner(const std::string& name) {
    auto proxy = sdbus::createProxy(*connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    bool owned = false;
    proxy->callMethod("NameHasOwner")
        .onInterface("org.freedesktop.DBus")
        .withArguments(name)
        .storeResultsTo(owned);
    return owned;
}

// Waits for a name to appear or, with `owned` false, to vanish. The name is checked at least once,
// even with a bound of zero.
bool PrivateBus::wait_for_name(const std::string& name, bool owned, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (name_has_owner(name) != owned) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool PrivateBus::bluez_activation_requested() const {
    return std::filesystem::exists(folder_ / "bluez-activation-requested");
}

// Leaves the socket file and connection_ in place, as after a crash. The destructor can still run
// afterwards, since reaping an already reaped child does nothing.
void PrivateBus::kill_daemon() {
    daemon_->signal_and_reap(SIGKILL);
}

DbusMock::DbusMock(PrivateBus& bus, const std::string& template_name, const std::string& bus_name)
    : bus_(bus), bus_name_(bus_name) {
    const auto log = bus.folder() / (template_name + ".log");
    process_ =
        std::make_unique<ChildProcess>(std::vector<std::string>{"/usr/bin/python3", "-m", "dbusmock",
                                                                "--system", "--template", template_name},
                                       log);
    // Owning the name is the sign that the mock can take calls. If this throws, process_ is
    // already set, so its destructor kills the child.
    if (!bus.wait_for_name(bus_name, true))
        throw std::runtime_error("python-dbusmock did not take " + bus_name + "; see " + log.string());
}

DbusMock::~DbusMock() = default;

void DbusMock::kill() {
    process_->signal_and_reap(SIGKILL);
    // The bus drops the name only after noticing the closed connection, a moment after the process
    // has died. Without the wait a test could still see the old owner.
    bus_.wait_for_name(bus_name_, false);
}

std::vector<std::vector<sdbus::Variant>> DbusMock::calls(const std::string& path, const std::string& method) {
    auto reply = call(path, "org.freedesktop.DBus.Mock", "GetMethodCalls", method);
    std::vector<sdbus::Struct<std::uint64_t, std::vector<sdbus::Variant>>> logged;
    reply >> logged;
    std::vector<std::vector<sdbus::Variant>> result;
    // Each entry pairs a number with the call's arguments; only the arguments are kept, in the
    // order logged.
    for (const auto& entry : logged)
        result.push_back(entry.get<1>());
    return result;
}

std::vector<std::string> DbusMock::method_names(const std::string& path) {
    auto reply = call(path, "org.freedesktop.DBus.Mock", "GetCalls");
    std::vector<sdbus::Struct<std::uint64_t, std::string, std::vector<sdbus::Variant>>> logged;
    reply >> logged;
    std::vector<std::string> names;
    // Entries have three fields here, so index 1 is the method's name, whereas in calls() it is
    // the arguments.
    for (const auto& entry : logged)
        names.push_back(entry.get<1>());
    return names;
}

void DbusMock::set_method(const std::string& path, const std::string& interface, const std::string& method,
                          const std::string& in_signature, const std::string& python_code) {
    // The empty string is the signature of the result: methods added this way return nothing.
    call(path, "org.freedesktop.DBus.Mock", "AddMethod", interface, method, in_signature, std::string(),
         python_code);
}

void DbusMock::update_properties(const std::string& path, const std::string& interface,
                                 const std::map<std::string, sdbus::Variant>& properties) {
    call(path, "org.freedesktop.DBus.Mock", "UpdateProperties", interface, properties);
}

void DbusMock::emit_signal(const std::string& path, const std::string& interface, const std::string& name,
                           const std::string& signature, const std::vector<sdbus::Variant>& arguments) {
    call(path, "org.freedesktop.DBus.Mock", "EmitSignal", interface, name, signature, arguments);
}

std::string BluezMock::add_adapter(const std::string& device_name) {
    auto reply = call("/", "org.bluez.Mock", "AddAdapter", device_name, std::string("test host"));
    std::string path;
    reply >> path;
    return path;
}

void BluezMock::remove_adapter(const std::string& device_name) {
    call("/", "org.bluez.Mock", "RemoveAdapter", device_name);
}

// Goes through the standard Properties interface, as any client would. It takes the object path
// returned by add_adapter, whereas add_device and remove_adapter take the adapter's device name.
void BluezMock::set_powered(const std::string& adapter_path, bool powered) {
    call(adapter_path, "org.freedesktop.DBus.Properties", "Set", std::string("org.bluez.Adapter1"),
         std::string("Powered"), sdbus::Variant(powered));
}

std::string BluezMock::add_device(const std::string& adapter_device_name, const std::string& address,
                                  const std::string& name) {
    auto reply = call("/", "org.bluez.Mock", "AddDevice", adapter_device_name, address, name);
    std::string path;
    reply >> path;
    return path;
}

SilentBluetoothd::SilentBluetoothd(PrivateBus& bus) {
    Pipe output;
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/python3", LM_REPO_DIR "/tests/dbus/silent-bluetoothd"},
        bus.folder() / "silent-bluetoothd.log", output.write);
    output.close_write();
    // Takes the read end out of the Pipe, which would otherwise close it when the constructor
    // ends; wait_for_calls goes on reading from it.
    output_ = std::exchange(output.read, -1);
    if (read_line(output_, kGenerousBound) != std::optional<std::string>("ready"))
        throw std::runtime_error("the silent bluetoothd did not start; see " +
                                 (bus.folder() / "silent-bluetoothd.log").string());
}

SilentBluetoothd::~SilentBluetoothd() {
    // The process is stopped before its pipe is closed, so it cannot write to a pipe without a
    // reader.
    process_.reset();
    ::close(output_);
}

// Counts run over the object's whole lifetime, not from this call. Lines for other methods are
// counted on the way: waiting for two A while A, B, A arrive returns true after the third line,
// and a later wait for one B succeeds at once.
bool SilentBluetoothd::wait_for_calls(const std::string& method, std::size_t count,
                                      std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (calls_[method] < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Once the time is up this passes zero, for which read_line gives an empty result, so the
        // wait ends as failed.
        auto line = read_line(output_, std::max(left, std::chrono::milliseconds(0)));
        if (!line)
            return false;
        ++calls_[*line];
    }
    return true;
}

UnansweringBus::UnansweringBus() : folder_(make_temp_folder()) {
    const auto path = (folder_ / "bus").string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path that just fills sun_path is refused too, because one byte must stay zero to end it;
    // the copy below adds no terminator of its own.
    if (path.size() >= sizeof address.sun_path)
        throw std::runtime_error("socket path too long: " + path);
    std::copy(path.begin(), path.end(), address.sun_path);
    socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Connections wait in the backlog, never accepted: the client's handshake gets no answer.
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket_, 16) != 0)
        throw std::system_error(errno, std::generic_category(), "listening on " + path);
    // Published only once the socket is listening, so a client that connects is queued rather than
    // refused.
    address_.emplace("unix:path=" + path);
}

UnansweringBus::~UnansweringBus() {
    address_.reset();
    ::close(socket_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

FakeSensor::FakeSensor() : folder_(make_temp_folder()) {
    Pipe output;
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/python3", LM_REPO_DIR "/tools/fake-sensor"},
        folder_ / "fake-sensor.log", output.write);
    output.close_write();
    const std::string prefix = std::string(kAddressVariable) + "=";
    for (;;) {
        // The bound applies to each line, not to the whole search; lines before the address are
        // skipped.
        auto line = read_line(output.read, kGenerousBound);
        if (!line)
            throw std::runtime_error("tools/fake-sensor printed no bus address; see " +
                                     (folder_ / "fake-sensor.log").string());
        // From DBUS_SYSTEM_BUS_ADDRESS=unix:path=/x the part after the equals sign, unix:path=/x,
        // becomes the address.
        if (line->starts_with(prefix)) {
            address_ = line->substr(prefix.size());
            break;
        }
    }
    address_in_use_.emplace(address_);
}

FakeSensor::~FakeSensor() {
    // The fake sensor takes its bus and its BlueZ down with it on SIGTERM.
    process_->signal_and_reap(SIGTERM);
    address_in_use_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

} // namespace dbustest
