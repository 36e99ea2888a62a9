// Resume rule and the end of the program for an escaped error.
// SPDX-License-Identifier: MIT
#include "platform/async/Async.h"

#include "platform/Backend.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

void terminate_with(std::exception_ptr error) noexcept {
    try {
        if (error)
            std::rethrow_exception(error);
        std::fputs("terminate: unknown error\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
        std::fputs("terminate: unknown error\n", stderr);
    }
    std::fflush(stderr);
    // Ends the process without running static destructors or atexit handlers, which is why stderr
    // is flushed first.
    std::_Exit(1);
}

namespace detail {

ResumeTarget ResumeTarget::capture() {
    ResumeTarget target;
    auto* ui = backend().ui;
    // Checks the calling thread, so it must run on the awaiting one; without a UI loop the
    // coroutine resumes inline.
    target.on_ui = ui != nullptr && ui->is_ui_thread();
    return target;
}

void ResumeTarget::resume(std::coroutine_handle<> handle) const {
    // Posts even if the operation completes on the UI thread, so the coroutine does not run inside
    // the completing call.
    if (on_ui)
        backend().ui->post([handle] { handle.resume(); });
    else
        handle.resume();
}

} // namespace detail
} // namespace platform
