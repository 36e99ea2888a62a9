// The picker for one existing file, shown by the backend.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/async/Async.h"
#include "platform/storage/StorageFile.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::storage {

enum class PickerLocationId {
    Unspecified,      // the backend's own choice
    DocumentsLibrary, // the user's documents folder
};

class FileOpenPicker {
public:
    PickerLocationId SuggestedStartLocation() const { return start_; }
    void SuggestedStartLocation(PickerLocationId value) { start_ = value; }

    // File types offered, as ".csv" or "*" for every type.
    std::vector<std::u16string>& FileTypeFilter() { return filter_; }
    const std::vector<std::u16string>& FileTypeFilter() const { return filter_; }

    // Shows the picker; completes with the chosen file, or with nullptr when the user cancels.
    AsyncOperation<std::shared_ptr<StorageFile>> PickSingleFileAsync() const;

private:
    PickerLocationId start_ = PickerLocationId::Unspecified;
    std::vector<std::u16string> filter_;
};

} // namespace platform::storage
