// The work the window does for the page: the scales drawn once, a moved bubble's two places painted
// again and nothing else, no control measured for a size it is given, one font family.
// SPDX-License-Identifier: MIT
#include "QtPageFixture.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPaintEvent>
#include <QProxyStyle>
#include <QRegion>
#include <QStyleFactory>

#include <map>
#include <ostream>
#include <set>

// A region as its rectangles, for failure messages.
void PrintTo(const QRegion& region, std::ostream* out) {
    *out << "{";
    for (const QRect& r : region)
        *out << " " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    *out << " }";
}

namespace {

using namespace std::chrono_literals;
using platform::ui::FrameworkElement;
using platform::ui::TextBlock;
using platform::ui::Thickness;

// Records every paint event the watched widgets receive, with the region each one asked for.
class PaintLog final : public QObject {
public:
    void watch(QWidget* widget) {
        if (widget)
            widget->installEventFilter(this);
    }
    void clear() { regions_.clear(); }
    int count(QWidget* widget) const {
        auto it = regions_.find(widget);
        return it == regions_.end() ? 0 : static_cast<int>(it->second.size());
    }
    // Everything `widget` was asked to paint, in its own coordinates.
    QRegion painted(QWidget* widget) const {
        QRegion all;
        if (auto it = regions_.find(widget); it != regions_.end())
            for (const QRegion& region : it->second)
                all += region;
        return all;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            regions_[static_cast<QWidget*>(object)].push_back(static_cast<QPaintEvent*>(event)->region());
        return false;
    }

private:
    std::map<QWidget*, std::vector<QRegion>> regions_;
};

// Takes note of every widget the style is asked to measure: a control's size hint comes from here.
class MeasuringStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        if (widget != nullptr)
            measured.insert(widget->objectName().toStdString());
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
    mutable std::set<std::string> measured;
};

class QtPageWorkTest : public QtPageTest {
protected:
    std::shared_ptr<FrameworkElement> element(std::u16string_view name) {
        auto found = platform::ui::find_by_name(*page_, name);
        EXPECT_NE(found, nullptr) << qt_testing::qs(name).toStdString();
        return found;
    }

    // Where a widget stands in another's coordinates.
    static QRect rect_in(QWidget* w, QWidget* other) {
        return QRect(w->mapTo(w->window(), QPoint(0, 0)) - other->mapTo(other->window(), QPoint(0, 0)),
                     w->size());
    }

    // Readings that move both bubbles to a new place on every display tick.
    void feed_moving_readings(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            const int x = 20 + 7 * (i % 9), y = 15 + 5 * (i % 7);
            advertise(u"QTV01-00" + std::u16string(1, char16_t(u'0' + x / 10)) +
                      std::u16string(1, char16_t(u'0' + x % 10)) + u"000" +
                      std::u16string(1, char16_t(u'0' + y / 10)) +
                      std::u16string(1, char16_t(u'0' + y % 10)) + u"26g40");
            advance(200ms);
        }
    }
};

TEST_F(QtPageWorkTest, TheScalesAreDrawnOnceWhateverTheBubblesDoAndAgainAfterAnInvalidate) {
    int draws = 0;
    page_->Canvas1->Draw([&draws](const std::shared_ptr<platform::ui::CanvasControl>&,
                                  const platform::ui::CanvasDrawEventArgs&) { ++draws; });
    // Shown afresh, so the first paint of the canvas is counted too.
    qt_->host().set_window_content(frame_);
    qt_->host().activate_window();
    pump();
    (void)window().grab();
    EXPECT_EQ(draws, 1) << "the first paint";

    click(u"btnMsr");
    const double before = element(u"BBL1LB")->Margin().Left;
    feed_moving_readings(12);
    (void)window().grab();
    EXPECT_NE(element(u"BBL1LB")->Margin().Left, before) << "the bubbles moved";
    EXPECT_EQ(draws, 1) << "bubbles moving over the scales draw them no more";

    page_->Canvas1->Invalidate();
    pump();
    EXPECT_EQ(draws, 2) << "an Invalidate draws them once more";
    feed_moving_readings(6);
    (void)window().grab();
    EXPECT_EQ(draws, 2);

    // The drawing still shows where nothing covers it: a thick tick of the X scale.
    QWidget* canvas = widget<QWidget>(u"Canvas1");
    ASSERT_NE(canvas, nullptr);
    EXPECT_LT(qt_testing::pixel(*canvas, 140, 470).lightness(), 100);
}

// A reading that moves the X bubble and leaves Y where it was: the window paints the X bubble's
// parts where they were and where they are, and the X value, and nothing else.
TEST_F(QtPageWorkTest, ADisplayTickRepaintsTheMovedBubbleAndTheChangedTextOnly) {
    click(u"btnMsr");
    advertise(u"QTV01-00200001526g40");
    advance(200ms);
    ASSERT_EQ(label_text(u"TboxQtv1"), u"-0.20");

    QWidget* canvas = widget<QWidget>(u"Canvas1");
    QWidget* root = widget<QWidget>(u"LayoutRoot");
    QWidget* value = widget<QWidget>(u"TboxQtv1");
    ASSERT_TRUE(canvas && root && value);
    const char16_t* x_parts[] = {u"BBL1LL", u"BBL1LB", u"BBL1RB"};
    QRegion expected = rect_in(value, &window());
    for (const char16_t* part : x_parts)
        expected += rect_in(widget<QWidget>(part), &window());
    PaintLog log;
    for (QWidget* w : {canvas, root, value, &window()})
        log.watch(w);

    advertise(u"QTV01-00500001526g40");
    advance(200ms);
    ASSERT_EQ(label_text(u"TboxQtv1"), u"-0.50");
    for (const char16_t* part : x_parts)
        expected += rect_in(widget<QWidget>(part), &window());
    EXPECT_EQ(log.painted(root).translated(rect_in(root, &window()).topLeft()), expected)
        << "the page's background, under what changed";
    EXPECT_EQ(log.painted(canvas).translated(rect_in(canvas, &window()).topLeft()),
              expected & rect_in(canvas, &window()))
        << "the scales show again under the bubble's two places";
    EXPECT_TRUE((log.painted(&window()) - expected).isEmpty()) << "the window beneath, nowhere else";
    EXPECT_GT(log.count(value), 0);
}

TEST_F(QtPageWorkTest, TheSameTextOrMarginAgainPaintsNothing) {
    QWidget* canvas = widget<QWidget>(u"Canvas1");
    QWidget* bubble = widget<QWidget>(u"BBL1LB");
    QWidget* value = widget<QWidget>(u"TboxQtv1");
    QWidget* therm = widget<QWidget>(u"tblkTherm");
    ASSERT_TRUE(canvas && bubble && value && therm);
    PaintLog log;
    for (QWidget* w : {canvas, bubble, value, therm, &window()})
        log.watch(w);

    auto value_text = std::dynamic_pointer_cast<TextBlock>(element(u"TboxQtv1"));
    auto therm_text = std::dynamic_pointer_cast<TextBlock>(element(u"tblkTherm"));
    auto part = element(u"BBL1LB");
    ASSERT_TRUE(value_text && therm_text && part);
    for (int i = 0; i < 3; ++i) {
        value_text->Text(std::u16string(value_text->Text()));
        therm_text->Text(std::u16string(therm_text->Text()));
        part->Margin(Thickness(part->Margin()));
        pump();
    }
    EXPECT_EQ(log.count(&window()), 0) << "no paint at all";
    EXPECT_EQ(log.count(value), 0);
    EXPECT_EQ(log.count(therm), 0);
    EXPECT_EQ(log.count(bubble), 0);
    EXPECT_EQ(log.count(canvas), 0);

    // Another value does paint.
    value_text->Text(u"1.23");
    part->Margin(Thickness{part->Margin().Left + 16, part->Margin().Top, 0, 0});
    pump();
    EXPECT_GT(log.count(value), 0);
    EXPECT_GT(log.count(bubble), 0);
}

// Every control of the page has the size its markup gives it, so none is measured: placed before
// it is first shown, it is never sized to a size hint it would not keep.
TEST_F(QtPageWorkTest, NoControlIsMeasuredForASizeTheMarkupGivesIt) {
    const QString style = QApplication::style()->name();
    auto* measuring = new MeasuringStyle(QStyleFactory::create(style));
    QApplication::setStyle(measuring);
    restart();
    (void)window().grab();
    const std::set<std::string> measured = measuring->measured;
    QApplication::setStyle(QStyleFactory::create(style));
    ASSERT_NE(widget<QWidget>(u"btnMsr"), nullptr);
    std::string names;
    for (const std::string& name : measured)
        names += " " + name;
    EXPECT_TRUE(measured.empty()) << "measured:" << names;
}

// One family holds every glyph the page draws, Japanese and Latin alike, so no text sends Qt
// looking through the other fonts.
TEST_F(QtPageWorkTest, EveryTextIsDrawnInTheOneFamilyThatHoldsTheJapaneseGlyphs) {
    if (!QFontDatabase::hasFamily(QStringLiteral("IPAGothic")))
        GTEST_SKIP() << "IPAGothic (fonts-ipafont-gothic) is not installed";
    int texts = 0;
    for (QWidget* w : window().findChildren<QWidget*>()) {
        if (!qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLineEdit*>(w))
            continue;
        ++texts;
        EXPECT_EQ(QFontInfo(w->font()).family().toStdString(), "IPAGothic") << w->objectName().toStdString();
    }
    EXPECT_GT(texts, 40);
    // Sizes and weights as the markup gives them: the value texts large and bold.
    auto* value = widget<QLabel>(u"TboxQtv1");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->font().pixelSize(), 52);
    EXPECT_EQ(value->font().weight(), QFont::Bold);
}

} // namespace
