// The error of a markup that cannot be loaded, naming the file and, where there is one, the line.
// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace platform::markup {

class MarkupError : public std::runtime_error {
public:
    // `line` counts from 1; 0 when the fault lies in no line (the file cannot be read).
    MarkupError(std::filesystem::path file, int line, const std::string& reason)
        : std::runtime_error(file.string() + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " +
                             reason),
          file_(std::move(file)), line_(line), reason_(reason) {}

    const std::filesystem::path& file() const { return file_; }
    int line() const { return line_; }
    const std::string& reason() const { return reason_; }

private:
    std::filesystem::path file_;
    int line_;
    std::string reason_;
};

} // namespace platform::markup
