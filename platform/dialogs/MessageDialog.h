// A modal message box without title and with one close button.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/async/Async.h"

#include <string>

namespace platform::dialogs {

class MessageDialog {
public:
    explicit MessageDialog(std::u16string content) : content_(std::move(content)) {}
    const std::u16string& Content() const { return content_; }

    // Completes once the user has closed the box.
    AsyncAction ShowAsync() const;

private:
    std::u16string content_;
};

} // namespace platform::dialogs
