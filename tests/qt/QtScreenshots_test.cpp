// Pictures of the page in each of its looks, with the checks that make each what its name says.
// SPDX-License-Identifier: MIT
#include "QtPageFixture.h"

#include "platform/qt/ElementWidgets.h"

#include <QDir>
#include <QImage>
#include <QPushButton>

#include <chrono>
#include <map>

namespace {

using namespace std::chrono_literals;

class QtScreenshotTest : public QtPageTest {
protected:
    // Saved under the build folder's screenshots/; `update-screenshots` copies them for the README.
    QImage save(const char* name) {
        QImage image = window().grab().toImage();
        QDir().mkpath(QStringLiteral(LM_SCREENSHOT_DIR));
        QString file = QStringLiteral(LM_SCREENSHOT_DIR "/") + QLatin1String(name) + QStringLiteral(".png");
        EXPECT_TRUE(image.save(file)) << file.toStdString();
        return image;
    }

    // Ten advertisements, one per display tick, so the link tick that follows finds fresh data.
    void feed_for_two_seconds(const std::u16string& name) {
        for (int i = 0; i < 10; ++i) {
            advertise(name);
            advance(200ms);
        }
    }

    // Where an element's widget stands in the drawing control's coordinates.
    QRect in_canvas(std::u16string_view name) {
        auto* w = widget<QWidget>(name);
        auto* canvas = widget<QWidget>(u"Canvas1");
        auto* root = widget<QWidget>(u"LayoutRoot");
        if (!w || !canvas || !root)
            return {};
        return QRect(w->mapTo(root, QPoint(0, 0)) - canvas->mapTo(root, QPoint(0, 0)), w->size());
    }
};

bool dark(QColor c) {
    return c.lightness() < 100;
}

TEST_F(QtScreenshotTest, StandbyAtFirstStart) {
    QImage image = save("standby");
    EXPECT_EQ(image.size(), QSize(1040, 700));
    EXPECT_EQ(label_text(u"tblkStatus"), u"測定待機中");
    EXPECT_EQ(label_text(u"TboxQtv1"), u"----");

    // The scales and the bubbles where the margins put them: the X bubble's rectangle starts on
    // the first long line (x = 220) and ends on the second (x = 430); the Y bubble's on y = 345
    // and y = 555.
    EXPECT_EQ(in_canvas(u"BBL1LL"), QRect(220, 420, 210, 60));
    EXPECT_EQ(in_canvas(u"BBL2TL"), QRect(300, 345, 60, 210));
    EXPECT_EQ(in_canvas(u"BBL1LB").topLeft(), QPoint(223, 423));
    EXPECT_EQ(in_canvas(u"BBL1RB").topLeft(), QPoint(324, 423));
    EXPECT_EQ(in_canvas(u"BBL2TB").topLeft(), QPoint(303, 348));
    EXPECT_EQ(in_canvas(u"BBL2BB").topLeft(), QPoint(303, 450));
    QPoint origin = in_canvas(u"Canvas1").topLeft();
    auto at = [&](int x, int y) {
        return image.pixelColor(origin + QPoint(x, y));
    };
    // Long lines beyond the ticks' ends (they reach 15 further than the ticks).
    EXPECT_TRUE(dark(at(220, 410))) << "first X long line";
    EXPECT_TRUE(dark(at(430, 490))) << "second X long line";
    EXPECT_TRUE(dark(at(290, 345))) << "first Y long line";
    EXPECT_TRUE(dark(at(370, 555))) << "second Y long line";
    // The outermost thick ticks, and a gap where the scale has none.
    EXPECT_TRUE(dark(at(140, 470))) << "X tick at 140";
    EXPECT_TRUE(dark(at(510, 470))) << "X tick at 510";
    EXPECT_FALSE(dark(at(325, 470))) << "no X tick between 252 and 398";
    // The bubble halves are drawn over the ticks in their colours.
    QColor x_bubble = at(273, 450), y_bubble = at(330, 398);
    EXPECT_GT(x_bubble.blue(), x_bubble.red()) << "X bubble is blue";
    EXPECT_GT(y_bubble.red(), y_bubble.blue()) << "Y bubble is amber";
}

TEST_F(QtScreenshotTest, MeasuringWithReadings) {
    click(u"btnMsr");
    feed_for_two_seconds(u"QTV01-00840004526g40");
    save("measuring");
    EXPECT_EQ(label_text(u"tblkStatus"), u"測 定 中");
    EXPECT_EQ(label_text(u"TboxQtv1"), u"-0.84");
    EXPECT_EQ(label_text(u"TboxQtv2"), u"0.45");
    EXPECT_EQ(label_text(u"tblkTherm"), u"26");
    auto x = platform::ui::find_by_name(*page_, u"BBL1LB");
    EXPECT_EQ(in_canvas(u"BBL1LB").topLeft(), QPoint(int(x->Margin().Left), int(x->Margin().Top)));
    EXPECT_NE(in_canvas(u"BBL1LB").left(), 223) << "the X bubble moved with the reading";
}

TEST_F(QtScreenshotTest, AfterALostLink) {
    click(u"btnMsr");
    feed_for_two_seconds(u"QTV01-00840004526g40");
    advance(2000ms);
    save("lost-link");
    EXPECT_EQ(label_text(u"TboxQtv1"), u"----");
    EXPECT_EQ(label_text(u"TboxQtv2"), u"----");
    EXPECT_EQ(in_canvas(u"BBL1LB").topLeft(), QPoint(223, 423)) << "back at zero";
}

TEST_F(QtScreenshotTest, DegreeModeWithAZeroSet) {
    click(u"RBtn_01d");
    click(u"btnMsr");
    // Forward reading 0.52 mm/m, reversed -0.30 mm/m: the zero is 0.52 - (0.52 + 0.30) / 2.
    const struct {
        const char16_t* button;
        const char16_t* name;
    } captures[] = {{u"btnSz1F", u"QTV01000520002125g10"}, {u"btnSz1R", u"QTV01-00300002125g10"}};
    for (const auto& capture : captures) {
        click(capture.button);
        advertise(capture.name);
        advance(200ms);
        // The look after the first wait finds the reading; the capture ends after one more wait.
        advance(500ms);
        advance(500ms);
    }
    click(u"btnSz1SetClr");
    EXPECT_EQ(stored(u"SzVal1"), u"11");
    feed_for_two_seconds(u"QTV01001500009024g80");
    save("degrees-zero");
    EXPECT_EQ(label_text(u"tblkUnit"), u"  [deg]");
    EXPECT_EQ(label_text(u"tblkSz1F"), u"0.52");
    EXPECT_EQ(label_text(u"tblkSzVal1"), u"0.11");
    EXPECT_EQ(label_text(u"tblkSz1R"), u"-0.3");
}

// A log chosen in an earlier run whose path is wider than its label: the path wraps inside the
// label's box, below the log-file button's row, and every other element stands where it stood.
TEST_F(QtScreenshotTest, ALongLogPathWrapsInsideItsBox) {
    auto geometries = [this] {
        std::map<QString, QRect> found;
        for (QWidget* w : window().findChildren<QWidget*>())
            if (!w->objectName().isEmpty() && w->objectName() != QStringLiteral("tblkLogPath"))
                found[w->objectName()] = QRect(w->mapTo(&window(), QPoint(0, 0)), w->size());
        return found;
    };
    const auto before = geometries();
    const std::u16string path = u"/home/someone/Documents/measurements/2024/site-a/Tarvolk-G_Log.csv";
    qt_->settings().set(u"LogPath", path);
    restart();
    QImage image = save("long-log-path");
    EXPECT_EQ(image.size(), QSize(1040, 700));
    EXPECT_EQ(label_text(u"tblkLogPath"), path);

    auto* label = widget<platform::qt::TextBlockWidget>(u"tblkLogPath");
    ASSERT_NE(label, nullptr);
    ASSERT_GT(label->fontMetrics().horizontalAdvance(qt_testing::qs(path)), 340) << "wider than the box";
    EXPECT_EQ(label->shown_text(), qt_testing::qs(path)) << "the whole path, its file name too";
    const QRect at = in_canvas(u"tblkLogPath");
    EXPECT_EQ(at.topLeft(), QPoint(692, 655));
    EXPECT_EQ(at.width(), 340);
    EXPECT_LE(at.bottom(), 699) << "inside the page";
    const int line = label->fontMetrics().height();
    EXPECT_GE(at.height(), 2 * line - 1) << "two lines";
    // Text on the second line, and none beside the box or below it.
    auto dark_in = [&image](const QRect& area) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.pixelColor(x, y).lightness() < 100)
                    return true;
        return false;
    };
    QPoint origin = in_canvas(u"Canvas1").topLeft();
    EXPECT_TRUE(dark_in(QRect(origin + QPoint(692, 655 + line), QSize(340, line))));
    EXPECT_FALSE(dark_in(QRect(origin + QPoint(1033, 650), QSize(7, 50)))) << "nothing right of the box";
    EXPECT_EQ(geometries(), before) << "nothing else on the page moved";
}

} // namespace
