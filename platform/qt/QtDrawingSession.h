// The canvas drawing session over a QPainter, and one that records what a Draw draws.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/ui/Elements.h"

#include <QPainter>
#include <QRectF>

#include <vector>

namespace platform::qt {

class QtDrawingSession final : public ui::CanvasDrawingSession {
public:
    explicit QtDrawingSession(QPainter& painter) : painter_(painter) {}

    void DrawLine(float x0, float y0, float x1, float y1, ui::Color color, float strokeWidth) override;

private:
    QPainter& painter_;
};

// One Draw kept as its lines, to learn where they reach before drawing them.
class RecordedDrawing final : public ui::CanvasDrawingSession {
public:
    void DrawLine(float x0, float y0, float x1, float y1, ui::Color color, float strokeWidth) override;

    // What the lines cover, their width and smoothed edges included.
    QRectF bounds() const;
    // The lines as a QtDrawingSession draws them.
    void draw(QPainter& painter) const;

private:
    struct Line {
        float x0, y0, x1, y1;
        ui::Color color;
        float width;
    };
    std::vector<Line> lines_;
};

} // namespace platform::qt
