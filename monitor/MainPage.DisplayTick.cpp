// The 200 ms display tick: buffered readings become value texts and bubble positions.
// SPDX-License-Identifier: MIT
#include "monitor/MainPage.h"
#include "monitor/NumberText.h"

#include <cmath>
#include <cstdint>

namespace Quorvane {

using platform::ui::Thickness;

void MainPage::PlaceXBubble(std::int32_t p) {
    BBL1LL->Margin(Thickness{220.0 + p, 420, 0, 0});
    BBL1LB->Margin(Thickness{223.0 + p, 423, 0, 0});
    BBL1RB->Margin(Thickness{324.0 + p, 423, 0, 0});
}

void MainPage::PlaceYBubble(std::int32_t p) {
    BBL2TL->Margin(Thickness{300, 345.0 - p, 0, 0});
    BBL2TB->Margin(Thickness{303, 348.0 - p, 0, 0});
    BBL2BB->Margin(Thickness{303, 450.0 - p, 0, 0});
}

fire_and_forget MainPage::_timerEvent02(ThreadPoolTimer) {
    // Awaited from the pool thread, the wait resumes on the UI thread once the step has run, so
    // the emptying below may run there; either way it comes after this tick's own step.
    if (bMeasure.load()) {
        co_await Dispatcher().RunAsync(platform::threading::CoreDispatcherPriority::Normal,
                                       [this] { DisplayStep(); });
    }
    std::lock_guard lock(shared_mutex);
    for (int row = 0; row < 2; ++row) {
        sLevel_Therme[row].fill(u" ");
        iLevel_Therme[row].fill(0);
    }
}

void MainPage::DisplayStep() {
    ShowAxis(0, *TboxQtv1, iQtvValx);
    ShowAxis(1, *TboxQtv2, iQtvValy);
}

void MainPage::ShowAxis(int row, platform::ui::TextBlock& valueText, std::int32_t& raw) {
    std::int32_t value;
    {
        std::lock_guard lock(shared_mutex);
        if (sLevel_Therme[row][0] == u" ")
            return;
        value = iLevel_Therme[row][0];
    }
    RxNob[row] = true;
    raw = value;

    std::int32_t v = value;
    if (const std::int32_t offset = iSelfZero[row][2]; offset != 999)
        v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) - static_cast<std::uint32_t>(offset));

    const float division = Sencef[0];
    const float s = division * 100.0f;
    float d;
    if (division >= 1.0f) {
        valueText.Text(monitor::format_two_decimals_2int(static_cast<double>(v) / Cn_deg_mm / 1000.0));
        d = static_cast<float>((static_cast<double>(v) / Cn_deg_mm) / static_cast<double>(s));
    } else {
        // The text is exactly v / 100: integer arithmetic, not float printing.
        valueText.Text(monitor::format_hundredths(v));
        d = static_cast<float>(v) / s;
    }
    if (std::isnan(d))
        d = 0.0f;
    if (d >= 7.0f)
        d = 7.0f;
    else if (d <= -7.0f)
        d = -7.0f;
    const auto p = static_cast<std::int32_t>(d * 16.0f);

    if (row == 0)
        PlaceXBubble(p);
    else
        PlaceYBubble(p);
}

} // namespace Quorvane
