// The 200 ms display tick and the 2 s link and battery tick, driven by virtual time.
// SPDX-License-Identifier: MIT
#include "PageFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace std::chrono_literals;
using platform::ui::Thickness;

// Cuts each UTF-16 unit down to one char, which keeps only ASCII intact. That is enough for the
// digits, signs and dashes compared or printed here.
std::string narrow(const std::u16string& s) {
    return std::string(s.begin(), s.end());
}

// A background that is not a solid brush gives a default Color, so the comparison decides the test
// instead of a null dereference ending the run.
platform::ui::Color border_color(const std::shared_ptr<platform::ui::Border>& border) {
    auto* solid = platform::ui::as_solid(border->Background());
    return solid ? solid->Color() : platform::ui::Color{};
}

using sensor_names::SensorName;

class Ticks : public PageTest {
protected:
    // One reading, then one display tick.
    void show(std::int32_t x, std::int32_t y) {
        advertise(sensor_name(u"01", x, y));
        run_for(200ms);
    }
};

// Each case starts a page on a store holding its division and zero offset, as a user's earlier run
// leaves them; p is how many pixels each bubble moves off its zero position.
TEST_F(Ticks, DisplayTable) {
    struct Case {
        const char16_t* division; // none: the default, 0.05
        const char16_t* offset;   // none: no zero
        std::int32_t reading;
        const char* text;
        std::int32_t p;
    } cases[] = {
        {nullptr, nullptr, 7, "0.07", 22},         {nullptr, nullptr, -7, "-0.07", -22},
        {nullptr, nullptr, 1, "0.01", 3},          {nullptr, nullptr, 34, "0.34", 108},
        {nullptr, nullptr, 35, "0.35", 112},       {nullptr, nullptr, 99999, "999.99", 112},
        {nullptr, nullptr, -9999, "-99.99", -112}, {nullptr, u"100", 107, "0.07", 22},
        {nullptr, u"0", 107, "1.07", 112},         {u"0.1", nullptr, 12, "0.12", 19},
        {u"0.5", nullptr, -250, "-2.50", -80},     {u"0.2", nullptr, 150, "1.50", 112},
        {u"1.0", nullptr, 174, "00.10", 15},       {u"1.0", nullptr, 175, "00.10", 16},
        {u"1.0", nullptr, 1745, "01.00", 112},     {u"10.0", nullptr, 4363, "02.50", 40},
        {u"5.0", nullptr, -8726, "-05.00", -112},  {u"2.5", nullptr, 0, "00.00", 0},
        {u"1.0", nullptr, -1, "00.00", 0},         {u"1.0", nullptr, 99999, "57.30", 112},
        {u"1.0", nullptr, -9999, "-05.73", -112},
    };
    for (const auto& c : cases) {
        Stored values;
        if (c.division)
            values[u"DivSences1"] = c.division;
        if (c.offset) {
            values[u"SzVal1"] = c.offset;
            values[u"SzVal2"] = c.offset;
        }
        start_with(values);
        measure();
        show(c.reading, c.reading);
        SCOPED_TRACE(testing::Message()
                     << "division " << (c.division ? narrow(c.division) : "default") << " offset "
                     << (c.offset ? narrow(c.offset) : "none") << " reading " << c.reading);
        EXPECT_EQ(narrow(page->TboxQtv1->Text()), c.text);
        EXPECT_EQ(narrow(page->TboxQtv2->Text()), c.text);
        // X moves right, Y moves up.
        EXPECT_EQ(page->BBL1LL->Margin(), (Thickness{220.0 + c.p, 420, 0, 0}));
        EXPECT_EQ(page->BBL1LB->Margin(), (Thickness{223.0 + c.p, 423, 0, 0}));
        EXPECT_EQ(page->BBL1RB->Margin(), (Thickness{324.0 + c.p, 423, 0, 0}));
        EXPECT_EQ(page->BBL2TL->Margin(), (Thickness{300, 345.0 - c.p, 0, 0}));
        EXPECT_EQ(page->BBL2TB->Margin(), (Thickness{303, 348.0 - c.p, 0, 0}));
        EXPECT_EQ(page->BBL2BB->Margin(), (Thickness{303, 450.0 - c.p, 0, 0}));
        EXPECT_EQ(page->iQtvValx, c.reading);
        EXPECT_EQ(page->iQtvValy, c.reading);
    }
}

TEST_F(Ticks, OnlyTheLastReadingOfATickIsShownAndBuffersAreEmptied) {
    measure();
    advertise(sensor_name(u"01", 10, 10));
    advertise(sensor_name(u"01", 20, 30));
    run_for(200ms);
    EXPECT_EQ(page->TboxQtv1->Text(), u"0.20");
    EXPECT_EQ(page->TboxQtv2->Text(), u"0.30");
    EXPECT_TRUE(page->RxNob[0] && page->RxNob[1]);
    {
        std::lock_guard lock(page->shared_mutex);
        EXPECT_EQ(page->sLevel_Therme[0][0], u" ");
        EXPECT_EQ(page->iLevel_Therme[1][0], 0);
    }
    // Up to the link step, which clears the marks (the axes were fresh, so the texts stay).
    run_for(1800ms);
    ASSERT_FALSE(page->RxNob[0]);
    ASSERT_EQ(page->TboxQtv1->Text(), u"0.20");
    // A tick without a reading leaves the texts and bubbles alone.
    auto margin = page->BBL1LL->Margin();
    run_for(200ms);
    EXPECT_EQ(page->TboxQtv1->Text(), u"0.20");
    EXPECT_EQ(page->BBL1LL->Margin(), margin);
    EXPECT_FALSE(page->RxNob[0]);
    // A name without tilt after a reading in the same tick: nothing is shown.
    advertise(sensor_name(u"01", 50, 50));
    std::u16string no_tilt = sensor_name(u"01", 0, 0);
    no_tilt[8] = u'\0';
    advertise(no_tilt);
    run_for(200ms);
    EXPECT_EQ(page->TboxQtv1->Text(), u"0.20");
    EXPECT_FALSE(page->RxNob[0]);
}

TEST_F(Ticks, StandbyShowsNothingButStillEmptiesTheBuffers) {
    // A capture pending lets the intake take readings in standby; after a wake the watcher scans.
    press(u"btnSz1F");
    suspend_and_resume();
    auto text = page->TboxQtv1->Text();
    auto margin = page->BBL1LL->Margin();
    advertise(sensor_name(u"01", 70, 70));
    {
        std::lock_guard lock(page->shared_mutex);
        ASSERT_EQ(page->iLevel_Therme[0][0], 70) << "the reading was taken";
    }
    run_for(200ms);
    EXPECT_EQ(page->TboxQtv1->Text(), text);
    EXPECT_EQ(page->BBL1LL->Margin(), margin);
    EXPECT_FALSE(page->RxNob[0]);
    std::lock_guard lock(page->shared_mutex);
    EXPECT_EQ(page->sLevel_Therme[0][0], u" ");
}

TEST_F(Ticks, LostLinkLook) {
    measure();
    run_for(2000ms);
    EXPECT_EQ(page->imgDenpa1->SourceUri(), u"ms-appx:///images/Denpa_Ng2.png");
    EXPECT_EQ(page->imgDenchi1->SourceUri(), u"ms-appx:///images/DmyClr.gif");
    EXPECT_EQ(page->TboxQtv1->Text(), u"----");
    EXPECT_EQ(page->TboxQtv2->Text(), u"----");
    EXPECT_EQ(page->tblkTherm->Text(), u"--- ");
    EXPECT_EQ(page->BBL1LL->Margin(), (Thickness{220, 420, 0, 0}));
    EXPECT_EQ(page->BBL2BB->Margin(), (Thickness{303, 450, 0, 0}));
    for (const auto& border : {page->BBL1LB, page->BBL1RB, page->BBL2TB, page->BBL2BB})
        EXPECT_EQ(border_color(border), (platform::ui::Color{255, 255, 255, 255}));
    EXPECT_FALSE(page->RxNob[0] || page->RxNob[1]);
}

TEST_F(Ticks, FreshLookFollowsBatteryAndTemperature) {
    struct Case {
        SensorName sent;
        int repeats;
        const char16_t* battery;
        const char16_t* temperature;
    } cases[] = {
        {{.x = 12, .y = -34, .battery = u' '}, 1, u"ms-appx:///images/Denchi_Gd.png", u"25"},
        {{.x = 12, .y = -34, .battery = u' ', .tenths = u'9'}, 1, u"ms-appx:///images/Denchi_Gd.png", u"25"},
        {{.x = 12, .y = -34, .degrees = u"-5", .battery = u' '},
         1,
         u"ms-appx:///images/Denchi_Gd.png",
         u"-5"},
        {{.x = 12, .y = -34, .battery = u'b'}, 11, u"ms-appx:///images/Denchi_Ng2.png", u"25"},
    };
    measure();
    for (const auto& c : cases) {
        const auto name = sensor_name(c.sent);
        SCOPED_TRACE(narrow(name));
        run_for(2000ms); // start each case on a fresh window
        for (int i = 0; i < c.repeats; ++i)
            advertise(name);
        run_for(200ms);
        // Keep the axes fresh up to the next link step.
        while (backend->clock().now() % 2000ms != 0ms) {
            advertise(name);
            run_for(200ms);
        }
        EXPECT_EQ(page->imgDenpa1->SourceUri(), u"ms-appx:///images/DmyClr.gif");
        EXPECT_EQ(page->imgDenchi1->SourceUri(), c.battery);
        EXPECT_EQ(page->tblkTherm->Text(), c.temperature);
        EXPECT_EQ(page->TboxQtv1->Text(), u"0.12");
        EXPECT_EQ(page->TboxQtv2->Text(), u"-0.34");
        EXPECT_EQ(border_color(page->BBL1LB), (platform::ui::Color{153, 161, 214, 251}));
        EXPECT_EQ(border_color(page->BBL2BB), (platform::ui::Color{255, 253, 231, 189}));
    }
}

// Every reading marks both axes at once, so a split of the marks (one axis fresh, the other not)
// comes from no advertisement: the test splits them itself, after real readings set the rest.
TEST_F(Ticks, EachAxisIsJudgedByItsOwnMark) {
    const auto low_at_19_5 =
        sensor_name({.x = 100, .y = 200, .degrees = u"19", .battery = u'b', .tenths = u'5'});
    measure();
    for (int i = 0; i < 11; ++i)
        advertise(low_at_19_5);
    run_for(200ms);
    ASSERT_EQ(page->TboxQtv1->Text(), u"1.00");
    ASSERT_EQ(page->TboxQtv2->Text(), u"2.00");
    page->RxNob = {false, true};
    run_for(1800ms); // to the link step
    EXPECT_EQ(page->TboxQtv1->Text(), u"----");
    EXPECT_EQ(page->imgDenchi1->SourceUri(), u"ms-appx:///images/DmyClr.gif"); // not the low picture
    EXPECT_EQ(page->tblkTherm->Text(), u"--- ");
    EXPECT_EQ(page->TboxQtv2->Text(), u"2.00");
    EXPECT_EQ(border_color(page->BBL2TB), (platform::ui::Color{255, 253, 231, 189}));

    advertise(low_at_19_5);
    run_for(200ms);
    ASSERT_EQ(page->TboxQtv1->Text(), u"1.00");
    page->RxNob = {true, false};
    run_for(1800ms);
    EXPECT_EQ(page->TboxQtv1->Text(), u"1.00");
    EXPECT_EQ(page->imgDenchi1->SourceUri(), u"ms-appx:///images/Denchi_Ng2.png");
    EXPECT_EQ(page->tblkTherm->Text(), u"19");
    EXPECT_EQ(page->TboxQtv2->Text(), u"----");
    EXPECT_EQ(border_color(page->BBL2TB), (platform::ui::Color{255, 255, 255, 255}));
    EXPECT_FALSE(page->RxNob[0] || page->RxNob[1]);
}

// Marks set while measuring stay through standby: no standby tick shows or clears anything.
TEST_F(Ticks, StandbyTicksChangeNothingAndKeepTheMarks) {
    measure();
    show(40, -40);
    measure(); // standby
    ASSERT_TRUE(page->RxNob[0] && page->RxNob[1]);
    auto text = page->TboxQtv2->Text();
    auto link = page->imgDenpa1->SourceUri();
    auto margin = page->BBL2TL->Margin();
    run_for(4000ms);
    EXPECT_TRUE(page->RxNob[0] && page->RxNob[1]);
    EXPECT_EQ(page->TboxQtv2->Text(), text);
    EXPECT_EQ(page->imgDenpa1->SourceUri(), link);
    EXPECT_EQ(page->BBL2TL->Margin(), margin);
}

// A row's text and value must be read as one pair: interleave names without tilt (the empty
// sample, value 0) with readings that are never 0; a text of one store shown with the value of
// another would show 0.00.
TEST_F(Ticks, ReadingsFloodingInWhileTicksRunNeverMixStores) {
    measure();
    std::u16string no_tilt = sensor_name(u"01", 0, 0);
    no_tilt[8] = u'\0';
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        int i = 0;
        while (!stop.load()) {
            advertise(i % 2 == 0 ? sensor_name(u"01", 123, -45) : no_tilt);
            ++i;
        }
    });
    for (int step = 0; step < 300; ++step) {
        backend->run_for(200ms);
        ASSERT_NE(page->TboxQtv1->Text(), u"0.00") << "step " << step;
        ASSERT_NE(page->TboxQtv2->Text(), u"0.00") << "step " << step;
    }
    stop = true;
    flood.join();
}

TEST_F(Ticks, AStopJustAfterATickTestedTheFlagDoesNotCancelItsStep) {
    measure();
    advertise(sensor_name(u"01", 7, 7));
    // Fire the 200 ms tick without pumping: its step is queued; then the user stops.
    ASSERT_TRUE(backend->clock().fire_next(200ms));
    measure();
    EXPECT_EQ(page->TboxQtv1->Text(), u"0.07");
}

} // namespace
