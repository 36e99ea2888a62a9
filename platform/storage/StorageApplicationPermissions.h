// The application's most-recently-used access list: a token for a file that reopens it later, in
// this run and in later ones. The list is a file of its own in the backend's data folder.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/async/Async.h"
#include "platform/storage/FileIO.h"
#include "platform/storage/StorageFile.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::storage {

struct AccessListEntry {
    std::u16string token;
    std::filesystem::path path; // as chosen; a link stays a link
    FileIdentity identity;      // of the file the path led to, which follows a rename in its folder
    std::u16string metadata;
    bool operator==(const AccessListEntry&) const = default;
};

namespace access_list {

// Past this many entries the least recently used ones are dropped.
inline constexpr std::size_t max_entries = 25;

std::filesystem::path file_in(const std::filesystem::path& data_dir);

// The list file: a version line, then one line per entry, most recently used first. Fields are
// separated by tabs; a backslash, tab, line feed or carriage return inside a path or a metadata
// text is written as \\, \t, \n or \r.
std::string format(const std::vector<AccessListEntry>& entries);
// Lines that do not parse are left out, so a damaged line costs its own entry only.
std::vector<AccessListEntry> parse(std::string_view content);

struct Location {
    std::filesystem::path path;
    FileIdentity identity;
};
// Where the entry's file is now: at its path if the same file is still there; else the file with
// the same identity in the same folder (renamed); else whatever regular file now has the entry's
// path (replaced by a program that saves through a rename). None when all three fail.
std::optional<Location> locate(const AccessListEntry& entry);

} // namespace access_list

class StorageItemMostRecentlyUsedList {
public:
    // Enters the file on a worker and completes with its new token. Fails with a std::runtime_error
    // (logged) when the file cannot be reached or the list cannot be read or written; the list
    // then stays as it was.
    AsyncOperation<std::u16string> AddAsync(const std::shared_ptr<StorageFile>& file,
                                            const std::u16string& metadata) const;
    // Reopens the token's file on a worker; fails (logged) for a token the list does not know, for
    // a file that cannot be found any more and for a list that cannot be read.
    AsyncOperation<std::shared_ptr<StorageFile>> GetFileAsync(const std::u16string& token) const;
};

class StorageApplicationPermissions {
public:
    static StorageItemMostRecentlyUsedList MostRecentlyUsedList() { return {}; }
};

// A write replaced the content of the file `before` by a new file `after` (a new inode): entries
// of the old file move to the new one.
void note_file_replaced(const std::filesystem::path& data_dir, FileIdentity before, FileIdentity after);

} // namespace platform::storage
