// The sensor ID of measuring point 0: its entry box, its half-width test and its stored value.
// SPDX-License-Identifier: MIT
#include "monitor/MainPage.h"
#include "monitor/HalfWidth.h"
#include "platform/dialogs/MessageDialog.h"
#include "platform/storage/ApplicationData.h"

namespace Quorvane {

namespace {
constexpr std::u16string_view kIdRefused = u"本体IDは半角の「 数 値 ２ 桁」で入力してください。(例:01)";
}

fire_and_forget MainPage::tbxQtvMnID_TextChanged(IInspectable, platform::ui::TextChangedEventArgs) {
    const std::u16string text = tbxQtvMnID1->Text();
    if (!isHankaku(text)) {
        // The box gets the current ID back before the message: that change raises TextChanged
        // again (queued), and that run stores the ID while this message is still open.
        MsrPos_IDSet();
        co_await platform::dialogs::MessageDialog(std::u16string(kIdRefused)).ShowAsync();
        co_return;
    }
    if (text.size() == 2) {
        platform::storage::ApplicationData::Current().LocalSettings().Values().Insert(u"QtvMnID1", text);
        MsrPos_IDSet();
    }
    // Any other half-width text is left in the box while the user is still typing.
}

void MainPage::MsrPos_IDSet() {
    auto values = platform::storage::ApplicationData::Current().LocalSettings().Values();
    std::optional<std::u16string> stored;
    if (values.HasKey(u"QtvMnID1"))
        stored = values.Lookup(u"QtvMnID1");

    // The intake reads the ID on the watcher's thread: replace it whole, and read it back for the
    // box under the same lock, then set the box without holding it.
    std::u16string shown;
    {
        std::lock_guard lock(shared_mutex);
        if (stored)
            sMsrPos_ID[0] = std::move(*stored);
        if (!sMsrPos_ID[0])
            sMsrPos_ID[0] = u"00";
        shown = *sMsrPos_ID[0];
    }
    tbxQtvMnID1->Text(std::move(shown));
}

bool MainPage::isHankaku(const std::u16string& text) {
    return monitor::is_half_width(text);
}

} // namespace Quorvane
