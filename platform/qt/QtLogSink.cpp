// Routes the program's log into Qt's logging categories.
// SPDX-License-Identifier: MIT
#include "platform/qt/QtLogSink.h"

#include <QDebug>

namespace platform::qt {

QLoggingCategory& QtLogSink::category(std::string_view name) {
    auto found = categories_.find(name);
    if (found == categories_.end()) {
        auto [it, inserted] = categories_.emplace(std::string(name), Category{std::string(name), nullptr});
        // Debug lines stay off unless a logging rule turns them on, as Qt's own categories do.
        it->second.category = std::make_unique<QLoggingCategory>(it->second.name.c_str(), QtInfoMsg);
        found = it;
    }
    return *found->second.category;
}

void QtLogSink::write(log::Level level, std::string_view name, std::string_view message) {
    // Called under the log's own lock, so the category map needs none of its own.
    const QLoggingCategory& cat = category(name);
    QtMsgType type = QtCriticalMsg;
    switch (level) {
    case log::Level::Debug:
        type = QtDebugMsg;
        break;
    case log::Level::Info:
        type = QtInfoMsg;
        break;
    case log::Level::Warning:
        type = QtWarningMsg;
        break;
    case log::Level::Error:
        type = QtCriticalMsg;
        break;
    }
    if (!cat.isEnabled(type))
        return;
    const QMessageLogContext context(nullptr, 0, nullptr, cat.categoryName());
    qt_message_output(type, context,
                      QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())));
}

} // namespace platform::qt
