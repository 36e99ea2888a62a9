// Settings texts kept in a QSettings INI file, exactly as written.
// SPDX-License-Identifier: MIT
#include "platform/qt/QtSettingsStore.h"

#include <QByteArray>
#include <QStandardPaths>
#include <QVariant>

namespace platform::qt {

namespace {

QString to_qstring(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// True when the text holds a surrogate without its partner: such a text has no UTF-8 form, and the
// INI file is UTF-8.
bool has_lone_surrogate(const std::u16string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                ++i;
                continue;
            }
            return true;
        }
        if (c >= 0xDC00 && c <= 0xDFFF)
            return true;
    }
    return false;
}

// A text that cannot go into the file as UTF-8 is kept as its UTF-16 code units (little-endian),
// which QSettings writes as a byte array; a plain text that looks like one is escaped by QSettings
// itself, so the two never mix.
QVariant encode(const std::u16string& text) {
    if (!has_lone_surrogate(text))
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
    return value.toString().toStdU16String();
}

} // namespace

QString QtSettingsStore::default_file() {
    // Named here rather than taken from the application's name, so every process of the program
    // (and the tools that read its settings) finds the same file.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/level-monitor/level-monitor.ini");
}

QtSettingsStore::QtSettingsStore() : QtSettingsStore(default_file()) {}

QtSettingsStore::QtSettingsStore(const QString& file) : settings_(file, QSettings::IniFormat) {}

bool QtSettingsStore::has(const std::u16string& key) const {
    std::lock_guard lock(mutex_);
    return settings_.contains(to_qstring(key));
}

std::optional<std::u16string> QtSettingsStore::get(const std::u16string& key) const {
    std::lock_guard lock(mutex_);
    QVariant value = settings_.value(to_qstring(key));
    if (!value.isValid())
        return std::nullopt;
    return decode(value);
}

void QtSettingsStore::set(const std::u16string& key, const std::u16string& value) {
    std::lock_guard lock(mutex_);
    settings_.setValue(to_qstring(key), encode(value));
    settings_.sync();
}

} // namespace platform::qt
