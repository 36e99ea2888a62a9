// Painting of panels, borders, rectangles, pictures and the drawing control.
// SPDX-License-Identifier: MIT
#include "platform/qt/ElementWidgets.h"

#include "platform/qt/QtDrawingSession.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace platform::qt {

// Draws elements by reading their current state on each paint, so the widgets keep no copy of
// brushes or sizes. Every paintEvent first locks its weak element pointer and draws nothing once
// the element is gone. SurfaceWidget then picks a painter by the element's runtime type,
// ImageWidget places its stored pixmap, and CanvasWidget hands drawing to the control. Brushes
// pass through one conversion that turns anything but a solid brush into full transparency, which
// the shape painters test through alpha.
QColor to_qcolor(const std::shared_ptr<ui::Brush>& brush) {
    if (const auto* solid = ui::as_solid(brush)) {
        ui::Color c = solid->Color();
        return QColor(c.R, c.G, c.B, c.A);
    }
    return QColor(Qt::transparent);
}

namespace {

// A rectangle without positive width and height gives an empty path, so insets larger than the
// widget paint nothing instead of an inverted shape.
QPainterPath rounded(const QRectF& rect, double rx, double ry) {
    QPainterPath path;
    if (rect.width() <= 0 || rect.height() <= 0)
        return path;
    if (rx > 0 || ry > 0)
        path.addRoundedRect(rect, std::max(rx, 0.0), std::max(ry, 0.0));
    else
        path.addRect(rect);
    return path;
}

void paint_border(QPainter& painter, const ui::Border& border, const QRectF& bounds) {
    const ui::Thickness& t = border.BorderThickness();
    double radius = border.CornerRadius();
    QRectF inner = bounds.adjusted(t.Left, t.Top, -t.Right, -t.Bottom);
    // The inner corner shrinks by half the thickest side and stops at zero: radius 8 with sides of
    // 2 gives 7, while radius 0 stays square.
    double inner_radius = std::max(0.0, radius - std::max({t.Left, t.Top, t.Right, t.Bottom}) / 2);
    QPainterPath outer_path = rounded(bounds, radius, radius);
    QPainterPath inner_path = rounded(inner, inner_radius, inner_radius);
    // The background fills the area inside the border; the border brush fills the ring around it.
    if (QColor back = to_qcolor(border.Background()); back.alpha() > 0)
        painter.fillPath(inner_path, back);
    if (QColor edge = to_qcolor(border.BorderBrush()); edge.alpha() > 0)
        painter.fillPath(outer_path.subtracted(inner_path), edge);
}

void paint_rectangle(QPainter& painter, const ui::Rectangle& rect, const QRectF& bounds) {
    double stroke = rect.StrokeThickness();
    QColor edge = to_qcolor(rect.Stroke());
    bool has_stroke = edge.alpha() > 0 && stroke > 0;
    if (QColor fill = to_qcolor(rect.Fill()); fill.alpha() > 0) {
        // With a stroke, the fill ends at the stroke's centre line, so the two overlap and leave
        // no gap between them.
        QRectF area = has_stroke ? bounds.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2) : bounds;
        painter.fillPath(rounded(area, rect.RadiusX(), rect.RadiusY()), fill);
    }
    if (has_stroke) {
        // The stroke lies inside the bounds, as a shape's outline does in the markup's model.
        QPen pen(edge);
        pen.setWidthF(stroke);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A pen straddles its path, hence the inset by half its width: in 100 by 40 bounds a
        // stroke of 4 follows a 96 by 36 path and its outer edge meets the bounds.
        painter.drawPath(rounded(bounds.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2),
                                 rect.RadiusX(), rect.RadiusY()));
    }
}

// Copies the parts of `picture` (whose top-left corner stands at `origin`) that lie in `region`,
// all of it in the painter's coordinates.
void copy_parts(QPainter& painter, const QPixmap& picture, QPoint origin, const QRegion& region) {
    const qreal ratio = picture.devicePixelRatio();
    for (const QRect& part : region)
        painter.drawPixmap(QRectF(part), picture,
                           QRectF(QPointF(part.topLeft() - origin) * ratio, QSizeF(part.size()) * ratio));
}

constexpr QChar kBreakHere = QChar(0x200B); // zero width space: a break opportunity, drawn as nothing
constexpr QChar kEllipsis = QChar(0x2026);

struct LaidOut {
    int lines = 0;
    qreal height = 0;
};

// Lays `text` out in lines no wider than `width`: broken at word boundaries where it can be, and
// anywhere where a word is wider than a line.
LaidOut lay_out(QTextLayout& layout, QString text, const QFont& font, qreal width, Qt::Alignment alignment) {
    QTextOption option(alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Line breaking allows no break after "/" ahead of a digit ("/2024"); a path should break
    // between any two of its folders before it breaks inside a name.
    for (qsizetype i = text.size() - 1; i >= 0; --i)
        if (text[i] == QLatin1Char('/') && i + 1 < text.size())
            text.insert(i + 1, kBreakHere);
    layout.setText(text);
    layout.setFont(font);
    layout.setTextOption(option);
    LaidOut result;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max<qreal>(width, 0));
        line.setPosition(QPointF(0, result.height));
        result.height += line.height();
        ++result.lines;
    }
    layout.endLayout();
    return result;
}

} // namespace

TextBlockWidget::TextBlockWidget(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void TextBlockWidget::set_wrapping(ui::TextWrapping wrapping) {
    if (wrapping_ == wrapping)
        return;
    wrapping_ = wrapping;
    updateGeometry();
    update();
}

bool TextBlockWidget::hasHeightForWidth() const {
    return wraps() || QLabel::hasHeightForWidth();
}

int TextBlockWidget::heightForWidth(int width) const {
    if (!wraps())
        return QLabel::heightForWidth(width);
    QMargins m = contentsMargins();
    QTextLayout layout;
    LaidOut all = lay_out(layout, text(), font(), width - m.left() - m.right(), alignment());
    return static_cast<int>(std::ceil(all.height)) + m.top() + m.bottom();
}

QString TextBlockWidget::fitting_text(const QSizeF& area) const {
    QString full = text();
    QTextLayout layout;
    LaidOut all = lay_out(layout, full, font(), area.width(), alignment());
    if (all.lines <= 1 || all.height <= area.height() + 0.5)
        return full;
    // As many whole lines as the height holds, at least one.
    int fit = 0;
    qreal bottom = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        bottom += layout.lineAt(i).height();
        if (bottom > area.height() + 0.5)
            break;
        ++fit;
    }
    fit = std::max(fit, 1);
    // Drop text from the front until the rest, behind the ellipsis, fits those lines: the smallest
    // such cut, found by halving (fewer characters never take more lines).
    auto fits = [&](qsizetype start) {
        QTextLayout candidate;
        return lay_out(candidate, kEllipsis + full.mid(start), font(), area.width(), alignment()).lines <=
               fit;
    };
    qsizetype low = 1, high = full.size();
    while (low < high) {
        qsizetype middle = low + (high - low) / 2;
        if (fits(middle))
            high = middle;
        else
            low = middle + 1;
    }
    // Never half a character beyond the basic plane.
    while (high < full.size() && full[high].isLowSurrogate())
        ++high;
    return kEllipsis + full.mid(high);
}

QString TextBlockWidget::shown_text() const {
    return wraps() ? fitting_text(contentsRect().size()) : text();
}

void TextBlockWidget::paintEvent(QPaintEvent* event) {
    if (!wraps()) {
        QLabel::paintEvent(event);
        return;
    }
    QRectF area = contentsRect();
    QTextLayout layout;
    lay_out(layout, fitting_text(area.size()), font(), area.width(), alignment());
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setClipRect(contentsRect());
    layout.draw(&painter, area.topLeft());
}

SurfaceWidget::SurfaceWidget(std::weak_ptr<ui::FrameworkElement> element, QWidget* parent)
    : QWidget(parent), element_(std::move(element)) {}

SurfaceWidget::Look SurfaceWidget::look_of(const ui::FrameworkElement& element) {
    Look look;
    if (auto* border = dynamic_cast<const ui::Border*>(&element)) {
        look.fill = to_qcolor(border->Background());
        look.edge = to_qcolor(border->BorderBrush());
        look.edges = border->BorderThickness();
        look.radius_x = look.radius_y = border->CornerRadius();
    } else if (auto* shape = dynamic_cast<const ui::Rectangle*>(&element)) {
        look.fill = to_qcolor(shape->Fill());
        look.edge = to_qcolor(shape->Stroke());
        look.stroke = shape->StrokeThickness();
        look.radius_x = shape->RadiusX();
        look.radius_y = shape->RadiusY();
    } else if (auto* panel = dynamic_cast<const ui::Panel*>(&element)) {
        look.fill = to_qcolor(panel->Background());
    } else if (auto* page = dynamic_cast<const ui::Page*>(&element)) {
        look.fill = to_qcolor(page->Background());
    }
    return look;
}

bool SurfaceWidget::refresh() {
    auto element = element_.lock();
    if (!element)
        return false;
    Look look = look_of(*element);
    // A panel or page fills all of itself: when its colour is opaque, nothing beneath it needs
    // painting first.
    bool fills = dynamic_cast<ui::Panel*>(element.get()) || dynamic_cast<ui::Page*>(element.get());
    setAttribute(Qt::WA_OpaquePaintEvent, fills && look.fill.alpha() == 255);
    if (look == shown_)
        return false;
    shown_ = look;
    update();
    return true;
}

void SurfaceWidget::paintEvent(QPaintEvent* event) {
    auto element = element_.lock();
    if (!element)
        return;
    QPainter painter(this);
    const Look look = look_of(*element);
    auto* border = dynamic_cast<ui::Border*>(element.get());
    auto* shape = dynamic_cast<ui::Rectangle*>(element.get());
    if (border == nullptr && shape == nullptr) {
        // A panel's or page's colour: filling it costs less than any copy.
        if (look.fill.isValid())
            painter.fillRect(rect(), look.fill);
        return;
    }
    // A border or shape is smoothed along its rounded edges, which costs far more than a copy, and
    // the bubbles move over the vials on every reading: it is drawn once into a picture and copied
    // from that until its look, its size or the pixel ratio changes.
    const qreal ratio = devicePixelRatioF();
    if (picture_.isNull() || pictured_ != look || picture_.deviceIndependentSize() != QSizeF(size()) ||
        picture_.devicePixelRatio() != ratio) {
        picture_ = QPixmap((QSizeF(size()) * ratio).toSize());
        if (picture_.isNull())
            return;
        picture_.setDevicePixelRatio(ratio);
        picture_.fill(Qt::transparent);
        QPainter drawing(&picture_);
        drawing.setRenderHint(QPainter::Antialiasing);
        if (border != nullptr)
            paint_border(drawing, *border, QRectF(rect()));
        else
            paint_rectangle(drawing, *shape, QRectF(rect()));
        pictured_ = look;
    }
    copy_parts(painter, picture_, QPoint(0, 0), event->region());
}

bool ImageWidget::show_picture(const QPixmap& pixmap, ui::Stretch stretch) {
    // The renderer hands out one pixmap per picture, so the same picture has the same key.
    if (pixmap.cacheKey() == pixmap_.cacheKey() && stretch == stretch_)
        return false;
    pixmap_ = pixmap;
    stretch_ = stretch;
    update();
    return true;
}

void ImageWidget::paintEvent(QPaintEvent*) {
    if (pixmap_.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSizeF box = size();
    QSizeF natural = pixmap_.deviceIndependentSize();
    QSizeF drawn = natural;
    switch (stretch_) {
    case ui::Stretch::None:
        break;
    case ui::Stretch::Fill:
        drawn = box;
        break;
    case ui::Stretch::Uniform:
        drawn = natural.scaled(box, Qt::KeepAspectRatio);
        break;
    case ui::Stretch::UniformToFill:
        drawn = natural.scaled(box, Qt::KeepAspectRatioByExpanding);
        break;
    }
    // A picture smaller or larger than its box is centred in it; what lies outside is clipped.
    QRectF target((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2, drawn.width(),
                  drawn.height());
    painter.setClipRect(rect());
    painter.drawPixmap(target, pixmap_, QRectF(QPointF(0, 0), pixmap_.size()));
}

CanvasWidget::CanvasWidget(std::weak_ptr<ui::CanvasControl> element, QWidget* parent)
    : QWidget(parent), element_(std::move(element)) {}

void CanvasWidget::invalidate() {
    stale_ = true;
    update();
}

void CanvasWidget::paintEvent(QPaintEvent* event) {
    auto element = element_.lock();
    if (!element)
        return;
    const qreal ratio = devicePixelRatioF();
    if (stale_ || drawn_for_ != size() || drawn_ratio_ != ratio) {
        stale_ = false;
        drawn_for_ = size();
        drawn_ratio_ = ratio;
        RecordedDrawing drawing;
        element->RaiseDraw(drawing);
        drawn_area_ = drawing.bounds().toAlignedRect() & rect();
        drawing_ = QPixmap();
        if (!drawn_area_.isEmpty()) {
            drawing_ = QPixmap((QSizeF(drawn_area_.size()) * ratio).toSize());
            drawing_.setDevicePixelRatio(ratio);
            drawing_.fill(Qt::transparent);
            QPainter painter(&drawing_);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(-drawn_area_.topLeft());
            drawing.draw(painter);
        }
    }
    if (drawing_.isNull())
        return;
    QPainter painter(this);
    copy_parts(painter, drawing_, drawn_area_.topLeft(), event->region() & drawn_area_);
}

} // namespace platform::qt
