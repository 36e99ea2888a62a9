// The page through the real widgets: measuring, buttons, division, sensor ID, lasting settings.
// SPDX-License-Identifier: MIT
#include "QtPageFixture.h"

#include <QPushButton>

namespace {

using qt_testing::qs;

// Drives the real page through clicks and typed text on its Qt widgets, found by element name, and
// checks labels, stored settings and message boxes. The fixture gives each test a page with
// nothing stored, on a scripted radio and a virtual clock. Its click and typing helpers pump the
// event loop before they return, so a check can follow directly, while anything that waits on a
// timer needs advance().
const QColor kMeasuring(255, 0, 0);
const QColor kStandby(0, 128, 0);

TEST_F(QtPageTest, TheMeasureButtonSwitchesStatusTextAndColour) {
    EXPECT_EQ(label_text(u"tblkStatus"), u"測定待機中");
    EXPECT_EQ(label_colour(u"tblkStatus"), kStandby);

    click(u"btnMsr");
    EXPECT_EQ(label_text(u"tblkStatus"), u"測 定 中");
    EXPECT_EQ(label_colour(u"tblkStatus"), kMeasuring);
    EXPECT_FALSE(widget<QPushButton>(u"btnSave")->isEnabled());
    EXPECT_FALSE(widget<QPushButton>(u"btnLogFldrSet")->isEnabled());
    // The radio is checked as well, since the label alone would not show whether the scan really
    // runs.
    EXPECT_TRUE(radio_->any_scanning());

    click(u"btnMsr");
    EXPECT_EQ(label_text(u"tblkStatus"), u"測定待機中");
    EXPECT_EQ(label_colour(u"tblkStatus"), kStandby);
    EXPECT_TRUE(widget<QPushButton>(u"btnSave")->isEnabled());
    EXPECT_TRUE(widget<QPushButton>(u"btnLogFldrSet")->isEnabled());
    EXPECT_FALSE(radio_->any_scanning());
}

TEST_F(QtPageTest, AClickOnADisabledButtonDoesNothing) {
    click(u"btnMsr");
    // If the button were enabled here, the clicks below would prove nothing.
    ASSERT_FALSE(widget<QPushButton>(u"btnSave")->isEnabled());
    click(u"btnSave");
    click(u"btnLogFldrSet");
    EXPECT_TRUE(messages().empty());
    // A picker would be modal and is not a QMessageBox, so messages() would miss it.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no picker either";
    EXPECT_EQ(label_text(u"tblkStatus"), u"測 定 中");

    // The same click in standby does reach the page: without a log file it refuses the save.
    click(u"btnMsr");
    click(u"btnSave");
    auto boxes = messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front()->text(), QStringLiteral("保存先設定が見つかりません。設定を確認してください"));
    EXPECT_TRUE(boxes.front()->windowTitle().isEmpty());
    EXPECT_EQ(boxes.front()->buttons().size(), 1);
    EXPECT_TRUE(close_message());
    EXPECT_TRUE(messages().empty());
}

struct DivisionCase {
    const char16_t* radio;
    const char16_t* division;
    const char16_t* unit;
    // The y position of bdrUnitDeg within its parent: 2 for the degree divisions, 71 for the mm/m
    // ones. Its x stays 35.
    int marker_top;
};

TEST_F(QtPageTest, ClickingADivisionStoresItShowsTheUnitAndMovesTheMarker) {
    // Degree and mm/m divisions alternate, so from the second case on each click has to change the
    // unit and move the marker.
    const DivisionCase cases[] = {
        {u"RBtn_10d", u"10.0", u"  [deg]", 2}, {u"RBtn_05m", u"0.5", u"[mm/m]", 71},
        {u"RBtn_01d", u"1.0", u"  [deg]", 2},  {u"RBtn_02m", u"0.2", u"[mm/m]", 71},
        {u"RBtn_05d", u"5.0", u"  [deg]", 2},  {u"RBtn_01m", u"0.1", u"[mm/m]", 71},
    };
    const char16_t* all[] = {u"RBtn_01m", u"RBtn_02m", u"RBtn_05m", u"RBtn_01d", u"RBtn_05d", u"RBtn_10d"};
    for (const auto& c : cases) {
        std::string name = qs(c.radio).toStdString();
        click(c.radio);
        EXPECT_EQ(stored(u"DivSences1"), std::u16string(c.division)) << name;
        EXPECT_EQ(stored(u"Munit"), std::u16string(c.unit)) << name;
        EXPECT_EQ(label_text(u"tblkUnit"), c.unit) << name;
        auto* marker = widget<QWidget>(u"bdrUnitDeg");
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->pos(), QPoint(35, c.marker_top)) << name;
        // Exactly the clicked button may be checked: each of the other five must be off, whichever
        // was on before.
        for (const char16_t* other : all)
            EXPECT_EQ(widget<QRadioButton>(other)->isChecked(), std::u16string_view(other) == c.radio)
                << name << " then " << qs(other).toStdString();
    }
}

TEST_F(QtPageTest, TypingASensorIdStoresItAndAFullWidthOneIsRefused) {
    auto* box = widget<QLineEdit>(u"tbxQtvMnID1");
    ASSERT_NE(box, nullptr);
    // SetUp removed the settings file, so this is the value of a first start.
    EXPECT_EQ(box->text(), QStringLiteral("01"));

    type_into(u"tbxQtvMnID1", QStringLiteral("05"));
    EXPECT_EQ(stored(u"QtvMnID1"), u"05");
    EXPECT_EQ(box->text(), QStringLiteral("05"));
    EXPECT_TRUE(messages().empty());

    // Typed one character at a time: the single character changes nothing, the second stores.
    box->selectAll();
    // With "05" selected, Backspace empties the box, and "4" then stands alone. Neither the empty
    // text nor the single digit may replace the stored "05".
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, QStringLiteral("4"));
    pump();
    EXPECT_EQ(stored(u"QtvMnID1"), u"05");
    QTest::keyClicks(box, QStringLiteral("2"));
    pump();
    EXPECT_EQ(stored(u"QtvMnID1"), u"42");

    // Full-width digits look like a two-digit ID but are other characters. The page puts the last
    // accepted "42" back into the box, leaves the store as it was and shows one message.
    type_into(u"tbxQtvMnID1", QStringLiteral("０１"));
    EXPECT_EQ(box->text(), QStringLiteral("42"));
    EXPECT_EQ(stored(u"QtvMnID1"), u"42");
    auto boxes = messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front()->text(),
              QStringLiteral("本体IDは半角の「 数 値 ２ 桁」で入力してください。(例:01)"));
    EXPECT_TRUE(close_message());
}

TEST_F(QtPageTest, ChoicesMadeInOneRunAreThereInTheNext) {
    click(u"RBtn_10d");
    type_into(u"tbxQtvMnID1", QStringLiteral("07"));
    // Page and backend are destroyed and built again, but the settings file is removed only in
    // SetUp, so the values below have to come from storage.
    restart();
    EXPECT_TRUE(widget<QRadioButton>(u"RBtn_10d")->isChecked());
    EXPECT_EQ(label_text(u"tblkUnit"), u"  [deg]");
    EXPECT_EQ(widget<QLineEdit>(u"tbxQtvMnID1")->text(), QStringLiteral("07"));
    EXPECT_EQ(widget<QWidget>(u"bdrUnitDeg")->pos(), QPoint(35, 2));
}

TEST_F(QtPageTest, ReadingsMoveTheValueTextsAndTheBubbles) {
    click(u"btnMsr");
    advertise(u"QTV01-01230045625g30");
    // Virtual time has to pass before the reading shows: advance() fires the timers due within
    // these 200 ms and pumps after each one.
    advance(std::chrono::milliseconds(200));
    EXPECT_EQ(label_text(u"TboxQtv1"), u"-1.23");
    EXPECT_EQ(label_text(u"TboxQtv2"), u"4.56");
    // Each bubble part's widget stands where its element's margin says, in the canvas's
    // coordinates (the canvas fills the page from its origin).
    auto* canvas = widget<QWidget>(u"Canvas1");
    auto* root = widget<QWidget>(u"LayoutRoot");
    ASSERT_NE(canvas, nullptr);
    ASSERT_NE(root, nullptr);
    for (const char16_t* part : {u"BBL1LL", u"BBL1LB", u"BBL1RB", u"BBL2TL", u"BBL2TB", u"BBL2BB"}) {
        auto element = platform::ui::find_by_name(*page_, part);
        ASSERT_NE(element, nullptr);
        auto* w = widget<QWidget>(part);
        ASSERT_NE(w, nullptr);
        // Both corners are mapped into LayoutRoot and subtracted, which leaves the part's position
        // relative to the canvas even when the two have different parents.
        QPoint at = w->mapTo(root, QPoint(0, 0)) - canvas->mapTo(root, QPoint(0, 0));
        EXPECT_EQ(at, QPoint(int(element->Margin().Left), int(element->Margin().Top)))
            << qs(part).toStdString();
    }
    auto x_bubble = platform::ui::find_by_name(*page_, u"BBL1LL");
    // The loop above compares widgets with elements and would also pass if nothing had moved, so
    // this checks that the margin itself changed.
    EXPECT_NE(x_bubble->Margin().Left, 220) << "the reading moved the X bubble off its zero";
}

} // namespace
