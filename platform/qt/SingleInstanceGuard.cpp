// The per-user single-instance guard on a local socket.
// SPDX-License-Identifier: MIT
#include "platform/qt/SingleInstanceGuard.h"

#include "platform/log/Log.h"

#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace platform::qt {

namespace {
constexpr int kAnswerMs = 2000;
}

SingleInstanceGuard::SingleInstanceGuard(QString server_path) : path_(std::move(server_path)) {}

SingleInstanceGuard::~SingleInstanceGuard() {
    server_.close();
}

QString SingleInstanceGuard::default_path() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/level-monitor.socket");
}

bool SingleInstanceGuard::claim(std::function<void()> on_launch) {
    // Two starts at the same moment must not both find nobody and both listen: the lock makes the
    // look and the listen one step.
    QLockFile lock(path_ + QStringLiteral(".lock"));
    if (!lock.lock())
        log::warning(log::storage, "cannot take the lock " + lock.fileName().toStdString() +
                                       (lock.error() == QLockFile::PermissionError ? " (Permission denied)"
                                                                                   : " (no cause given)") +
                                       "; two starts at once may both run");

    QLocalSocket probe;
    probe.connectToServer(path_);
    if (probe.waitForConnected(kAnswerMs)) {
        probe.write("launch\n");
        probe.waitForBytesWritten(kAnswerMs);
        probe.disconnectFromServer();
        return false;
    }

    // Nobody answered: a socket file left by a program that crashed is stale.
    QLocalServer::removeServer(path_);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    on_launch_ = std::move(on_launch);
    QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] {
        while (QLocalSocket* peer = server_.nextPendingConnection()) {
            QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            if (on_launch_)
                on_launch_();
        }
    });
    // Without a usable runtime folder the program still runs, only unguarded.
    if (!server_.listen(path_))
        log::warning(log::storage, "cannot listen on " + path_.toStdString() + " (" +
                                       server_.errorString().toStdString() +
                                       "); a second start of the program will not find this one");
    return true;
}

} // namespace platform::qt
