// The per-user single-instance guard on a Unix socket.
// SPDX-License-Identifier: MIT
#include "platform/qt/SingleInstanceGuard.h"

#include "platform/log/Log.h"

#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

// Plain sockets rather than QLocalServer: the guard is the program's only use of a network class,
// and Qt's network library with what it pulls in costs more memory than everything else the guard
// needs; the lock is an flock, which unlike a lock file writes nothing to the disk.

namespace platform::qt {

namespace {

std::string native(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Fills `address` for `path`; false when the path is too long for a socket address.
bool socket_address(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

} // namespace

SingleInstanceGuard::SingleInstanceGuard(QString server_path) : path_(std::move(server_path)) {}

SingleInstanceGuard::~SingleInstanceGuard() {
    notifier_.reset();
    if (listen_fd_ >= 0) {
        ::close(listen_fd_);
        ::unlink(native(path_).c_str());
    }
}

QString SingleInstanceGuard::default_path() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/level-monitor.socket");
}

bool SingleInstanceGuard::claim(std::function<void()> on_launch) {
    const std::string path = native(path_);
    // Two starts at the same moment must not both find nobody and both listen: the lock makes the
    // look and the listen one step. It is let go when claim() returns (closing the file ends an
    // flock), so a later start finds the listening socket.
    const std::string lock_path = path + ".lock";
    struct Lock {
        int fd;
        ~Lock() {
            if (fd >= 0)
                ::close(fd);
        }
    } lock{::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)};
    if (lock.fd < 0 || ::flock(lock.fd, LOCK_EX) != 0)
        log::warning(log::storage, "cannot take the lock " + lock_path + " (" + log::errno_text(errno) +
                                       "); two starts at once may both run");

    sockaddr_un address;
    if (!socket_address(path, address)) {
        log::warning(log::storage, "cannot listen on " + path +
                                       " (the path is too long for a socket); a second start of the "
                                       "program will not find this one");
        return true;
    }

    // A connection to a Unix socket is made or refused at once: no waiting for an answer.
    int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        static const char kLaunch[] = "launch\n";
        [[maybe_unused]] auto sent = ::send(probe, kLaunch, sizeof kLaunch - 1, MSG_NOSIGNAL);
        ::close(probe);
        return false;
    }
    if (probe >= 0)
        ::close(probe);

    on_launch_ = std::move(on_launch);
    // Nobody answered: a socket file left by a program that crashed is stale.
    ::unlink(path.c_str());
    listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // Only this user may connect: the socket is made with no access for anyone else.
    const mode_t old_mask = ::umask(0077);
    const bool listening = listen_fd_ >= 0 &&
                           ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                           ::listen(listen_fd_, 8) == 0;
    const int cause = errno;
    ::umask(old_mask);
    if (!listening) {
        // Without a usable runtime folder the program still runs, only unguarded.
        log::warning(log::storage, "cannot listen on " + path + " (" + log::errno_text(cause) +
                                       "); a second start of the program will not find this one");
        if (listen_fd_ >= 0)
            ::close(listen_fd_);
        listen_fd_ = -1;
        return true;
    }
    notifier_ = std::make_unique<QSocketNotifier>(listen_fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { accept_all(); });
    return true;
}

void SingleInstanceGuard::accept_all() {
    for (;;) {
        int peer = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (peer < 0)
            return; // EAGAIN: none left; anything else is retried at the next notice
        ::close(peer);
        if (on_launch_)
            on_launch_();
    }
}

} // namespace platform::qt
