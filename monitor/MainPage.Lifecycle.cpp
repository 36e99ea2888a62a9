// The page's lifecycle: start-up when first shown, suspension, resumption and navigation away.
// SPDX-License-Identifier: MIT
#include "monitor/MainPage.h"

#include <chrono>

namespace Quorvane {

using namespace std::chrono_literals;
using platform::appmodel::Application;

void MainPage::OnNavigatedTo(const platform::ui::NavigationEventArgs&) {
    // The timers come first and run for the page's life, which is the process's; in standby their
    // ticks touch nothing the set-up chain below writes, so the two need no coordination.
    timer02 = ThreadPoolTimer::CreatePeriodicTimer(handler_of<&MainPage::_timerEvent02>(), 200ms);
    timer20 = ThreadPoolTimer::CreatePeriodicTimer(handler_of<&MainPage::_timerEvent20>(), 2000ms);

    // Created idle, with the watcher's default scanning mode and no advertisement filter: the
    // intake makes its own checks.
    watcher = std::make_unique<BluetoothLEAdvertisementWatcher>();
    auto& filter = watcher->SignalStrengthFilter();
    filter.InRangeThresholdInDBm(-90);
    filter.OutOfRangeThresholdInDBm(-95);
    filter.OutOfRangeTimeout(2000ms);
    HookWatcherEvents();

    auto& app = Application::Current();
    suspendingToken = app.Suspending(handler_of<&MainPage::App_Suspending>());
    resumingToken = app.Resuming(handler_of<&MainPage::App_Resuming>());

    Def_set();
}

void MainPage::HookWatcherEvents() {
    receivedToken = watcher->Received(handler_of<&MainPage::OnAdvertisementReceived>());
    stoppedToken = watcher->Stopped(handler_of<&MainPage::OnAdvertisementWatcherStopped>());
}

void MainPage::Def_set() {
    Container_Get();
    BBL_Qtv_def_set();
    DivSenceSet();
    MsrPos_IDSet();
    SelfZeroSet1();
    SelfZeroSet2();
    SelfZerox_EnChk();
    SelfZeroy_EnChk();
}

// Touches only the watcher and its hooks, so it does not care which thread raises it. The
// watcher is stopped before its handlers go, so nothing is delivered into a half-unhooked page.
void MainPage::App_Suspending(const Application&, const SuspendingEventArgs&) {
    watcher->Stop();
    watcher->Received(receivedToken);
    watcher->Stopped(stoppedToken);
}

// Starts the watcher in standby too; the intake's gate then drops what arrives unless a zero
// capture is pending.
void MainPage::App_Resuming(const Application&, const Application&) {
    HookWatcherEvents();
    watcher->Start();
}

// The program's frame never leaves its page (see Frame::Navigate), so this is not raised in the
// program; it undoes start-up's hooks for a frame that would.
void MainPage::OnNavigatingFrom(const platform::ui::NavigatingCancelEventArgs& e) {
    auto& app = Application::Current();
    app.Suspending(suspendingToken);
    app.Resuming(resumingToken);
    watcher->Stop();
    watcher->Received(receivedToken);
    watcher->Stopped(stoppedToken);
    Page::OnNavigatingFrom(e);
}

// A scan the platform ended by itself is not restarted: while measuring, the missing data shows
// as a silent sensor would.
void MainPage::OnAdvertisementWatcherStopped(const BluetoothLEAdvertisementWatcher&,
                                             const BluetoothLEAdvertisementWatcherStoppedEventArgs&) {}

} // namespace Quorvane
