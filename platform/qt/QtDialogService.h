// Message boxes: modal, without title, with one close button, never blocking the caller.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Backend.h"
#include "platform/qt/QtUiLoop.h"

#include <QPointer>
#include <QWidget>

namespace platform::qt {

class QtDialogService final : public DialogService {
public:
    QtDialogService(QtUiLoop& ui, QWidget* window);

    void show_message(const std::u16string& content, std::function<void()> closed) override;

private:
    QtUiLoop& ui_;
    QPointer<QWidget> window_;
};

} // namespace platform::qt
