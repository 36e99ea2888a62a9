// Periodic timers on threads of their own, and single-shot delays on the Qt event loop.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Backend.h"
#include "platform/qt/QtUiLoop.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::qt {

class QtTimerService final : public TimerService {
public:
    explicit QtTimerService(QtUiLoop& ui);
    // Stops every periodic timer and waits for its thread, so no tick outlives the backend.
    ~QtTimerService() override;
    QtTimerService(const QtTimerService&) = delete;
    QtTimerService& operator=(const QtTimerService&) = delete;

    std::shared_ptr<PeriodicTimerHandle> create_periodic(std::function<void()> tick,
                                                         std::chrono::milliseconds period) override;
    void after(std::chrono::milliseconds delay, std::function<void()> done) override;

private:
    class PeriodicThread;
    QtUiLoop& ui_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<PeriodicThread>> timers_;
};

} // namespace platform::qt
