// Reading and writing a file's whole text, and the byte-level work under it: the text forms a log
// may come in, and a replacement of a file's content that never leaves it half written.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/async/Async.h"
#include "platform/storage/StorageFile.h"

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::storage {

namespace text {

// A file's content as text: UTF-8 (a leading byte-order mark dropped), or UTF-16 in either byte
// order when a byte-order mark announces it. None when the bytes are no valid text in those forms
// (bad or overlong UTF-8, an encoded surrogate, an odd UTF-16 length, an unpaired surrogate).
std::optional<std::u16string> decode_file_text(std::string_view bytes);

} // namespace text

// What stays the same when a file is renamed within its file system.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the regular file a path leads to (links followed); none when there is none.
std::optional<FileIdentity> identity_of(const std::filesystem::path& path);

namespace files {

// The whole content; throws std::system_error when the file cannot be opened or read.
std::string read_all(const std::filesystem::path& path);

struct Replaced {
    std::filesystem::path target; // the file whose content was replaced (a link's target)
    FileIdentity before, after;   // the rename gives the content a new inode
};

// Replaces the whole content of an existing regular file so that, at every moment, the path holds
// either the old content or the new one, complete and on disk. The new content goes into a
// temporary file in the same folder, is flushed, and is renamed over the file; the file's permission
// bits (and, where allowed, its owner and group) carry over. A symbolic link stays a link: its
// target is replaced. A write that a direct write would be refused stays refused: a file without
// any write permission, one the caller may not write, or a folder that refuses the temporary file
// fails with std::system_error and leaves the file as it was.
Replaced replace_content(const std::filesystem::path& path, std::string_view bytes);

// The same for a file that may not exist yet: a new file gets `new_mode`, its folder is created.
void write_or_create(const std::filesystem::path& path, std::string_view bytes, mode_t new_mode);

} // namespace files

class FileIO {
public:
    // The file's whole content as text (see text::decode_file_text); fails when it cannot be read
    // or is no valid text. The file work runs on a worker; an await from the UI thread resumes there.
    static AsyncOperation<std::u16string> ReadTextAsync(const std::shared_ptr<StorageFile>& file);
    // Replaces the file's whole content with the text as UTF-8 (see files::replace_content).
    static AsyncAction WriteTextAsync(const std::shared_ptr<StorageFile>& file, std::u16string contents);
};

} // namespace platform::storage
