// Application::LoadComponent: finds a component's markup in the package and loads it.
// SPDX-License-Identifier: MIT
#include "platform/appmodel/Application.h"
#include "platform/markup/MarkupLoader.h"
#include "platform/markup/PackageUri.h"
#include "platform/text/Unicode.h"

#include <stdexcept>

namespace platform::appmodel {

void Application::LoadComponent(ui::Page& component, const ui::Uri& resourceLocator,
                                ComponentResourceLocation, const ComponentConnector& connector) {
    std::filesystem::path file;
    try {
        file = markup::resolve_package_uri(resourceLocator.RawUri());
    } catch (const std::invalid_argument& e) {
        throw markup::MarkupError(std::filesystem::path(unicode::utf16_to_utf8(resourceLocator.RawUri())), 0,
                                  e.what());
    }
    // A page is loaded from inside its own constructor, before any shared owner exists; the
    // connector then gets a reference that does not own it.
    ui::IInspectable self = component.weak_from_this().lock();
    if (!self)
        self = ui::IInspectable(ui::IInspectable(), &component);
    markup::load_markup(component, self, file, resourceLocator.RawUri(), connector);
}

} // namespace platform::appmodel
