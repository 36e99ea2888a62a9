// Package addresses ("ms-appx:///...") and the files they name in the package folder.
// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform::markup {

// The file that a package address names: "ms-appx:///images/a.png" is images/a.png in the
// backend's package folder. Any other address, and one whose path is absolute or climbs out of the
// package, throws std::invalid_argument. The loader and the renderer both resolve through this.
std::filesystem::path resolve_package_uri(std::u16string_view address);
// The same against a given package folder.
std::filesystem::path resolve_package_uri(std::u16string_view address,
                                          const std::filesystem::path& package_dir);

// `address` as an absolute package address. A package address stays as it is; a relative one is
// taken from the folder of `base` (itself a package address), a rooted one ("/images/a.png") from
// the package root. Throws std::invalid_argument for another scheme or a path that leaves the
// package.
std::u16string absolute_package_uri(std::u16string_view address, std::u16string_view base);

} // namespace platform::markup
