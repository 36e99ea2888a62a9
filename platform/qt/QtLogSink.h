// Routes the program's log into Qt's logging categories, so QT_LOGGING_RULES and the journal apply.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/log/Log.h"

#include <QLoggingCategory>

#include <map>
#include <memory>
#include <string>

namespace platform::qt {

class QtLogSink final : public log::Sink {
public:
    void write(log::Level level, std::string_view category, std::string_view message) override;

private:
    struct Category {
        std::string name; // QLoggingCategory keeps the pointer, so the text lives here
        std::unique_ptr<QLoggingCategory> category;
    };
    QLoggingCategory& category(std::string_view name);
    std::map<std::string, Category, std::less<>> categories_;
};

} // namespace platform::qt
