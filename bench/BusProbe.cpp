// Preloaded by bench/run into a D-Bus subscriber: counts the PropertiesChanged signals that reach
// its handlers, the same way for the program and for the baseline.
// SPDX-License-Identifier: MIT
//
// sdbus-c++ installs every match through sd-bus; this library stands in front of sd-bus's
// sd_bus_add_match and sd_bus_match_signal, wraps the handler, and counts each signal of the
// Properties interface handed to a wrapped handler. On SIGUSR1 it appends "signals <count>" to
// the file named by LM_BENCH_BUS_OUT (standard error without it).
#include <systemd/sd-bus.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<std::uint64_t> signals_seen{0};
int out_fd = STDERR_FILENO;

struct Wrapped {
    sd_bus_message_handler_t handler;
    void* userdata;
};

int counting_handler(sd_bus_message* message, void* userdata, sd_bus_error* error) {
    auto* wrapped = static_cast<Wrapped*>(userdata);
    if (sd_bus_message_is_signal(message, "org.freedesktop.DBus.Properties", "PropertiesChanged") > 0)
        signals_seen.fetch_add(1, std::memory_order_relaxed);
    return wrapped->handler ? wrapped->handler(message, wrapped->userdata, error) : 0;
}

void* wrap(sd_bus_message_handler_t handler, void* userdata) {
    // Lives as long as the match may fire; the handful of matches a process makes are never freed.
    return new Wrapped{handler, userdata};
}

// Async-signal-safe: the number is formatted by hand and written with one write(2).
void report(int) {
    char text[40] = "signals ";
    char digits[24];
    int n = 0;
    std::uint64_t value = signals_seen.load(std::memory_order_relaxed);
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    std::size_t length = 8;
    while (n > 0)
        text[length++] = digits[--n];
    text[length++] = '\n';
    [[maybe_unused]] auto written = ::write(out_fd, text, length);
}

[[maybe_unused]] const bool installed = [] {
    if (const char* path = std::getenv("LM_BENCH_BUS_OUT"))
        out_fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    struct sigaction action {};
    action.sa_handler = report;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);
    return true;
}();

template <typename F> F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// sd-bus may reach its own sd_bus_add_match from sd_bus_match_signal: a handler is wrapped once.
thread_local bool inside_wrapper = false;

struct Inside {
    Inside() { inside_wrapper = true; }
    ~Inside() { inside_wrapper = false; }
};

} // namespace

extern "C" {

int sd_bus_add_match(sd_bus* bus, sd_bus_slot** slot, const char* match, sd_bus_message_handler_t callback,
                     void* userdata) {
    static auto real = next<int (*)(sd_bus*, sd_bus_slot**, const char*, sd_bus_message_handler_t, void*)>(
        "sd_bus_add_match");
    if (inside_wrapper)
        return real(bus, slot, match, callback, userdata);
    Inside inside;
    return real(bus, slot, match, counting_handler, wrap(callback, userdata));
}

int sd_bus_match_signal(sd_bus* bus, sd_bus_slot** slot, const char* sender, const char* path,
                        const char* interface, const char* member, sd_bus_message_handler_t callback,
                        void* userdata) {
    static auto real = next<int (*)(sd_bus*, sd_bus_slot**, const char*, const char*, const char*,
                                    const char*, sd_bus_message_handler_t, void*)>("sd_bus_match_signal");
    if (inside_wrapper)
        return real(bus, slot, sender, path, interface, member, callback, userdata);
    Inside inside;
    return real(bus, slot, sender, path, interface, member, counting_handler, wrap(callback, userdata));
}

} // extern "C"
