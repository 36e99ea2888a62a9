// A stand-in for bluetoothd on a private bus that sends advertisements at a chosen rate, for
// bench/run: one adapter, a number of tilt sensors, and a PropertiesChanged signal per
// advertisement, sent on a steady schedule from one thread.
// SPDX-License-Identifier: MIT
//
// Usage: bench_bluez <devices>    (on the bus of DBUS_SYSTEM_BUS_ADDRESS, as org.bluez)
// Prints "ready" once the name is owned, "discovery-started" / "discovery-stopped" as clients ask.
// Reads commands on standard input, one a line:
//   emit <per-second> <seconds> <log-file or ->
//       sends that many advertisements a second (or a range such as 6-7: intervals drawn between
//       1/7 and 1/6 s), device after device, for that long, then prints
//       "emitted <count> <seconds taken> <most ms behind schedule>"; with a log file, one "<ns> <x> <y>" line
//       per advertisement of the first device, with the tilt values its name carries.
// Ends when standard input closes.
#include <sdbus-c++/sdbus-c++.h>

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kAdapterPath = "/org/bluez/hci0";
constexpr const char* kDeviceInterface = "org.bluez.Device1";
constexpr const char* kAdapterInterface = "org.bluez.Adapter1";

std::int64_t now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// A sawtooth in steps of `step` from -limit to +limit: an advertisement's tilt comes back only
// after 2 * limit / step others, so each painted value names the advertisement it shows.
std::int32_t sawtooth(std::uint64_t sequence, std::int32_t limit, std::int32_t step) {
    const std::uint64_t values = static_cast<std::uint64_t>(2 * limit / step + 1);
    return static_cast<std::int32_t>(-limit + step * static_cast<std::int64_t>(sequence % values));
}

// The sensor's local name: "QTV", ID, X and Y in 0.01 mm/m, temperature 24.3 C, battery good,
// and a changing last character.
std::string sensor_name(int id, std::int32_t x, std::int32_t y, std::uint64_t sequence) {
    char name[32];
    std::snprintf(name, sizeof name, "QTV%02d%05d%05d24n3%d", id, static_cast<int>(x), static_cast<int>(y),
                  static_cast<int>(sequence % 10));
    return name;
}

struct Device {
    std::string path;
    int id = 1;
    std::unique_ptr<sdbus::IObject> object;
};

struct Emission {
    bool active = false;
    // Each advertisement comes this long after the one before, drawn evenly from the range: a
    // real sensor's interval wanders, so its phase against the page's ticks does too.
    std::int64_t shortest_ns = 0;
    std::int64_t longest_ns = 0;
    std::int64_t start_ns = 0;
    std::int64_t next_ns = 0;
    std::int64_t end_ns = 0;
    std::uint64_t sent = 0;
    std::int64_t max_lag_ns = 0;
    std::FILE* log = nullptr;
};

class MockBluez {
public:
    explicit MockBluez(int devices) : connection_(sdbus::createSystemBusConnection("org.bluez")) {
        // sd-bus answers GetManagedObjects itself from the objects' registered properties.
        root_ = sdbus::createObject(*connection_, "/");
        root_->addObjectManager();
        for (int i = 0; i < devices; ++i) {
            Device device;
            char path[64];
            std::snprintf(path, sizeof path, "%s/dev_C0_FF_EE_00_%02X_%02X", kAdapterPath, i / 256, i % 256);
            device.path = path;
            // Device 0 is the sensor the page watches (ID 01); the others are sensors nearby, each
            // with an ID of its own (02 to 99, then 00) while there are IDs left.
            device.id = (i + 1) % 100;
            device.object = sdbus::createObject(*connection_, device.path);
            const int id = device.id;
            device.object->registerProperty(
                kDeviceInterface, "Name", "s",
                [id](sdbus::PropertyGetReply& reply) { reply << sensor_name(id, 0, 0, 0); });
            device.object->registerProperty(
                kDeviceInterface, "RSSI", "n",
                [](sdbus::PropertyGetReply& reply) { reply << static_cast<std::int16_t>(-60); });
            device.object->registerProperty(
                kDeviceInterface, "Adapter", "o",
                [](sdbus::PropertyGetReply& reply) { reply << sdbus::ObjectPath(kAdapterPath); });
            device.object->finishRegistration();
            devices_.push_back(std::move(device));
        }

        adapter_ = sdbus::createObject(*connection_, kAdapterPath);
        adapter_->registerMethod(kAdapterInterface, "SetDiscoveryFilter", "a{sv}", "",
                                 [](sdbus::MethodCall call) { call.createReply().send(); });
        adapter_->registerMethod(kAdapterInterface, "StartDiscovery", "", "", [](sdbus::MethodCall call) {
            call.createReply().send();
            say("discovery-started");
        });
        adapter_->registerProperty(kAdapterInterface, "Powered", "b",
                                   [](sdbus::PropertyGetReply& reply) { reply << true; });
        adapter_->registerMethod(kAdapterInterface, "StopDiscovery", "", "", [](sdbus::MethodCall call) {
            call.createReply().send();
            say("discovery-stopped");
        });
        adapter_->finishRegistration();
    }

    int run() {
        say("ready");
        std::string pending;
        for (;;) {
            while (connection_->processPendingRequest()) {
            }
            if (emission_.active)
                emit_due();

            const auto data = connection_->getEventLoopPollData();
            pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {data.fd, data.events, 0}};
            int timeout_ms = -1;
            if (auto relative = data.getRelativeTimeout())
                timeout_ms = static_cast<int>(std::min<std::int64_t>(relative->count() / 1000, 1000));
            if (emission_.active) {
                // Up to the next advertisement's moment, rounded up to the millisecond: a flood
                // goes out in batches, one a millisecond, rather than spinning between signals.
                const std::int64_t wait = std::min(emission_.next_ns, emission_.end_ns) - now_ns();
                const int wait_ms = static_cast<int>(std::max<std::int64_t>(0, (wait + 999'999) / 1'000'000));
                timeout_ms = timeout_ms < 0 ? wait_ms : std::min(timeout_ms, wait_ms);
            }
            if (::poll(fds, 2, timeout_ms) < 0 && errno != EINTR)
                return 1;
            if (fds[0].revents & (POLLIN | POLLHUP)) {
                char buffer[256];
                const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
                if (n <= 0)
                    return 0;
                pending.append(buffer, static_cast<std::size_t>(n));
                for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                    command(pending.substr(0, end));
                    pending.erase(0, end + 1);
                }
            }
        }
    }

private:
    static void say(const std::string& text) {
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
    }

    void command(const std::string& line) {
        std::istringstream in(line);
        std::string verb, rate, log;
        double seconds = 0;
        in >> verb >> rate >> seconds >> log;
        // The rate is a number a second, or a range "6-7" for an interval drawn from 1/7 to 1/6 s.
        double highest = 0, lowest = 0;
        const auto dash = rate.find('-', 1);
        try {
            highest = std::stod(rate.substr(0, dash));
            lowest = dash == std::string::npos ? highest : std::stod(rate.substr(dash + 1));
        } catch (const std::exception&) {
        }
        if (lowest > highest)
            std::swap(lowest, highest);
        if (verb != "emit" || lowest <= 0 || seconds <= 0) {
            say("error unknown command: " + line);
            return;
        }
        emission_ = Emission{};
        emission_.active = true;
        emission_.shortest_ns = static_cast<std::int64_t>(1e9 / highest);
        emission_.longest_ns = static_cast<std::int64_t>(1e9 / lowest);
        emission_.start_ns = emission_.next_ns = now_ns();
        emission_.end_ns = emission_.start_ns + static_cast<std::int64_t>(seconds * 1e9);
        if (!log.empty() && log != "-")
            emission_.log = std::fopen(log.c_str(), "w");
    }

    void emit_due() {
        const std::int64_t now = now_ns();
        // How late the first of a batch is: a sender that cannot keep up shows here.
        if (emission_.next_ns <= now && emission_.next_ns < emission_.end_ns)
            emission_.max_lag_ns = std::max(emission_.max_lag_ns, now - emission_.next_ns);
        while (emission_.next_ns <= now && emission_.next_ns < emission_.end_ns) {
            advertise(emission_.sent++);
            std::uniform_int_distribution<std::int64_t> interval(emission_.shortest_ns, emission_.longest_ns);
            emission_.next_ns += interval(random_);
        }
        if (now >= emission_.end_ns) {
            // What is still queued for the bus goes out before the count is reported.
            connection_->processPendingRequest();
            const double taken = static_cast<double>(now_ns() - emission_.start_ns) / 1e9;
            if (emission_.log)
                std::fclose(emission_.log);
            char text[96];
            std::snprintf(text, sizeof text, "emitted %" PRIu64 " %.3f %.1f", emission_.sent, taken,
                          static_cast<double>(emission_.max_lag_ns) / 1e6);
            emission_ = Emission{};
            say(text);
        }
    }

    void advertise(std::uint64_t sequence) {
        Device& device = devices_[sequence % devices_.size()];
        const std::uint64_t round = sequence / devices_.size();
        // Within the page's scale: the bubbles stop at seven divisions of 0.05 mm/m.
        const std::int32_t x = sawtooth(round, 45, 3);
        const std::int32_t y = sawtooth(round + 7, 30, 2);
        auto signal = device.object->createSignal("org.freedesktop.DBus.Properties", "PropertiesChanged");
        signal << kDeviceInterface;
        signal.openContainer("{sv}");
        signal.openDictEntry("sv") << "Name";
        signal.openVariant("s") << sensor_name(device.id, x, y, round);
        signal.closeVariant().closeDictEntry();
        signal.openDictEntry("sv") << "RSSI";
        signal.openVariant("n") << static_cast<std::int16_t>(-60 - static_cast<int>(round % 4));
        signal.closeVariant().closeDictEntry();
        signal.closeContainer();
        signal << std::vector<std::string>{};
        device.object->emitSignal(signal);
        if (emission_.log && &device == &devices_.front())
            std::fprintf(emission_.log, "%" PRId64 " %d %d\n", now_ns(), static_cast<int>(x),
                         static_cast<int>(y));
    }

    std::unique_ptr<sdbus::IConnection> connection_;
    std::unique_ptr<sdbus::IObject> root_;
    std::unique_ptr<sdbus::IObject> adapter_;
    std::vector<Device> devices_;
    Emission emission_;
    // A fixed seed: every run draws the same intervals.
    std::mt19937_64 random_{20240601};
};

} // namespace

int main(int argc, char** argv) {
    const int devices = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    try {
        MockBluez bluez(devices);
        return bluez.run();
    } catch (const sdbus::Error& error) {
        std::fprintf(stderr, "bench_bluez: %s\n", error.what());
        return 1;
    }
}
