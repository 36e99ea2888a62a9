// The colours the bubbles and the status text take.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/ui/Media.h"

namespace monitor {
inline constexpr platform::ui::Color kXBubbleColor{153, 161, 214, 251};
inline constexpr platform::ui::Color kYBubbleColor{255, 253, 231, 189};
inline constexpr platform::ui::Color kLostLinkColor{255, 255, 255, 255};
inline constexpr platform::ui::Color kMeasuringColor{255, 255, 0, 0};
inline constexpr platform::ui::Color kStandbyColor{255, 0, 128, 0};
} // namespace monitor
