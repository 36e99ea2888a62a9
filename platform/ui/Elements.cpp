// Property setters, change notification and the input rules of the element tree.
// SPDX-License-Identifier: MIT
#include "platform/ui/Elements.h"

#include "platform/Backend.h"

#include <atomic>

namespace platform::ui {

namespace {
// The one observer shared by every element tree in the process. It is null until
// set_element_observer() is called, and setters then change their element without telling anyone.
// The pointer is not owned, so an observer has to stay alive for as long as it is registered.
std::atomic<ElementObserver*> g_observer{nullptr};

// Auto is NaN, which compares unequal to itself. With plain ==, setting Width(Auto) on an element
// that is already Auto would count as a change and notify each time.
bool same_double(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}
} // namespace

void set_element_observer(ElementObserver* observer) {
    g_observer.store(observer);
}

// Setters call this after storing the value, so the observer reads the new state from the element,
// on the setter's own thread. The pointer is loaded once, so clearing the observer between the
// test and the call cannot lead to a call through null.
void FrameworkElement::notify(Property property) {
    if (auto* observer = g_observer.load())
        observer->property_changed(*this, property);
}

// The link to the parent is a plain pointer because the parent already owns the child, and a
// shared one back would form a cycle. Null is accepted so that a single-child element can be
// emptied.
void FrameworkElement::adopt(const std::shared_ptr<FrameworkElement>& child) {
    if (child)
        child->parent_ = this;
}

FrameworkElement& FrameworkElement::Root() {
    FrameworkElement* node = this;
    while (node->parent_ != nullptr)
        node = node->parent_;
    return *node;
}

void FrameworkElement::Name(std::u16string value) {
    name_ = std::move(value);
    notify(Property::Name);
}

void FrameworkElement::Margin(const Thickness& value) {
    margin_ = value;
    notify(Property::Margin);
}

void FrameworkElement::Width(double value) {
    if (same_double(width_, value))
        return;
    width_ = value;
    notify(Property::Size);
}

void FrameworkElement::Height(double value) {
    if (same_double(height_, value))
        return;
    height_ = value;
    notify(Property::Size);
}

void FrameworkElement::HorizontalAlignment(ui::HorizontalAlignment value) {
    halign_ = value;
    notify(Property::Alignment);
}

void FrameworkElement::VerticalAlignment(ui::VerticalAlignment value) {
    valign_ = value;
    notify(Property::Alignment);
}

// The child is adopted before the move, since afterwards the pointer is empty and no parent would
// be set. It must not be null: the tree walks below dereference every entry.
void Panel::Append(std::shared_ptr<FrameworkElement> child) {
    adopt(child);
    children_.push_back(std::move(child));
    notify(Property::Children);
}

void Panel::Background(std::shared_ptr<Brush> value) {
    background_ = std::move(value);
    notify(Property::Background);
}

void Border::Background(std::shared_ptr<Brush> value) {
    background_ = std::move(value);
    notify(Property::Background);
}

void Border::BorderBrush(std::shared_ptr<Brush> value) {
    border_brush_ = std::move(value);
    notify(Property::Border);
}

void Border::BorderThickness(const Thickness& value) {
    border_thickness_ = value;
    notify(Property::Border);
}

void Border::CornerRadius(double value) {
    corner_radius_ = value;
    notify(Property::Border);
}

void Border::Child(std::shared_ptr<FrameworkElement> value) {
    adopt(value);
    child_ = std::move(value);
    notify(Property::Children);
}

// An empty border yields an empty list, not a list holding null, which lets tree walks use each
// child unchecked.
std::vector<std::shared_ptr<FrameworkElement>> Border::Children() const {
    if (child_)
        return {child_};
    return {};
}

void Rectangle::Fill(std::shared_ptr<Brush> value) {
    fill_ = std::move(value);
    notify(Property::Fill);
}

void Rectangle::Stroke(std::shared_ptr<Brush> value) {
    stroke_ = std::move(value);
    notify(Property::Stroke);
}

void Rectangle::StrokeThickness(double value) {
    stroke_thickness_ = value;
    notify(Property::Stroke);
}

// The corner radii have no change kind of their own, so an observer must reread them on Fill.
void Rectangle::RadiusX(double value) {
    radius_x_ = value;
    notify(Property::Fill);
}

void Rectangle::RadiusY(double value) {
    radius_y_ = value;
    notify(Property::Fill);
}

void TextBlock::Text(std::u16string value) {
    text_ = std::move(value);
    notify(Property::Text);
}

void TextBlock::Foreground(std::shared_ptr<Brush> value) {
    foreground_ = std::move(value);
    notify(Property::Foreground);
}

void TextBlock::FontSize(double value) {
    font_.size = value;
    notify(Property::Font);
}

void TextBlock::FontWeight(int value) {
    font_.weight = value;
    notify(Property::Font);
}

void TextBlock::TextAlignment(ui::TextAlignment value) {
    alignment_ = value;
    notify(Property::Alignment);
}

void TextBlock::TextWrapping(ui::TextWrapping value) {
    wrapping_ = value;
    notify(Property::Wrapping);
}

void Control::IsEnabled(bool value) {
    if (enabled_ == value)
        return;
    enabled_ = value;
    notify(Property::IsEnabled);
}

void Control::Foreground(std::shared_ptr<Brush> value) {
    foreground_ = std::move(value);
    notify(Property::Foreground);
}

void Control::Background(std::shared_ptr<Brush> value) {
    background_ = std::move(value);
    notify(Property::Background);
}

void Control::FontSize(double value) {
    font_.size = value;
    notify(Property::Font);
}

void Control::FontWeight(int value) {
    font_.weight = value;
    notify(Property::Font);
}

void ButtonBase::Content(std::u16string value) {
    content_ = std::move(value);
    notify(Property::Content);
}

// The element must be owned by a shared_ptr, or shared_from_this() throws. The strong pointer
// passed on also keeps the button alive until its handlers have returned.
void ButtonBase::raise_click() {
    click_.raise(shared_from_this(), RoutedEventArgs{});
}

void ButtonBase::Press() {
    if (!IsEnabled())
        return;
    raise_click();
}

namespace {
void uncheck_group(FrameworkElement& node, const RadioButton& keep, const std::u16string& group) {
    if (auto* radio = dynamic_cast<RadioButton*>(&node); radio != nullptr && radio != &keep) {
        // Without a group name, radio buttons of the same parent form the group.
        bool same = group.empty() ? (radio->GroupName().empty() && radio->Parent() == keep.Parent())
                                  : radio->GroupName() == group;
        if (same && radio->IsChecked())
            radio->IsChecked(false);
    }
    // Children() returns a copy of the list, so an observer that alters the tree when told of an
    // unchecked button does not disturb this loop.
    for (const auto& child : node.Children())
        uncheck_group(*child, keep, group);
}
} // namespace

// The new button is set and reported before the others are cleared: with A checked, checking B
// reports B on, then A off. Unchecking leaves the group alone, so a group can have no checked
// button.
void RadioButton::IsChecked(bool value) {
    if (checked_ == value)
        return;
    checked_ = value;
    notify(Property::IsChecked);
    if (value)
        uncheck_group(Root(), *this, group_);
}

// The group rule is applied only when a button becomes checked, so the name belongs before
// IsChecked(true).
void RadioButton::GroupName(std::u16string value) {
    group_ = std::move(value);
}

void RadioButton::Press() {
    if (!IsEnabled())
        return;
    // The selection is settled before Click, so handlers see the new state. Pressing a button that
    // is already checked changes nothing but still raises Click.
    IsChecked(true);
    raise_click();
}

void TextBox::Text(std::u16string value) {
    // This also ends the cycle of a handler that corrects the text: it turns "ab " into "ab", is
    // called once more, sets "ab" again and stops here.
    if (value == text_)
        return;
    text_ = std::move(value);
    notify(Property::Text);
    // Raised later from the UI queue, so a handler that sets the text again is never re-entered.
    std::weak_ptr<Object> self = weak_from_this();
    // The weak pointer keeps a queued event from prolonging the box's life; if the box is gone,
    // nothing is raised. Every change queues its own event, and handlers read the text of that
    // moment: setting "a" then "ab" before the queue runs gives two events that both see "ab".
    backend().ui->post([self] {
        if (auto strong = self.lock()) {
            auto& box = static_cast<TextBox&>(*strong);
            box.text_changed_.raise(strong, TextChangedEventArgs{});
        }
    });
}

void TextBox::MaxLength(int value) {
    max_length_ = value;
    notify(Property::MaxLength);
}

void Image::Source(std::shared_ptr<ImageSource> value) {
    source_ = std::move(value);
    notify(Property::Source);
}

void Image::Stretch(ui::Stretch value) {
    stretch_ = value;
    notify(Property::Source);
}

std::u16string Image::SourceUri() const {
    // The cast gives null both for a missing source and for one that is not a bitmap, so either
    // returns an empty address.
    if (auto* bitmap = dynamic_cast<const BitmapImage*>(source_.get()))
        return bitmap->UriSource().RawUri();
    return {};
}

// The arguments hold the session by reference, so a handler must not keep them after it returns.
void CanvasControl::RaiseDraw(CanvasDrawingSession& session) {
    auto self = std::static_pointer_cast<CanvasControl>(shared_from_this());
    draw_.raise(self, CanvasDrawEventArgs(session));
}

// No Draw is raised from here; the observer is only told, and it decides when to paint.
void CanvasControl::Invalidate() {
    notify(Property::Drawing);
}

void Page::Content(std::shared_ptr<FrameworkElement> value) {
    adopt(value);
    content_ = std::move(value);
    notify(Property::Children);
}

std::vector<std::shared_ptr<FrameworkElement>> Page::Children() const {
    if (content_)
        return {content_};
    return {};
}

void Page::Background(std::shared_ptr<Brush> value) {
    background_ = std::move(value);
    notify(Property::Background);
}

void Page::RaiseUnloaded() {
    unloaded_.raise(shared_from_this(), RoutedEventArgs{});
}

// The root's own name is not tested. A child is checked before its descendants, and these before
// its next sibling, so the first match in that order wins when names repeat.
std::shared_ptr<FrameworkElement> find_by_name(const FrameworkElement& root, std::u16string_view name) {
    for (const auto& child : root.Children()) {
        if (child->Name() == name)
            return child;
        if (auto found = find_by_name(*child, name))
            return found;
    }
    return nullptr;
}

} // namespace platform::ui
