// Scale drawing: the two fixed scales under the bubbles, drawn as 36 black lines on each Draw.
// SPDX-License-Identifier: MIT
#include "monitor/MainPage.h"

namespace Quorvane {

using platform::ui::CanvasControl;
using platform::ui::CanvasDrawEventArgs;
namespace Colors = platform::ui::Colors;

void MainPage::CanvasControl_Draw(const std::shared_ptr<CanvasControl>&, const CanvasDrawEventArgs& args) {
    auto& session = args.DrawingSession();
    const auto black = Colors::Black();
    constexpr float thin = 1.0f;
    constexpr float thick = 3.0f;
    auto f = [](std::int32_t v) {
        return static_cast<float>(v);
    };
    // A long line is centred on the ticks' span and reaches this far beyond each end.
    constexpr std::int32_t overhang = (scal_long - scal_mini) / 2;

    // X scale: ticks run down from scal_start1y; the second group lies one bubble length further.
    const std::int32_t xTickTop = scal_start1y;
    const std::int32_t xTickBottom = scal_start1y + scal_mini;
    for (std::int32_t i = 0; i <= 7; ++i) {
        const std::int32_t x = scal_start1x + step_x * i;
        session.DrawLine(f(x), f(xTickTop), f(x), f(xTickBottom), black, i == 0 ? thick : thin);
    }
    const std::int32_t xZero = scal_start1x + step_x * 5;
    session.DrawLine(f(xZero), f(xTickTop - overhang), f(xZero), f(xTickBottom + overhang), black, thick);
    for (std::int32_t i = 3; i <= 10; ++i) {
        const std::int32_t x = scal_start1x + bbl_With + step_x * i;
        session.DrawLine(f(x), f(xTickTop), f(x), f(xTickBottom), black, i == 10 ? thick : thin);
    }
    session.DrawLine(f(xZero + bbl_With), f(xTickTop - overhang), f(xZero + bbl_With),
                     f(xTickBottom + overhang), black, thick);

    // Y scale: ticks run right from scal_start7x, the same way down the page.
    const std::int32_t yTickLeft = scal_start7x;
    const std::int32_t yTickRight = scal_start7x + scal_mini;
    for (std::int32_t i = 0; i <= 7; ++i) {
        const std::int32_t y = scal_start7y + step_y * i;
        session.DrawLine(f(yTickLeft), f(y), f(yTickRight), f(y), black, i == 0 ? thick : thin);
    }
    const std::int32_t yZero = scal_start7y + step_y * 5;
    session.DrawLine(f(yTickLeft - overhang), f(yZero), f(yTickRight + overhang), f(yZero), black, thick);
    for (std::int32_t i = 3; i <= 10; ++i) {
        const std::int32_t y = scal_start7y + bbl_With + step_y * i;
        session.DrawLine(f(yTickLeft), f(y), f(yTickRight), f(y), black, i == 10 ? thick : thin);
    }
    session.DrawLine(f(yTickLeft - overhang), f(yZero + bbl_With), f(yTickRight + overhang),
                     f(yZero + bbl_With), black, thick);
}

} // namespace Quorvane
