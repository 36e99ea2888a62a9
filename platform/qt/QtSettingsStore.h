// Per-application settings in an INI file under the user's config folder.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Backend.h"

#include <QSettings>
#include <QString>

#include <mutex>

namespace platform::qt {

class QtSettingsStore final : public SettingsStore {
public:
    // The store of the running user: "level-monitor.ini" in the application's config folder.
    QtSettingsStore();
    explicit QtSettingsStore(const QString& file);

    bool has(const std::u16string& key) const override;
    std::optional<std::u16string> get(const std::u16string& key) const override;
    // Written through to the file at once, so the next run reads it even after a crash.
    void set(const std::u16string& key, const std::u16string& value) override;

    QString file_name() const { return settings_.fileName(); }
    static QString default_file();

private:
    mutable std::mutex mutex_; // one QSettings object is not safe to share between threads
    mutable QSettings settings_;
};

} // namespace platform::qt
