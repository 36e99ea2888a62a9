// A private thread pool for the page's file work.
// SPDX-License-Identifier: MIT
#include "platform/qt/QtWorkerService.h"

namespace platform::qt {

QtWorkerService::QtWorkerService() {
    pool_.setMaxThreadCount(2);
}

QtWorkerService::~QtWorkerService() {
    pool_.waitForDone();
}

void QtWorkerService::run(std::function<void()> work) {
    pool_.start(std::move(work));
}

} // namespace platform::qt
