// Real files for the storage and log tests: a folder that outlives a backend, file helpers, two
// ways to make the file system refuse work even when the tests run as root, and a hold on the
// backend's worker.
// SPDX-License-Identifier: MIT
#pragma once

#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/testing/TestBackend.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace testfiles {

// A temporary folder of the test's own, so files and a data folder can outlive one backend.
class TempFolder {
public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "level-monitor-files-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary folder");
        path_ = pattern;
        // Reachable by the unprivileged user that UnprivilegedFiles switches to.
        std::filesystem::permissions(path_, std::filesystem::perms(0755));
    }
    ~TempFolder() {
        std::error_code ignored;
        for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
            if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
                std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
}

inline std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline unsigned mode_of(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw std::runtime_error("cannot stat " + path.string());
    return st.st_mode & 07777;
}

inline void set_mode(const std::filesystem::path& path, unsigned mode) {
    std::filesystem::permissions(path, std::filesystem::perms(mode));
}

// Every name in a folder, so a test can see that no temporary file was left behind.
inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// File permission checks of this thread as an unprivileged user (nobody, unless told otherwise): a
// folder's or a file's refusal then holds also when the tests run as root. Without root, nothing
// changes.
class UnprivilegedFiles {
public:
    static constexpr uid_t kNobody = 65534;
    static constexpr gid_t kNoGroup = 65534;

    explicit UnprivilegedFiles(uid_t uid = kNobody, gid_t gid = kNoGroup) {
        if (::geteuid() == 0) {
            previous_gid_ = ::setfsgid(gid);
            previous_uid_ = ::setfsuid(uid);
        }
    }
    ~UnprivilegedFiles() {
        if (previous_uid_ >= 0)
            ::setfsuid(static_cast<uid_t>(previous_uid_));
        if (previous_gid_ >= 0)
            ::setfsgid(static_cast<gid_t>(previous_gid_));
    }
    UnprivilegedFiles(const UnprivilegedFiles&) = delete;
    UnprivilegedFiles& operator=(const UnprivilegedFiles&) = delete;

private:
    int previous_uid_ = -1;
    int previous_gid_ = -1;
};

// The same for the backend's worker thread, where the page's file work runs, until destroyed.
class UnprivilegedWorker {
public:
    explicit UnprivilegedWorker(platform::testing::TestWorkers& workers,
                                uid_t uid = UnprivilegedFiles::kNobody,
                                gid_t gid = UnprivilegedFiles::kNoGroup)
        : workers_(workers) {
        workers_.run([this, uid, gid] { switched_.emplace(uid, gid); });
        workers_.wait_idle();
    }
    ~UnprivilegedWorker() {
        workers_.run([this] { switched_.reset(); });
        workers_.wait_idle();
    }
    UnprivilegedWorker(const UnprivilegedWorker&) = delete;
    UnprivilegedWorker& operator=(const UnprivilegedWorker&) = delete;

private:
    platform::testing::TestWorkers& workers_;
    std::optional<UnprivilegedFiles> switched_;
};

// Caps the size of any file the process writes, so a write breaks off part way with EFBIG (the
// signal that would end the process is ignored meanwhile). Applies to every thread.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            throw std::runtime_error("cannot limit the file size");
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previous_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previous_handler_)(int) = SIG_DFL;
};

// Keeps the backend's worker busy until release(): file work handed over meanwhile is surely still
// pending when it is awaited, so the awaiting handler suspends instead of going on inline.
class WorkerHold {
public:
    explicit WorkerHold(platform::testing::TestWorkers& workers) {
        workers.run([released = released_.get_future().share()] { released.wait(); });
    }
    ~WorkerHold() { release(); }
    WorkerHold(const WorkerHold&) = delete;
    WorkerHold& operator=(const WorkerHold&) = delete;
    void release() {
        if (!released_once_)
            released_.set_value();
        released_once_ = true;
    }

private:
    std::promise<void> released_;
    bool released_once_ = false;
};

} // namespace testfiles
