// Parses page markup with pugixml into the element tree; every fault names the file and the line.
// SPDX-License-Identifier: MIT
#include "platform/markup/MarkupLoader.h"

#include "platform/markup/PackageUri.h"
#include "platform/text/Unicode.h"
#include "platform/ui/Properties.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace platform::markup {

namespace {

using namespace ui;

// Namespaces are compared as plain text and nothing is fetched from them. Names are matched only
// after their prefix has been resolved, so a markup may bind these three to whatever prefixes it
// likes.
constexpr std::string_view kPresentationNs = "http://schemas.microsoft.com/winfx/2006/xaml/presentation";
constexpr std::string_view kXamlNs = "http://schemas.microsoft.com/winfx/2006/xaml";
constexpr std::string_view kCanvasNs = "using:Microsoft.Graphics.Canvas.UI.Xaml";

// Prefix ("" for the default) to namespace, as declared on the element and its ancestors.
using Namespaces = std::map<std::string, std::string, std::less<>>;

// Both parts are views into the name that was split, so they must not outlive it.
struct QualifiedName {
    std::string_view prefix;
    std::string_view local;
};

// Splits at the first colon: "x:Name" gives prefix "x" and local "Name". A name without a colon
// gets an empty prefix, which is the key Namespaces uses for the default namespace.
QualifiedName split_name(std::string_view name) {
    auto colon = name.find(':');
    if (colon == std::string_view::npos)
        return {{}, name};
    return {name.substr(0, colon), name.substr(colon + 1)};
}

std::string quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// Folds ASCII letters only, so the result does not depend on the locale. The sizes are compared
// first because std::equal takes the length from `a` alone and would read past a shorter `b`.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

// Returns a view into the caller's text and copies nothing. Text made only of blanks becomes
// empty, so the parsers that trim first have to cope with an empty view.
std::string_view trim(std::string_view text) {
    auto is_space = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    };
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    return text;
}

// --- Values: numbers with "." whatever the locale --------------------------------------------------

std::optional<double> parse_number(std::string_view text) {
    text = trim(text);
    // std::from_chars does not accept a leading plus sign, so it is taken off here.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up, so "12px" is refused rather than read as 12. The finite
    // check is needed because from_chars also accepts "inf" and "nan".
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Stricter than parse_number: "3.0" and "+3" are both refused, since from_chars stops at the point
// and takes no plus sign. A value outside 32 bits comes back as an error and is not wrapped.
std::optional<std::int32_t> parse_int32(std::string_view text) {
    text = trim(text);
    std::int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A list of numbers separated by commas or blanks.
std::optional<std::vector<double>> parse_numbers(std::string_view text) {
    std::vector<double> values;
    std::string normal(text);
    std::replace(normal.begin(), normal.end(), ',', ' ');
    // A comma stands between two numbers, never at an end or doubled.
    auto commas = std::count(text.begin(), text.end(), ',');
    std::istringstream words(normal);
    std::string word;
    // Each word must be a complete number; one bad word refuses the whole list instead of being
    // skipped.
    while (words >> word) {
        auto value = parse_number(word);
        if (!value)
            return std::nullopt;
        values.push_back(*value);
    }
    if (values.empty() || (commas != 0 && commas != static_cast<long>(values.size()) - 1))
        return std::nullopt;
    return values;
}

// "Auto" is tested before the number because it stands for a value of its own, the Auto constant.
// Negative lengths are refused, while zero is allowed.
std::optional<double> parse_length(std::string_view text) {
    if (equals_ignoring_case(trim(text), "Auto"))
        return Auto;
    auto value = parse_number(text);
    if (!value || *value < 0)
        return std::nullopt;
    return value;
}

std::optional<Thickness> parse_thickness(std::string_view text) {
    auto values = parse_numbers(text);
    if (!values)
        return std::nullopt;
    const auto& v = *values;
    // One value serves all four sides; two values alternate, so "4,8" gives {4, 8, 4, 8}; four are
    // taken in the order written. Three values, or more than four, have no meaning here and are
    // refused.
    switch (v.size()) {
    case 1:
        return Thickness{v[0], v[0], v[0], v[0]};
    case 2:
        return Thickness{v[0], v[1], v[0], v[1]};
    case 4:
        return Thickness{v[0], v[1], v[2], v[3]};
    default:
        return std::nullopt;
    }
}

std::optional<bool> parse_bool(std::string_view text) {
    text = trim(text);
    if (equals_ignoring_case(text, "True"))
        return true;
    if (equals_ignoring_case(text, "False"))
        return false;
    return std::nullopt;
}

// The colour's numbers run alpha, red, green, blue, the same order parse_color uses when it builds
// a colour from digits.
struct NamedColor {
    std::string_view name;
    Color color;
};

constexpr std::array<NamedColor, 12> kNamedColors = {{
    {"Black", {255, 0, 0, 0}},
    {"White", {255, 255, 255, 255}},
    {"Transparent", {0, 255, 255, 255}},
    {"Red", {255, 255, 0, 0}},
    {"Green", {255, 0, 128, 0}},
    {"Blue", {255, 0, 0, 255}},
    {"Yellow", {255, 255, 255, 0}},
    {"Gray", {255, 128, 128, 128}},
    {"DarkGray", {255, 169, 169, 169}},
    {"LightGray", {255, 211, 211, 211}},
    {"Navy", {255, 0, 0, 128}},
    {"Orange", {255, 255, 165, 0}},
}};

std::optional<Color> parse_color(std::string_view text) {
    text = trim(text);
    if (!text.empty() && text.front() == '#') {
        auto digits = text.substr(1);
        // Only the six-digit and eight-digit forms are read. The length check also guarantees that
        // the value fits in 32 bits, so the conversion below cannot overflow.
        if (digits.size() != 6 && digits.size() != 8)
            return std::nullopt;
        std::uint32_t value = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
        if (error != std::errc() || end != digits.data() + digits.size())
            return std::nullopt;
        // Six digits carry no alpha, so the colour is made opaque: "#FF8000" reads as 0x00FF8000,
        // becomes 0xFFFF8000 and ends as {255, 255, 128, 0}. With eight digits the first two are
        // the alpha, so "#80FF0000" is a red with alpha 128.
        if (digits.size() == 6)
            value |= 0xFF000000u;
        return Color{static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                     static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    }
    // Text without a leading "#" must be one of the names in the table; any other name is refused,
    // not replaced by a default colour.
    for (const auto& named : kNamedColors)
        if (equals_ignoring_case(text, named.name))
            return named.color;
    return std::nullopt;
}

// Which of `words` the text is, ignoring case and surrounding blanks.
std::optional<std::size_t> parse_word(std::string_view text, std::span<const std::string_view> words) {
    text = trim(text);
    // The result is an index, so the order of `words` is part of the caller's contract: reordering
    // the list changes what a markup text means.
    for (std::size_t i = 0; i < words.size(); ++i)
        if (equals_ignoring_case(text, words[i]))
            return i;
    return std::nullopt;
}

constexpr std::array<std::string_view, 5> kFontWeightNames = {"Light", "Normal", "Medium", "SemiBold",
                                                              "Bold"};
// Runs parallel to kFontWeightNames: the index parse_word finds there is used here, so "SemiBold"
// at index 3 gives 600. Both arrays must be changed together.
constexpr std::array<int, 5> kFontWeights = {300, 400, 500, 600, 700};

// One radius for every corner: four equal values say the same.
std::optional<double> parse_uniform_radius(std::string_view text) {
    auto radii = parse_numbers(text);
    // adjacent_find looks for the first pair of unequal neighbours, and reaching the end means all
    // four agree. "4,4,4,4" therefore gives 4, while "4,4,4,5" gives nothing, as do lists of two
    // or three values.
    bool uniform =
        radii && (radii->size() == 1 ||
                  (radii->size() == 4 &&
                   std::adjacent_find(radii->begin(), radii->end(), std::not_equal_to<>()) == radii->end()));
    return uniform ? std::optional(radii->front()) : std::nullopt;
}

std::optional<int> parse_font_weight(std::string_view text) {
    if (auto named = parse_word(text, kFontWeightNames))
        return kFontWeights[*named];
    // Text that is not a known name must be a whole number from 1 to 999, and it need not be one
    // of the named weights: "450" is accepted as it is.
    auto number = parse_int32(text);
    if (!number || *number < 1 || *number > 999)
        return std::nullopt;
    return *number;
}

// --- The builder ------------------------------------------------------------------------------------

class Builder {
public:
    // A builder serves one load: the ids, names and connections it gathers are not cleared
    // afterwards, which is why load_markup makes a new one for each call.
    Builder(std::filesystem::path file, std::string text, std::u16string_view address)
        : file_(std::move(file)), text_(std::move(text)), address_(address) {}

    void load(Page& page, const IInspectable& page_object, const appmodel::ComponentConnector& connect);

private:
    // Every fault found while building ends here as a MarkupError. Being noreturn, it lets
    // functions such as create() end in a call to it without returning a value.
    [[noreturn]] void fail(int line, const std::string& reason) const {
        throw MarkupError(file_, line, reason);
    }

    // Turns a byte offset into a line counted from 1 by counting the line breaks before it. In
    // "<Page>\n  <Grid/>" the name Grid is at offset 10 with one break before it, so the answer is
    // 2. An unknown (negative) offset gives 0, which MarkupError leaves out of its message, and
    // one past the end is clamped.
    int line_at(std::ptrdiff_t offset) const {
        if (offset < 0)
            return 0;
        auto end =
            text_.begin() + std::min<std::ptrdiff_t>(offset, static_cast<std::ptrdiff_t>(text_.size()));
        return 1 + static_cast<int>(std::count(text_.begin(), end, '\n'));
    }
    int line_of(const pugi::xml_node& node) const { return line_at(node.offset_debug()); }
    int line_of(const pugi::xml_node& node, const pugi::xml_attribute& attribute) const;

    Namespaces scope_of(const pugi::xml_node& node, const Namespaces& outer) const;
    std::string_view namespace_of(const pugi::xml_node& node, std::string_view prefix,
                                  const Namespaces& scope) const;

    std::shared_ptr<FrameworkElement> create(const pugi::xml_node& node, const Namespaces& scope) const;
    void build_children(FrameworkElement& element, const pugi::xml_node& node, const Namespaces& scope,
                        std::shared_ptr<FrameworkElement>* page_content);
    std::shared_ptr<FrameworkElement> build(const pugi::xml_node& node, const Namespaces& outer);
    void apply_attributes(FrameworkElement& element, const IInspectable& object, const pugi::xml_node& node,
                          const Namespaces& scope, bool is_root);
    friend class AttributeValue;

    std::filesystem::path file_;
    // Must stay the exact bytes that were parsed, because the offsets pugixml reports are looked
    // up in it. pugixml parses a copy of its own, so this text is not altered by the parse.
    std::string text_;
    // Only a view: the string behind it has to live until load() returns, since relative picture
    // addresses are resolved against it.
    std::u16string_view address_;
    // Gathered in document order, a parent before its children, and handed to the connector only
    // after the whole tree stands.
    std::vector<std::pair<std::int32_t, IInspectable>> connections_;
    // Ids and names must each be unique across the entire markup, not just among siblings.
    std::set<std::int32_t> ids_;
    std::set<std::string, std::less<>> names_;
};

int Builder::line_of(const pugi::xml_node& node, const pugi::xml_attribute& attribute) const {
    // pugixml keeps offsets for nodes only: find the attribute inside the node's start tag, which
    // may run over several lines.
    auto start = node.offset_debug();
    if (start < 0)
        return 0;
    std::string_view rest(text_);
    rest.remove_prefix(static_cast<std::size_t>(start));
    std::string_view name = attribute.name();
    // Holds the quote character while the scan is inside an attribute value, and 0 outside.
    // Without it a value such as "a > b" would end the search early, and a value containing
    // "Name=" could be taken for the attribute.
    char quote = 0;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        char c = rest[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        if (c == '>')
            break;
        // A match must follow a blank, so a search for "Name" does not stop inside "x:Name".
        bool boundary = i > 0 && (rest[i - 1] == ' ' || rest[i - 1] == '\t' || rest[i - 1] == '\n' ||
                                  rest[i - 1] == '\r');
        if (boundary && rest.substr(i, name.size()) == name) {
            auto after = rest.substr(i + name.size());
            auto next = after.find_first_not_of(" \t\r\n");
            // The equals sign, possibly after blanks, proves that the whole name matched: a search
            // for "Text" passes over "TextWrapping".
            if (next != std::string_view::npos && after[next] == '=')
                return line_at(start + static_cast<std::ptrdiff_t>(i));
        }
    }
    // When the attribute is not found in the text, the line of its element is still a useful
    // answer.
    return line_of(node);
}

Namespaces Builder::scope_of(const pugi::xml_node& node, const Namespaces& outer) const {
    // Works on a copy, so a declaration on one element reaches its descendants but not its
    // siblings. An inner declaration replaces an outer one for the same prefix.
    Namespaces scope = outer;
    for (auto attribute : node.attributes()) {
        std::string_view name = attribute.name();
        if (name == "xmlns")
            scope[""] = attribute.value();
        else if (name.starts_with("xmlns:"))
            scope[std::string(name.substr(6))] = attribute.value();
    }
    return scope;
}

// The result is a view into `scope`, so that map must outlive it.
std::string_view Builder::namespace_of(const pugi::xml_node& node, std::string_view prefix,
                                       const Namespaces& scope) const {
    auto found = scope.find(prefix);
    if (found == scope.end()) {
        if (prefix.empty())
            fail(line_of(node), "element " + quoted(node.name()) + " is in no namespace");
        fail(line_of(node), "undeclared namespace prefix " + quoted(prefix));
    }
    return found->second;
}

std::shared_ptr<FrameworkElement> Builder::create(const pugi::xml_node& node, const Namespaces& scope) const {
    auto line = [&] {
        return line_of(node);
    };
    auto [prefix, local] = split_name(node.name());
    // A dot marks a property written as an element, such as "Border.Child". It is refused by name
    // here because the message for an unknown element would mislead.
    if (local.find('.') != std::string_view::npos)
        fail(line(), "property elements such as " + quoted(node.name()) + " are not supported");
    auto ns = namespace_of(node, prefix, scope);
    if (ns == kPresentationNs) {
        if (local == "Grid")
            return std::make_shared<Grid>();
        if (local == "Border")
            return std::make_shared<Border>();
        if (local == "Rectangle")
            return std::make_shared<Rectangle>();
        if (local == "TextBlock")
            return std::make_shared<TextBlock>();
        if (local == "TextBox")
            return std::make_shared<TextBox>();
        if (local == "Button")
            return std::make_shared<Button>();
        if (local == "RadioButton")
            return std::make_shared<RadioButton>();
        if (local == "Image")
            return std::make_shared<Image>();
        if (local == "Page")
            fail(line(), "a Page can only be the root element");
    } else if (ns == kCanvasNs && local == "CanvasControl") {
        return std::make_shared<CanvasControl>();
    }
    fail(line(), "unknown element " + quoted(node.name()));
}

// One attribute's text, read in the form its property asks for; a text that is not in that form
// ends the load, naming the line.
class AttributeValue final : public ui::MarkupValue {
public:
    // Holds a reference to the builder and views into the parsed document, so an instance is
    // usable only while Builder::load is running.
    AttributeValue(Builder& builder, pugi::xml_node node, pugi::xml_attribute attribute)
        : builder_(builder), node_(node), attribute_(attribute), value_(attribute.value()) {}

    std::u16string text() const override {
        auto text = unicode::utf8_to_utf16(value_);
        if (!text)
            fail(std::string(attribute_.name()) + " is not valid UTF-8 text");
        return std::move(*text);
    }
    std::u16string name() const override {
        auto name = text();
        if (name.empty())
            fail("an empty name");
        // Reading the name also records it in the builder, despite the const. A second call for
        // the same attribute would therefore report the name as used twice.
        if (!builder_.names_.insert(std::string(value_)).second)
            fail("the name " + quoted(value_) + " is used twice");
        return name;
    }
    double number() const override { return read(parse_number(value_)); }
    double positive() const override {
        auto number = parse_number(value_);
        // Zero is refused here, unlike in count() and length(). An out-of-range number is turned
        // into an empty result so that read() reports it like unreadable text.
        return read(number && *number > 0 ? number : std::nullopt);
    }
    double length() const override { return read(parse_length(value_)); }
    Thickness thickness() const override { return read(parse_thickness(value_)); }
    double radius() const override { return read(parse_uniform_radius(value_)); }
    std::int32_t count() const override {
        auto count = parse_int32(value_);
        return read(count && *count >= 0 ? count : std::nullopt);
    }
    bool flag() const override { return read(parse_bool(value_)); }
    std::shared_ptr<Brush> brush() const override { return make_brush(read(parse_color(value_))); }
    int weight() const override { return read(parse_font_weight(value_)); }
    std::size_t choice(std::span<const std::string_view> names) const override {
        return read(parse_word(value_, names));
    }

    std::shared_ptr<ImageSource> picture() const override {
        std::u16string address;
        std::filesystem::path picture;
        // Address faults arrive as std::invalid_argument and are rethrown with the attribute's
        // line. The MarkupError that text() may throw is not of that type, so it passes through
        // this handler unchanged.
        try {
            address = absolute_package_uri(text(), builder_.address_);
            picture = resolve_package_uri(address);
        } catch (const std::invalid_argument& e) {
            fail(e.what());
        }
        // A misspelt picture would otherwise only show as an empty space.
        std::error_code ignored;
        // The overload with an error code returns false on failure instead of throwing, so a path
        // that cannot be examined is reported as not found, with its line.
        if (!std::filesystem::is_regular_file(picture, ignored))
            fail("picture " + picture.string() + " not found");
        return std::make_shared<BitmapImage>(Uri(std::move(address)));
    }

private:
    [[noreturn]] void fail(const std::string& reason) const {
        builder_.fail(builder_.line_of(node_, attribute_), reason);
    }
    // The one place where a refused value becomes an error: the parsers only return nothing, and
    // the message with attribute, value and line is made here.
    template <typename T> T read(std::optional<T> value) const {
        if (!value)
            fail("cannot read " + std::string(attribute_.name()) + " value " + quoted(value_));
        return *value;
    }

    Builder& builder_;
    pugi::xml_node node_;
    pugi::xml_attribute attribute_;
    std::string_view value_;
};

void Builder::apply_attributes(FrameworkElement& element, const IInspectable& object,
                               const pugi::xml_node& node, const Namespaces& scope, bool is_root) {
    for (auto attribute : node.attributes()) {
        std::string_view name = attribute.name();
        // Namespace declarations were already taken in by scope_of(); past this point they would
        // be reported as unknown attributes.
        if (name == "xmlns" || name.starts_with("xmlns:"))
            continue;
        auto [prefix, local] = split_name(name);
        // Lines are counted only for an error: counting costs a scan of the file.
        auto line = [&] {
            return line_of(node, attribute);
        };
        // Attributes without a prefix belong to the element itself and do not take the default
        // namespace. Prefixed ones must resolve to the XAML namespace, whatever the prefix is
        // called.
        if (!prefix.empty()) {
            auto found = scope.find(prefix);
            if (found == scope.end())
                fail(line(), "undeclared namespace prefix " + quoted(prefix));
            if (found->second != kXamlNs)
                fail(line(), "unknown attribute " + quoted(name) + " on " + element.TypeName());
        }
        if (!prefix.empty() && local == "ConnectionId") {
            auto id = parse_int32(attribute.value());
            if (!id)
                fail(line(), "cannot read x:ConnectionId value " + quoted(attribute.value()));
            if (!ids_.insert(*id).second)
                fail(line(), "connection id " + std::to_string(*id) + " is used twice");
            // Only noted here; load() makes the call later. Storing the object rather than the
            // element keeps the form the connector expects.
            connections_.emplace_back(*id, object);
        } else if (!prefix.empty() && local == "Class") {
            if (!is_root)
                fail(line(), "x:Class belongs on the root element only");
        } else {
            // x:Name is the element's Name; any other attribute is a property of the element's kind.
            const ui::PropertyRow* row =
                prefix.empty() || local == "Name" ? element.Properties().find(local) : nullptr;
            // Also catches prefixed names other than ConnectionId, Class and Name, for which no
            // lookup is made: "x:Width" is an error even where "Width" is a property.
            if (row == nullptr)
                fail(line(), "unknown attribute " + quoted(name) + " on " + element.TypeName());
            row->set(element, AttributeValue(*this, node, attribute));
        }
    }
}

// `page_content` is non-null only for the root page. It receives the page's single child, which
// load() hands to the page once everything has been built.
void Builder::build_children(FrameworkElement& element, const pugi::xml_node& node, const Namespaces& scope,
                             std::shared_ptr<FrameworkElement>* page_content) {
    auto* panel = dynamic_cast<Panel*>(&element);
    auto* border = dynamic_cast<Border*>(&element);
    for (auto child : node.children()) {
        // pugixml's default options drop text made only of blanks, so the indentation between
        // elements does not end up here; real text does.
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            fail(line_of(child),
                 "text inside " + quoted(node.name()) + " is not supported; use an attribute");
        if (child.type() != pugi::node_element)
            continue;
        // The child is built with its whole subtree before the parent is asked whether it can hold
        // it, so a fault inside the child is reported first.
        auto built = build(child, scope);
        // A panel takes any number of children, in document order. A border or the page takes one,
        // and a second lands in the "holds one element only" branch. Anything else, such as a
        // Rectangle, refuses its first child.
        if (panel != nullptr) {
            panel->Append(std::move(built));
        } else if (border != nullptr && !border->Child()) {
            border->Child(std::move(built));
        } else if (page_content != nullptr && !*page_content) {
            *page_content = std::move(built);
        } else if (border != nullptr || page_content != nullptr) {
            fail(line_of(child), std::string(element.TypeName()) + " holds one element only");
        } else {
            fail(line_of(child), std::string(element.TypeName()) + " cannot hold elements");
        }
    }
}

// Recurses through build_children(), one level for each level of nesting. Attributes are applied
// before the children are built, which puts a parent's connection ahead of those of its
// descendants.
std::shared_ptr<FrameworkElement> Builder::build(const pugi::xml_node& node, const Namespaces& outer) {
    auto scope = scope_of(node, outer);
    auto element = create(node, scope);
    apply_attributes(*element, element, node, scope, false);
    build_children(*element, node, scope, nullptr);
    return element;
}

void Builder::load(Page& page, const IInspectable& page_object, const appmodel::ComponentConnector& connect) {
    pugi::xml_document document;
    // Naming the encoding stops pugixml from guessing and converting, so its offsets keep matching
    // text_.
    auto parsed = document.load_buffer(text_.data(), text_.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed)
        fail(line_at(parsed.offset), std::string("malformed markup: ") + parsed.description());

    auto root = document.document_element();
    if (!root)
        fail(1, "the markup holds no element");
    auto scope = scope_of(root, {});
    auto [prefix, local] = split_name(root.name());
    // The prefix does not matter as long as it resolves to the presentation namespace: "p:Page" is
    // accepted if "p" is bound to it.
    if (local != "Page" || namespace_of(root, prefix, scope) != kPresentationNs)
        fail(line_of(root), "the root element must be a Page, not " + quoted(root.name()));

    // The page's own attributes are set before its children are read, so a fault further down
    // leaves them applied, although the content is not yet replaced and nothing has been
    // connected.
    apply_attributes(page, page_object, root, scope, true);
    std::shared_ptr<FrameworkElement> content;
    build_children(page, root, scope, &content);

    // A page without a child element passes a null content here.
    page.Content(std::move(content));
    // Connecting comes last, so the connector sees a complete tree already attached to the page,
    // and a markup with a fault never reaches it.
    for (const auto& [id, object] : connections_)
        connect(id, object);
}

} // namespace

void load_markup(Page& page, const IInspectable& page_object, const std::filesystem::path& file,
                 std::u16string_view address, const appmodel::ComponentConnector& connect) {
    std::error_code status_error;
    auto status = std::filesystem::status(file, status_error);
    if (status_error)
        throw MarkupError(file, 0, "cannot open the markup file: " + status_error.message());
    // A directory can be opened as a stream on some platforms and fail only when read, so the kind
    // of file is checked before opening.
    if (!std::filesystem::is_regular_file(status))
        throw MarkupError(file, 0, "the markup file is not a regular file");
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw MarkupError(file, 0, "cannot open the markup file");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw MarkupError(file, 0, "cannot read the markup file");
    // A byte-order mark holds no line break, so dropping it keeps every line number.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.erase(0, 3);
    Builder(file, std::move(text), address).load(page, page_object, connect);
}

} // namespace platform::markup
