// Routes log lines to the installed sink or to standard error.
// SPDX-License-Identifier: MIT
#include "platform/log/Log.h"

#include <cstdio>
#include <cstring>
#include <system_error>

namespace platform::log {

namespace {

std::mutex g_mutex; // serialises sink changes and writes, so a sink is never called re-entrantly
Sink* g_sink = nullptr;

const char* level_name(Level level) {
    switch (level) {
    case Level::Debug:
        return "debug";
    case Level::Info:
        return "info";
    case Level::Warning:
        return "warning";
    case Level::Error:
        return "error";
    }
    return "?";
}

} // namespace

Sink* set_sink(Sink* sink) {
    std::lock_guard lock(g_mutex);
    Sink* previous = g_sink;
    g_sink = sink;
    return previous;
}

void write(Level level, std::string_view category, std::string_view message) {
    std::lock_guard lock(g_mutex);
    if (g_sink != nullptr) {
        g_sink->write(level, category, message);
        return;
    }
    if (level == Level::Debug)
        return;
    std::fprintf(stderr, "%.*s: %s: %.*s\n", static_cast<int>(category.size()), category.data(),
                 level_name(level), static_cast<int>(message.size()), message.data());
}

std::string errno_text(int error_number) {
    // strerror_r comes in two flavours; std::error_code's message is the portable thread-safe form.
    return std::error_code(error_number, std::generic_category()).message();
}

void Condition::begin(Level level, std::string_view fault, std::string_view message) {
    {
        std::lock_guard lock(mutex_);
        if (active_ && fault_ == fault)
            return;
        active_ = true;
        fault_ = fault;
    }
    write(level, category_, message);
}

void Condition::end(std::string_view message) {
    {
        std::lock_guard lock(mutex_);
        if (!active_)
            return;
        active_ = false;
        fault_.clear();
    }
    write(Level::Info, category_, message);
}

bool Condition::active() const {
    std::lock_guard lock(mutex_);
    return active_;
}

} // namespace platform::log
