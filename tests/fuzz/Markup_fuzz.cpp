// Fuzz target: the markup loader on arbitrary bytes. A load either builds a tree or throws
// MarkupError; a tree never shows a picture from outside the package folder.
// SPDX-License-Identifier: MIT
#include "FuzzSupport.h"

#include "platform/markup/MarkupLoader.h"
#include "platform/testing/TestBackend.h"
#include "platform/text/Unicode.h"
#include "platform/ui/Elements.h"

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;
using namespace platform::ui;

// A package folder with a few pictures, and one picture beside the folder that no address may
// reach.
struct Package {
    platform::testing::TestBackend backend;
    fs::path root = backend.temp_dir() / "package";
    fs::path page = root / "Page.xaml";

    Package() {
        fs::create_directories(root / "images" / "more");
        for (const char* name : {"images/a.png", "images/more/b.gif", "c.png"})
            std::ofstream(root / name) << "picture";
        std::ofstream(backend.temp_dir() / "outside.png") << "picture";
        auto b = platform::backend();
        b.locations.package_dir = root;
        platform::install_backend(b);
    }
};

bool starts_with_ignoring_case(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + (u'a' - u'A'));
        if (c != prefix[i])
            return false;
    }
    return true;
}

// The file an image's address names is the address's path taken in the package folder, the way
// the renderer opens it: it must lie inside that folder once links and dot segments are resolved.
void check_picture(const Package& package, const std::u16string& address) {
    constexpr std::u16string_view scheme = u"ms-appx:///";
    fuzz::check(starts_with_ignoring_case(address, scheme), "an image's source is a package address");
    const fs::path named =
        package.root / fs::path(platform::unicode::utf16_to_utf8(address.substr(scheme.size())));
    std::error_code error;
    const fs::path file = fs::weakly_canonical(named, error);
    const fs::path folder = fs::canonical(package.root);
    fuzz::check(!error, "an image's file can be resolved");
    const auto [end, rest] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    fuzz::check(end == folder.end() && rest != file.end(), "a picture from outside the package folder");
}

void check_tree(const Package& package, const FrameworkElement& element) {
    if (const auto* image = dynamic_cast<const Image*>(&element); image && image->Source())
        check_picture(package, image->SourceUri());
    for (const auto& child : element.Children())
        if (child)
            check_tree(package, *child);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Package package;
    std::ofstream(package.page, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    auto page = std::make_shared<Page>();
    std::size_t connections = 0;
    try {
        platform::markup::load_markup(*page, page, package.page, u"ms-appx:///Page.xaml",
                                      [&](std::int32_t, const IInspectable& target) {
                                          fuzz::check(target != nullptr, "a connection point has an element");
                                          ++connections;
                                      });
        check_tree(package, *page);
    } catch (const platform::markup::MarkupError&) {
        fuzz::check(connections == 0, "a faulty markup hooks no handler");
    }
    // Text boxes raise their first TextChanged from the UI queue.
    package.backend.ui().run_pending();
    return 0;
}
