// Shows the message through the installed backend.
// SPDX-License-Identifier: MIT
#include "platform/dialogs/MessageDialog.h"

#include "platform/Backend.h"

namespace platform::dialogs {

AsyncAction MessageDialog::ShowAsync() const {
    AsyncAction closed;
    backend().dialogs->show_message(content_, [closed] { closed.complete(); });
    return closed;
}

} // namespace platform::dialogs
