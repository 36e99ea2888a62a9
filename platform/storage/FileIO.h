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
    FileIdentity before, after;   // a rename gives the content a new inode; a rewrite in place does not
    bool in_place = false;
};

// Replaces the whole content of an existing regular file, keeping what its user relies on. Where
// a rename keeps everything, the new content goes into a temporary file in the same folder, is
// flushed and renamed over the file, so that at every moment the path holds either the old content
// or the new one, complete and on disk; the file's owner, group and permission bits carry over.
// Where a rename would change the file for its user, the file is rewritten in place (written,
// truncated, flushed), as a direct write would: when the folder does not allow a new file, when the
// new file could not get the file's owner, group and mode, and when the file has more than one
// hard link. Such a rewrite is not atomic, but room for a longer content is asked for before the
// old content is touched, where the file system can give it. A symbolic link stays a link: its
// target is written. Temporary files that killed writes left beside the file are removed first.
// A write that a direct write would be refused stays refused: a file without any write permission
// or one the caller may not write fails with std::system_error and is left as it was.
Replaced replace_content(const std::filesystem::path& path, std::string_view bytes);

// For the program's own files, which must never be seen half written: the content is replaced
// through a rename only, and a folder that does not allow the temporary file fails the write. A
// file that does not exist yet is made with `new_mode`, its folder created.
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
