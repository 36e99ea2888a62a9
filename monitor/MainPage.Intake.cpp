// Sensor advertisement intake: runs on the watcher's thread and touches no element.
// SPDX-License-Identifier: MIT
#include "monitor/MainPage.h"
#include "monitor/LocalName.h"

namespace Quorvane {

void MainPage::OnAdvertisementReceived(const BluetoothLEAdvertisementWatcher&,
                                       const BluetoothLEAdvertisementReceivedEventArgs& args) {
    // Most advertisements come from other devices: gate and shape are tested before any split.
    if (!bMeasure.load() && !bSZgetRq.load())
        return;
    const std::u16string& name = args.Advertisement().LocalName();
    if (!monitor::has_sensor_shape(name))
        return;

    auto reading = monitor::split_common(name);
    bool point0;
    {
        std::lock_guard lock(shared_mutex);
        point0 = sMsrPos_ID[0].has_value() && *sMsrPos_ID[0] == reading.id;
    }

    if (point0) {
        auto with_tilt = monitor::split_tilt(name, std::move(reading));
        if (!with_tilt)
            return; // a tilt field that is no integer drops the whole advertisement
        reading = std::move(*with_tilt);
    }

    const bool low_flag = reading.battery_flag == u'b';
    std::lock_guard lock(shared_mutex);
    sTherm_val = reading.temperature;
    if (!point0)
        return;

    // BtryLowCunti is the watcher thread's own, but it sits beside BtryLowb under one lock anyway.
    if (low_flag) {
        BtryLowCunti[0] += 1;
        if (BtryLowCunti[0] > 10) {
            BtryLowb[0] = true;
            BtryLowCunti[0] = iBtryLowCuntMax;
        }
    } else {
        BtryLowCunti[0] = 0;
        BtryLowb[0] = false;
    }

    // Both rows come from the same advertisement; a name without tilt stores the empty sample,
    // which wipes an earlier reading of the same tick.
    const monitor::TiltSample empty{0, u" "};
    const auto& x = reading.x ? *reading.x : empty;
    const auto& y = reading.y ? *reading.y : empty;
    iLevel_Therme[0][0] = x.value;
    sLevel_Therme[0][0] = x.text;
    iLevel_Therme[1][0] = y.value;
    sLevel_Therme[1][0] = y.text;
}

} // namespace Quorvane
