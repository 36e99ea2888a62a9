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

void RecordedDrawing::DrawLine(float x0, float y0, float x1, float y1, ui::Color color, float strokeWidth) {
    lines_.push_back({x0, y0, x1, y1, color, strokeWidth});
}

QRectF RecordedDrawing::bounds() const {
    QRectF all;
    for (const Line& line : lines_) {
        // Half the stroke on either side, and a pixel more for the smoothing of its edges.
        const qreal reach = line.width / 2.0 + 1.0;
        all |= QRectF(QPointF(line.x0, line.y0), QPointF(line.x1, line.y1))
                   .normalized()
                   .adjusted(-reach, -reach, reach, reach);
    }
    return all;
}

void RecordedDrawing::draw(QPainter& painter) const {
    QtDrawingSession session(painter);
    for (const Line& line : lines_)
        session.DrawLine(line.x0, line.y0, line.x1, line.y1, line.color, line.width);
}

} // namespace platform::qt
