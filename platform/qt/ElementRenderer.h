// Keeps one Qt widget per element of the shown tree in step with the tree.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Backend.h"
#include "platform/ui/Elements.h"

#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform::qt {

class ElementRenderer final : public ui::ElementObserver {
public:
    // Pictures named "ms-appx:///..." are read from `package_dir`. Installs itself as the tree's
    // observer.
    ElementRenderer(UiLoop& ui, std::filesystem::path package_dir);
    ~ElementRenderer() override;
    ElementRenderer(const ElementRenderer&) = delete;
    ElementRenderer& operator=(const ElementRenderer&) = delete;

    // Shows `root` filling `host`, replacing what was shown before; null shows nothing.
    void show(std::shared_ptr<ui::FrameworkElement> root, QWidget* host);
    // Places everything again after the host changed size.
    void relayout();

    // The size the shown tree asks for: its explicit size, else the extent of what it holds.
    QSize natural_size() const;
    QWidget* widget_for(const ui::FrameworkElement& element) const;

    void property_changed(ui::FrameworkElement& element, ui::Property property) override;

private:
    // What is placed again after a change: nothing, the element when its content sizes it, or the
    // element in any case (with the ancestors its size reaches).
    enum class Relayout { Never, IfSizedByContent, Always };
    // How one kind of change is shown: one row per ui::Property, in its order.
    struct View {
        ui::Property change;
        Relayout relayout;
        // Brings the widget in step with the element; says whether that changed it.
        bool (*apply)(ElementRenderer& renderer, ui::FrameworkElement& element, QWidget* widget);
    };
    static const View& view_of(ui::Property change);

    QWidget* build(const std::shared_ptr<ui::FrameworkElement>& element, QWidget* parent);
    bool apply_palette(ui::FrameworkElement& element, QWidget* widget);
    bool apply_font(ui::FrameworkElement& element, QWidget* widget);
    const QFont& font_for(int pixels, int weight);
    void sync_children(ui::FrameworkElement& element, QWidget* widget);
    void forget(QWidget* widget);
    void layout(ui::FrameworkElement& element);
    void relayout_around(ui::FrameworkElement& element);
    QSizeF desired_size(const ui::FrameworkElement& element) const;
    QSizeF natural_content(const ui::FrameworkElement& element) const;
    QRectF content_area(const ui::FrameworkElement* parent) const;
    QPixmap load_picture(const std::u16string& uri);

    UiLoop& ui_;
    std::filesystem::path package_dir_;
    QPointer<QWidget> host_;
    std::shared_ptr<ui::FrameworkElement> root_;
    // The shown tree holds its elements, so a pointer in these maps is never left dangling.
    std::unordered_map<const ui::FrameworkElement*, QPointer<QWidget>> nodes_;
    std::unordered_map<const QWidget*, const ui::FrameworkElement*> owners_;
    QHash<QString, QPixmap> pictures_;
    std::map<std::pair<int, int>, QFont> fonts_;
    // Widgets built for children added to a shown tree, shown once laid out.
    std::vector<QPointer<QWidget>> unshown_;
};

} // namespace platform::qt
