// Hands the picker's request to the backend and turns its answer into a file.
// SPDX-License-Identifier: MIT
#include "platform/storage/FileOpenPicker.h"

#include "platform/Backend.h"

namespace platform::storage {

AsyncOperation<std::shared_ptr<StorageFile>> FileOpenPicker::PickSingleFileAsync() const {
    PickerRequest request;
    if (start_ == PickerLocationId::DocumentsLibrary)
        request.start_folder = backend().locations.documents_dir;
    request.type_filter = filter_;
    AsyncOperation<std::shared_ptr<StorageFile>> operation;
    // The backend may answer at once, before anyone awaits; the operation keeps the answer.
    backend().picker->pick_single_file(request, [operation](std::optional<std::filesystem::path> choice) {
        operation.complete(choice ? std::make_shared<StorageFile>(std::move(*choice)) : nullptr);
    });
    return operation;
}

} // namespace platform::storage
