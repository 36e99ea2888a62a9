// The measure button and the bubble reset.
// SPDX-License-Identifier: MIT
#include "monitor/MainPage.h"
#include "monitor/BubbleColors.h"

namespace Quorvane {

void MainPage::btnMsr_Click(const IInspectable&, const RoutedEventArgs&) {
    using platform::ui::make_brush;
    if (!bMeasure.load()) {
        // Set before the watcher starts, so its first advertisement already passes the gate.
        bMeasure = true;
        tblkStatus->Text(u"測 定 中");
        tblkStatus->Foreground(make_brush(monitor::kMeasuringColor));
        BBL_Qtv_def_set();
        btnSave->IsEnabled(false);
        btnLogFldrSet->IsEnabled(false);
        bSaveRq = false;
        watcher->Start();
    } else {
        // Cleared before the watcher stops, so what it still delivers meanwhile is dropped.
        bMeasure = false;
        tblkStatus->Text(u"測定待機中");
        tblkStatus->Foreground(make_brush(monitor::kStandbyColor));
        btnSave->IsEnabled(true);
        btnLogFldrSet->IsEnabled(true);
        watcher->Stop();
    }
}

void MainPage::BBL_Qtv_def_set() {
    using platform::ui::make_brush;
    PlaceXBubble(0);
    PlaceYBubble(0);
    BBL1LB->Background(make_brush(monitor::kXBubbleColor));
    BBL1RB->Background(make_brush(monitor::kXBubbleColor));
    BBL2TB->Background(make_brush(monitor::kYBubbleColor));
    BBL2BB->Background(make_brush(monitor::kYBubbleColor));
}

} // namespace Quorvane
