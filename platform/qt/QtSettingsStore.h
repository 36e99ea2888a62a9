// Per-application settings in an INI file under the user's config folder.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Backend.h"
#include "platform/log/Log.h"
#include "platform/threading/WorkThread.h"

#include <QString>

#include <cstdint>
#include <map>
#include <mutex>

namespace platform::qt {

class QtSettingsStore final : public SettingsStore {
public:
    // The store of the running user: "level-monitor.ini" in the application's config folder.
    QtSettingsStore();
    // Reads the file at once; a file that cannot be read is logged and leaves the store empty.
    explicit QtSettingsStore(const QString& file);
    // Writes what is still waiting, so the next run reads every value this one set.
    ~QtSettingsStore() override;
    QtSettingsStore(const QtSettingsStore&) = delete;
    QtSettingsStore& operator=(const QtSettingsStore&) = delete;

    bool has(const std::u16string& key) const override;
    std::optional<std::u16string> get(const std::u16string& key) const override;
    // Every later read returns the value at once; the store's own thread writes it to the file
    // right after, in call order, so the caller (the UI thread) never waits on the disk. A write
    // that fails is logged and tried again with the next change and at the end.
    void set(const std::u16string& key, const std::u16string& value) override;

    // Waits until every earlier set has been tried against the file.
    void flush();

    QString file_name() const { return file_; }
    static QString default_file();

private:
    using Values = std::map<std::u16string, std::u16string>;
    // On the writer thread.
    void write_unwritten();
    bool write(const Values& batch);

    QString file_;
    mutable std::mutex mutex_; // held for copies in and out of the maps only, never across I/O
    Values values_;            // what every read returns
    Values unwritten_;         // set, but not yet in the file
    log::Condition write_fault_{log::settings};
    threading::WorkThread writer_; // last: its jobs use everything above
};

} // namespace platform::qt
