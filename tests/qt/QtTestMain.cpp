// Entry of the Qt test programs: a private home for the user's folders, then one QApplication.
// SPDX-License-Identifier: MIT
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

// Each test process gets folders of its own: ctest runs test cases of one program side by side,
// and none of them may touch the user's real settings, data, documents or running program.
std::filesystem::path make_private_folders() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lm-qt-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        std::abort();
    std::filesystem::path root = pattern;
    for (const char* sub : {"config", "data", "runtime", "Documents"})
        std::filesystem::create_directories(root / sub);
    // The runtime folder must be the user's alone, or Qt refuses it.
    std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    std::ofstream(root / "config" / "user-dirs.dirs")
        << "XDG_DOCUMENTS_DIR=\"" << (root / "Documents").string() << "\"\n";
    return root;
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (as the build does) must not need a display either.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    auto root = make_private_folders();
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return result;
}
