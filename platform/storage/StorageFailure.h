// How the storage services report a failure the outside world caused: logged once, with its
// cause, where the service hands it back.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/log/Log.h"

#include <exception>
#include <string>
#include <string_view>

namespace platform::storage::detail {

// The message of the exception being handled; call only inside a catch block.
inline std::string current_error_text() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// Logs that `operation` failed, with the cause of the exception being handled, and fails the
// asynchronous operation with it; call only inside a catch block.
template <typename Operation> void fail_logged(const Operation& operation, std::string_view what_failed) {
    log::warning(log::storage, std::string(what_failed) + ": " + current_error_text());
    operation.fail(std::current_exception());
}

} // namespace platform::storage::detail
