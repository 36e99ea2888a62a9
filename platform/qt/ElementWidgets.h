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
// A border or rectangle is drawn into a picture once and copied from that while its look and size
// stay as they are.
class SurfaceWidget final : public QWidget {
public:
    SurfaceWidget(std::weak_ptr<ui::FrameworkElement> element, QWidget* parent);

    // Paints again if the element's look differs from the one last shown; says whether it did. A
    // panel or page in an opaque colour covers all of itself, and says so to Qt, which then paints
    // nothing beneath it first.
    bool refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What the surface paints, apart from its size.
    struct Look {
        QColor fill, edge;
        ui::Thickness edges;
        double stroke = 0, radius_x = 0, radius_y = 0;
        friend bool operator==(const Look&, const Look&) = default;
    };
    static Look look_of(const ui::FrameworkElement& element);

    std::weak_ptr<ui::FrameworkElement> element_;
    Look shown_;
    // A border or shape as last drawn, at the device pixel ratio it was drawn for.
    QPixmap picture_;
    Look pictured_;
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
    explicit ImageWidget(QWidget* parent) : QWidget(parent) {}
    // Paints again if the picture or the rule differs from what it shows; says whether it did.
    bool show_picture(const QPixmap& pixmap, ui::Stretch stretch);
    const QPixmap& pixmap() const { return pixmap_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap pixmap_;
    ui::Stretch stretch_ = ui::Stretch::Uniform;
};

// The drawing control. Its Draw is raised into a picture of what it draws, which every paint then
// copies from: once when first shown, then only after an Invalidate or a change of size or of the
// screen's pixel ratio. A bubble moving over the scales costs a copy of the two places it
// uncovers, not the scales drawn again; the picture holds only the part of the surface that the
// lines reach, so a control as large as the page costs no page-sized picture.
class CanvasWidget final : public QWidget {
public:
    CanvasWidget(std::weak_ptr<ui::CanvasControl> element, QWidget* parent);

    // Draw is raised again at the next paint.
    void invalidate();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::weak_ptr<ui::CanvasControl> element_;
    // The part of the surface the last Draw reached, at the device pixel ratio it was drawn for;
    // transparent between the lines.
    QPixmap drawing_;
    QRect drawn_area_;
    QSize drawn_for_;
    qreal drawn_ratio_ = 0;
    bool stale_ = true;
};

} // namespace platform::qt
