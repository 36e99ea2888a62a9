// The per-application settings store: text values by key, kept across runs by the backend.
// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

namespace platform::storage {

class PropertySet {
public:
    bool HasKey(const std::u16string& key) const;
    // The text last written under the key, or none when nothing was.
    std::optional<std::u16string> Lookup(const std::u16string& key) const;
    // Replaces any earlier value; what every later read returns, in this run and the next.
    void Insert(const std::u16string& key, const std::u16string& value);
};

class ApplicationDataContainer {
public:
    PropertySet Values() const { return {}; }
};

class ApplicationData {
public:
    static ApplicationData Current() { return {}; }
    ApplicationDataContainer LocalSettings() const { return {}; }
};

} // namespace platform::storage
