// Widgets for the element kinds Qt has none for: panels, borders, shapes, pictures, the canvas.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/ui/Elements.h"

#include <QLabel>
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

// A text block. Without wrapping it is a plain QLabel. A wrapping one lays its lines out itself,
// since QLabel breaks at word boundaries only and lets a longer word run out of its box: a path,
// for one, breaks after any "/" and, failing that, anywhere. Where not every line fits the height
// it is given, the first lines give way to an ellipsis, so the end of the text (a path's file
// name) stays in sight.
class TextBlockWidget final : public QLabel {
public:
    explicit TextBlockWidget(QWidget* parent);

    void set_wrapping(ui::TextWrapping wrapping);
    ui::TextWrapping wrapping() const { return wrapping_; }
    bool wraps() const { return wrapping_ != ui::TextWrapping::NoWrap; }
    // The text as it is drawn now: all of it, or its end behind an ellipsis.
    QString shown_text() const;

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString fitting_text(const QSizeF& area) const;

    ui::TextWrapping wrapping_ = ui::TextWrapping::NoWrap;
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
