// Settings texts kept in a QSettings INI file, exactly as written.
// SPDX-License-Identifier: MIT
#include "platform/qt/QtSettingsStore.h"

#include "platform/qt/QtText.h"
#include "platform/text/Unicode.h"

#include <QByteArray>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace platform::qt {

namespace {

bool has_lone_surrogate(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (unicode::is_high_surrogate(text[i]) && i + 1 < text.size() &&
            unicode::is_low_surrogate(text[i + 1]))
            ++i;
        else if (unicode::is_high_surrogate(text[i]) || unicode::is_low_surrogate(text[i]))
            return true;
    }
    return false;
}

// Texts that the INI file cannot carry as they are: a lone surrogate has no UTF-8 form, and Qt's
// INI reader takes a value's leading U+FEFF for a byte-order mark and drops it. Such a text is kept
// as its UTF-16 code units (little-endian), which QSettings writes as a byte array; a plain text
// that looks like one is escaped by QSettings itself, so the two never mix. Every other text stays
// a plain INI string, so files written before read back as they did.
QVariant encode(const std::u16string& text) {
    if (!text.starts_with(u'\uFEFF') && !has_lone_surrogate(text))
        return to_qstring(text);
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(text.size() * 2));
    for (char16_t c : text) {
        bytes.append(static_cast<char>(c & 0xFF));
        bytes.append(static_cast<char>(c >> 8));
    }
    return bytes;
}

std::u16string decode(const QVariant& value) {
    if (value.typeId() == QMetaType::QByteArray) {
        QByteArray bytes = value.toByteArray();
        std::u16string text;
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        return text;
    }
    return to_u16string(value.toString());
}

// A key as QSettings files it ("\" reads as "/", repeated and outer "/" are dropped), so a key read
// back from the file is found under the text it was written with.
std::u16string normal_key(std::u16string_view key) {
    std::u16string normal;
    for (char16_t c : key) {
        if (c == u'\\')
            c = u'/';
        if (c == u'/' && (normal.empty() || normal.back() == u'/'))
            continue;
        normal.push_back(c);
    }
    if (!normal.empty() && normal.back() == u'/')
        normal.pop_back();
    return normal;
}

std::filesystem::path to_path(const QString& file) {
    return std::filesystem::path(QFile::encodeName(file).toStdString());
}

std::string describe(const QString& file) {
    return file.toStdString();
}

// QSettings reports only that access failed; the cause is found by looking at the file the way
// the write needs it: a folder that can be made and written into, and a file that can be replaced.
// Empty when nothing stands in the way.
std::string write_obstacle(const std::filesystem::path& file) {
    std::error_code error;
    auto folder = file.parent_path();
    std::filesystem::create_directories(folder, error);
    if (error)
        return "its folder cannot be made: " + error.message();
    if (::access(folder.c_str(), W_OK) != 0)
        return "its folder: " + log::errno_text(errno);
    if (std::filesystem::is_directory(file, error))
        return "a folder stands in its place";
    if (::access(file.c_str(), F_OK) == 0 && ::access(file.c_str(), W_OK) != 0)
        return log::errno_text(errno);
    return {};
}

std::string read_obstacle(const std::filesystem::path& file) {
    std::error_code error;
    if (std::filesystem::is_directory(file, error))
        return "a folder stands in its place";
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return log::errno_text(errno);
    ::close(fd);
    return "no cause given";
}

} // namespace

QString QtSettingsStore::default_file() {
    // Named here rather than taken from the application's name, so every process of the program
    // (and the tools that read its settings) finds the same file.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/level-monitor/level-monitor.ini");
}

QtSettingsStore::QtSettingsStore() : QtSettingsStore(default_file()) {}

QtSettingsStore::QtSettingsStore(const QString& file) : file_(file) {
    {
        // Read once, here: afterwards the store answers from memory, and only its writer thread
        // touches the file.
        QSettings settings(file_, QSettings::IniFormat);
        for (const QString& key : settings.allKeys())
            values_.emplace(normal_key(to_u16string(key)), decode(settings.value(key)));
        switch (settings.status()) {
        case QSettings::NoError:
            break;
        case QSettings::AccessError:
            log::warning(log::settings, "cannot read the settings file " + describe(file_) + " (" +
                                            read_obstacle(to_path(file_)) +
                                            "); the stored settings are not used");
            break;
        case QSettings::FormatError:
            log::warning(log::settings, "the settings file " + describe(file_) +
                                            " is malformed; only the settings that could be read are used");
            break;
        }
    }
}

QtSettingsStore::~QtSettingsStore() {
    // A write that failed earlier gets one more try: the user may have mended the folder.
    writer_.post([this] { write_unwritten(); });
    writer_.stop(threading::WorkThread::Pending::Run);
}

bool QtSettingsStore::has(const std::u16string& key) const {
    std::lock_guard lock(mutex_);
    return values_.contains(normal_key(key));
}

std::optional<std::u16string> QtSettingsStore::get(const std::u16string& key) const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(normal_key(key));
    if (found == values_.end())
        return std::nullopt;
    return found->second;
}

void QtSettingsStore::set(const std::u16string& key, const std::u16string& value) {
    auto normal = normal_key(key);
    // QSettings keeps nothing under an empty key either.
    if (normal.empty())
        return;
    {
        std::lock_guard lock(mutex_);
        values_[normal] = value;
        unwritten_[normal] = value;
    }
    writer_.post([this] { write_unwritten(); });
}

void QtSettingsStore::flush() {
    writer_.wait_idle();
}

void QtSettingsStore::write_unwritten() {
    // Everything not yet in the file goes in one sync: later values of a key replace earlier ones,
    // and values a failed write left behind go with the new ones. A job that finds nothing left
    // was served by the one before it.
    Values batch;
    {
        std::lock_guard lock(mutex_);
        batch = unwritten_;
    }
    if (batch.empty() || !write(batch))
        return;
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : batch) {
        auto found = unwritten_.find(key);
        if (found != unwritten_.end() && found->second == value)
            unwritten_.erase(found);
    }
}

bool QtSettingsStore::write(const Values& batch) {
    // A QSettings of this thread alone: one object is not safe to share between threads, and one
    // made here has no events delivered on another thread's loop.
    QSettings settings(file_, QSettings::IniFormat);
    for (const auto& [key, value] : batch)
        settings.setValue(to_qstring(key), encode(value));
    settings.sync();
    // The status holds the first error the object met: a malformed file read before the write
    // shows as a format error even though the write went through, so the file is looked at.
    std::string obstacle;
    if (settings.status() != QSettings::NoError) {
        obstacle = write_obstacle(to_path(file_));
        if (obstacle.empty() && settings.status() == QSettings::AccessError)
            obstacle = "no cause given";
    }
    if (!obstacle.empty()) {
        write_fault_.begin(
            log::Level::Warning, obstacle,
            "cannot write the settings file " + describe(file_) + " (" + obstacle +
                "); the changes hold until the program ends and the write is tried again at the next change");
        return false;
    }
    write_fault_.end("the settings file " + describe(file_) + " is written again");
    return true;
}

} // namespace platform::qt
