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
    QString text = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
    switch (level) {
    case log::Level::Debug:
        if (cat.isDebugEnabled())
            QMessageLogger(nullptr, 0, nullptr, cat.categoryName()).debug().noquote() << text;
        break;
    case log::Level::Info:
        if (cat.isInfoEnabled())
            QMessageLogger(nullptr, 0, nullptr, cat.categoryName()).info().noquote() << text;
        break;
    case log::Level::Warning:
        if (cat.isWarningEnabled())
            QMessageLogger(nullptr, 0, nullptr, cat.categoryName()).warning().noquote() << text;
        break;
    case log::Level::Error:
        if (cat.isCriticalEnabled())
            QMessageLogger(nullptr, 0, nullptr, cat.categoryName()).critical().noquote() << text;
        break;
    }
}

} // namespace platform::qt
