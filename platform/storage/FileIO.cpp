// Text forms, whole-file reads, atomic content replacement, and FileIO over the backend's workers.
// SPDX-License-Identifier: MIT
#include "platform/storage/FileIO.h"
#include "platform/text/Unicode.h"

#include "platform/Backend.h"
#include "platform/log/Log.h"
#include "platform/storage/StorageApplicationPermissions.h"
#include "platform/storage/StorageFailure.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

// A descriptor that is closed on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    // A close can be the first to report that written data did not reach the disk.
    void close(const std::string& path) {
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0)
            fail_errno(errno, "cannot complete", path);
    }

private:
    int fd_;
};

// A temporary file that is removed again unless it was renamed.
class TempFile {
public:
    TempFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (!renamed_)
            ::unlink(path_.c_str());
    }
    int fd() const { return fd_.get(); }
    const std::string& path() const { return path_; }
    void close() { fd_.close(path_); }
    void renamed() { renamed_ = true; }

private:
    std::string path_;
    Descriptor fd_;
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

// --- Temporary files -----------------------------------------------------------------------------

// A temporary file is named ".<name>.tmp-" and six letters or digits (mkostemp's); the name is cut
// short enough that the whole always fits a file name.
constexpr std::size_t kNameKept = 200;
constexpr std::string_view kTempInfix = ".tmp-";
constexpr std::size_t kTempSuffix = 6;

std::string temp_prefix(const std::filesystem::path& target) {
    return "." + target.filename().native().substr(0, kNameKept) + std::string(kTempInfix);
}

bool is_temp_name(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + kTempSuffix || !name.starts_with(prefix))
        return false;
    for (char c : name.substr(prefix.size()))
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// A writer holds a lock on its temporary file from its creation to its rename. The lock ends with
// the process, so a temporary file whose lock is free was left by a write that was killed, while
// one still locked belongs to a write under way, here or in another process sharing the file.
void hold_while_writing(int fd) {
    // Where no lock is to be had (some network file systems), another save may take this file for
    // a leftover and remove it: this write then fails and says so, and the file is not torn.
    ::flock(fd, LOCK_EX);
}

// Removes the temporary files beside `target` that killed writes of it left: regular files with
// our name pattern for this very file, in its folder alone, whose lock is free.
void remove_leftovers(const std::filesystem::path& target) {
    const auto folder = target.parent_path();
    const std::string prefix = temp_prefix(target);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return; // the write itself reports a folder it cannot use
    const int dir_fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!is_temp_name(name, prefix))
            continue;
        struct stat seen {};
        if (::fstatat(dir_fd, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode))
            continue;
        int fd = ::openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            fd = ::openat(dir_fd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue; // not ours to judge: another user's file we cannot open
        Descriptor file(fd);
        struct stat held {};
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 || held.st_dev != seen.st_dev ||
            held.st_ino != seen.st_ino)
            continue;
        const auto path = (folder / name).string();
        if (::unlinkat(dir_fd, name.c_str(), 0) != 0)
            log::warning(log::storage, "cannot remove the temporary file " + path +
                                           " that an interrupted save left: " + log::errno_text(errno));
        else
            log::info(log::storage, "removed the temporary file " + path + " that an interrupted save left");
    }
    ::closedir(dir);
}

// --- Writing -------------------------------------------------------------------------------------

// The file a path leads to (links followed): a write lands there, not on the link.
std::filesystem::path resolve(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path target = std::filesystem::canonical(path, error);
    if (error)
        throw std::system_error(error, "cannot reach " + path.string());
    return target;
}

// Opens an existing regular file for writing with the refusals of a direct write. Renaming over a
// file needs only the folder's permission, so the file's own refusal has to be asked for here. A
// file nobody may write is read-only even to a privileged writer.
Descriptor open_for_writing(const std::filesystem::path& target, struct stat& st) {
    // Non-blocking, so a FIFO put in the file's place cannot hold the writer before it is told.
    Descriptor file(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    const int error = file.get() < 0 ? errno : 0;
    if (file.get() < 0 ? ::stat(target.c_str(), &st) != 0 : ::fstat(file.get(), &st) != 0)
        fail_errno(error != 0 ? error : errno, "cannot write", target);
    if (!S_ISREG(st.st_mode))
        fail_errno(EINVAL, "not a regular file:", target);
    if ((st.st_mode & 0222) == 0)
        fail_errno(EACCES, "read-only file", target);
    if (file.get() < 0)
        fail_errno(error, "cannot write", target);
    return file;
}

// What a write through a temporary file asks of the new file.
enum class Keep {
    Everything, // owner, group and mode, or the write does not go through a rename
    Content,    // the program's own file: the content counts, the writer may own the new file
};

struct RenameOutcome {
    std::optional<FileIdentity> written; // none: nothing was done, for the reason below
    std::string why_not;
};

// Writes `bytes` to a new file beside `target` and renames it over `target`. `existing` is the
// target's status when there is one. With Keep::Everything a folder that refuses the new file, or
// a new file that cannot get the target's owner, group and mode, leaves everything untouched and
// says why; any other failure throws.
RenameOutcome write_beside_and_rename(const std::filesystem::path& target, std::string_view bytes,
                                      const struct stat* existing, mode_t new_mode, Keep keep) {
    const bool for_user = keep == Keep::Everything && existing != nullptr;
    const std::filesystem::path folder = target.parent_path();
    std::string temp_path = (folder / (temp_prefix(target) + "XXXXXX")).native();
    const int fd = ::mkostemp(temp_path.data(), O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (for_user && (error == EACCES || error == EPERM))
            return {std::nullopt, "its folder does not allow a new file (" + log::errno_text(error) + ")"};
        fail_errno(error, "cannot create a temporary file beside", target);
    }
    TempFile temp(temp_path, fd);
    hold_while_writing(fd);

    const mode_t mode = existing ? existing->st_mode & 07777 : new_mode;
    if (existing) {
        struct stat made {};
        if (::fstat(fd, &made) != 0)
            fail_errno(errno, "cannot inspect", temp_path);
        // Only a privileged writer, or the owner choosing one of its own groups, can give the new
        // file the target's owner and group. The program's own files are saved all the same.
        if ((made.st_uid != existing->st_uid || made.st_gid != existing->st_gid) &&
            ::fchown(fd, existing->st_uid, existing->st_gid) != 0 && for_user) {
            return {std::nullopt,
                    "a new file cannot get its owner and group (" + log::errno_text(errno) + ")"};
        }
    }
    if (::fchmod(fd, mode) != 0)
        fail_errno(errno, "cannot set the permissions of", temp_path);
    if (for_user) {
        // A set-group-ID bit, for one, is dropped without an error when the writer may not set it.
        struct stat made {};
        if (::fstat(fd, &made) != 0)
            fail_errno(errno, "cannot inspect", temp_path);
        if (made.st_uid != existing->st_uid || made.st_gid != existing->st_gid ||
            (made.st_mode & 07777) != mode)
            return {std::nullopt, "a new file cannot get its owner, group and mode"};
    }

    write_all(fd, bytes, temp_path);
    if (::fsync(fd) != 0)
        fail_errno(errno, "cannot flush", temp_path);
    struct stat written {};
    if (::fstat(fd, &written) != 0)
        fail_errno(errno, "cannot inspect", temp_path);
    // Renamed while still open: closing would free the lock that tells this write from a killed one.
    if (::rename(temp_path.c_str(), target.c_str()) != 0)
        fail_errno(errno, "cannot replace", target);
    temp.renamed();
    temp.close();
    sync_folder(folder);
    return {FileIdentity{written.st_dev, written.st_ino}, {}};
}

// Rewrites the open file's content where it is: not atomic, but the file stays the same file for
// everyone who relies on it.
void rewrite_in_place(Descriptor& file, const struct stat& st, std::string_view bytes,
                      const std::filesystem::path& target) {
    const int fd = file.get();
    const auto size = static_cast<off_t>(bytes.size());
    // Room first: a full disk or a size limit then refuses the write before the old content is
    // touched. File systems without the call take their chances with the write.
    if (size > st.st_size) {
        int result;
        do
            result = ::fallocate(fd, 0, 0, size);
        while (result != 0 && errno == EINTR);
        if (result != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
            fail_errno(errno, "cannot make room in", target);
    }
    write_all(fd, bytes, target);
    if (::ftruncate(fd, size) != 0)
        fail_errno(errno, "cannot write", target);
    if (::fsync(fd) != 0)
        fail_errno(errno, "cannot flush", target);
    file.close(target);
}

} // namespace

std::string read_all(const std::filesystem::path& path) {
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        fail_errno(errno, "cannot open", path);
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail_errno(errno, "cannot read", path);
        }
        if (got == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return content;
}

Replaced replace_content(const std::filesystem::path& path, std::string_view bytes) {
    const auto target = resolve(path);
    struct stat st {};
    Descriptor file = open_for_writing(target, st);
    remove_leftovers(target);

    Replaced result;
    result.target = target;
    result.before = FileIdentity{st.st_dev, st.st_ino};
    std::string why_not;
    if (st.st_nlink > 1) {
        why_not = "it has " + std::to_string(st.st_nlink) + " hard links";
    } else {
        auto outcome = write_beside_and_rename(target, bytes, &st, 0, Keep::Everything);
        if (outcome.written) {
            result.after = *outcome.written;
            return result;
        }
        why_not = std::move(outcome.why_not);
    }
    log::debug(log::storage, "writing " + target.string() + " in place: " + why_not);
    rewrite_in_place(file, st, bytes, target);
    result.after = result.before;
    result.in_place = true;
    return result;
}

void write_or_create(const std::filesystem::path& path, std::string_view bytes, mode_t new_mode) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        const auto target = resolve(path);
        Descriptor file = open_for_writing(target, st);
        remove_leftovers(target);
        write_beside_and_rename(target, bytes, &st, 0, Keep::Content);
        return;
    }
    if (errno != ENOENT)
        fail_errno(errno, "cannot reach", path);
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error)
        throw std::system_error(error, "cannot create the folder of " + path.string());
    remove_leftovers(path);
    write_beside_and_rename(path, bytes, nullptr, new_mode, Keep::Content);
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
        std::optional<std::u16string> content;
        try {
            content = text::decode_file_text(files::read_all(path));
            if (!content)
                throw std::runtime_error("no valid UTF-8 or UTF-16 text in " + path.string());
        } catch (...) {
            detail::fail_logged(operation, "file not read");
            return;
        }
        operation.complete(std::move(*content));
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
            // A rename gave the content a new inode; tell the access list before the writer goes
            // on, so a rename right after the write is still followed.
            if (replaced.after != replaced.before) {
                try {
                    note_file_replaced(data_dir, replaced.before, replaced.after);
                } catch (...) {
                    // The content is saved; a list that cannot be updated only stops following a
                    // rename of the file.
                    log::warning(log::storage,
                                 "access list not updated after a save: " + detail::current_error_text());
                }
            }
        } catch (...) {
            detail::fail_logged(action, "file not saved");
            return;
        }
        action.complete();
    });
    return action;
}

} // namespace platform::storage
