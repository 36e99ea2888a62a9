// The page's lifecycle: start-up, suspension, resumption, navigation away, and the next start.
// SPDX-License-Identifier: MIT
#include "PageFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::appmodel::Application;
using platform::appmodel::SuspendingEventArgs;
using platform::ui::Color;
using platform::ui::Thickness;

// A brush that is not solid gives a default Color, so a test compares colours and never reads
// through a null pointer.
Color color_of(const std::shared_ptr<platform::ui::Brush>& brush) {
    auto* solid = platform::ui::as_solid(brush);
    return solid ? solid->Color() : Color{};
}

class Lifecycle : public PageTest {
protected:
    // The event is raised directly; pump() then lets queued work finish, so the checks that follow
    // see a settled state.
    void suspend() {
        Application::Current().RaiseSuspending(SuspendingEventArgs{});
        pump();
    }
    void resume() {
        Application::Current().RaiseResuming();
        pump();
    }
    // The button is a toggle: one press starts measuring and the next stops it, so a test has to
    // keep track of its presses.
    void measure() {
        page->btnMsr->Press();
        pump();
    }
    // Advertisements of point 0 with the battery flag "b": the counter tells how often the
    // intake handled them.
    void advertise_low_battery(int count) {
        // Each name gives ID 01, X 10, Y 20 and 25.3 degrees. Keep the total at ten or fewer: the
        // eleventh "b" in a row makes the counter jump to 15, and it no longer tells how many were
        // handled.
        for (int i = 0; i < count; ++i)
            advertise(u"QTV010001000020"
                      u"25b30");
    }
    int low_battery_count() const {
        std::lock_guard lock(page->shared_mutex);
        return page->BtryLowCunti[0];
    }
};

TEST_F(Lifecycle, StartUpCreatesTimersAndAnIdleWatcher) {
    auto periods = backend->clock().periodic_timer_periods();
    // Sorted, so the comparison does not depend on the order in which the timers were created.
    std::sort(periods.begin(), periods.end());
    EXPECT_EQ(periods, (std::vector<std::chrono::milliseconds>{200ms, 2000ms}));
    ASSERT_TRUE(page->timer02 && page->timer20);
    EXPECT_EQ(page->timer02->Period(), 200ms);
    EXPECT_EQ(page->timer20->Period(), 2000ms);

    ASSERT_TRUE(page->watcher);
    const auto& filter = page->watcher->SignalStrengthFilter();
    // A sensor comes into range at -90 dBm and goes out of range after 2 s below -95 dBm; the 5 dB
    // between them keep one at the edge from switching back and forth.
    EXPECT_EQ(filter.InRangeThresholdInDBm(), std::optional<std::int16_t>(-90));
    EXPECT_EQ(filter.OutOfRangeThresholdInDBm(), std::optional<std::int16_t>(-95));
    EXPECT_EQ(filter.OutOfRangeTimeout(), std::optional<std::chrono::milliseconds>(2000ms));
    EXPECT_EQ(filter.SamplingInterval(), std::nullopt);
    EXPECT_EQ(page->watcher->ScanningMode(), platform::bluetooth::BluetoothLEScanningMode::Active);
    // One handler each: with a second one, an advertisement would be handled twice.
    EXPECT_EQ(page->watcher->received_handler_count(), 1u);
    EXPECT_EQ(page->watcher->stopped_handler_count(), 1u);
    EXPECT_EQ(Application::Current().suspending_handler_count(), 1u);
    EXPECT_EQ(Application::Current().resuming_handler_count(), 1u);

    EXPECT_EQ(backend->bluetooth().start_calls(), 0);
    EXPECT_FALSE(page->bMeasure);
    // Three seconds let both the 200 ms and the 2 s timer fire, so this also shows that no tick
    // starts the watcher.
    run_for(3000ms);
    advertise_low_battery(1);
    EXPECT_EQ(backend->bluetooth().delivered(), 0) << "nothing is delivered before measuring";
    EXPECT_EQ(low_battery_count(), 0);
}

TEST_F(Lifecycle, FirstRunShowsTheDefaults) {
    const struct {
        const char16_t* element;
        const char16_t* shown;
    } texts[] = {
        {u"tblkLogPath", u"----"},      {u"tblkUnit", u"[mm/m]"}, {u"tbxQtvMnID1", u"01"},
        {u"tblkSzVal1", u"----"},       {u"TBlkSZ1", u"----"},    {u"tblkSzVal2", u"----"},
        {u"TBlkSZ2", u"----"},          {u"tblkSz1F", u"----"},   {u"tblkSz2R", u"----"},
        {u"tblkStatus", u"測定待機中"},
    };
    for (std::size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(text(texts[i].element), texts[i].shown) << "text " << i;

    EXPECT_EQ(page->BBL1LL->Margin(), (Thickness{220, 420, 0, 0}));
    EXPECT_EQ(page->BBL2BB->Margin(), (Thickness{303, 450, 0, 0}));
    EXPECT_EQ(color_of(page->BBL1LB->Background()), (Color{153, 161, 214, 251}));
    EXPECT_EQ(color_of(page->BBL2TB->Background()), (Color{255, 253, 231, 189}));
    // Without a stored zero the four capture buttons can be pressed and the two SetClr buttons
    // cannot; a stored zero turns this round, as FullStoreIsShown checks.
    for (const auto& button : {page->btnSz1F, page->btnSz1R, page->btnSz2F, page->btnSz2R})
        EXPECT_TRUE(button->IsEnabled());
    EXPECT_FALSE(page->btnSz1SetClr->IsEnabled());
    EXPECT_FALSE(page->btnSz2SetClr->IsEnabled());
    EXPECT_FLOAT_EQ(page->Sencef[0], 0.05f);
}

TEST_F(Lifecycle, FullStoreIsShown) {
    // Zeros are stored as whole hundredths: "-150" is shown as -1.50 and "25" as 0.25.
    start_with({{u"SzVal1", u"-150"},
                {u"SzVal2", u"25"},
                {u"LogPath", u"/home/u/Documents/Tarvolk-G_Log.csv"},
                {u"LogmruToken", u"token-1"},
                {u"QtvMnID1", u"07"},
                {u"DivSences1", u"5.0"},
                {u"Munit", u"[mm/m]"}});
    EXPECT_EQ(text(u"tblkSzVal1"), u"-1.50");
    EXPECT_EQ(text(u"TBlkSZ2"), u"0.25");
    EXPECT_EQ(text(u"tblkLogPath"), u"/home/u/Documents/Tarvolk-G_Log.csv");
    EXPECT_EQ(text(u"tbxQtvMnID1"), u"07");
    EXPECT_EQ(page->sMsrPos_ID[0], std::u16string(u"07"));
    // The stored division decides the unit: 5.0 selects this button and the label reads [deg],
    // although the store holds "[mm/m]" as its unit.
    EXPECT_TRUE(page->RBtn_05d->IsChecked());
    EXPECT_EQ(text(u"tblkUnit"), u"  [deg]");
    EXPECT_EQ(page->bdrUnitDeg->Margin(), (Thickness{35, 2, 0, 0}));
    EXPECT_FLOAT_EQ(page->Sencef[0], 5.0f);
    EXPECT_FALSE(page->btnSz1F->IsEnabled());
    EXPECT_TRUE(page->btnSz2SetClr->IsEnabled());
    EXPECT_FALSE(page->sLogmruTkn.has_value()) << "the token is read only at a save";
}

TEST_F(Lifecycle, EachAdvertisementHandledOnceAfterSuspensions) {
    measure();
    // Several cycles, because a handler left behind or hooked twice would pile up with each one.
    for (int cycle = 0; cycle < 3; ++cycle) {
        suspend();
        EXPECT_FALSE(backend->bluetooth().any_scanning()) << cycle;
        EXPECT_EQ(page->watcher->received_handler_count(), 0u) << cycle;
        EXPECT_EQ(page->watcher->stopped_handler_count(), 0u) << cycle;
        resume();
        EXPECT_TRUE(backend->bluetooth().any_scanning()) << cycle;
        EXPECT_EQ(page->watcher->received_handler_count(), 1u) << cycle;
        EXPECT_EQ(page->watcher->stopped_handler_count(), 1u) << cycle;
    }
    EXPECT_TRUE(page->bMeasure);
    advertise_low_battery(5);
    // Five advertisements count five only if one handler is hooked; two handlers would make it 10.
    EXPECT_EQ(low_battery_count(), 5);
    // The page stays registered with the application through a suspension; otherwise it would miss
    // the next one.
    EXPECT_EQ(Application::Current().suspending_handler_count(), 1u);
}

TEST_F(Lifecycle, MeasuringGoesOnAcrossASuspension) {
    measure();
    suspend();
    resume();
    advertise(sensor_name(u"01", 7, 0));
    // Long enough for one display tick, which shows the 7 hundredths as 0.07.
    run_for(200ms);
    EXPECT_EQ(text(u"TboxQtv1"), u"0.07");
}

TEST_F(Lifecycle, ResumptionInStandbyScansButDrops) {
    suspend(); // stops a watcher that does not scan: nothing fails
    EXPECT_FALSE(backend->bluetooth().any_scanning());
    // Resuming starts the watcher even though it was idle before the suspension. Advertisements
    // therefore arrive in standby, and the delivered count of 2 shows that the page held them
    // back, not the watcher.
    resume();
    EXPECT_TRUE(backend->bluetooth().any_scanning());
    EXPECT_FALSE(page->bMeasure);
    advertise_low_battery(2);
    EXPECT_EQ(backend->bluetooth().delivered(), 2);
    EXPECT_EQ(low_battery_count(), 0) << "dropped by the gate in standby";

    // The watcher scans already, so this press has to open the gate without hooking a second
    // handler: one advertisement still counts one. The press after it ends the scan that the
    // resumption began.
    measure();
    EXPECT_TRUE(backend->bluetooth().any_scanning());
    advertise_low_battery(1);
    EXPECT_EQ(low_battery_count(), 1);
    measure();
    EXPECT_FALSE(backend->bluetooth().any_scanning());
}

TEST_F(Lifecycle, NavigationAwayUnhooksEverythingButTheTimers) {
    measure();
    // Taken before leaving, so a start caused by the events raised below would show as a higher
    // number.
    const int starts = backend->bluetooth().start_calls();
    page->OnNavigatingFrom({});
    pump();
    EXPECT_FALSE(backend->bluetooth().any_scanning());
    EXPECT_EQ(page->watcher->received_handler_count(), 0u);
    EXPECT_EQ(page->watcher->stopped_handler_count(), 0u);
    EXPECT_EQ(Application::Current().suspending_handler_count(), 0u);
    EXPECT_EQ(Application::Current().resuming_handler_count(), 0u);

    // With its handlers gone the page hears neither event; a resumption it still heard would start
    // the watcher again, as it does in standby.
    suspend();
    resume();
    EXPECT_FALSE(backend->bluetooth().any_scanning());
    EXPECT_EQ(backend->bluetooth().start_calls(), starts);
    EXPECT_TRUE(page->bMeasure) << "navigation away leaves the measuring state";

    // The ticks still run: with no data the 2 s tick shows the lost-link look.
    run_for(2000ms);
    EXPECT_EQ(text(u"TboxQtv1"), u"----");
    EXPECT_EQ(backend->clock().periodic_timer_count(), 2u);
}

TEST_F(Lifecycle, WatcherStoppingByItselfChangesNothing) {
    measure();
    // Start count and status are taken while measuring, so a difference afterwards can only come
    // from the stop.
    const int starts = backend->bluetooth().start_calls();
    const auto status = text(u"tblkStatus");
    backend->bluetooth().stop_unasked();
    pump();
    EXPECT_TRUE(page->bMeasure);
    EXPECT_EQ(backend->bluetooth().start_calls(), starts) << "no restart";
    EXPECT_EQ(text(u"tblkStatus"), status);
    EXPECT_TRUE(backend->dialogs().shown().empty());
}

// The whole first run and the next start: a division, an ID and a zero chosen, then a second
// page on the same store.
TEST_F(Lifecycle, FirstRunThenRestart) {
    // The ID is set before measuring because the tilt fields count only when they come from the
    // point's own sensor; sample() has to send 07 to match it.
    page->RBtn_01m->Press();
    page->tbxQtvMnID1->Text(u"07");
    pump();

    measure();
    // The same reading is sent five times, one for each 200 ms display tick, so the captured value
    // is the reading itself: 160 hundredths give "1.6".
    auto sample = [&](std::int32_t x) {
        for (int i = 0; i < 5; ++i) {
            advertise(sensor_name(u"07", x, 0));
            run_for(200ms);
        }
    };
    page->btnSz1F->Press();
    sample(160);
    page->btnSz1R->Press();
    sample(-40);
    ASSERT_EQ(text(u"tblkSz1F"), u"1.6");
    ASSERT_EQ(text(u"tblkSz1R"), u"-0.4");
    page->btnSz1SetClr->Press();
    ASSERT_EQ(text(u"tblkSzVal1"), u"0.60"); // 160 - (160 - -40) / 2 = 60
    measure();

    restart();
    EXPECT_TRUE(page->RBtn_01m->IsChecked());
    EXPECT_EQ(text(u"tblkUnit"), u"[mm/m]");
    EXPECT_FLOAT_EQ(page->Sencef[0], 0.1f);
    EXPECT_EQ(text(u"tbxQtvMnID1"), u"07");
    EXPECT_EQ(page->sMsrPos_ID[0], std::u16string(u"07"));
    // The page holds the zero in hundredths, so 60 here is the 0.60 on the screen.
    EXPECT_EQ(page->iSelfZero[0][2], 60);
    EXPECT_EQ(text(u"tblkSzVal1"), u"0.60");
    EXPECT_EQ(text(u"TBlkSZ1"), u"0.60");
    EXPECT_EQ(text(u"tblkSz1F"), u"----") << "readings are not kept across runs";
    EXPECT_EQ(text(u"tblkSz1R"), u"----");
    EXPECT_FALSE(page->btnSz1F->IsEnabled());
    EXPECT_FALSE(page->btnSz1R->IsEnabled());
    EXPECT_TRUE(page->btnSz1SetClr->IsEnabled());
    // No zero was set for the second direction, so it has to come back empty, with its SetClr
    // button still disabled.
    EXPECT_EQ(text(u"tblkSzVal2"), u"----");
    EXPECT_FALSE(page->btnSz2SetClr->IsEnabled());
    EXPECT_EQ(text(u"tblkLogPath"), u"----");

    // The stored zero corrects the display of the new page, for the stored ID.
    measure();
    advertise(sensor_name(u"07", 160, 0));
    // 160 - 60 = 100 hundredths, shown as 1.00; without the restored zero the display would read
    // 1.60.
    run_for(200ms);
    EXPECT_EQ(text(u"TboxQtv1"), u"1.00");
}

} // namespace
