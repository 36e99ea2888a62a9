// One running program per user: a later start hands its launch to the running one and ends.
// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace platform::qt {

class SingleInstanceGuard {
public:
    // `server_path` names the local socket; the default lies in the user's runtime folder, so
    // another user's program is never found.
    explicit SingleInstanceGuard(QString server_path = default_path());
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // True when this process is now the running one: `on_launch` then runs on this thread's event
    // loop for every later start. False when another process runs: it has been told of this start
    // and this process should end.
    bool claim(std::function<void()> on_launch);

    static QString default_path();

private:
    void accept_all();

    QString path_;
    int listen_fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> on_launch_;
};

} // namespace platform::qt
