// The canvas drawing session over a QPainter.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/ui/Elements.h"

#include <QPainter>

namespace platform::qt {

class QtDrawingSession final : public ui::CanvasDrawingSession {
public:
    explicit QtDrawingSession(QPainter& painter) : painter_(painter) {}

    void DrawLine(float x0, float y0, float x1, float y1, ui::Color color, float strokeWidth) override;

private:
    QPainter& painter_;
};

} // namespace platform::qt
