// The property table of every element kind. A new property is one row here, in its kind's table.
// SPDX-License-Identifier: MIT
#include "platform/ui/Properties.h"

namespace platform::ui {

namespace {

using P = Property;

using V = const MarkupValue&;

// Has no body: only a const operator() that returns void and takes an element reference and a V
// matches the specialisation below, which pulls out the element type. A mutable lambda, or one
// with other parameters, stops the build instead of yielding a setter with a wrong cast.
template <typename F> struct SetterOf;
template <typename F, typename E> struct SetterOf<void (F::*)(E&, V) const> { using Element = E; };

// Each lambda has its own type, so each gets its own instance of this function and with it a plain
// function pointer. The element kind is gone from the signature, which lets rows of different
// kinds share the one type of PropertyRow::set.
template <typename E, typename F> void call(FrameworkElement& element, V value) {
    // F{} makes the lambda anew, which C++20 allows only for one without captures. The static_cast
    // checks nothing at run time: setting a row on an element that is not an E is undefined
    // behaviour, so take rows from the element's own table.
    F{}(static_cast<E&>(element), value);
}

// A row's setter from a lambda that sets one property on an element of the kind it takes; the
// table it stands in is that kind's own, so the element is one.
template <typename F> constexpr void (*on(F))(FrameworkElement&, V) {
    // Only the argument's type is used, its value is dropped. A lambda taking Border& gives
    // Element = Border and so &call<Border, F>, a constant that can stand in a constexpr row.
    return &call<typename SetterOf<decltype(&F::operator())>::Element, F>;
}

// Rows that several kinds share, each kind with its own setter of the same name.
template <typename E>
constexpr PropertyRow background = {"Background", P::Background,
                                    on([](E& e, V v) { e.Background(v.brush()); })};
template <typename E>
constexpr PropertyRow foreground = {"Foreground", P::Foreground,
                                    on([](E& e, V v) { e.Foreground(v.brush()); })};
// Size and weight both report P::Font, so the change alone does not tell which of the two was set.
template <typename E>
constexpr PropertyRow font_size = {"FontSize", P::Font, on([](E& e, V v) { e.FontSize(v.positive()); })};
template <typename E>
constexpr PropertyRow font_weight = {"FontWeight", P::Font, on([](E& e, V v) { e.FontWeight(v.weight()); })};

// MarkupValue::choice finds the text's position among the names and returns the value paired with
// it: "Right" is at position 2 and gives HorizontalAlignment::Right. Entries can be reordered, but
// the size must equal their number; a larger one would add pairs with an empty name.
constexpr std::array<std::pair<std::string_view, HorizontalAlignment>, 4> kHorizontal = {{
    {"Left", HorizontalAlignment::Left},
    {"Center", HorizontalAlignment::Center},
    {"Right", HorizontalAlignment::Right},
    {"Stretch", HorizontalAlignment::Stretch},
}};
constexpr std::array<std::pair<std::string_view, VerticalAlignment>, 4> kVertical = {{
    {"Top", VerticalAlignment::Top},
    {"Center", VerticalAlignment::Center},
    {"Bottom", VerticalAlignment::Bottom},
    {"Stretch", VerticalAlignment::Stretch},
}};
constexpr std::array<std::pair<std::string_view, TextAlignment>, 3> kTextAlignment = {{
    {"Left", TextAlignment::Left},
    {"Center", TextAlignment::Center},
    {"Right", TextAlignment::Right},
}};
constexpr std::array<std::pair<std::string_view, TextWrapping>, 2> kTextWrapping = {{
    {"NoWrap", TextWrapping::NoWrap},
    {"Wrap", TextWrapping::Wrap},
}};
constexpr std::array<std::pair<std::string_view, ui::Stretch>, 4> kStretch = {{
    {"None", ui::Stretch::None},
    {"Fill", ui::Stretch::Fill},
    {"Uniform", ui::Stretch::Uniform},
    {"UniformToFill", ui::Stretch::UniformToFill},
}};

using E = FrameworkElement;
constexpr PropertyRow kElementRows[] = {
    {"Name", P::Name, on([](E& e, V v) { e.Name(v.name()); })},
    {"Margin", P::Margin, on([](E& e, V v) { e.Margin(v.thickness()); })},
    {"Width", P::Size, on([](E& e, V v) { e.Width(v.length()); })},
    {"Height", P::Size, on([](E& e, V v) { e.Height(v.length()); })},
    {"HorizontalAlignment", P::Alignment,
     on([](E& e, V v) { e.HorizontalAlignment(v.choice(kHorizontal)); })},
    {"VerticalAlignment", P::Alignment, on([](E& e, V v) { e.VerticalAlignment(v.choice(kVertical)); })},
};
// The root of the chains: base stays null, which is where find() and for_each() stop. A derived
// table holds this one's address, so a base table has to be defined above those that name it.
constexpr PropertyTable kElement{kElementRows};

constexpr PropertyRow kPanelRows[] = {background<Panel>};
// find() looks at these rows before those of kElement, so a name present in both would resolve to
// the row here, while for_each() would visit both.
constexpr PropertyTable kPanel{kPanelRows, &kElement};

constexpr PropertyRow kPageRows[] = {background<Page>};
constexpr PropertyTable kPage{kPageRows, &kElement};

constexpr PropertyRow kBorderRows[] = {
    background<Border>,
    {"BorderBrush", P::Border, on([](Border& e, V v) { e.BorderBrush(v.brush()); })},
    {"BorderThickness", P::Border, on([](Border& e, V v) { e.BorderThickness(v.thickness()); })},
    {"CornerRadius", P::Border, on([](Border& e, V v) { e.CornerRadius(v.radius()); })},
};
constexpr PropertyTable kBorder{kBorderRows, &kElement};

constexpr PropertyRow kRectangleRows[] = {
    {"Fill", P::Fill, on([](Rectangle& e, V v) { e.Fill(v.brush()); })},
    {"Stroke", P::Stroke, on([](Rectangle& e, V v) { e.Stroke(v.brush()); })},
    {"StrokeThickness", P::Stroke, on([](Rectangle& e, V v) { e.StrokeThickness(v.number()); })},
    {"RadiusX", P::Fill, on([](Rectangle& e, V v) { e.RadiusX(v.number()); })},
    {"RadiusY", P::Fill, on([](Rectangle& e, V v) { e.RadiusY(v.number()); })},
};
constexpr PropertyTable kRectangle{kRectangleRows, &kElement};

// TextAlignment reports P::Alignment, as do HorizontalAlignment and VerticalAlignment in the base
// table, so for_each() on a TextBlock meets three rows with that change.
constexpr PropertyRow kTextBlockRows[] = {
    {"Text", P::Text, on([](TextBlock& e, V v) { e.Text(v.text()); })},
    foreground<TextBlock>,
    font_size<TextBlock>,
    font_weight<TextBlock>,
    {"TextAlignment", P::Alignment, on([](TextBlock& e, V v) { e.TextAlignment(v.choice(kTextAlignment)); })},
    {"TextWrapping", P::Wrapping, on([](TextBlock& e, V v) { e.TextWrapping(v.choice(kTextWrapping)); })},
};
constexpr PropertyTable kTextBlock{kTextBlockRows, &kElement};

constexpr PropertyRow kControlRows[] = {
    {"IsEnabled", P::IsEnabled, on([](Control& e, V v) { e.IsEnabled(v.flag()); })},
    foreground<Control>,
    background<Control>,
    font_size<Control>,
    font_weight<Control>,
};
constexpr PropertyTable kControl{kControlRows, &kElement};

constexpr PropertyRow kButtonRows[] = {
    {"Content", P::Content, on([](ButtonBase& e, V v) { e.Content(v.text()); })},
};
constexpr PropertyTable kButton{kButtonRows, &kControl};

constexpr PropertyRow kRadioButtonRows[] = {
    // The group is the element's own rule; nothing shows it.
    {"GroupName", std::nullopt, on([](RadioButton& e, V v) { e.GroupName(v.text()); })},
    {"IsChecked", P::IsChecked, on([](RadioButton& e, V v) { e.IsChecked(v.flag()); })},
};
// The longest chain here: "Width" on a RadioButton is looked for in kRadioButton, kButton and
// kControl before kElement has it.
constexpr PropertyTable kRadioButton{kRadioButtonRows, &kButton};

// Text has a row here and another in kTextBlockRows because each setter casts to its own kind;
// sharing one row would cast a TextBox to a TextBlock.
constexpr PropertyRow kTextBoxRows[] = {
    // Raises TextChanged later, from the UI queue, like any other change of the text.
    {"Text", P::Text, on([](TextBox& e, V v) { e.Text(v.text()); })},
    {"MaxLength", P::MaxLength, on([](TextBox& e, V v) { e.MaxLength(v.count()); })},
};
constexpr PropertyTable kTextBox{kTextBoxRows, &kControl};

constexpr PropertyRow kImageRows[] = {
    {"Source", P::Source, on([](Image& e, V v) { e.Source(v.picture()); })},
    {"Stretch", P::Source, on([](Image& e, V v) { e.Stretch(v.choice(kStretch)); })},
};
constexpr PropertyTable kImage{kImageRows, &kElement};

} // namespace

// The tables have static storage and are constant-initialized, so the returned reference, and row
// pointers found through it, stay valid for the whole run.
const PropertyTable& FrameworkElement::Properties() const {
    return kElement;
}
const PropertyTable& Panel::Properties() const {
    return kPanel;
}
const PropertyTable& Page::Properties() const {
    return kPage;
}
const PropertyTable& Border::Properties() const {
    return kBorder;
}
const PropertyTable& Rectangle::Properties() const {
    return kRectangle;
}
const PropertyTable& TextBlock::Properties() const {
    return kTextBlock;
}
const PropertyTable& Control::Properties() const {
    return kControl;
}
const PropertyTable& ButtonBase::Properties() const {
    return kButton;
}
const PropertyTable& RadioButton::Properties() const {
    return kRadioButton;
}
const PropertyTable& TextBox::Properties() const {
    return kTextBox;
}
const PropertyTable& Image::Properties() const {
    return kImage;
}

} // namespace platform::ui
