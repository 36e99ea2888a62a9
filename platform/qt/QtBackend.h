// The Qt backend: every platform service on Qt (and BlueZ where built), installed as the backend.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Backend.h"
#include "platform/qt/ElementRenderer.h"
#include "platform/qt/QtApplicationHost.h"
#include "platform/qt/QtDialogService.h"
#include "platform/qt/QtFilePickerService.h"
#include "platform/qt/QtLogSink.h"
#include "platform/qt/QtSettingsStore.h"
#include "platform/qt/QtTimerService.h"
#include "platform/qt/QtUiLoop.h"
#include "platform/qt/QtWorkerService.h"

#include <QApplication>

#include <memory>
#include <optional>

namespace platform::qt {

// What a test may put in place of the real thing. The program passes none of these.
struct QtBackendOptions {
    BluetoothService* bluetooth = nullptr; // else BlueZ (none when built without it)
    TimerService* timers = nullptr;        // else threads on the steady clock and Qt timers
    std::optional<Locations> locations;    // else default_locations()
    bool single_instance = true;           // run() looks for a running program first
    bool system_sleep = true;              // Suspending/Resuming follow the system's sleep
};

class QtBackend {
public:
    // Makes the QApplication unless one exists, then builds and installs every service.
    QtBackend(int& argc, char** argv, QtBackendOptions options = {});
    ~QtBackend();
    QtBackend(const QtBackend&) = delete;
    QtBackend& operator=(const QtBackend&) = delete;

    // The package folder of the build tree when this program runs from it, else the installed one;
    // the user's data and documents folders.
    static Locations default_locations();

    QtApplicationHost& host() { return *host_; }
    QtUiLoop& ui() { return *ui_; }
    QtSettingsStore& settings() { return *settings_; }
    QtWorkerService& workers() { return *workers_; }
    ElementRenderer& renderer() { return *renderer_; }
    const Locations& locations() const { return locations_; }

private:
    class SleepBridge;
    QtLogSink log_sink_;
    log::Sink* previous_log_sink_ = nullptr;
    std::unique_ptr<QApplication> app_;
    Locations locations_;
    std::unique_ptr<QtUiLoop> ui_;
    std::unique_ptr<ElementRenderer> renderer_;
    std::unique_ptr<QtApplicationHost> host_;
    std::unique_ptr<QtSettingsStore> settings_;
    std::unique_ptr<QtDialogService> dialogs_;
    std::unique_ptr<QtFilePickerService> picker_;
    std::unique_ptr<QtWorkerService> workers_;
    std::unique_ptr<BluetoothService> own_bluetooth_;
    std::unique_ptr<QtTimerService> own_timers_;
    std::unique_ptr<SleepBridge> sleep_;
};

} // namespace platform::qt
