// Zero capture: taking an axis's forward or reversed reading from the next sample the display shows.
// SPDX-License-Identifier: MIT
#include "monitor/MainPage.h"
#include "monitor/NumberText.h"
#include "platform/dialogs/MessageDialog.h"
#include "platform/threading/ThreadPoolTimer.h"

#include <chrono>

namespace Quorvane {

using namespace std::chrono_literals;

fire_and_forget MainPage::btnSzx_Click(IInspectable sender, RoutedEventArgs) {
    return SelfZeroCapture(std::move(sender), zeroAxisX);
}

fire_and_forget MainPage::btnSzy_Click(IInspectable sender, RoutedEventArgs) {
    return SelfZeroCapture(std::move(sender), zeroAxisY);
}

// Every step runs on the UI thread: the delay is awaited there, so each poll resumes there too,
// between the display tick's UI steps, which write the value text and the raw reading together.
fire_and_forget MainPage::SelfZeroCapture(IInspectable sender, ZeroAxis axis) {
    auto button = std::dynamic_pointer_cast<platform::ui::Button>(sender);
    if (!button)
        co_return;

    const std::u16string name = button->Name();
    bool GetSzb = false;
    int GetSvRtry = 0;
    int column;
    std::shared_ptr<platform::ui::TextBlock> label;
    if (name == axis.forward_name) {
        column = 0;
        label = this->*axis.forward_label;
    } else if (name == axis.reversed_name) {
        column = 1;
        label = this->*axis.reversed_label;
    } else {
        co_return; // only the axis's two capture buttons are wired here
    }

    // The display tick replaces "----" with the next sample it shows; that replacement is what
    // the polls look for. Raising the flag lets the intake take advertisements in standby too.
    const auto value_text = this->*axis.value_text;
    value_text->Text(u"----");
    bSZgetRq = true;

    // The first look comes before any wait and so always fails; the later ones follow each wait.
    while (!GetSzb && GetSvRtry < 10) {
        if (value_text->Text() != u"----") {
            const std::int32_t reading = this->*axis.raw_reading;
            label->Text(monitor::format_hundredths_short(reading));
            iSelfZero[axis.row][column] = reading;
            GetSzb = true;
        }
        co_await platform::threading::Delay(500ms);
        ++GetSvRtry;
    }

    if (!GetSzb) {
        co_await platform::dialogs::MessageDialog(u"新しいデータを受信できませんでした。").ShowAsync();
        // Only a timeout lowers the flag, and only once the user has seen why.
        bSZgetRq = false;
    }
    SelfZero_EnChk(axis);
}

} // namespace Quorvane
