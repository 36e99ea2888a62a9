// The element tree the page is made of: plain objects with the properties and events it uses.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/threading/CoreDispatcher.h"
#include "platform/ui/Event.h"
#include "platform/ui/Media.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui {

// Models a page as a tree of plain objects. FrameworkElement holds name, margin, size, alignment
// and a raw link to its parent, while panels, borders and pages own their children by shared_ptr
// and hand them out through Children(), the way down the tree. Getters and setters share one name
// and differ by parameter. Changes go outward as a Property through notify() and ElementObserver.
// Input comes the other way: Press, RaiseDraw and RaiseUnloaded are the entry points from which
// outside calls reach the hooked handlers.
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;
    // The element kind as the markup names it ("Button", "TextBlock", ...).
    virtual const char* TypeName() const = 0;
};

using IInspectable = std::shared_ptr<Object>;

// Carries nothing: a handler learns what happened from the event it was hooked to and from the
// sender, which arrives as an IInspectable and has to be cast to the kind expected.
struct RoutedEventArgs {};
using RoutedEventHandler = Event<const IInspectable&, const RoutedEventArgs&>;

// What a setter says has changed, in the groups the renderer redoes together (Size for Width and
// Height, Border for a border's brush, thickness and radius, and so on).
enum class Property {
    Name,
    Margin,
    Size,
    Alignment,
    Wrapping,
    Text,
    Content,
    Foreground,
    Background,
    Border,
    Font,
    IsEnabled,
    IsChecked,
    Source,
    Fill,
    Stroke,
    Children,
    MaxLength,
    // What a drawing control draws is out of date (CanvasControl::Invalidate).
    Drawing,
};
// How many kinds of change there are: the last one's place plus one.
inline constexpr std::size_t kPropertyCount = static_cast<std::size_t>(Property::Drawing) + 1;

class FrameworkElement;
struct PropertyTable;

// The renderer watches the tree through this; tests read the tree directly.
class ElementObserver {
public:
    virtual ~ElementObserver() = default;
    // The element comes by reference, so the call passes on no ownership. An implementation that
    // keeps the element for later work should take shared_from_this(), not its address.
    virtual void property_changed(FrameworkElement& element, Property property) = 0;
};
void set_element_observer(ElementObserver* observer);

enum class HorizontalAlignment { Left, Center, Right, Stretch };
enum class VerticalAlignment { Top, Center, Bottom, Stretch };
enum class TextAlignment { Left, Center, Right };
// How a text block's text breaks when it is wider than the block: not at all, or onto further lines
// (at word boundaries, and within a word that is wider than the block on its own).
enum class TextWrapping { NoWrap, Wrap };
enum class Stretch { None, Fill, Uniform, UniformToFill };

// NaN compares unequal to everything, itself included, so "width == Auto" is false even for an
// unset width. Test for it with std::isnan, and do so before any arithmetic, since NaN spreads
// through sums and products.
constexpr double Auto = std::numeric_limits<double>::quiet_NaN();

class FrameworkElement : public Object {
public:
    // The reference points into the element: the next set changes the string behind it, so copy
    // the name if the old value is still needed afterwards.
    const std::u16string& Name() const { return name_; }
    void Name(std::u16string value);

    const Thickness& Margin() const { return margin_; }
    void Margin(const Thickness& value);

    double Width() const { return width_; }
    void Width(double value);
    double Height() const { return height_; }
    void Height(double value);

    // The type is written with ui:: because the member function of the same name hides the enum
    // inside this class. Other properties named after their type need the same prefix.
    ui::HorizontalAlignment HorizontalAlignment() const { return halign_; }
    void HorizontalAlignment(ui::HorizontalAlignment value);
    ui::VerticalAlignment VerticalAlignment() const { return valign_; }
    void VerticalAlignment(ui::VerticalAlignment value);

    FrameworkElement* Parent() const { return parent_; }
    // Children in drawing order (later ones above earlier ones).
    virtual std::vector<std::shared_ptr<FrameworkElement>> Children() const { return {}; }

    // The root of the tree this element belongs to.
    FrameworkElement& Root();

    // The properties markup may set on an element of this kind (platform/ui/Properties.h).
    virtual const PropertyTable& Properties() const;

protected:
    void notify(Property property);
    // Protected, so callers attach an element through a container's own Append, Child or Content,
    // where the owning pointer and the parent link can be kept in step.
    void adopt(const std::shared_ptr<FrameworkElement>& child);

private:
    std::u16string name_;
    Thickness margin_;
    // Both sizes start unset. A reader has to handle each on its own, since a width may be given
    // while the height is still Auto.
    double width_ = Auto, height_ = Auto;
    ui::HorizontalAlignment halign_ = ui::HorizontalAlignment::Stretch;
    ui::VerticalAlignment valign_ = ui::VerticalAlignment::Stretch;
    // Raw on purpose: the parent owns the child by shared_ptr, and an owning link back would form
    // a cycle that keeps both alive. Null while the element has no parent, as for the root of a
    // tree.
    FrameworkElement* parent_ = nullptr;
};

class Panel : public FrameworkElement {
public:
    const PropertyTable& Properties() const override;
    void Append(std::shared_ptr<FrameworkElement> child);
    std::vector<std::shared_ptr<FrameworkElement>> Children() const override { return children_; }

    const std::shared_ptr<Brush>& Background() const { return background_; }
    void Background(std::shared_ptr<Brush> value);

private:
    std::vector<std::shared_ptr<FrameworkElement>> children_;
    // Null until a brush is set, so readers check before use; as_solid() accepts null and passes
    // it on. A solid brush has no setter, so a new colour means setting a new brush here.
    std::shared_ptr<Brush> background_;
};

class Grid final : public Panel {
public:
    const char* TypeName() const override { return "Grid"; }
};

class Border final : public FrameworkElement {
public:
    const char* TypeName() const override { return "Border"; }
    const PropertyTable& Properties() const override;

    const std::shared_ptr<Brush>& Background() const { return background_; }
    void Background(std::shared_ptr<Brush> value);
    const std::shared_ptr<Brush>& BorderBrush() const { return border_brush_; }
    void BorderBrush(std::shared_ptr<Brush> value);
    const Thickness& BorderThickness() const { return border_thickness_; }
    void BorderThickness(const Thickness& value);
    double CornerRadius() const { return corner_radius_; }
    void CornerRadius(double value);

    const std::shared_ptr<FrameworkElement>& Child() const { return child_; }
    void Child(std::shared_ptr<FrameworkElement> value);
    // Overridden because the one child lives in child_, not in a list: the vector has to be put
    // together for each call.
    std::vector<std::shared_ptr<FrameworkElement>> Children() const override;

private:
    std::shared_ptr<Brush> background_, border_brush_;
    Thickness border_thickness_;
    double corner_radius_ = 0;
    std::shared_ptr<FrameworkElement> child_;
};

class Rectangle final : public FrameworkElement {
public:
    const char* TypeName() const override { return "Rectangle"; }
    const PropertyTable& Properties() const override;

    const std::shared_ptr<Brush>& Fill() const { return fill_; }
    void Fill(std::shared_ptr<Brush> value);
    const std::shared_ptr<Brush>& Stroke() const { return stroke_; }
    void Stroke(std::shared_ptr<Brush> value);
    double StrokeThickness() const { return stroke_thickness_; }
    void StrokeThickness(double value);
    double RadiusX() const { return radius_x_; }
    void RadiusX(double value);
    double RadiusY() const { return radius_y_; }
    void RadiusY(double value);

private:
    std::shared_ptr<Brush> fill_, stroke_;
    double stroke_thickness_ = 1, radius_x_ = 0, radius_y_ = 0;
};

// Text styling shared by text blocks and controls.
struct FontStyle {
    double size = 14;
    int weight = 400; // 400 normal, 700 bold
};

class TextBlock final : public FrameworkElement {
public:
    const char* TypeName() const override { return "TextBlock"; }
    const PropertyTable& Properties() const override;

    const std::u16string& Text() const { return text_; }
    void Text(std::u16string value);
    const std::shared_ptr<Brush>& Foreground() const { return foreground_; }
    void Foreground(std::shared_ptr<Brush> value);
    double FontSize() const { return font_.size; }
    void FontSize(double value);
    int FontWeight() const { return font_.weight; }
    void FontWeight(int value);
    ui::TextAlignment TextAlignment() const { return alignment_; }
    void TextAlignment(ui::TextAlignment value);
    ui::TextWrapping TextWrapping() const { return wrapping_; }
    void TextWrapping(ui::TextWrapping value);

private:
    std::u16string text_;
    std::shared_ptr<Brush> foreground_;
    FontStyle font_;
    ui::TextAlignment alignment_ = ui::TextAlignment::Left;
    ui::TextWrapping wrapping_ = ui::TextWrapping::NoWrap;
};

class Control : public FrameworkElement {
public:
    const PropertyTable& Properties() const override;
    bool IsEnabled() const { return enabled_; }
    void IsEnabled(bool value);
    const std::shared_ptr<Brush>& Foreground() const { return foreground_; }
    void Foreground(std::shared_ptr<Brush> value);
    const std::shared_ptr<Brush>& Background() const { return background_; }
    void Background(std::shared_ptr<Brush> value);
    double FontSize() const { return font_.size; }
    void FontSize(double value);
    int FontWeight() const { return font_.weight; }
    void FontWeight(int value);

private:
    // This control's own flag: IsEnabled() returns it without asking the parents.
    bool enabled_ = true;
    std::shared_ptr<Brush> foreground_, background_;
    FontStyle font_;
};

class ButtonBase : public Control {
public:
    const PropertyTable& Properties() const override;
    const std::u16string& Content() const { return content_; }
    void Content(std::u16string value);

    // Keep the token if the handler must be unhooked later, as it is the key for the overload
    // below. Tokens count up from 1, so a default token with value 0 never matches a handler.
    event_token Click(RoutedEventHandler::Handler handler) { return click_.add(std::move(handler)); }
    void Click(event_token token) { click_.remove(token); }

    // A press by the user (the renderer forwards real presses here; tests call it as a user
    // would). A disabled control raises nothing.
    virtual void Press();

protected:
    // Lets a subclass that overrides Press() raise the event while click_ itself stays private.
    void raise_click();

private:
    std::u16string content_;
    RoutedEventHandler click_;
};

class Button final : public ButtonBase {
public:
    const char* TypeName() const override { return "Button"; }
};

class RadioButton final : public ButtonBase {
public:
    const char* TypeName() const override { return "RadioButton"; }
    const PropertyTable& Properties() const override;

    bool IsChecked() const { return checked_; }
    // Checking one clears the others of its group. Raises no Click: only a press does.
    void IsChecked(bool value);
    const std::u16string& GroupName() const { return group_; }
    void GroupName(std::u16string value);

    // Virtual dispatch brings a press made through a ButtonBase pointer here, so code that presses
    // by name need not know which kind of button it has found.
    void Press() override;

private:
    bool checked_ = false;
    std::u16string group_;
};

struct TextChangedEventArgs {};

class TextBox final : public Control {
public:
    const char* TypeName() const override { return "TextBox"; }
    const PropertyTable& Properties() const override;

    const std::u16string& Text() const { return text_; }
    // A change queues TextChanged on the UI thread, after the change and never inside this
    // setter; setting the text already held raises nothing.
    void Text(std::u16string value);

    event_token TextChanged(Event<const IInspectable&, const TextChangedEventArgs&>::Handler handler) {
        return text_changed_.add(std::move(handler));
    }
    // Removal affects later raises. One already running works on its own copy of the handler list,
    // so the removed handler may still be called once more.
    void TextChanged(event_token token) { text_changed_.remove(token); }

    int MaxLength() const { return max_length_; }
    void MaxLength(int value);

private:
    std::u16string text_;
    int max_length_ = 0;
    Event<const IInspectable&, const TextChangedEventArgs&> text_changed_;
};

class Image final : public FrameworkElement {
public:
    const char* TypeName() const override { return "Image"; }
    const PropertyTable& Properties() const override;

    const std::shared_ptr<ImageSource>& Source() const { return source_; }
    void Source(std::shared_ptr<ImageSource> value);
    ui::Stretch Stretch() const { return stretch_; }
    void Stretch(ui::Stretch value);

    // The package address of a bitmap source, or empty.
    std::u16string SourceUri() const;

private:
    std::shared_ptr<ImageSource> source_;
    ui::Stretch stretch_ = ui::Stretch::Uniform;
};

// The drawing session's one operation the page needs.
class CanvasDrawingSession {
public:
    virtual ~CanvasDrawingSession() = default;
    virtual void DrawLine(float x0, float y0, float x1, float y1, Color color, float strokeWidth) = 0;
};

class CanvasDrawEventArgs {
public:
    explicit CanvasDrawEventArgs(CanvasDrawingSession& session) : session_(session) {}
    // Const, yet it returns a mutable session, because handlers receive these arguments by const
    // reference and still have to draw.
    CanvasDrawingSession& DrawingSession() const { return session_; }

private:
    // A borrowed reference: the arguments must not outlive the session, so a handler should not
    // store them for drawing after it returns.
    CanvasDrawingSession& session_;
};

class CanvasControl final : public FrameworkElement {
public:
    const char* TypeName() const override { return "CanvasControl"; }

    using DrawHandler = Event<const std::shared_ptr<CanvasControl>&, const CanvasDrawEventArgs&>;
    event_token Draw(DrawHandler::Handler handler) { return draw_.add(std::move(handler)); }
    void Draw(event_token token) { draw_.remove(token); }

    // Called by whoever draws the surface (the renderer's paint, a test's recording session).
    void RaiseDraw(CanvasDrawingSession& session);
    // What was drawn is out of date: Draw is raised again before the surface is next shown. Until
    // then, and until its size changes, the surface shows what the last Draw drew.
    void Invalidate();

private:
    DrawHandler draw_;
};

struct NavigationEventArgs {
    std::u16string Parameter;
};
struct NavigatingCancelEventArgs {
    bool Cancel = false;
};

class Page : public FrameworkElement {
public:
    const char* TypeName() const override { return "Page"; }
    const PropertyTable& Properties() const override;

    const std::shared_ptr<FrameworkElement>& Content() const { return content_; }
    void Content(std::shared_ptr<FrameworkElement> value);
    std::vector<std::shared_ptr<FrameworkElement>> Children() const override;

    const std::shared_ptr<Brush>& Background() const { return background_; }
    void Background(std::shared_ptr<Brush> value);

    // Makes a new dispatcher object on each call and takes nothing from the page, so two calls
    // give separate objects.
    threading::CoreDispatcher Dispatcher() const { return {}; }

    event_token Unloaded(RoutedEventHandler::Handler handler) { return unloaded_.add(std::move(handler)); }
    void Unloaded(event_token token) { unloaded_.remove(token); }
    // The page leaves the screen.
    void RaiseUnloaded();

    // Both hooks are empty here, so a page overrides just the ones it needs and loses nothing by
    // not calling the base version.
    virtual void OnNavigatedTo(const NavigationEventArgs&) {}
    virtual void OnNavigatingFrom(const NavigatingCancelEventArgs&) {}

private:
    std::shared_ptr<FrameworkElement> content_;
    std::shared_ptr<Brush> background_;
    RoutedEventHandler unloaded_;
};

// Depth-first search by element name, the way the page's fields are found in tests.
std::shared_ptr<FrameworkElement> find_by_name(const FrameworkElement& root, std::u16string_view name);

template <typename T> std::shared_ptr<T> find(const FrameworkElement& root, std::u16string_view name) {
    // Null has two causes: the search returned nothing, or the element it returned is not a T.
    // Asking for a base such as ButtonBase accepts both Button and RadioButton.
    return std::dynamic_pointer_cast<T>(find_by_name(root, name));
}

} // namespace platform::ui
