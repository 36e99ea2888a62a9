// Name and path texts of a file.
// SPDX-License-Identifier: MIT
#include "platform/storage/StorageFile.h"
#include "platform/text/Unicode.h"

#include "platform/storage/FileIO.h"

namespace platform::storage {

std::u16string StorageFile::Name() const {
    return unicode::utf8_to_utf16_lossy(path_.filename().native());
}

std::u16string StorageFile::Path() const {
    return unicode::utf8_to_utf16_lossy(path_.native());
}

} // namespace platform::storage
