// Tests of the scale drawing: the 36 lines of each Draw, whatever the page's state.
// SPDX-License-Identifier: MIT
#include "PageFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <ostream>
#include <vector>

namespace {

using platform::ui::CanvasDrawingSession;
using platform::ui::Color;

// Raises the draw event of the page's canvas with a session that records lines instead of painting
// them, then compares the record with literal coordinates. One test checks order and exact values,
// one measures lengths and positions, and one repeats the drawing while the page is measuring and
// after it has stopped. Comparisons use exact float equality, which holds because the expected
// coordinates are small whole numbers.
struct Line {
    float x0, y0, x1, y1;
    Color color;
    float width;
    friend bool operator==(const Line&, const Line&) = default;
};

// Used in failure messages. A color channel of 0 prints as a single digit because nothing pads it,
// and std::dec undoes std::hex, which would otherwise stick to the stream.
std::ostream& operator<<(std::ostream& out, const Line& l) {
    return out << "(" << l.x0 << "," << l.y0 << ")-(" << l.x1 << "," << l.y1 << ") width " << l.width << " #"
               << std::hex << int(l.color.A) << int(l.color.R) << int(l.color.G) << int(l.color.B)
               << std::dec;
}

class RecordingSession final : public CanvasDrawingSession {
public:
    // Keeps the calls in the order they arrive, which the in-order test depends on.
    void DrawLine(float x0, float y0, float x1, float y1, Color color, float width) override {
        lines.push_back({x0, y0, x1, y1, color, width});
    }
    std::vector<Line> lines;
};

constexpr Color kBlack{255, 0, 0, 0};

// The 36 lines in drawing order, written out as values, so a wrong constant or step shows.
const Line kLines[] = {
    // X scale, left ticks, then its zero line
    {140, 420, 140, 480, kBlack, 3},
    {156, 420, 156, 480, kBlack, 1},
    {172, 420, 172, 480, kBlack, 1},
    {188, 420, 188, 480, kBlack, 1},
    {204, 420, 204, 480, kBlack, 1},
    {220, 420, 220, 480, kBlack, 1},
    {236, 420, 236, 480, kBlack, 1},
    {252, 420, 252, 480, kBlack, 1},
    {220, 405, 220, 495, kBlack, 3},
    // right ticks, then the zero line one bubble length on
    {398, 420, 398, 480, kBlack, 1},
    {414, 420, 414, 480, kBlack, 1},
    {430, 420, 430, 480, kBlack, 1},
    {446, 420, 446, 480, kBlack, 1},
    {462, 420, 462, 480, kBlack, 1},
    {478, 420, 478, 480, kBlack, 1},
    {494, 420, 494, 480, kBlack, 1},
    {510, 420, 510, 480, kBlack, 3},
    {430, 405, 430, 495, kBlack, 3},
    // Y scale, upper ticks, then its zero line
    {300, 265, 360, 265, kBlack, 3},
    {300, 281, 360, 281, kBlack, 1},
    {300, 297, 360, 297, kBlack, 1},
    {300, 313, 360, 313, kBlack, 1},
    {300, 329, 360, 329, kBlack, 1},
    {300, 345, 360, 345, kBlack, 1},
    {300, 361, 360, 361, kBlack, 1},
    {300, 377, 360, 377, kBlack, 1},
    {285, 345, 375, 345, kBlack, 3},
    // lower ticks, then the zero line one bubble length down
    {300, 523, 360, 523, kBlack, 1},
    {300, 539, 360, 539, kBlack, 1},
    {300, 555, 360, 555, kBlack, 1},
    {300, 571, 360, 571, kBlack, 1},
    {300, 587, 360, 587, kBlack, 1},
    {300, 603, 360, 603, kBlack, 1},
    {300, 619, 360, 619, kBlack, 1},
    {300, 635, 360, 635, kBlack, 3},
    {285, 555, 375, 555, kBlack, 3},
};

class Drawing : public PageTest {
protected:
    std::vector<Line> draw() {
        // A new session for each call, so lines of an earlier drawing never add to the count.
        RecordingSession session;
        page->Canvas1->RaiseDraw(session);
        return session.lines;
    }
};

TEST_F(Drawing, DrawsTheThirtySixLinesInOrder) {
    auto lines = draw();
    ASSERT_EQ(lines.size(), std::size(kLines));
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], kLines[i]) << "line " << i;
}

TEST_F(Drawing, EightThickLinesAndNoTickUnderTheBubbleMiddles) {
    auto lines = draw();
    ASSERT_EQ(lines.size(), 36u);
    std::vector<Line> thick;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(thick),
                 [](const Line& l) { return l.width == 3; });
    ASSERT_EQ(thick.size(), 8u);
    // Four verticals and four horizontals, each found exactly once, account for all eight thick
    // lines.
    for (float x : {140.0f, 510.0f, 220.0f, 430.0f})
        EXPECT_EQ(
            std::count_if(thick.begin(), thick.end(), [&](const Line& l) { return l.x0 == x && l.x1 == x; }),
            1)
            << "x = " << x;
    for (float y : {265.0f, 635.0f, 345.0f, 555.0f})
        EXPECT_EQ(
            std::count_if(thick.begin(), thick.end(), [&](const Line& l) { return l.y0 == y && l.y1 == y; }),
            1)
            << "y = " << y;
    for (const auto& l : lines) {
        EXPECT_EQ(l.color, kBlack) << l;
        EXPECT_TRUE(l.width == 1 || l.width == 3) << l;
        bool vertical = l.x0 == l.x1;
        float at = vertical ? l.x0 : l.y0;
        // Assumes lines run downwards or to the right; a reversed one gets a negative length and
        // fails the check for 90.
        float length = vertical ? l.y1 - l.y0 : l.x1 - l.x0;
        // Ticks are 60 long; only the long lines, 90 long, stand on the first and second zero marks.
        if (length == 60) {
            // The bounds are exclusive because ticks do stand at 252 and 398, and at 377 and 523.
            EXPECT_FALSE(vertical ? (at > 252 && at < 398) : (at > 377 && at < 523)) << l;
        } else {
            EXPECT_EQ(length, 90) << l;
        }
    }
}

TEST_F(Drawing, IsTheSameWhateverThePageShows) {
    auto first = draw();
    press(u"RBtn_10d");
    measure();
    advertise(sensor_name(u"01", 30, -30));
    run_for(std::chrono::milliseconds(400));
    EXPECT_EQ(draw(), first);
    measure();
    EXPECT_EQ(draw(), first);
}

} // namespace
