// The measure button: the two states and the bubble reset.
// SPDX-License-Identifier: MIT
#include "PageFixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace std::chrono_literals;
using platform::ui::Color;
using platform::ui::Thickness;

// Presses the measure button and checks what follows in the page's fields, its controls and the
// Bluetooth backend. measure() toggles the state with a press and a pump; show() feeds one reading
// and lets 200 ms pass so that the display takes it up. PageTest builds a new page and backend for
// each test, so a page begins in standby and call counts begin at zero. color_of makes a brush
// comparable, and a brush that is not solid gives the default Color.
Color color_of(const std::shared_ptr<platform::ui::Brush>& brush) {
    auto* solid = platform::ui::as_solid(brush);
    return solid ? solid->Color() : Color{};
}

class Measure : public PageTest {
protected:
    // One reading of sensor 01, then one display tick.
    void show(std::int32_t x, std::int32_t y) {
        advertise(sensor_name(u"01", x, y));
        run_for(200ms);
    }
};

TEST_F(Measure, FirstPressStartsSecondPressStops) {
    // A save in standby leaves its request set.
    const auto log = backend->temp_dir() / "Tarvolk-G_Log.csv";
    std::ofstream(log) << "TimeStamp,X_Val,Y_Val,Temp\n";
    backend->picker().script(log);
    press(u"btnLogFldrSet");
    press(u"btnSave");
    ASSERT_EQ(backend->dialogs().open(), std::vector<std::u16string>{u"測定値Logファイルを更新しました。"});
    ASSERT_TRUE(backend->dialogs().close_oldest());
    pump();
    // Precondition for the check after the start: only a flag that was set can show that starting
    // clears it.
    ASSERT_TRUE(page->bSaveRq);

    measure();
    EXPECT_TRUE(page->bMeasure);
    EXPECT_EQ(page->tblkStatus->Text(), u"測 定 中");
    EXPECT_EQ(color_of(page->tblkStatus->Foreground()), (Color{255, 255, 0, 0}));
    EXPECT_FALSE(page->btnSave->IsEnabled());
    EXPECT_FALSE(page->btnLogFldrSet->IsEnabled());
    EXPECT_TRUE(page->btnMsr->IsEnabled());
    EXPECT_FALSE(page->bSaveRq);
    EXPECT_TRUE(backend->bluetooth().any_scanning());

    measure();
    EXPECT_FALSE(page->bMeasure);
    EXPECT_EQ(page->tblkStatus->Text(), u"測定待機中");
    EXPECT_EQ(color_of(page->tblkStatus->Foreground()), (Color{255, 0, 128, 0}));
    EXPECT_TRUE(page->btnSave->IsEnabled());
    EXPECT_TRUE(page->btnLogFldrSet->IsEnabled());
    EXPECT_FALSE(backend->bluetooth().any_scanning());
    // One call each over both presses, so no press starts or stops the scan twice.
    EXPECT_EQ(backend->bluetooth().start_calls(), 1);
    EXPECT_EQ(backend->bluetooth().stop_calls(), 1);
}

TEST_F(Measure, StartingResetsTheBubblesStoppingLeavesTheDisplay) {
    measure();
    run_for(2000ms); // no sensor: lost-link look, white borders
    show(25, 0);     // five divisions of 0.05 mm/m: the X bubble 80 pixels right, its colour kept
    // Home is a left margin of 220, so 80 pixels to the right gives 300, at 16 pixels for each of
    // the five divisions.
    ASSERT_EQ(page->BBL1LL->Margin(), (Thickness{300, 420, 0, 0}));
    measure(); // stop: nothing of the display changes
    EXPECT_EQ(page->BBL1LL->Margin(), (Thickness{300, 420, 0, 0}));
    EXPECT_EQ(color_of(page->BBL1LB->Background()), (Color{255, 255, 255, 255}));
    EXPECT_EQ(page->TboxQtv1->Text(), u"0.25");

    measure(); // start again: bubbles home in their colours, the texts stay
    struct Part {
        std::shared_ptr<platform::ui::FrameworkElement> element;
        Thickness margin;
    } parts[] = {
        {page->BBL1LL, {220, 420, 0, 0}}, {page->BBL1LB, {223, 423, 0, 0}}, {page->BBL1RB, {324, 423, 0, 0}},
        {page->BBL2TL, {300, 345, 0, 0}}, {page->BBL2TB, {303, 348, 0, 0}}, {page->BBL2BB, {303, 450, 0, 0}},
    };
    for (const auto& part : parts)
        EXPECT_EQ(part.element->Margin(), part.margin)
            << std::string(part.element->Name().begin(), part.element->Name().end());
    EXPECT_EQ(color_of(page->BBL1LB->Background()), (Color{153, 161, 214, 251}));
    EXPECT_EQ(color_of(page->BBL1RB->Background()), (Color{153, 161, 214, 251}));
    EXPECT_EQ(color_of(page->BBL2TB->Background()), (Color{255, 253, 231, 189}));
    EXPECT_EQ(color_of(page->BBL2BB->Background()), (Color{255, 253, 231, 189}));
    EXPECT_EQ(page->TboxQtv1->Text(), u"0.25");
}

TEST_F(Measure, EvenPressesEndInStandbyAndScanningResumesCleanly) {
    // Pressed directly, without the pump that measure() adds, so the six presses follow one
    // another before queued work is served.
    for (int i = 0; i < 6; ++i)
        page->btnMsr->Press();
    EXPECT_FALSE(page->bMeasure);
    EXPECT_FALSE(backend->bluetooth().any_scanning());
    // Already scanning after a resumption in standby: starting leaves it scanning.
    suspend_and_resume();
    ASSERT_TRUE(backend->bluetooth().any_scanning());
    page->btnMsr->Press();
    EXPECT_TRUE(backend->bluetooth().any_scanning());
    page->btnMsr->Press();
    // The stop ends the scan although the resumption, not the press before it, began it.
    EXPECT_FALSE(backend->bluetooth().any_scanning());
}

TEST_F(Measure, ReadingsOnlyFlowWhileMeasuring) {
    show(5, 50);
    // Any other text will do here; the test does not fix what standby shows, only that the reading
    // did not arrive.
    EXPECT_NE(page->TboxQtv1->Text(), u"0.05");
    measure();
    show(5, 50);
    EXPECT_EQ(page->TboxQtv1->Text(), u"0.05");
    EXPECT_EQ(page->TboxQtv2->Text(), u"0.50");
}

} // namespace
