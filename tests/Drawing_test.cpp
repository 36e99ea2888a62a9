// Tests of the scale drawing: the 36 lines of each Draw, whatever the page's state.
// SPDX-License-Identifier: MIT
#include "PageFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The lines as the scale table gives them, written out rather than computed from the page's
// constants, so a wrong constant shows.
std::vector<Line> expected_lines() {
    std::vector<Line> lines;
    // Runs from x = 140 to 252 in steps of 16, with the thick line first.
    for (int i = 0; i <= 7; ++i)
        lines.push_back({140.0f + 16 * i, 420, 140.0f + 16 * i, 480, kBlack, i == 0 ? 3.0f : 1.0f});
    lines.push_back({220, 405, 220, 495, kBlack, 3});
    // Starts at 3, so x runs from 350 + 48 = 398 to 510, and here the last line is the thick one.
    for (int i = 3; i <= 10; ++i)
        lines.push_back({350.0f + 16 * i, 420, 350.0f + 16 * i, 480, kBlack, i == 10 ? 3.0f : 1.0f});
    lines.push_back({430, 405, 430, 495, kBlack, 3});
    for (int i = 0; i <= 7; ++i)
        lines.push_back({300, 265.0f + 16 * i, 360, 265.0f + 16 * i, kBlack, i == 0 ? 3.0f : 1.0f});
    lines.push_back({285, 345, 375, 345, kBlack, 3});
    for (int i = 3; i <= 10; ++i)
        lines.push_back({300, 475.0f + 16 * i, 360, 475.0f + 16 * i, kBlack, i == 10 ? 3.0f : 1.0f});
    lines.push_back({285, 555, 375, 555, kBlack, 3});
    return lines;
}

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
    auto expected = expected_lines();
    ASSERT_EQ(lines.size(), 36u);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << "line " << i;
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
    page->RBtn_10d->Press();
    page->btnMsr->Press();
    advertise(sensor_name(u"01", 30, -30));
    run_for(std::chrono::milliseconds(400));
    EXPECT_EQ(draw(), first);
    page->btnMsr->Press();
    EXPECT_EQ(draw(), first);
}

} // namespace
