// The markup loader: reads a page's markup file and builds its element tree.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/appmodel/Application.h"
#include "platform/markup/MarkupError.h"
#include "platform/ui/Elements.h"

#include <filesystem>
#include <string_view>

namespace platform::markup {

// Builds the markup in `file` into `page` and connects it. `page_object` is the page as the
// connector receives it (id 1); `address` is the file's package address, against which relative
// picture addresses are taken. The whole tree is built and checked before anything is connected,
// so a faulty markup hooks no handler. Every fault of the file throws MarkupError.
void load_markup(ui::Page& page, const ui::IInspectable& page_object, const std::filesystem::path& file,
                 std::u16string_view address, const appmodel::ComponentConnector& connect);

} // namespace platform::markup
