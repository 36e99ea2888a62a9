// Text forms, whole-file reads, atomic content replacement, and FileIO over the backend's workers.
// SPDX-License-Identifier: MIT
#include "platform/storage/FileIO.h"
#include "platform/text/Unicode.h"

#include "platform/Backend.h"
#include "platform/storage/StorageApplicationPermissions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace platform::storage {

// --- Text forms ----------------------------------------------------------------------------------

namespace text {

namespace {

using unicode::is_high_surrogate;
using unicode::is_low_surrogate;

std::optional<std::u16string> decode_utf16(std::string_view bytes, bool big_endian) {
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    std::u16string out;
    out.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        out.push_back(static_cast<char16_t>(big_endian ? (first << 8) | second : (second << 8) | first));
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (is_high_surrogate(out[i]) && i + 1 < out.size() && is_low_surrogate(out[i + 1]))
            ++i;
        else if (is_high_surrogate(out[i]) || is_low_surrogate(out[i]))
            return std::nullopt;
    }
    return out;
}

} // namespace

std::optional<std::u16string> decode_file_text(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return unicode::utf8_to_utf16(bytes.substr(3));
    if (bytes.starts_with("\xFF\xFE"))
        return decode_utf16(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF"))
        return decode_utf16(bytes.substr(2), true);
    return unicode::utf8_to_utf16(bytes);
}

} // namespace text

// --- Files ---------------------------------------------------------------------------------------

std::optional<FileIdentity> identity_of(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

namespace files {

namespace {

[[noreturn]] void fail_errno(int error, const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(error, std::generic_category(), what + " " + path.string());
}

// Closes a descriptor that is still open and removes the temporary file unless it was renamed.
class TempFile {
public:
    TempFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!renamed_)
            ::unlink(path_.c_str());
    }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    void close() {
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0)
            fail_errno(errno, "cannot complete", path_);
    }
    void renamed() { renamed_ = true; }

private:
    std::string path_;
    int fd_;
    bool renamed_ = false;
};

void write_all(int fd, std::string_view bytes, const std::string& path) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail_errno(errno, "cannot write", path);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// A directory entry survives a crash only once the directory itself is flushed. The content is in
// place either way, so a folder that cannot be flushed does not fail the write.
void sync_folder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Writes `bytes` to a new file beside `target` and renames it over `target`. `existing` is the
// target's status when there is one: its owner and permission bits carry over.
FileIdentity write_beside_and_rename(const std::filesystem::path& target, std::string_view bytes,
                                     const struct stat* existing, mode_t new_mode) {
    const std::filesystem::path folder = target.parent_path();
    // A crash can leave the temporary file behind; its name says whose it was. Names are kept short
    // enough that the suffix always fits a file name.
    std::string name = target.filename().native().substr(0, 200);
    std::string temp_path = (folder / ("." + name + ".tmp-XXXXXX")).native();
    const int fd = ::mkostemp(temp_path.data(), O_CLOEXEC);
    if (fd < 0)
        fail_errno(errno, "cannot create a temporary file beside", target);
    TempFile temp(temp_path, fd);

    if (existing) {
        // Only a privileged writer or one in the file's group can keep a foreign owner or group;
        // otherwise the content is still saved, owned by the writer.
        if (existing->st_uid != ::geteuid() || existing->st_gid != ::getegid()) {
            if (::fchown(fd, existing->st_uid, existing->st_gid) != 0) {
                // Kept as the writer's: not a reason to lose the save.
            }
        }
        new_mode = existing->st_mode & 07777;
    }
    if (::fchmod(fd, new_mode) != 0)
        fail_errno(errno, "cannot set the permissions of", temp_path);
    write_all(fd, bytes, temp_path);
    if (::fsync(fd) != 0)
        fail_errno(errno, "cannot flush", temp_path);
    struct stat written {};
    if (::fstat(fd, &written) != 0)
        fail_errno(errno, "cannot inspect", temp_path);
    temp.close();
    if (::rename(temp_path.c_str(), target.c_str()) != 0)
        fail_errno(errno, "cannot replace", target);
    temp.renamed();
    sync_folder(folder);
    return FileIdentity{written.st_dev, written.st_ino};
}

} // namespace

std::string read_all(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        fail_errno(errno, "cannot open", path);
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            fail_errno(error, "cannot read", path);
        }
        if (got == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return content;
}

Replaced replace_content(const std::filesystem::path& path, std::string_view bytes) {
    // The rename must land on the link's target, not on the link.
    std::error_code error;
    std::filesystem::path target = std::filesystem::canonical(path, error);
    if (error)
        throw std::system_error(error, "cannot reach " + path.string());
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0)
        fail_errno(errno, "cannot reach", target);
    if (!S_ISREG(st.st_mode))
        fail_errno(EINVAL, "not a regular file:", target);
    // Renaming over a file needs only the folder's permission, so the file's own refusal has to be
    // asked for. A file nobody may write is read-only even to a privileged writer.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        fail_errno(EACCES, "read-only file", target);
    const int probe = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (probe < 0)
        fail_errno(errno, "cannot write", target);
    ::close(probe);

    Replaced result;
    result.target = target;
    result.before = FileIdentity{st.st_dev, st.st_ino};
    result.after = write_beside_and_rename(target, bytes, &st, 0);
    return result;
}

void write_or_create(const std::filesystem::path& path, std::string_view bytes, mode_t new_mode) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        replace_content(path, bytes);
        return;
    }
    if (errno != ENOENT)
        fail_errno(errno, "cannot reach", path);
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error)
        throw std::system_error(error, "cannot create the folder of " + path.string());
    write_beside_and_rename(path, bytes, nullptr, new_mode);
}

} // namespace files

// --- FileIO --------------------------------------------------------------------------------------

AsyncOperation<std::u16string> FileIO::ReadTextAsync(const std::shared_ptr<StorageFile>& file) {
    AsyncOperation<std::u16string> operation;
    if (!file) {
        operation.fail(std::make_exception_ptr(std::invalid_argument("no file to read")));
        return operation;
    }
    backend().workers->run([operation, path = file->native_path()] {
        try {
            auto content = text::decode_file_text(files::read_all(path));
            if (!content)
                throw std::runtime_error("no valid UTF-8 or UTF-16 text: " + path.string());
            operation.complete(std::move(*content));
        } catch (...) {
            operation.fail(std::current_exception());
        }
    });
    return operation;
}

AsyncAction FileIO::WriteTextAsync(const std::shared_ptr<StorageFile>& file, std::u16string contents) {
    AsyncAction action;
    if (!file) {
        action.fail(std::make_exception_ptr(std::invalid_argument("no file to write")));
        return action;
    }
    backend().workers->run([action, path = file->native_path(), contents = std::move(contents),
                            data_dir = backend().locations.data_dir] {
        try {
            const auto replaced = files::replace_content(path, unicode::utf16_to_utf8(contents));
            // The file now has a new inode; tell the access list before the writer goes on, so a
            // rename right after the write is still followed.
            try {
                note_file_replaced(data_dir, replaced.before, replaced.after);
            } catch (...) {
                // The content is saved; a list that cannot be updated only stops following a rename.
            }
            action.complete();
        } catch (...) {
            action.fail(std::current_exception());
        }
    });
    return action;
}

} // namespace platform::storage
