// Value types the elements carry: thickness, colours and brushes, addresses and bitmaps.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform::ui {

// Holds the small values that elements carry: plain structs compared field by field, and brushes
// and image sources shared through base-class pointers. The virtual destructors make those bases
// polymorphic, which as_solid() relies on to recognise a solid brush at run time.
struct Thickness {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
    friend bool operator==(const Thickness&, const Thickness&) = default;
};

struct Color {
    // Alpha comes first, so {255, 0, 0, 0} is opaque black. A default Color is {0, 0, 0, 0} and
    // does not equal Transparent(), whose other channels are 255.
    std::uint8_t A = 0, R = 0, G = 0, B = 0;
    friend bool operator==(const Color&, const Color&) = default;
};

namespace Colors {
constexpr Color Black() {
    return {255, 0, 0, 0};
}
constexpr Color White() {
    return {255, 255, 255, 255};
}
constexpr Color Transparent() {
    return {0, 255, 255, 255};
}
} // namespace Colors

class Brush {
public:
    virtual ~Brush() = default;
};

class SolidColorBrush final : public Brush {
public:
    explicit SolidColorBrush(ui::Color color) : color_(color) {}
    ui::Color Color() const { return color_; }

private:
    ui::Color color_;
};

inline std::shared_ptr<Brush> make_brush(Color color) {
    return std::make_shared<SolidColorBrush>(color);
}

// The colour of a brush, when it is a solid one.
inline const SolidColorBrush* as_solid(const std::shared_ptr<Brush>& brush) {
    // Null for a null brush or another kind. The pointer is borrowed and lasts as long as the
    // brush.
    return dynamic_cast<const SolidColorBrush*>(brush.get());
}

class Uri {
public:
    explicit Uri(std::u16string raw) : raw_(std::move(raw)) {}
    const std::u16string& RawUri() const { return raw_; }
    // Compares the raw text, so two spellings of one address are unequal.
    friend bool operator==(const Uri&, const Uri&) = default;

private:
    std::u16string raw_;
};

class ImageSource {
public:
    virtual ~ImageSource() = default;
};

class BitmapImage final : public ImageSource {
public:
    explicit BitmapImage(ui::Uri uri) : uri_(std::move(uri)) {}
    const ui::Uri& UriSource() const { return uri_; }

private:
    ui::Uri uri_;
};

} // namespace platform::ui
