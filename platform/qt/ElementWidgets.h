// Widgets for the element kinds Qt has none for: panels, borders, shapes, pictures, the canvas.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/ui/Elements.h"

#include <QPixmap>
#include <QWidget>

#include <memory>

namespace platform::qt {

QColor to_qcolor(const std::shared_ptr<ui::Brush>& brush);

// Paints a panel's or page's background, a border (background, border brush and thickness, corner
// radius) or a rectangle (fill, stroke inside its bounds, radii), reading the element when it paints.
class SurfaceWidget final : public QWidget {
public:
    SurfaceWidget(std::weak_ptr<ui::FrameworkElement> element, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::weak_ptr<ui::FrameworkElement> element_;
};

// A picture placed in its box by the image's stretch rule.
class ImageWidget final : public QWidget {
public:
    ImageWidget(std::weak_ptr<ui::Image> element, QWidget* parent);
    void set_pixmap(const QPixmap& pixmap);
    const QPixmap& pixmap() const { return pixmap_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::weak_ptr<ui::Image> element_;
    QPixmap pixmap_;
};

// The drawing control: every paint raises the control's Draw with a session over the painter.
class CanvasWidget final : public QWidget {
public:
    CanvasWidget(std::weak_ptr<ui::CanvasControl> element, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::weak_ptr<ui::CanvasControl> element_;
};

} // namespace platform::qt
