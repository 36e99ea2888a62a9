// Holds the backend chosen at start-up.
// SPDX-License-Identifier: MIT
#include "platform/Backend.h"

#include <stdexcept>

namespace platform {

namespace {
Backend g_backend;
bool g_installed = false;
} // namespace

void install_backend(const Backend& backend) {
    g_backend = backend;
    g_installed = true;
}

const Backend& backend() {
    if (!g_installed)
        throw std::logic_error("no platform backend installed");
    return g_backend;
}

} // namespace platform

namespace platform {
std::filesystem::path source_package_dir() {
    return LM_SOURCE_PACKAGE_DIR;
}
std::filesystem::path install_package_dir() {
    return LM_INSTALL_PACKAGE_DIR;
}
} // namespace platform
