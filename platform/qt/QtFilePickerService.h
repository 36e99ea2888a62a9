// The open-file picker: a non-blocking QFileDialog for one existing file.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Backend.h"
#include "platform/qt/QtUiLoop.h"

#include <QPointer>
#include <QWidget>

#include <filesystem>

namespace platform::qt {

class QtFilePickerService final : public FilePickerService {
public:
    QtFilePickerService(QtUiLoop& ui, QWidget* window, std::filesystem::path documents_dir);

    void pick_single_file(const PickerRequest& request,
                          std::function<void(std::optional<std::filesystem::path>)> done) override;

private:
    QtUiLoop& ui_;
    QPointer<QWidget> window_;
    std::filesystem::path documents_dir_;
};

} // namespace platform::qt
