// The component loader every backend installs: finds a component's markup in the package and loads it.
// SPDX-License-Identifier: MIT
#include "platform/markup/LoadComponent.h"

#include "platform/markup/MarkupLoader.h"
#include "platform/markup/PackageUri.h"
#include "platform/text/Unicode.h"

#include <stdexcept>

namespace platform::markup {

namespace {

class MarkupComponentLoader final : public ComponentLoader {
public:
    void load(ui::Page& component, std::u16string_view address, const Connector& connector) override {
        std::filesystem::path file;
        try {
            file = resolve_package_uri(address);
        } catch (const std::invalid_argument& e) {
            throw MarkupError(std::filesystem::path(unicode::utf16_to_utf8(address)), 0, e.what());
        }
        // A page is loaded from inside its own constructor, before any shared owner exists; the
        // connector then gets a reference that does not own it.
        ui::IInspectable self = component.weak_from_this().lock();
        if (!self)
            self = ui::IInspectable(ui::IInspectable(), &component);
        load_markup(component, self, file, address, connector);
    }
};

} // namespace

ComponentLoader& component_loader() {
    static MarkupComponentLoader loader;
    return loader;
}

} // namespace platform::markup
