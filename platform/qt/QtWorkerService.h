// Runs blocking work (file I/O) on a thread pool away from the UI thread.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Backend.h"

#include <QThreadPool>

namespace platform::qt {

class QtWorkerService final : public WorkerService {
public:
    QtWorkerService();
    // Waits for work still running: it may post its result to the UI queue.
    ~QtWorkerService() override;

    void run(std::function<void()> work) override;
    // Waits until no work is queued or running.
    void wait_idle() { pool_.waitForDone(); }

private:
    QThreadPool pool_;
};

} // namespace platform::qt
