// The program's diagnostic log: level, category, message. Backends route it (Qt's logging
// categories, or a list the tests read); without a sink it goes to standard error.
// SPDX-License-Identifier: MIT
#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace platform::log {

enum class Level { Debug, Info, Warning, Error };

// Categories in use, so a rule such as QT_LOGGING_RULES="lm.bluetooth.debug=true" names them.
inline constexpr std::string_view bluetooth = "lm.bluetooth";
inline constexpr std::string_view power = "lm.power";
inline constexpr std::string_view settings = "lm.settings";
inline constexpr std::string_view storage = "lm.storage";
inline constexpr std::string_view markup = "lm.markup";
inline constexpr std::string_view ui = "lm.ui";

class Sink {
public:
    virtual ~Sink() = default;
    // Called from any thread, never re-entrantly for one sink.
    virtual void write(Level level, std::string_view category, std::string_view message) = 0;
};

// Installs `sink` (none: standard error) and returns the one it replaces. The sink must outlive
// its installation.
Sink* set_sink(Sink* sink);

void write(Level level, std::string_view category, std::string_view message);
inline void debug(std::string_view category, std::string_view message) {
    write(Level::Debug, category, message);
}
inline void info(std::string_view category, std::string_view message) {
    write(Level::Info, category, message);
}
inline void warning(std::string_view category, std::string_view message) {
    write(Level::Warning, category, message);
}
inline void error(std::string_view category, std::string_view message) {
    write(Level::Error, category, message);
}

// The text of an errno value, for messages.
std::string errno_text(int error_number);

// A fault that can persist across many retries (bluetoothd absent, an adapter off): logged when it
// begins and when it ends, not on every retry. A different fault replacing an active one is a new
// beginning. Safe from any thread.
class Condition {
public:
    explicit Condition(std::string_view category) : category_(category) {}

    // Logs `message` unless this very fault is already active.
    void begin(Level level, std::string_view fault, std::string_view message);
    // Logs `message` at Info if a fault was active, and clears it.
    void end(std::string_view message);
    bool active() const;

private:
    std::string_view category_;
    mutable std::mutex mutex_;
    std::string fault_;
    bool active_ = false;
};

} // namespace platform::log
