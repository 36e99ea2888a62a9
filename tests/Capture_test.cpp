// Zero capture on the virtual clock: when it looks, what it takes, and how it times out.
// SPDX-License-Identifier: MIT
#include "PageFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
// Compared as a whole with the open dialogs, so a change of the page's wording fails the timeout
// tests. It says that no new data could be received.
const std::u16string kNoNewData = u"新しいデータを受信できませんでした。";

class Capture : public PageTest {
protected:
    // Moves only as the tests run time forward; a press takes none of it, so differences can be
    // compared exactly.
    std::chrono::milliseconds now() const { return backend->clock().now(); }
};

// One capture button with the label and value box it works on. Row is the axis (0 for X, 1 for Y)
// and column the direction (0 forward, 1 reversed), as they index iSelfZero.
struct Target {
    const char* name;
    std::u16string button, label, value_text;
    int row, column;
    std::u16string shown; // the label for raw X -1234, raw Y 7
    std::int32_t raw;
};

// GoogleTest finds this by argument-dependent lookup; without it a failure would print the struct
// as raw bytes.
void PrintTo(const Target& t, std::ostream* out) {
    *out << t.name;
}

class CaptureTarget : public Capture, public ::testing::WithParamInterface<Target> {};

TEST_P(CaptureTarget, SucceedsAtTheFirstPossibleLook) {
    const auto& t = GetParam();
    measure();
    sampling(200ms, -1234, 7);
    // Makes sure a value is on show first, so that the "----" after the press is the press's own
    // doing.
    ASSERT_NE(text(t.value_text), u"----");

    const auto pressed = now();
    press(t.button);
    EXPECT_EQ(text(t.value_text), u"----");
    EXPECT_TRUE(page->bSZgetRq);
    EXPECT_EQ(text(t.label), u"----") << "the look before any wait fails";

    // Stops 1 ms short of the wait's end. The value box is filled again by now, so a label still
    // at "----" shows that the capture looks at intervals and does not react to the sample itself.
    sampling(499ms, -1234, 7);
    EXPECT_NE(text(t.value_text), u"----") << "the display tick has shown a new sample";
    EXPECT_EQ(text(t.label), u"----") << "no look between the first and the wait's end";
    sampling(1ms, -1234, 7);
    EXPECT_EQ(now() - pressed, 500ms);
    EXPECT_EQ(text(t.label), t.shown);
    EXPECT_EQ(page->iSelfZero[t.row][t.column], t.raw);
    // The opposite direction must stay untouched, which catches a reading stored in the wrong
    // column.
    EXPECT_EQ(page->iSelfZero[t.row][1 - t.column], 0);
    EXPECT_TRUE(page->bSZgetRq) << "a success leaves the flag raised";

    sampling(2000ms, -1234, 7);
    EXPECT_TRUE(page->bSZgetRq);
    EXPECT_TRUE(backend->dialogs().shown().empty());
}

// The label is the raw value in hundredths: -1234 gives -12.34 and 7 gives 0.07. The names become
// part of the test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Buttons, CaptureTarget,
    ::testing::Values(Target{"x_forward", u"btnSz1F", u"tblkSz1F", u"TboxQtv1", 0, 0, u"-12.34", -1234},
                      Target{"x_reversed", u"btnSz1R", u"tblkSz1R", u"TboxQtv1", 0, 1, u"-12.34", -1234},
                      Target{"y_forward", u"btnSz2F", u"tblkSz2F", u"TboxQtv2", 1, 0, u"0.07", 7},
                      Target{"y_reversed", u"btnSz2R", u"tblkSz2R", u"TboxQtv2", 1, 1, u"0.07", 7}),
    [](const auto& info) { return std::string(info.param.name); });

// Raw 0 must show "0", which tells a reading of zero from the "----" of no reading.
TEST_F(Capture, LabelDropsTrailingZeros) {
    const struct {
        std::int32_t raw;
        std::u16string shown;
    } cases[] = {{150, u"1.5"}, {7, u"0.07"}, {-1234, u"-12.34"}, {200, u"2"}, {0, u"0"}, {-50, u"-0.5"}};
    measure();
    for (const auto& c : cases) {
        press(u"btnSz1F");
        sampling(500ms, c.raw, 0);
        EXPECT_EQ(text(u"tblkSz1F"), c.shown) << c.raw;
        EXPECT_EQ(page->iSelfZero[0][0], c.raw) << c.raw;
        sampling(500ms, c.raw, 0); // its last wait and enabling check
    }
}

// The reading comes 500 ms after the press and the enabling check 500 ms after that. The reversed
// reading is taken first, so the forward one completes the pair and only the check's timing is
// left to see.
TEST_F(Capture, EnablingCheckFollowsOneWaitAfterTheReading) {
    measure();
    press(u"btnSz1R");
    sampling(1000ms, 3, 0); // the reversed reading is there already
    ASSERT_EQ(text(u"tblkSz1R"), u"0.03");
    ASSERT_FALSE(page->btnSz1SetClr->IsEnabled());
    const auto pressed = now();
    press(u"btnSz1F");
    sampling(500ms, 10, 0);
    ASSERT_EQ(text(u"tblkSz1F"), u"0.1");
    sampling(499ms, 10, 0);
    EXPECT_FALSE(page->btnSz1SetClr->IsEnabled());
    sampling(1ms, 10, 0);
    EXPECT_EQ(now() - pressed, 1000ms);
    EXPECT_TRUE(page->btnSz1SetClr->IsEnabled());
}

// A slope of 17.45 mm/m is atan(0.01745), about 1 degree, so the value box shows 01.00. The label
// and the stored reading stay in raw hundredths: 1745 gives 17.45.
TEST_F(Capture, DegreeModeTakesTheRawReading) {
    press(u"RBtn_01d");
    measure();
    press(u"btnSz1F");
    sampling(500ms, 1745, 0);
    EXPECT_EQ(text(u"TboxQtv1"), u"01.00");
    EXPECT_EQ(text(u"tblkSz1F"), u"17.45");
    EXPECT_EQ(page->iSelfZero[0][0], 1745);
}

TEST_F(Capture, TimesOutInStandby) {
    const auto pressed = now();
    press(u"btnSz2R");
    EXPECT_TRUE(page->bSZgetRq);
    run_for(4999ms);
    EXPECT_TRUE(backend->dialogs().shown().empty());
    run_for(1ms);
    EXPECT_EQ(now() - pressed, 5000ms);
    EXPECT_EQ(backend->dialogs().open(), std::vector<std::u16string>{kNoNewData});

    // Lowered only once the message is closed.
    run_for(3000ms);
    // The message has been open for 3 s and the flag is still up; closing it and pumping the queue
    // lets the capture finish and lower it.
    EXPECT_TRUE(page->bSZgetRq);
    ASSERT_TRUE(backend->dialogs().close_oldest());
    pump();
    EXPECT_FALSE(page->bSZgetRq);
    EXPECT_EQ(text(u"tblkSz2R"), u"----");
    EXPECT_EQ(page->iSelfZero[1][1], 0);
    EXPECT_EQ(text(u"TboxQtv2"), u"----") << "kept until a sample is shown while measuring";
    EXPECT_EQ(backend->dialogs().shown().size(), 1u);
}

// Samples do arrive, but from sensor 02, so point 0 stays at "----" and the capture runs out at 5
// s just as in standby.
TEST_F(Capture, TimesOutWhileMeasuringWithoutSamples) {
    measure();
    const auto pressed = now();
    press(u"btnSz1F");
    sampling(4999ms, 5, 5, u"02"); // another sensor only: nothing to show for point 0
    EXPECT_TRUE(backend->dialogs().shown().empty());
    EXPECT_EQ(text(u"TboxQtv1"), u"----");
    sampling(1ms, 5, 5, u"02");
    EXPECT_EQ(now() - pressed, 5000ms);
    EXPECT_EQ(backend->dialogs().open(), std::vector<std::u16string>{kNoNewData});
}

// Looks fall every 500 ms from the press, not from the start of measuring: the one at 1000 ms
// finds nothing, the one at 1500 ms takes 321. The last 3500 ms reach 5000 ms, when a timeout
// would have shown its message.
TEST_F(Capture, MeasuringStartedDuringTheCaptureLetsItSucceed) {
    press(u"btnSz1F"); // standby
    run_for(1000ms);
    measure();
    sampling(499ms, 321, 0);
    EXPECT_EQ(text(u"tblkSz1F"), u"----");
    sampling(1ms, 321, 0);
    EXPECT_EQ(text(u"tblkSz1F"), u"3.21");
    sampling(3500ms, 321, 0);
    EXPECT_TRUE(backend->dialogs().shown().empty());
}

TEST_F(Capture, TimeoutKeepsAnEarlierReadingAndSetUsesIt) {
    measure();
    press(u"btnSz1F");
    sampling(1000ms, 10, 0);
    press(u"btnSz1R");
    sampling(1000ms, 3, 0);
    ASSERT_EQ(text(u"tblkSz1F"), u"0.1");
    // The same call toggles, so here it ends measuring and the next capture gets no samples.
    measure(); // standby

    press(u"btnSz1F");
    run_for(5000ms);
    ASSERT_TRUE(backend->dialogs().close_oldest());
    pump();
    EXPECT_EQ(text(u"tblkSz1F"), u"0.1");
    EXPECT_EQ(page->iSelfZero[0][0], 10);
    EXPECT_FALSE(page->bSZgetRq);

    press(u"btnSz1SetClr");
    // Readings 10 and 3 give the offset 7, kept in column 2, so the forward reading survived the
    // timeout.
    EXPECT_EQ(page->iSelfZero[0][2], 7);
    EXPECT_EQ(text(u"tblkSzVal1"), u"0.07");
}

TEST_F(Capture, SecondPressTakesTheNewerReading) {
    measure();
    press(u"btnSz1F");
    sampling(1000ms, 100, 0);
    ASSERT_EQ(text(u"tblkSz1F"), u"1");
    press(u"btnSz1F");
    sampling(1000ms, 200, 0);
    EXPECT_EQ(text(u"tblkSz1F"), u"2");
    EXPECT_EQ(page->iSelfZero[0][0], 200);
}

// No time passes between the presses, so both captures look at the same moments and each must take
// its own axis's value.
TEST_F(Capture, BothAxesSideBySide) {
    measure();
    press(u"btnSz1F");
    press(u"btnSz2R");
    sampling(500ms, 150, -20);
    EXPECT_EQ(text(u"tblkSz1F"), u"1.5");
    EXPECT_EQ(text(u"tblkSz2R"), u"-0.2");
    EXPECT_EQ(page->iSelfZero[0][0], 150);
    EXPECT_EQ(page->iSelfZero[1][1], -20);
}

// The presses are 1 s apart, so the messages are due at 5 s and 6 s. Both captures share bSZgetRq,
// and closing the first message lowers it without stopping the second capture.
TEST_F(Capture, OverlappingCapturesTimeOutOnTheirOwnCounts) {
    press(u"btnSz1F");
    run_for(1000ms);
    press(u"btnSz2F");
    run_for(4000ms);
    ASSERT_EQ(backend->dialogs().open().size(), 1u) << "the first capture's message at 5 s";
    ASSERT_TRUE(backend->dialogs().close_oldest());
    pump();
    EXPECT_FALSE(page->bSZgetRq) << "lowered while the second capture still polls";
    run_for(999ms);
    EXPECT_TRUE(backend->dialogs().open().empty());
    run_for(1ms);
    EXPECT_EQ(backend->dialogs().open(), std::vector<std::u16string>{kNoNewData});
}

// The offset is computed at once from 10 and 3. The pending capture then replaces the forward
// reading with 20, and its later enabling check must not enable the capture buttons again.
TEST_F(Capture, CaptureStillPollingWhenTheZeroIsSet) {
    measure();
    press(u"btnSz1F");
    sampling(1000ms, 10, 0);
    press(u"btnSz1R");
    sampling(1000ms, 3, 0);

    press(u"btnSz1F"); // polls again
    press(u"btnSz1SetClr");
    ASSERT_EQ(text(u"tblkSzVal1"), u"0.07");
    ASSERT_FALSE(page->btnSz1F->IsEnabled());

    sampling(500ms, 20, 0);
    EXPECT_EQ(text(u"tblkSz1F"), u"0.2");
    EXPECT_EQ(page->iSelfZero[0][0], 20);
    EXPECT_EQ(page->iSelfZero[0][2], 7) << "the offset already computed stays";
    sampling(500ms, 20, 0);
    EXPECT_FALSE(page->btnSz1F->IsEnabled());
    EXPECT_FALSE(page->btnSz1R->IsEnabled());
    EXPECT_TRUE(page->btnSz1SetClr->IsEnabled());
}

TEST_F(Capture, SenderThatIsNoButtonDoesNothing) {
    const auto before = page->TboxQtv1->Text();
    page->btnSzx_Click(page->RBtn_01m, {});
    page->btnSzy_Click(page->tblkSz2F, {});
    // Runs past the 5 s timeout, so a capture started by mistake would have shown its message.
    run_for(6000ms);
    EXPECT_EQ(page->TboxQtv1->Text(), before);
    EXPECT_FALSE(page->bSZgetRq);
    EXPECT_TRUE(backend->dialogs().shown().empty());
}

} // namespace
