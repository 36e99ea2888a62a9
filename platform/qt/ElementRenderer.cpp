// Builds widgets for the element tree, keeps them in step with it and forwards the user's input.
// SPDX-License-Identifier: MIT
#include "platform/qt/ElementRenderer.h"

#include "platform/log/Log.h"
#include "platform/markup/PackageUri.h"
#include "platform/qt/ElementWidgets.h"
#include "platform/qt/QtText.h"
#include "platform/ui/Properties.h"

#include <QApplication>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <stdexcept>
#include <unordered_set>
#include <utility>
#include <vector>

namespace platform::qt {

namespace {

// A radio button answers to a press anywhere in its box, as the markup's radio buttons do, not
// only on its circle and caption.
class BoxRadioButton final : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// NaN stands for a length that is not set; it compares unequal even to itself, so == could not
// find it.
bool is_auto(double length) {
    return std::isnan(length);
}

// Whether the element's size follows from what it shows rather than from its parent or an
// explicit length.
bool sized_by_content(const ui::FrameworkElement& element) {
    // One such axis is enough: with Width 100, Height unset and Top alignment the answer is true,
    // because the height comes from the content.
    return (is_auto(element.Width()) && element.HorizontalAlignment() != ui::HorizontalAlignment::Stretch) ||
           (is_auto(element.Height()) && element.VerticalAlignment() != ui::VerticalAlignment::Stretch);
}

Qt::Alignment text_alignment(ui::TextAlignment alignment) {
    switch (alignment) {
    case ui::TextAlignment::Center:
        return Qt::AlignHCenter | Qt::AlignTop;
    case ui::TextAlignment::Right:
        return Qt::AlignRight | Qt::AlignTop;
    case ui::TextAlignment::Left:
        break;
    }
    return Qt::AlignLeft | Qt::AlignTop;
}

// One axis of the placement inside the parent's area: the margin gives the near edge; an element
// with an explicit length keeps it; a stretching one without fills what the margins leave. A
// stretching element with an explicit length keeps the margin's corner rather than being centred:
// the markup places every element by its top-left corner.
struct Span {
    double start = 0, length = 0;
};

// Serves both axes, with near and far as left and right or top and bottom. In an area of 200 from
// 0 with margins 10 and 30, 160 is available; a natural length of 60 starts at 60 when centred and
// at 110 when far, and a stretching element gets 10 and 160.
template <typename Align>
Span place(double area_start, double area_length, double near_margin, double far_margin,
           double explicit_length, double natural_length, Align alignment, Align stretch, Align center,
           Align far) {
    // Margins wider than the area leave nothing rather than a negative length.
    double available = std::max(0.0, area_length - near_margin - far_margin);
    double length = !is_auto(explicit_length) ? explicit_length
                    : alignment == stretch    ? available
                                              : natural_length;
    // Limited before the start is worked out, since the centre and far positions below depend on
    // the final length.
    length = std::max(0.0, length);
    double start = area_start + near_margin;
    // An element longer than the space gets a negative offset here and sticks out equally on both
    // sides.
    if (alignment == center)
        start += (available - length) / 2;
    else if (alignment == far)
        start = area_start + area_length - far_margin - length;
    return {start, length};
}

template <typename W> bool show_text(W* widget, const std::u16string& text) {
    QString wanted = to_qstring(text);
    if (widget->text() == wanted)
        return false;
    widget->setText(wanted);
    return true;
}

bool refresh_surface(QWidget* widget) {
    auto* surface = dynamic_cast<SurfaceWidget*>(widget);
    return surface != nullptr && surface->refresh();
}

} // namespace

ElementRenderer::ElementRenderer(UiLoop& ui, std::filesystem::path package_dir)
    : ui_(ui), package_dir_(std::move(package_dir)) {
    // Changes of elements can arrive at property_changed from here on; until show() has built
    // widgets they find none and are dropped.
    ui::set_element_observer(this);
}

ElementRenderer::~ElementRenderer() {
    // Detached first, so that no element change reaches the renderer while show() tears the
    // widgets down.
    ui::set_element_observer(nullptr);
    show(nullptr, nullptr);
}

// Replaces the whole tree: old widgets go first, then the new ones are built, placed and shown. A
// null root or host just leaves nothing on display.
void ElementRenderer::show(std::shared_ptr<ui::FrameworkElement> root, QWidget* host) {
    if (root_) {
        // Null when Qt has already deleted the widget, for instance together with its host; then
        // there is nothing to delete twice.
        if (QWidget* old = widget_for(*root_)) {
            // Has to precede the delete, because it walks the live child widgets to find their
            // entries.
            forget(old);
            delete old;
        }
    }
    // Drops the entries that remain when the old widgets had gone before this call.
    nodes_.clear();
    owners_.clear();
    root_ = std::move(root);
    host_ = host;
    if (!root_ || !host_)
        return;
    QWidget* widget = build(root_, host_);
    // Placement waits for the complete tree, as sizes that follow the content are read from the
    // widgets of the children.
    layout(*root_);
    widget->show();
}

// Places the tree again from the host's present rectangle, which content_area() reads anew each
// time; a resized host needs this call.
void ElementRenderer::relayout() {
    if (root_)
        layout(*root_);
}

// Gives null both for an element without a node and for one whose widget Qt has since deleted, so
// callers have to test the result.
QWidget* ElementRenderer::widget_for(const ui::FrameworkElement& element) const {
    auto it = nodes_.find(&element);
    return it == nodes_.end() ? nullptr : it->second.data();
}

QSize ElementRenderer::natural_size() const {
    if (!root_)
        return {};
    QSizeF size = desired_size(*root_);
    const ui::Thickness& m = root_->Margin();
    return QSize(static_cast<int>(std::ceil(size.width() + m.Left + m.Right)),
                 static_cast<int>(std::ceil(size.height() + m.Top + m.Bottom)));
}

QWidget* ElementRenderer::build(const std::shared_ptr<ui::FrameworkElement>& element, QWidget* parent) {
    QWidget* widget = nullptr;
    if (std::dynamic_pointer_cast<ui::TextBlock>(element)) {
        widget = new TextBlockWidget(parent);
    } else if (auto box = std::dynamic_pointer_cast<ui::TextBox>(element)) {
        auto* edit = new QLineEdit(parent);
        // Only the user's edits come back: textEdited is not emitted for setText, so a text the
        // logic sets is never echoed into the element a second time.
        QObject::connect(edit, &QLineEdit::textEdited, edit,
                         [weak = std::weak_ptr<ui::TextBox>(box)](const QString& text) {
                             if (auto target = weak.lock())
                                 target->Text(to_u16string(text));
                         });
        widget = edit;
    } else if (auto radio = std::dynamic_pointer_cast<ui::RadioButton>(element)) {
        auto* button = new BoxRadioButton(parent);
        // The element's group rule decides which button is checked; Qt's own exclusivity would
        // fight it (and would let a click uncheck nothing but itself).
        button->setAutoExclusive(false);
        QObject::connect(
            button, &QAbstractButton::clicked, button,
            [weak = std::weak_ptr<ui::RadioButton>(radio), button = QPointer<QRadioButton>(button)] {
                auto target = weak.lock();
                if (!target)
                    return;
                target->Press();
                // Qt toggled the widget by itself; the element holds the truth (a
                // click on a checked button leaves it checked).
                if (button) {
                    QSignalBlocker blocker(button.data());
                    button->setChecked(target->IsChecked());
                }
            });
        widget = button;
    } else if (auto plain = std::dynamic_pointer_cast<ui::ButtonBase>(element)) {
        auto* button = new QPushButton(parent);
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [weak = std::weak_ptr<ui::ButtonBase>(plain)] {
                             if (auto target = weak.lock())
                                 target->Press();
                         });
        widget = button;
    } else if (std::dynamic_pointer_cast<ui::Image>(element)) {
        widget = new ImageWidget(parent);
    } else if (auto canvas = std::dynamic_pointer_cast<ui::CanvasControl>(element)) {
        widget = new CanvasWidget(canvas, parent);
    } else {
        widget = new SurfaceWidget(element, parent);
    }
    // Shapes, texts, pictures and the drawing surface take no input, so a click lands on whatever
    // control lies beneath them, as it does in the markup's model.
    bool passive = std::dynamic_pointer_cast<ui::TextBlock>(element) ||
                   std::dynamic_pointer_cast<ui::Image>(element) ||
                   std::dynamic_pointer_cast<ui::CanvasControl>(element) ||
                   std::dynamic_pointer_cast<ui::Rectangle>(element);
    widget->setAttribute(Qt::WA_TransparentForMouseEvents, passive);

    nodes_[element.get()] = widget;
    owners_[widget] = element.get();

    // Everything the element's kind holds, each kind of change once.
    std::bitset<ui::kPropertyCount> shown;
    element->Properties().for_each([&](const ui::PropertyRow& row) {
        if (!row.change || shown.test(static_cast<std::size_t>(*row.change)))
            return;
        shown.set(static_cast<std::size_t>(*row.change));
        view_of(*row.change).apply(*this, *element, widget);
    });
    if (auto* border = dynamic_cast<ui::Border*>(element.get()))
        widget->setAttribute(Qt::WA_TransparentForMouseEvents, !border->Child());

    // Children of a widget not yet shown show with it; shown now, before layout() has placed
    // them, each would first be measured for a size it never keeps.
    for (const auto& child : element->Children())
        if (child)
            build(child, widget);
    return widget;
}

const ElementRenderer::View& ElementRenderer::view_of(ui::Property change) {
    using P = ui::Property;
    using E = ui::FrameworkElement;
    // Each row compares before it applies and says whether the widget changed: the page writes
    // the same texts, margins and colours again on every tick, and those must cost no paint.
    // Where an element stands is layout()'s to show; moving a widget repaints its old and new
    // place, and placing it where it is repaints nothing.
    constexpr auto placed = [](ElementRenderer&, E&, QWidget*) {
        return true;
    };
    constexpr auto surface = [](ElementRenderer&, E&, QWidget* widget) {
        return refresh_surface(widget);
    };
    constexpr auto colours = [](ElementRenderer& r, E& element, QWidget* widget) {
        return r.apply_palette(element, widget) || refresh_surface(widget);
    };
    static constexpr View views[] = {
        {P::Name, Relayout::Never,
         [](ElementRenderer&, E& element, QWidget* widget) {
             widget->setObjectName(to_qstring(element.Name()));
             return false;
         }},
        {P::Margin, Relayout::Always, placed},
        {P::Size, Relayout::Always, placed},
        {P::Alignment, Relayout::Always,
         [](ElementRenderer&, E& element, QWidget* widget) {
             if (auto* text = dynamic_cast<ui::TextBlock*>(&element)) {
                 auto* label = static_cast<QLabel*>(widget);
                 Qt::Alignment wanted = text_alignment(text->TextAlignment());
                 if (label->alignment() != wanted)
                     label->setAlignment(wanted);
             }
             return true;
         }},
        {P::Wrapping, Relayout::IfSizedByContent,
         [](ElementRenderer&, E& element, QWidget* widget) {
             auto* text = dynamic_cast<ui::TextBlock*>(&element);
             auto* label = static_cast<TextBlockWidget*>(widget);
             if (text == nullptr || label->wrapping() == text->TextWrapping())
                 return false;
             label->set_wrapping(text->TextWrapping());
             return true;
         }},
        {P::Text, Relayout::IfSizedByContent,
         [](ElementRenderer&, E& element, QWidget* widget) {
             if (auto* text = dynamic_cast<ui::TextBlock*>(&element))
                 return show_text(static_cast<QLabel*>(widget), text->Text());
             if (auto* box = dynamic_cast<ui::TextBox*>(&element))
                 return show_text(static_cast<QLineEdit*>(widget), box->Text());
             return false;
         }},
        {P::Content, Relayout::IfSizedByContent,
         [](ElementRenderer&, E& element, QWidget* widget) {
             auto* button = dynamic_cast<ui::ButtonBase*>(&element);
             return button != nullptr && show_text(static_cast<QAbstractButton*>(widget), button->Content());
         }},
        {P::Foreground, Relayout::Never, colours},
        {P::Background, Relayout::Never, colours},
        {P::Border, Relayout::Always, surface},
        {P::Font, Relayout::IfSizedByContent,
         [](ElementRenderer& r, E& element, QWidget* widget) {
             return r.apply_font(element, widget);
         }},
        {P::IsEnabled, Relayout::Never,
         [](ElementRenderer&, E& element, QWidget* widget) {
             // Set off by its own element, not by a parent's.
             auto* control = dynamic_cast<ui::Control*>(&element);
             if (control == nullptr || widget->testAttribute(Qt::WA_ForceDisabled) != control->IsEnabled())
                 return false;
             widget->setEnabled(control->IsEnabled());
             return true;
         }},
        {P::IsChecked, Relayout::Never,
         [](ElementRenderer&, E& element, QWidget* widget) {
             auto* radio = dynamic_cast<ui::RadioButton*>(&element);
             auto* button = static_cast<QRadioButton*>(widget);
             if (radio == nullptr || button->isChecked() == radio->IsChecked())
                 return false;
             QSignalBlocker blocker(button);
             button->setChecked(radio->IsChecked());
             return true;
         }},
        {P::Source, Relayout::IfSizedByContent,
         [](ElementRenderer& r, E& element, QWidget* widget) {
             auto* image = dynamic_cast<ui::Image*>(&element);
             return image != nullptr && static_cast<ImageWidget*>(widget)->show_picture(
                                            r.load_picture(image->SourceUri()), image->Stretch());
         }},
        {P::Fill, Relayout::Never, surface},
        {P::Stroke, Relayout::Never, surface},
        {P::Children, Relayout::Always,
         [](ElementRenderer& r, E& element, QWidget* widget) {
             r.sync_children(element, widget);
             return true;
         }},
        {P::MaxLength, Relayout::Never,
         [](ElementRenderer&, E& element, QWidget* widget) {
             auto* box = dynamic_cast<ui::TextBox*>(&element);
             auto* edit = static_cast<QLineEdit*>(widget);
             // None given is none at all: QLineEdit's own largest length.
             int wanted = box != nullptr && box->MaxLength() > 0 ? box->MaxLength() : 32767;
             if (box == nullptr || edit->maxLength() == wanted)
                 return false;
             edit->setMaxLength(wanted);
             return true;
         }},
        {P::Drawing, Relayout::Never,
         [](ElementRenderer&, E&, QWidget* widget) {
             if (auto* canvas = dynamic_cast<CanvasWidget*>(widget))
                 canvas->invalidate();
             return true;
         }},
    };
    static_assert(std::size(views) == ui::kPropertyCount);
    static_assert(
        [] {
            for (std::size_t i = 0; i < std::size(views); ++i)
                if (views[i].change != static_cast<P>(i))
                    return false;
            return true;
        }(),
        "one row per change, in the order of ui::Property");
    return views[static_cast<std::size_t>(change)];
}

bool ElementRenderer::apply_palette(ui::FrameworkElement& element, QWidget* widget) {
    QPalette palette = QApplication::palette(widget);
    // Only the enabled looks take the element's colours; a disabled control keeps the style's
    // greyed look, so the user sees it cannot be pressed.
    auto set = [&palette](QPalette::ColorRole role, const std::shared_ptr<ui::Brush>& brush) {
        if (!brush)
            return;
        QColor color = to_qcolor(brush);
        palette.setColor(QPalette::Active, role, color);
        palette.setColor(QPalette::Inactive, role, color);
    };
    if (auto* text = dynamic_cast<ui::TextBlock*>(&element)) {
        set(QPalette::WindowText, text->Foreground());
    } else if (auto* box = dynamic_cast<ui::TextBox*>(&element)) {
        set(QPalette::Text, box->Foreground());
        set(QPalette::Base, box->Background());
    } else if (auto* control = dynamic_cast<ui::Control*>(&element)) {
        set(QPalette::ButtonText, control->Foreground());
        set(QPalette::WindowText, control->Foreground());
        set(QPalette::Button, control->Background());
    } else {
        return false;
    }
    if (palette == widget->palette())
        return false;
    widget->setPalette(palette);
    return true;
}

bool ElementRenderer::apply_font(ui::FrameworkElement& element, QWidget* widget) {
    double size = 0;
    int weight = 0;
    if (auto* text = dynamic_cast<ui::TextBlock*>(&element)) {
        size = text->FontSize();
        weight = text->FontWeight();
    } else if (auto* control = dynamic_cast<ui::Control*>(&element)) {
        size = control->FontSize();
        weight = control->FontWeight();
    } else {
        return false;
    }
    // Sizes in the markup are device-independent pixels, not points.
    const QFont& font =
        font_for(std::max(1, static_cast<int>(std::lround(size))), std::clamp(weight, 1, 1000));
    if (widget->font() == font)
        return false;
    widget->setFont(font);
    return true;
}

const QFont& ElementRenderer::font_for(int pixels, int weight) {
    // One font object per size and weight: widgets that share it share its resolved glyphs and
    // metrics instead of each looking its font up again.
    auto [it, added] = fonts_.try_emplace({pixels, weight});
    if (added) {
        it->second = QApplication::font();
        it->second.setPixelSize(pixels);
        it->second.setWeight(static_cast<QFont::Weight>(weight));
    }
    return it->second;
}

QPixmap ElementRenderer::load_picture(const std::u16string& uri) {
    if (uri.empty())
        return {};
    QString key = to_qstring(uri);
    auto cached = pictures_.constFind(key);
    if (cached != pictures_.constEnd())
        return *cached;
    // A picture that cannot be shown shows nothing, like an image source that fails to load; the
    // cache keeps the empty picture too, so each fault is logged once.
    QPixmap pixmap;
    try {
        // The loader's own resolution, so an address it would refuse (one that leaves the package)
        // is refused here too, whoever set it.
        auto file = markup::resolve_package_uri(uri, package_dir_);
        QImageReader reader(QFile::decodeName(file.c_str()));
        QImage image = reader.read();
        if (image.isNull())
            log::warning(log::markup, "cannot show the picture " + file.string() + " (" +
                                          reader.errorString().toStdString() + ")");
        else
            pixmap = QPixmap::fromImage(std::move(image));
    } catch (const std::invalid_argument& e) {
        log::warning(log::markup, std::string("cannot show the picture: ") + e.what());
    }
    pictures_.insert(key, pixmap);
    return pixmap;
}

void ElementRenderer::sync_children(ui::FrameworkElement& element, QWidget* widget) {
    auto children = element.Children();
    std::unordered_set<const ui::FrameworkElement*> wanted;
    for (const auto& child : children)
        wanted.insert(child.get());

    std::vector<QWidget*> gone;
    for (QObject* object : widget->children()) {
        auto* child_widget = qobject_cast<QWidget*>(object);
        auto owner = child_widget ? owners_.find(child_widget) : owners_.end();
        if (owner != owners_.end() && !wanted.contains(owner->second))
            gone.push_back(child_widget);
    }
    for (QWidget* child_widget : gone) {
        forget(child_widget);
        child_widget->hide();
        // Later: the change may come from a handler of a widget inside the removed part.
        child_widget->deleteLater();
    }

    for (const auto& child : children) {
        if (!child)
            continue;
        QWidget* existing = widget_for(*child);
        if (existing && existing->parentWidget() != widget) {
            forget(existing);
            existing->hide();
            existing->deleteLater();
            existing = nullptr;
        }
        QWidget* child_widget = existing;
        if (!child_widget) {
            child_widget = build(child, widget);
            // Shown once placed (property_changed lays the change out first).
            unshown_.emplace_back(child_widget);
        }
        // Drawing order follows the children's order: later ones above earlier ones.
        child_widget->raise();
    }
    if (auto* border = dynamic_cast<ui::Border*>(&element))
        widget->setAttribute(Qt::WA_TransparentForMouseEvents, !border->Child());
}

// Removes the entries of a widget and of the recorded widgets below it, children first. It deletes
// no widget, and it must run while the child widgets still exist.
void ElementRenderer::forget(QWidget* widget) {
    for (QObject* object : widget->children())
        if (auto* child = qobject_cast<QWidget*>(object); child && owners_.contains(child))
            forget(child);
    auto owner = owners_.find(widget);
    if (owner != owners_.end()) {
        // The element's key is read from the owner entry, so that entry has to be erased second.
        nodes_.erase(owner->second);
        owners_.erase(owner);
    }
}

// The rectangle in which children are placed, in the parent widget's own coordinates, as
// setGeometry() expects. A missing or unrecorded parent means the host.
QRectF ElementRenderer::content_area(const ui::FrameworkElement* parent) const {
    if (parent == nullptr || !nodes_.contains(parent))
        return host_ ? QRectF(host_->rect()) : QRectF();
    QWidget* widget = widget_for(*parent);
    if (!widget)
        return {};
    QRectF area = widget->rect();
    if (const auto* border = dynamic_cast<const ui::Border*>(parent)) {
        const ui::Thickness& t = border->BorderThickness();
        // A border of 2 on each side turns a 100 by 50 widget into an area of 96 by 46 that starts
        // at 2, 2.
        area.adjust(t.Left, t.Top, -t.Right, -t.Bottom);
    }
    return area;
}

QSizeF ElementRenderer::natural_content(const ui::FrameworkElement& element) const {
    if (dynamic_cast<const ui::TextBlock*>(&element) || dynamic_cast<const ui::Control*>(&element)) {
        QWidget* widget = widget_for(element);
        if (auto* text = dynamic_cast<TextBlockWidget*>(widget);
            text && text->wraps() && !is_auto(element.Width()))
            return {element.Width(),
                    double(text->heightForWidth(static_cast<int>(std::lround(element.Width()))))};
        return widget ? QSizeF(widget->sizeHint()) : QSizeF();
    }
    if (dynamic_cast<const ui::Image*>(&element)) {
        auto* widget = static_cast<ImageWidget*>(widget_for(element));
        return widget ? widget->pixmap().deviceIndependentSize() : QSizeF();
    }
    if (dynamic_cast<const ui::Rectangle*>(&element) || dynamic_cast<const ui::CanvasControl*>(&element))
        return {};
    // A container is as large as what it holds, margins included.
    QSizeF extent;
    for (const auto& child : element.Children()) {
        if (!child)
            continue;
        QSizeF size = desired_size(*child);
        const ui::Thickness& m = child->Margin();
        extent = extent.expandedTo(QSizeF(m.Left + size.width() + m.Right, m.Top + size.height() + m.Bottom));
    }
    if (const auto* border = dynamic_cast<const ui::Border*>(&element)) {
        const ui::Thickness& t = border->BorderThickness();
        extent += QSizeF(t.Left + t.Right, t.Top + t.Bottom);
    }
    return extent;
}

// An explicit length wins on its own axis: Width 120 with an unset Height and natural content of
// 80 by 20 gives 120 by 20. With both set, the content is not measured at all.
QSizeF ElementRenderer::desired_size(const ui::FrameworkElement& element) const {
    bool need_width = is_auto(element.Width()), need_height = is_auto(element.Height());
    QSizeF natural = (need_width || need_height) ? natural_content(element) : QSizeF();
    return {need_width ? natural.width() : element.Width(),
            need_height ? natural.height() : element.Height()};
}

void ElementRenderer::layout(ui::FrameworkElement& element) {
    QWidget* widget = widget_for(element);
    if (!widget)
        return;
    const ui::FrameworkElement* parent = element.Parent();
    QRectF area = content_area(&element == root_.get() ? nullptr : parent);
    QSizeF natural = sized_by_content(element) ? natural_content(element) : QSizeF();
    const ui::Thickness& m = element.Margin();
    using H = ui::HorizontalAlignment;
    using V = ui::VerticalAlignment;
    Span x = place(area.left(), area.width(), m.Left, m.Right, element.Width(), natural.width(),
                   element.HorizontalAlignment(), H::Stretch, H::Center, H::Right);
    auto* wrapping = dynamic_cast<TextBlockWidget*>(widget);
    bool wraps_in_own_height = wrapping && wrapping->wraps() && is_auto(element.Height()) &&
                               element.VerticalAlignment() != V::Stretch;
    if (wraps_in_own_height)
        natural.setHeight(wrapping->heightForWidth(static_cast<int>(std::lround(x.length))));
    Span y = place(area.top(), area.height(), m.Top, m.Bottom, element.Height(), natural.height(),
                   element.VerticalAlignment(), V::Stretch, V::Center, V::Bottom);
    // A wrapping text grows downwards only as far as its parent reaches: what lies beside and
    // below it stays where it is, and the text itself keeps its end in sight.
    if (wraps_in_own_height)
        y.length = std::max(0.0, std::min(y.length, area.bottom() - m.Bottom - y.start));
    widget->setGeometry(QRect(static_cast<int>(std::lround(x.start)), static_cast<int>(std::lround(y.start)),
                              static_cast<int>(std::lround(x.length)),
                              static_cast<int>(std::lround(y.length))));
    for (const auto& child : element.Children())
        if (child)
            layout(*child);
}

// Finds the highest element whose box may follow this one and lays out from there. For a text in a
// border sized by its content, inside a panel of fixed size, it starts at the border, since the
// panel keeps its size.
void ElementRenderer::relayout_around(ui::FrameworkElement& element) {
    // A change of size can change the size of every ancestor that is as large as its content.
    ui::FrameworkElement* target = &element;
    // The climb ends at the shown root, or below a parent that has no node or is not sized by its
    // content.
    while (target != root_.get() && target->Parent() != nullptr && nodes_.contains(target->Parent()) &&
           sized_by_content(*target->Parent()))
        target = target->Parent();
    layout(*target);
}

void ElementRenderer::property_changed(ui::FrameworkElement& element, ui::Property property) {
    if (!ui_.is_ui_thread()) {
        // Element writes belong on the UI thread; one that arrives elsewhere is replayed there
        // rather than touching widgets from a foreign thread.
        ui_.post([this, weak = element.weak_from_this(), property] {
            if (auto strong = weak.lock())
                if (auto* target = dynamic_cast<ui::FrameworkElement*>(strong.get()))
                    property_changed(*target, property);
        });
        return;
    }
    QWidget* widget = widget_for(element);
    if (!widget)
        return;
    const View& view = view_of(property);
    if (!view.apply(*this, element, widget))
        return;
    if (view.relayout == Relayout::Always ||
        (view.relayout == Relayout::IfSizedByContent && sized_by_content(element)))
        relayout_around(element);
    for (const QPointer<QWidget>& added : std::exchange(unshown_, {}))
        if (added)
            added->show();
}

} // namespace platform::qt
