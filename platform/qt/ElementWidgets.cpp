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

QColor to_qcolor(const std::shared_ptr<ui::Brush>& brush) {
    if (const auto* solid = ui::as_solid(brush)) {
        ui::Color c = solid->Color();
        return QColor(c.R, c.G, c.B, c.A);
    }
    return QColor(Qt::transparent);
}

namespace {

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
        painter.drawPath(rounded(bounds.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2),
                                 rect.RadiusX(), rect.RadiusY()));
    }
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

void SurfaceWidget::paintEvent(QPaintEvent*) {
    auto element = element_.lock();
    if (!element)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF bounds = rect();
    if (auto* border = dynamic_cast<ui::Border*>(element.get()))
        paint_border(painter, *border, bounds);
    else if (auto* shape = dynamic_cast<ui::Rectangle*>(element.get()))
        paint_rectangle(painter, *shape, bounds);
    else if (auto* panel = dynamic_cast<ui::Panel*>(element.get()))
        painter.fillRect(bounds, to_qcolor(panel->Background()));
    else if (auto* page = dynamic_cast<ui::Page*>(element.get()))
        painter.fillRect(bounds, to_qcolor(page->Background()));
}

ImageWidget::ImageWidget(std::weak_ptr<ui::Image> element, QWidget* parent)
    : QWidget(parent), element_(std::move(element)) {}

void ImageWidget::set_pixmap(const QPixmap& pixmap) {
    pixmap_ = pixmap;
    update();
}

void ImageWidget::paintEvent(QPaintEvent*) {
    auto element = element_.lock();
    if (!element || pixmap_.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSizeF box = size();
    QSizeF natural = pixmap_.deviceIndependentSize();
    QSizeF drawn = natural;
    switch (element->Stretch()) {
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

void CanvasWidget::paintEvent(QPaintEvent*) {
    auto element = element_.lock();
    if (!element)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QtDrawingSession session(painter);
    element->RaiseDraw(session);
}

} // namespace platform::qt
