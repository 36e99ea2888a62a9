// The properties each element kind takes from markup: one table per kind, which the loader walks to
// set what a markup says and the renderer walks to show what an element holds.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/ui/Elements.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace platform::ui {

// The text of one markup attribute, read in the form its property takes. The loader says how each
// form is written; a text that is not in the form asked for ends the load with the reason, so none
// of these returns.
class MarkupValue {
public:
    virtual std::u16string text() const = 0;
    // An element's name: not empty, and used by one element of the markup only.
    virtual std::u16string name() const = 0;
    virtual double number() const = 0;
    // A number above zero.
    virtual double positive() const = 0;
    // A number from zero, or Auto.
    virtual double length() const = 0;
    // One, two (left and right, top and bottom) or four (left, top, right, bottom) numbers.
    virtual Thickness thickness() const = 0;
    // One radius for every corner (four equal ones say the same).
    virtual double radius() const = 0;
    // A whole number from zero.
    virtual std::int32_t count() const = 0;
    virtual bool flag() const = 0;
    virtual std::shared_ptr<Brush> brush() const = 0;
    // A named weight (Bold) or a number from 1 to 999.
    virtual int weight() const = 0;
    // A picture of the package, by an address taken against the markup's own.
    virtual std::shared_ptr<ImageSource> picture() const = 0;
    // The position in `names` of the one the text names.
    virtual std::size_t choice(std::span<const std::string_view> names) const = 0;

    template <typename E, std::size_t N>
    E choice(const std::array<std::pair<std::string_view, E>, N>& values) const {
        std::array<std::string_view, N> names;
        for (std::size_t i = 0; i < N; ++i)
            names[i] = values[i].first;
        return values[choice(names)].second;
    }

protected:
    ~MarkupValue() = default;
};

// One property as markup names it, the change its setter notifies (none for a property nothing
// shows), and how its text is read and set on the element.
struct PropertyRow {
    std::string_view name;
    std::optional<Property> change;
    void (*set)(FrameworkElement& element, const MarkupValue& value);
};

// A kind's own rows, then those of the kind it is made from.
struct PropertyTable {
    std::span<const PropertyRow> rows;
    const PropertyTable* base = nullptr;

    const PropertyRow* find(std::string_view name) const {
        for (const PropertyTable* table = this; table != nullptr; table = table->base)
            for (const PropertyRow& row : table->rows)
                if (row.name == name)
                    return &row;
        return nullptr;
    }

    template <typename F> void for_each(F&& visit) const {
        for (const PropertyTable* table = this; table != nullptr; table = table->base)
            for (const PropertyRow& row : table->rows)
                visit(row);
    }
};

} // namespace platform::ui
