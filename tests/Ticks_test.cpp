// The 200 ms display tick and the 2 s link and battery tick, driven by virtual time.
// SPDX-License-Identifier: MIT
#include "PageFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace std::chrono_literals;
using platform::ui::Thickness;

// A sensor name of point 0 with X and Y tilt fields of the given values.
std::u16string name_for(std::int32_t x, std::int32_t y, const std::u16string& tail = u"25b30") {
    // Pads a value to exactly five characters: 7 gives "00007" and -34 gives "-0034", the sign
    // taking the place of one digit. Values must lie in -9999 to 99999; a longer one would make
    // the unsigned pad count wrap round.
    auto field = [](std::int32_t v) {
        std::string digits = std::to_string(v < 0 ? -v : v);
        std::string text = (v < 0 ? "-" : "") + std::string((v < 0 ? 4 : 5) - digits.size(), '0') + digits;
        return std::u16string(text.begin(), text.end());
    };
    // The prefix fills indexes 0 to 4, X fills 5 to 9, Y 10 to 14 and the tail the rest. The tests
    // that damage a field by index rely on this layout.
    return u"QTV01" + field(x) + field(y) + tail;
}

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

// Drives the page through virtual time: advertised names fill shared buffers, the 200 ms display
// tick turns them into text, bubble positions and the RxNob marks, and the 2 s link step judges
// each axis by its mark and then clears the marks. The page starts in standby, so tests that
// expect readings on the display call measure() first.
class Ticks : public PageTest {
protected:
    // The button toggles between standby and measuring, so a second call would stop the
    // measurement. The pump lets work queued by the press run before the test goes on.
    void measure() {
        page->btnMsr->Press();
        backend->pump();
    }
    // One reading, then one display tick.
    void show(std::int32_t x, std::int32_t y) {
        // The name must arrive before the clock moves on, since the tick shows only what is
        // already in the buffers.
        backend->bluetooth().advertise(name_for(x, y));
        backend->run_for(200ms);
    }
};

// Checks the whole path from a sensor name to text and bubble, with the same reading on both axes
// so that one row covers X and Y.
TEST_F(Ticks, DisplayTable) {
    struct Case {
        // Goes into Sencef[0]. Below 1 the text is the reading in hundredths; from 1 up the
        // expected text is on another scale, where 1745 shows as "01.00".
        float division;
        // Subtracted from the reading before display: 107 with offset 100 shows "0.07". An offset
        // of 0 is a real one that corrects nothing, so 107 shows "1.07".
        std::int32_t offset; // 999: none
        std::int32_t reading;
        const char* text;
        // Bubble shift from the centre. Below division 1 the rows fit 16 per division, cut toward
        // zero and held within 112 either way: 0.34 / 0.05 * 16 is 108.8, so 108, while 0.35 gives
        // exactly 112. Readings 174 and 175 share the text "00.10" but shift 15 and 16, so the
        // shift must not come from the rounded text.
        std::int32_t p;
    } cases[] = {
        {0.05f, 999, 7, "0.07", 22},         {0.05f, 999, -7, "-0.07", -22},
        {0.05f, 999, 1, "0.01", 3},          {0.05f, 999, 34, "0.34", 108},
        {0.05f, 999, 35, "0.35", 112},       {0.05f, 999, 99999, "999.99", 112},
        {0.05f, 999, -9999, "-99.99", -112}, {0.05f, 100, 107, "0.07", 22},
        {0.05f, 0, 107, "1.07", 112},        {0.1f, 999, 12, "0.12", 19},
        {0.5f, 999, -250, "-2.50", -80},     {0.2f, 999, 150, "1.50", 112},
        {1.0f, 999, 174, "00.10", 15},       {1.0f, 999, 175, "00.10", 16},
        {1.0f, 999, 1745, "01.00", 112},     {10.0f, 999, 4363, "02.50", 40},
        {5.0f, 999, -8726, "-05.00", -112},  {2.5f, 999, 0, "00.00", 0},
    };
    measure();
    for (const auto& c : cases) {
        page->Sencef[0] = c.division;
        page->iSelfZero[0][2] = c.offset;
        page->iSelfZero[1][2] = c.offset;
        // Each case starts without marks left by the one before.
        page->RxNob = {false, false};
        show(c.reading, c.reading);
        SCOPED_TRACE(testing::Message()
                     << "division " << c.division << " offset " << c.offset << " reading " << c.reading);
        EXPECT_EQ(narrow(page->TboxQtv1->Text()), c.text);
        EXPECT_EQ(narrow(page->TboxQtv2->Text()), c.text);
        // The three parts of the X bubble keep their distances and move right for a positive
        // shift.
        EXPECT_EQ(page->BBL1LL->Margin(), (Thickness{220.0 + c.p, 420, 0, 0}));
        EXPECT_EQ(page->BBL1LB->Margin(), (Thickness{223.0 + c.p, 423, 0, 0}));
        EXPECT_EQ(page->BBL1RB->Margin(), (Thickness{324.0 + c.p, 423, 0, 0}));
        // The Y bubble moves up for a positive shift, so the shift is taken from the top margin.
        EXPECT_EQ(page->BBL2TL->Margin(), (Thickness{300, 345.0 - c.p, 0, 0}));
        EXPECT_EQ(page->BBL2TB->Margin(), (Thickness{303, 348.0 - c.p, 0, 0}));
        EXPECT_EQ(page->BBL2BB->Margin(), (Thickness{303, 450.0 - c.p, 0, 0}));
        // These fields keep the raw reading: with offset 100, a reading of 107 stays 107 here
        // although the text says "0.07".
        EXPECT_EQ(page->iQtvValx, c.reading);
        EXPECT_EQ(page->iQtvValy, c.reading);
    }
}

// Several names may arrive within one tick; the later one replaces the earlier, so 10/10 must
// never reach the labels.
TEST_F(Ticks, OnlyTheLastReadingOfATickIsShownAndBuffersAreEmptied) {
    measure();
    backend->bluetooth().advertise(name_for(10, 10));
    backend->bluetooth().advertise(name_for(20, 30));
    backend->run_for(200ms);
    EXPECT_EQ(page->TboxQtv1->Text(), u"0.20");
    EXPECT_EQ(page->TboxQtv2->Text(), u"0.30");
    EXPECT_TRUE(page->RxNob[0] && page->RxNob[1]);
    {
        // The buffers are shared with the intake, which may run on another thread, so they are
        // read under the lock. The block ends before the clock is driven again.
        std::lock_guard lock(page->shared_mutex);
        EXPECT_EQ(page->sLevel_Therme[0][0], u" ");
        EXPECT_EQ(page->iLevel_Therme[1][0], 0);
    }
    // A tick without a reading leaves the texts and bubbles alone.
    page->RxNob = {false, false};
    auto margin = page->BBL1LL->Margin();
    backend->run_for(200ms);
    EXPECT_EQ(page->TboxQtv1->Text(), u"0.20");
    EXPECT_EQ(page->BBL1LL->Margin(), margin);
    EXPECT_FALSE(page->RxNob[0]);
    // A name without tilt after a reading in the same tick: nothing is shown.
    backend->bluetooth().advertise(name_for(50, 50));
    std::u16string no_tilt = name_for(0, 0);
    // Index 8 lies inside the X field, so the name no longer carries a readable tilt. It still
    // replaces the 50/50 reading stored just before it, which is why "0.50" does not appear.
    no_tilt[8] = u'\0';
    backend->bluetooth().advertise(no_tilt);
    backend->run_for(200ms);
    EXPECT_EQ(page->TboxQtv1->Text(), u"0.20");
    EXPECT_FALSE(page->RxNob[0]);
}

TEST_F(Ticks, StandbyShowsNothingButStillEmptiesTheBuffers) {
    page->bSZgetRq = true; // lets the intake take readings in standby
    // Started by hand, because in standby no button press has started it.
    page->watcher->Start();
    auto text = page->TboxQtv1->Text();
    auto margin = page->BBL1LL->Margin();
    backend->bluetooth().advertise(name_for(70, 70));
    backend->run_for(200ms);
    EXPECT_EQ(page->TboxQtv1->Text(), text);
    EXPECT_EQ(page->BBL1LL->Margin(), margin);
    std::lock_guard lock(page->shared_mutex);
    // If the reading stayed in the buffer, the first tick after a later start could show it as
    // new.
    EXPECT_EQ(page->sLevel_Therme[0][0], u" ");
}

// No name arrives for a full link period, so both marks are still false when the link step runs.
// Texts turn to dashes, bubbles return to the centre (shift 0 in DisplayTable) and their borders
// turn white.
TEST_F(Ticks, LostLinkLook) {
    measure();
    backend->run_for(2000ms);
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

// The temperature is cut, not rounded: 25.9 shows "25" and -5.3 shows "-5".
TEST_F(Ticks, FreshLookFollowsBatteryAndTemperature) {
    struct Case {
        const char16_t* tail; // temperature, battery flag, tenths, spare
        // Names sent within the first tick. The low battery case sends eleven flagged ones there,
        // and the loop below adds more before the picture is checked.
        int repeats;
        const char16_t* battery;
        const char16_t* temperature;
    } cases[] = {
        {u"25 30", 1, u"ms-appx:///images/Denchi_Gd.png", u"25"},
        {u"25 90", 1, u"ms-appx:///images/Denchi_Gd.png", u"25"},
        {u"-5 30", 1, u"ms-appx:///images/Denchi_Gd.png", u"-5"},
        {u"25b30", 11, u"ms-appx:///images/Denchi_Ng2.png", u"25"},
    };
    measure();
    for (const auto& c : cases) {
        backend->run_for(2000ms); // start each case on a fresh window
        for (int i = 0; i < c.repeats; ++i)
            backend->bluetooth().advertise(name_for(12, -34, c.tail));
        // This tick consumes the burst and marks both axes as fresh.
        backend->run_for(200ms);
        // Keep the axes fresh up to the next link step.
        while (backend->clock().now() % 2000ms != 0ms) {
            // One name per tick until the clock stands on a multiple of 2 s. From 200 ms past a
            // link step that takes nine rounds, and the last one ends on the step whose result is
            // checked.
            backend->bluetooth().advertise(name_for(12, -34, c.tail));
            backend->run_for(200ms);
        }
        EXPECT_EQ(page->imgDenpa1->SourceUri(), u"ms-appx:///images/DmyClr.gif");
        EXPECT_EQ(page->imgDenchi1->SourceUri(), c.battery) << narrow(c.tail);
        EXPECT_EQ(page->tblkTherm->Text(), c.temperature) << narrow(c.tail);
        EXPECT_EQ(page->TboxQtv1->Text(), u"0.12");
        EXPECT_EQ(page->TboxQtv2->Text(), u"-0.34");
        EXPECT_EQ(border_color(page->BBL1LB), (platform::ui::Color{153, 161, 214, 251}));
        EXPECT_EQ(border_color(page->BBL2BB), (platform::ui::Color{255, 253, 231, 189}));
    }
}

// Calls LinkStep directly with hand-set marks, so no display tick can change the texts or marks in
// between.
TEST_F(Ticks, EachAxisIsJudgedByItsOwnMark) {
    measure();
    {
        std::lock_guard lock(page->shared_mutex);
        // Low battery and a temperature are both present, to show that a lost X axis hides them
        // even while Y is fresh.
        page->BtryLowb[0] = true;
        page->sTherm_val = u"19.5";
    }
    page->TboxQtv1->Text(u"1.00");
    page->TboxQtv2->Text(u"2.00");
    page->RxNob = {false, true};
    page->LinkStep();
    EXPECT_EQ(page->TboxQtv1->Text(), u"----");
    EXPECT_EQ(page->imgDenchi1->SourceUri(), u"ms-appx:///images/DmyClr.gif"); // not the low picture
    EXPECT_EQ(page->tblkTherm->Text(), u"--- ");
    // A fresh axis keeps its text; the link step only overwrites the text of a lost one.
    EXPECT_EQ(page->TboxQtv2->Text(), u"2.00");
    EXPECT_EQ(border_color(page->BBL2TB), (platform::ui::Color{255, 253, 231, 189}));

    page->TboxQtv1->Text(u"1.00");
    // The marks must be set anew, since the previous step cleared both. Now X is fresh, so the
    // battery picture and "19", cut from "19.5", appear although Y is lost.
    page->RxNob = {true, false};
    page->LinkStep();
    EXPECT_EQ(page->TboxQtv1->Text(), u"1.00");
    EXPECT_EQ(page->imgDenchi1->SourceUri(), u"ms-appx:///images/Denchi_Ng2.png");
    EXPECT_EQ(page->tblkTherm->Text(), u"19");
    EXPECT_EQ(page->TboxQtv2->Text(), u"----");
    EXPECT_EQ(border_color(page->BBL2TB), (platform::ui::Color{255, 255, 255, 255}));
    EXPECT_FALSE(page->RxNob[0] || page->RxNob[1]);
}

// The marks differ on purpose: a link step that ran would clear the X mark and put dashes on Y.
// The 4 s span two link periods and twenty display periods.
TEST_F(Ticks, StandbyTicksChangeNothingAndKeepTheMarks) {
    page->RxNob = {true, false};
    auto text = page->TboxQtv2->Text();
    auto link = page->imgDenpa1->SourceUri();
    auto margin = page->BBL2TL->Margin();
    backend->run_for(4000ms);
    EXPECT_TRUE(page->RxNob[0]);
    EXPECT_FALSE(page->RxNob[1]);
    EXPECT_EQ(page->TboxQtv2->Text(), text);
    EXPECT_EQ(page->imgDenpa1->SourceUri(), link);
    EXPECT_EQ(page->BBL2TL->Margin(), margin);
}

// A row's text and value must be read as one pair: interleave names without tilt (the empty
// sample, value 0) with readings that are never 0; a text of one store shown with the value of
// another would show 0.00.
TEST_F(Ticks, ReadingsFloodingInWhileTicksRunNeverMixStores) {
    measure();
    std::u16string no_tilt = name_for(0, 0);
    no_tilt[8] = u'\0';
    std::atomic<bool> stop{false};
    // Sends from a second thread while this one runs ticks, so a store can fall between any two
    // steps of a tick. A proper pair shows "1.23" and "-0.45".
    std::thread flood([&] {
        int i = 0;
        while (!stop.load()) {
            backend->bluetooth().advertise(i % 2 == 0 ? name_for(123, -45) : no_tilt);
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

// The measuring flag counts when the timer fires, not when the queued step runs. A step that
// tested it again would drop the reading 7, and "0.07" would not appear.
TEST_F(Ticks, AStopJustAfterATickTestedTheFlagDoesNotCancelItsStep) {
    measure();
    backend->bluetooth().advertise(name_for(7, 7));
    // Fire the 200 ms tick without pumping: its step is queued; then the user stops.
    ASSERT_TRUE(backend->clock().fire_next(200ms));
    page->btnMsr->Press();
    backend->pump();
    EXPECT_EQ(page->TboxQtv1->Text(), u"0.07");
}

} // namespace
