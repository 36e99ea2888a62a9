// Where the program finds its markup and pictures: the source tree or the installed share folder.
// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>

namespace platform::qt {

struct PackageCandidates {
    std::filesystem::path program_dir;     // the folder of the running program
    std::filesystem::path build_tree;      // the build tree the program was built in
    std::filesystem::path source_package;  // the source tree's package folder
    std::filesystem::path beside_program;  // the share folder relative to the program's folder
    std::filesystem::path install_package; // the share folder of the configured prefix
};

// A program inside its build tree uses the source tree's package (when it holds the markup), so an
// edit there shows on the next start; an installed one uses the share folder beside its bin
// folder, wherever the prefix has been moved; failing both, the configured prefix's.
std::filesystem::path choose_package_dir(const PackageCandidates& candidates);

} // namespace platform::qt
