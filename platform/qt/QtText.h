// The page's UTF-16 texts as QStrings and back, code unit for code unit.
// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

namespace platform::qt {

// Unlike QString::fromUtf16, which reads a leading U+FEFF as a byte-order mark (dropping it) and a
// leading U+FFFE as a swapped one (swapping every unit after it), this keeps both as characters of
// the text: a text crosses into Qt exactly as the page holds it.
inline QString to_qstring(std::u16string_view text) {
    return QStringView(text.data(), static_cast<qsizetype>(text.size())).toString();
}

inline std::u16string to_u16string(QStringView text) {
    return std::u16string(text.utf16(), static_cast<std::size_t>(text.size()));
}

} // namespace platform::qt
