// The scale division: the six radio buttons and applying the division text to the page.
// SPDX-License-Identifier: MIT
#include "monitor/MainPage.h"
#include "monitor/NumberText.h"
#include "platform/storage/ApplicationData.h"

#include <array>

namespace Quorvane {

namespace {

using platform::ui::RadioButton;
using platform::ui::Thickness;

struct Division {
    std::u16string_view radio_name;
    std::shared_ptr<RadioButton> MainPage::*radio;
    std::u16string_view text;
    std::u16string_view unit;
    Thickness marker;
};

constexpr std::u16string_view kMmUnit = u"[mm/m]";
constexpr std::u16string_view kDegUnit = u"  [deg]";
constexpr Thickness kMmMarker{35, 71, 0, 0};
constexpr Thickness kDegMarker{35, 2, 0, 0};

// Degrees first: the order in which both routines compare.
const std::array<Division, 6> kDivisions{{
    {u"RBtn_01d", &MainPage::RBtn_01d, u"1.0", kDegUnit, kDegMarker},
    {u"RBtn_05d", &MainPage::RBtn_05d, u"5.0", kDegUnit, kDegMarker},
    {u"RBtn_10d", &MainPage::RBtn_10d, u"10.0", kDegUnit, kDegMarker},
    {u"RBtn_01m", &MainPage::RBtn_01m, u"0.1", kMmUnit, kMmMarker},
    {u"RBtn_02m", &MainPage::RBtn_02m, u"0.2", kMmUnit, kMmMarker},
    {u"RBtn_05m", &MainPage::RBtn_05m, u"0.5", kMmUnit, kMmMarker},
}};

} // namespace

void MainPage::RB_Divx_Checked(const IInspectable& sender, const RoutedEventArgs&) {
    auto radio = std::dynamic_pointer_cast<RadioButton>(sender);
    if (!radio)
        return;
    for (const auto& division : kDivisions) {
        if (radio->Name() == division.radio_name) {
            Sences[0] = std::u16string(division.text);
            platform::storage::ApplicationData::Current().LocalSettings().Values().Insert(u"DivSences1",
                                                                                          *Sences[0]);
            DivSenceSet();
            return;
        }
    }
}

void MainPage::DivSenceSet() {
    const std::u16string text = Sences[0].value_or(u"");

    // The page stores only the six texts above, but the store can be edited outside the program:
    // a text that is no number, or a division of zero or below, would have the display divide by
    // zero or by a negative, so the default division stands in for it. Nothing is written back.
    auto value = monitor::parse_number_text(text);
    if (!value || !(*value > 0.0f))
        value = monitor::parse_number_text(SenceDefs);
    Sencef[0] = *value;

    for (const auto& division : kDivisions) {
        if (text == division.text) {
            (this->*division.radio)->IsChecked(true);
            tblkUnit->Text(std::u16string(division.unit));
            platform::storage::ApplicationData::Current().LocalSettings().Values().Insert(
                u"Munit", std::u16string(division.unit));
            bdrUnitDeg->Margin(division.marker);
            return;
        }
    }
}

} // namespace Quorvane
