// Lines drawn the way the canvas control draws them: flat ends, the stroke centred on the line.
// SPDX-License-Identifier: MIT
#include "platform/qt/QtDrawingSession.h"

#include <QPen>

namespace platform::qt {

void QtDrawingSession::DrawLine(float x0, float y0, float x1, float y1, ui::Color color, float strokeWidth) {
    QPen pen(QColor(color.R, color.G, color.B, color.A));
    pen.setWidthF(strokeWidth);
    // Flat caps end a line at its end points, so ticks stop exactly at the scale's edges.
    pen.setCapStyle(Qt::FlatCap);
    painter_.setPen(pen);
    painter_.drawLine(QPointF(x0, y0), QPointF(x1, y1));
}

} // namespace platform::qt
