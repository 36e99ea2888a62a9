// Zero offsets: computing, showing, setting and clearing them, and enabling the zero buttons.
// SPDX-License-Identifier: MIT
#include "monitor/MainPage.h"
#include "monitor/NumberText.h"
#include "platform/storage/ApplicationData.h"

namespace Quorvane {

namespace {

constexpr std::u16string_view kNone = u"----";
constexpr std::int32_t kNoZero = 999;

// The state of an axis lives in its labels, not in the table.
bool captured(const platform::ui::TextBlock& label) {
    return label.Text() != kNone;
}
bool zero_is_set(const platform::ui::TextBlock& offset_label) {
    return offset_label.Text() != kNone && !offset_label.Text().empty();
}

} // namespace

const MainPage::ZeroAxis MainPage::zeroAxisX{
    1,
    0,
    u"SzVal1",
    u"btnSz1F",
    u"btnSz1R",
    &MainPage::btnSz1F,
    &MainPage::btnSz1R,
    &MainPage::btnSz1SetClr,
    &MainPage::tblkSz1F,
    &MainPage::tblkSz1R,
    &MainPage::tblkSzVal1,
    &MainPage::TBlkSZ1,
    &MainPage::TboxQtv1,
    &MainPage::iQtvValx,
};

const MainPage::ZeroAxis MainPage::zeroAxisY{
    2,
    1,
    u"SzVal2",
    u"btnSz2F",
    u"btnSz2R",
    &MainPage::btnSz2F,
    &MainPage::btnSz2R,
    &MainPage::btnSz2SetClr,
    &MainPage::tblkSz2F,
    &MainPage::tblkSz2R,
    &MainPage::tblkSzVal2,
    &MainPage::TBlkSZ2,
    &MainPage::TboxQtv2,
    &MainPage::iQtvValy,
};

void MainPage::SelfZeroCalc(int axis) {
    if (axis == 1)
        SelfZeroCalcAxis(zeroAxisX);
    else if (axis == 2)
        SelfZeroCalcAxis(zeroAxisY);
}

void MainPage::SelfZeroCalcAxis(const ZeroAxis& axis) {
    auto& row = iSelfZero[axis.row];
    // F - (F - R) / 2 with the half truncated toward zero, i.e. toward F. Formed in 64 bits so
    // that no pair of 32-bit readings can overflow; the midpoint itself always fits 32 bits.
    const std::int64_t forward = row[0];
    const std::int64_t reversed = row[1];
    row[2] = static_cast<std::int32_t>(forward - (forward - reversed) / 2);
    // Stored even when it is 999: that text reads back as no zero, as the table already holds.
    platform::storage::ApplicationData::Current().LocalSettings().Values().Insert(
        std::u16string(axis.key), monitor::format_integer(row[2]));
    SelfZeroShow(axis);
}

void MainPage::SelfZeroSet1() {
    SelfZeroShow(zeroAxisX);
}

void MainPage::SelfZeroSet2() {
    SelfZeroShow(zeroAxisY);
}

void MainPage::SelfZeroShow(const ZeroAxis& axis) {
    const std::int32_t offset = iSelfZero[axis.row][2];
    auto& label = *(this->*axis.offset_label);
    if (offset == kNoZero) {
        label.Text(std::u16string(kNone));
        (this->*axis.offset_copy)->Text(std::u16string(kNone));
        return;
    }
    label.Text(monitor::format_hundredths(offset));
    (this->*axis.offset_copy)->Text(label.Text());
}

void MainPage::btnSz1SetClr_Click(const IInspectable&, const RoutedEventArgs&) {
    SelfZeroSetClr(zeroAxisX);
}

void MainPage::btnSz2SetClr_Click(const IInspectable&, const RoutedEventArgs&) {
    SelfZeroSetClr(zeroAxisY);
}

void MainPage::SelfZeroSetClr(const ZeroAxis& axis) {
    auto& forward = *(this->*axis.forward_label);
    auto& reversed = *(this->*axis.reversed_label);
    if (zero_is_set(*(this->*axis.offset_label))) {
        forward.Text(std::u16string(kNone));
        reversed.Text(std::u16string(kNone));
        (this->*axis.offset_label)->Text(std::u16string(kNone));
        (this->*axis.offset_copy)->Text(std::u16string(kNone));
        // 0 rather than 999: nothing is subtracted either way, and the next start reads the
        // stored empty text as 999.
        iSelfZero[axis.row] = {0, 0, 0};
        platform::storage::ApplicationData::Current().LocalSettings().Values().Insert(
            std::u16string(axis.key), u"");
    }
    // Right after a clear both labels read "----", so one press never clears and sets.
    if (captured(forward) && captured(reversed))
        SelfZeroCalc(axis.number);
    SelfZero_EnChk(axis);
}

void MainPage::SelfZerox_EnChk() {
    SelfZero_EnChk(zeroAxisX);
}

void MainPage::SelfZeroy_EnChk() {
    SelfZero_EnChk(zeroAxisY);
}

void MainPage::SelfZero_EnChk(const ZeroAxis& axis) {
    auto& set_clear = *(this->*axis.set_clear_button);
    auto& forward_button = *(this->*axis.forward_button);
    auto& reversed_button = *(this->*axis.reversed_button);
    set_clear.IsEnabled(true);
    forward_button.IsEnabled(true);
    reversed_button.IsEnabled(true);
    if (!captured(*(this->*axis.forward_label)) || !captured(*(this->*axis.reversed_label)))
        set_clear.IsEnabled(false);
    if (zero_is_set(*(this->*axis.offset_label))) {
        set_clear.IsEnabled(true);
        forward_button.IsEnabled(false);
        reversed_button.IsEnabled(false);
    }
}

} // namespace Quorvane
