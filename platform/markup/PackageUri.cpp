// Resolution of package addresses against the backend's package folder.
// SPDX-License-Identifier: MIT
#include "platform/markup/PackageUri.h"

#include "platform/Backend.h"
#include "platform/text/Unicode.h"

#include <stdexcept>

namespace platform::markup {

namespace {

constexpr std::u16string_view kScheme = u"ms-appx:";
constexpr std::u16string_view kRoot = u"ms-appx:///";

// Folds only `text`, and only A to Z, so `prefix` must be given in lower case. A match covers
// exactly `prefix.size()` units, which lets callers cut the prefix off by its length.
bool starts_with_ignoring_case(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char16_t a = text[i], b = prefix[i];
        if (a >= u'A' && a <= u'Z')
            a = static_cast<char16_t>(a - u'A' + u'a');
        if (a != b)
            return false;
    }
    return true;
}

bool has_scheme(std::u16string_view address) {
    // A scheme is letters, digits, "+", "-" or "." before the first ":", ahead of any "/".
    auto colon = address.find(u':');
    // A colon after the first slash belongs to the path: "images/a:b.png" has its slash at 6 and
    // its colon at 8, so it counts as relative.
    auto slash = address.find(u'/');
    return colon != std::u16string_view::npos && colon > 0 &&
           (slash == std::u16string_view::npos || colon < slash);
}

std::string describe(std::u16string_view address) {
    return "\"" + unicode::utf16_to_utf8(address) + "\"";
}

// The path inside the package, checked not to leave it: an absolute path ("ms-appx:////etc/a",
// "//etc/a") would replace the package folder when joined to it, a leading ".." climbs out of it,
// and a NUL would cut the path short where the system reads it.
std::filesystem::path package_relative(std::u16string_view address, std::u16string_view path) {
    if (path.find(u'\0') != std::u16string_view::npos)
        throw std::invalid_argument("package address " + describe(address) + " holds a NUL character");
    // Normalising is purely lexical and folds inner climbs ("a/../b" becomes "b"), so a ".." that
    // still leads out can only stand at the front, where the next check looks.
    auto normal = std::filesystem::path(unicode::utf16_to_utf8(path)).lexically_normal();
    if (normal.has_root_path() || (!normal.empty() && *normal.begin() == ".."))
        throw std::invalid_argument("package address " + describe(address) + " leaves the package");
    // "a/.." folds to ".", the package folder itself.
    if (normal.empty() || normal == ".")
        throw std::invalid_argument("package address " + describe(address) + " names no file in the package");
    return normal;
}

} // namespace

std::filesystem::path resolve_package_uri(std::u16string_view address,
                                          const std::filesystem::path& package_dir) {
    if (!starts_with_ignoring_case(address, kRoot))
        throw std::invalid_argument("not a package address: " + describe(address));
    return package_dir / package_relative(address, address.substr(kRoot.size()));
}

std::filesystem::path resolve_package_uri(std::u16string_view address) {
    return resolve_package_uri(address, backend().locations.package_dir);
}

std::u16string absolute_package_uri(std::u16string_view address, std::u16string_view base) {
    if (starts_with_ignoring_case(address, kScheme)) {
        if (!starts_with_ignoring_case(address, kRoot))
            throw std::invalid_argument("not a package address: " + describe(address));
        // Called only for its throw; the address is returned as written, not normalised.
        package_relative(address, address.substr(kRoot.size()));
        return std::u16string(address);
    }
    if (has_scheme(address))
        throw std::invalid_argument("not a package address: " + describe(address));

    std::u16string joined;
    if (address.starts_with(u'/')) {
        // Only one slash is dropped, so "//etc/a" stays absolute and is refused below.
        joined = address.substr(1);
    } else {
        if (!starts_with_ignoring_case(base, kRoot))
            throw std::invalid_argument("no package address to resolve " + describe(address) + " against");
        auto base_path = base.substr(kRoot.size());
        auto folder_end = base_path.rfind(u'/');
        joined = folder_end == std::u16string_view::npos
                     ? std::u16string()
                     : std::u16string(base_path.substr(0, folder_end + 1));
        joined += address;
    }
    // The joined path is checked, since a ".." may climb within the base's folders; `address` only
    // words the error.
    auto inside = package_relative(address, joined);
    auto text = unicode::utf8_to_utf16(inside.generic_string());
    return std::u16string(kRoot) + (text ? *text : joined);
}

} // namespace platform::markup
