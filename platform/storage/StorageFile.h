// A file on disk as the page sees it: its name and full path.
// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>

namespace platform::storage {

class StorageFile {
public:
    explicit StorageFile(std::filesystem::path path) : path_(std::move(path)) {}

    // The file name with its extension.
    std::u16string Name() const;
    // The full path as text. A path whose bytes are not UTF-8 shows U+FFFD for each bad byte; the
    // file itself is still reached through native_path().
    std::u16string Path() const;

    const std::filesystem::path& native_path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace platform::storage
