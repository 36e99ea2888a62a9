// Checked conversion of an element object to the kind a caller needs, failing loudly on a mismatch.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/ui/Elements.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace platform {

// An object is not of the kind it was asked to be.
class invalid_cast_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace ui {

// The object as a T. An empty object or one of another kind throws invalid_cast_error, so a caller
// that converts before it stores or hooks anything leaves no half-wired state behind.
template <typename T> std::shared_ptr<T> as(const IInspectable& object) {
    if (auto converted = std::dynamic_pointer_cast<T>(object))
        return converted;
    std::string wanted = typeid(T).name();
    int status = 0;
    if (char* readable = abi::__cxa_demangle(wanted.c_str(), nullptr, nullptr, &status)) {
        wanted = readable;
        std::free(readable);
    }
    std::string got = object ? object->TypeName() : "no object";
    throw invalid_cast_error("invalid cast: " + got + " is not a " + wanted);
}

} // namespace ui
} // namespace platform
