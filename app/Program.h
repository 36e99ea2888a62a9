// The process entry: starts the application model with the application object.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace Quorvane {

class Program {
public:
    // Runs the program on the installed backend and returns its exit status. The arguments are
    // not used.
    static int Main(const std::vector<std::u16string>& args);
};

} // namespace Quorvane
