// Chooses the package folder of the running program.
// SPDX-License-Identifier: MIT
#include "platform/qt/PackageFolder.h"

#include <system_error>

namespace platform::qt {

namespace {

bool lies_within(const std::filesystem::path& inner, const std::filesystem::path& outer) {
    if (outer.empty())
        return false;
    std::error_code error;
    auto a = std::filesystem::weakly_canonical(inner, error);
    if (error)
        return false;
    auto b = std::filesystem::weakly_canonical(outer, error);
    if (error)
        return false;
    // Compared by whole components, so /work/build-qt2 does not lie within /work/build-qt.
    auto relative = a.lexically_relative(b);
    return !relative.empty() && *relative.begin() != "..";
}

bool holds_markup(const std::filesystem::path& dir) {
    std::error_code error;
    return !dir.empty() && std::filesystem::is_regular_file(dir / "MainPage.xaml", error);
}

} // namespace

std::filesystem::path choose_package_dir(const PackageCandidates& c) {
    if (lies_within(c.program_dir, c.build_tree) && holds_markup(c.source_package))
        return c.source_package;
    auto beside = (c.program_dir / c.beside_program).lexically_normal();
    if (!c.beside_program.empty() && holds_markup(beside))
        return beside;
    return c.install_package;
}

} // namespace platform::qt
