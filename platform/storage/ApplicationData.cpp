// Settings reads and writes through the installed backend's store.
// SPDX-License-Identifier: MIT
#include "platform/storage/ApplicationData.h"

#include "platform/Backend.h"

namespace platform::storage {

bool PropertySet::HasKey(const std::u16string& key) const {
    return backend().settings->has(key);
}

std::optional<std::u16string> PropertySet::Lookup(const std::u16string& key) const {
    return backend().settings->get(key);
}

void PropertySet::Insert(const std::u16string& key, const std::u16string& value) {
    backend().settings->set(key, value);
}

} // namespace platform::storage
