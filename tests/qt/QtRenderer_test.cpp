// The renderer through real widgets, on trees built in code: placement, drawing, looks, input.
// SPDX-License-Identifier: MIT
#include "QtFixture.h"

#include "platform/qt/ElementWidgets.h"
#include "platform/qt/QtText.h"
#include "platform/testing/TestBackend.h"
#include "platform/ui/Elements.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <thread>

using namespace platform::ui;
using platform::qt::QtBackend;
using qt_testing::pixel;
using qt_testing::pump;
using qt_testing::qs;

namespace {

// Alpha comes first, the same order as Color{a, r, g, b}: solid(255, 255, 0, 0) is opaque red,
// solid(0x99, ...) is translucent.
std::shared_ptr<Brush> solid(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return make_brush(Color{a, r, g, b});
}

// The name is how a test gets from an element to its widget: widget() looks for a Qt object of the
// same name, so two elements sharing a name in one tree would make that lookup ambiguous.
template <typename T> std::shared_ptr<T> named(std::u16string name) {
    auto element = std::make_shared<T>();
    element->Name(std::move(name));
    return element;
}

// A named element with its top-left corner at `left`, `top` and an explicit size.
template <typename T>
std::shared_ptr<T> placed(std::u16string name, double left, double top, double width, double height) {
    // Alignment stays at its default. With an explicit size that still puts the corner at the
    // margin, as the first placement case shows. Auto may be passed for a size that should follow
    // the content, as the log path test does for its height.
    auto element = named<T>(std::move(name));
    element->Margin({left, top, 0, 0});
    element->Width(width);
    element->Height(height);
    return element;
}

// Gives each test its own backend, package folder and a page holding an empty white root. A test
// appends elements to root_, calls show(), then compares the widgets and their pixels with the
// elements.
class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        package_ = qt_testing::private_dir("renderer-package");
        std::filesystem::create_directories(package_ / "images");
        platform::qt::QtBackendOptions options;
        // The defaults have to be filled in first, because the next line replaces just one field
        // of them.
        options.locations = QtBackend::default_locations();
        options.locations->package_dir = package_;
        options.single_instance = false;
        options.system_sleep = false;
        qt_ = std::make_unique<QtBackend>(qt_testing::fake_argc(), qt_testing::fake_argv(), options);

        page_ = std::make_shared<Page>();
        root_ = named<Grid>(u"LayoutRoot");
        // A fixed root in the top-left corner makes the numbers in the tests independent of the
        // window: an element stretched between margins 10 and 30 is 640 - 10 - 30 = 600 wide.
        root_->Width(640);
        root_->Height(480);
        root_->HorizontalAlignment(HorizontalAlignment::Left);
        root_->VerticalAlignment(VerticalAlignment::Top);
        // Opaque white is the reference colour: a white pixel means that nothing was drawn there,
        // and the ink helpers count dark pixels against it.
        root_->Background(solid(255, 255, 255, 255));
        page_->Content(root_);
    }

    // The backend goes first, while page_ and root_ still hold the elements it shows and before
    // its package folder is deleted. Left to the destructor, the members would go in reverse order
    // and the fixture would let go of the elements before the backend.
    void TearDown() override {
        qt_.reset();
        std::filesystem::remove_all(package_);
    }

    // Shows the page in the window, the way the frame's content is shown.
    void show() {
        // Trees are normally complete before this call, and geometry is read after it. Elements
        // appended later need their own pump() before their pixels are checked.
        qt_->host().set_window_content(page_);
        qt_->host().activate_window();
        pump(*qt_);
    }

    // The reference belongs to the backend's host and must not be kept beyond qt_.
    QWidget& window() { return qt_->host().window(); }

    // Searches the whole widget tree below the window by type and object name, so asking for
    // QWidget finds a widget of whatever class. The check is an EXPECT because ASSERT cannot be
    // used in a function that returns a value; callers have to test for null before they
    // dereference.
    template <typename W> W* widget(const char* name) {
        auto* found = window().findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Adds up the offsets through the parents in between, so a child inside a border is still
    // reported in root coordinates. `w` has to be a descendant of LayoutRoot, which mapTo
    // requires.
    QRect geometry_in_root(QWidget* w) {
        QWidget* root = window().findChild<QWidget*>(QStringLiteral("LayoutRoot"));
        return QRect(w->mapTo(root, QPoint(0, 0)), w->size());
    }

    std::filesystem::path package_;
    std::unique_ptr<QtBackend> qt_;
    std::shared_ptr<Page> page_;
    std::shared_ptr<Grid> root_;
};

// --- Placement -----------------------------------------------------------------------------------

struct PlacementCase {
    const char* name;
    Thickness margin;
    // Auto means no explicit size; the alignment then decides how much room is taken.
    double width, height;
    HorizontalAlignment h;
    VerticalAlignment v;
    // In the root's coordinates, as x, y, width and height.
    QRect expected;
};

// The cases go into one grid together, which also shows that overlapping children do not push each
// other away.
TEST_F(RendererTest, ElementsStandWhereMarginSizeAndAlignmentPutThem) {
    // The expected values follow from the 640 x 480 root. Centred: (640 - 100) / 2 = 270 and (480
    // - 50) / 2 = 215. Right and bottom: 640 - 10 - 100 = 530 and 480 - 20 - 50 = 410. Stretched:
    // 640 - 10 - 30 = 600 by 480 - 20 - 40 = 420.
    const PlacementCase cases[] = {
        {"explicit size, default alignment: margin places the corner",
         {220, 420, 0, 0},
         210,
         30,
         HorizontalAlignment::Stretch,
         VerticalAlignment::Stretch,
         QRect(220, 420, 210, 30)},
        {"explicit size, left and top",
         {35, 71, 0, 0},
         60,
         20,
         HorizontalAlignment::Left,
         VerticalAlignment::Top,
         QRect(35, 71, 60, 20)},
        {"no size, stretching: fills what the margins leave",
         {10, 20, 30, 40},
         Auto,
         Auto,
         HorizontalAlignment::Stretch,
         VerticalAlignment::Stretch,
         QRect(10, 20, 600, 420)},
        {"centred",
         {0, 0, 0, 0},
         100,
         50,
         HorizontalAlignment::Center,
         VerticalAlignment::Center,
         QRect(270, 215, 100, 50)},
        {"right and bottom",
         {0, 0, 10, 20},
         100,
         50,
         HorizontalAlignment::Right,
         VerticalAlignment::Bottom,
         QRect(530, 410, 100, 50)},
        {"negative margin",
         {-5, -6, 0, 0},
         20,
         20,
         HorizontalAlignment::Left,
         VerticalAlignment::Top,
         QRect(-5, -6, 20, 20)},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // One character is built from the index, so this matches the std::to_string name used
        // below for indexes 0 to 9. An eleventh case would need another way to form the name.
        auto rect = named<Rectangle>(u"case" + std::u16string(1, char16_t(u'0' + i)));
        rect->Margin(cases[i].margin);
        rect->Width(cases[i].width);
        rect->Height(cases[i].height);
        rect->HorizontalAlignment(cases[i].h);
        rect->VerticalAlignment(cases[i].v);
        root_->Append(rect);
    }
    show();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::string name = "case" + std::to_string(i);
        auto* w = widget<QWidget>(name.c_str());
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(geometry_in_root(w), cases[i].expected) << cases[i].name;
    }
}

TEST_F(RendererTest, ABorderHoldsItsChildInsideItsThickness) {
    auto border = named<Border>(u"frame");
    border->Margin({100, 50, 0, 0});
    border->Width(80);
    border->Height(60);
    // The order is left, top, right, bottom, as for a margin. Four different values reveal sides
    // that have been swapped.
    border->BorderThickness({2, 3, 4, 5});
    auto inner = named<TextBlock>(u"inside");
    inner->Margin({1, 1, 0, 0});
    border->Child(inner);
    root_->Append(border);
    show();
    auto* w = widget<QWidget>("inside");
    ASSERT_NE(w, nullptr);
    // The corner is 100 + 2 + 1 = 103 and 50 + 3 + 1 = 54: the border's margin, its thickness,
    // then the child's own margin. The size left is 73 by 51.
    EXPECT_EQ(geometry_in_root(w), QRect(103, 54, 80 - 2 - 4 - 1, 60 - 3 - 5 - 1));
}

TEST_F(RendererTest, AMarginChangeMovesTheWidgetAtOnce) {
    auto bubble = named<Border>(u"BBL1LB");
    bubble->Margin({223, 423, 0, 0});
    bubble->Width(100);
    bubble->Height(24);
    root_->Append(bubble);
    show();
    // There is no pump() between this change and the check, so the new place has to be set within
    // the call itself and not by a later layout pass. The width change below is held to the same
    // rule.
    bubble->Margin({255, 423, 0, 0});
    auto* w = widget<QWidget>("BBL1LB");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(geometry_in_root(w), QRect(255, 423, 100, 24));
    bubble->Width(50);
    EXPECT_EQ(w->width(), 50);
}

TEST_F(RendererTest, AnAutoSizedTextGrowsWithItsText) {
    auto text = named<TextBlock>(u"label");
    text->Margin({10, 10, 0, 0});
    text->HorizontalAlignment(HorizontalAlignment::Left);
    text->VerticalAlignment(VerticalAlignment::Top);
    text->Text(u"ab");
    root_->Append(text);
    show();
    auto* label = widget<QLabel>("label");
    ASSERT_NE(label, nullptr);
    // Kept as a number before the text changes, since the same label is measured again afterwards.
    int narrow = label->width();
    text->Text(u"abcdefghijklmnop");
    EXPECT_GT(label->width(), narrow);
    // Growing is not enough: the width has to be exactly what the label asks for, so it is neither
    // cut off nor stretched to the root.
    EXPECT_EQ(label->width(), label->sizeHint().width());
}

// Where a widget of the root has dark (text) pixels outside `box`, in the root's coordinates.
int ink_outside(const QImage& image, const QRect& box) {
    // Dark means a lightness below 128 on Qt's scale of 0 to 255. The grey neighbours in the
    // wrapping test, at 230, therefore do not count as text.
    int outside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!box.contains(x, y) && image.pixelColor(x, y).lightness() < 128)
                ++outside;
    return outside;
}

// Rows run from `from_y` up to but not including `to_y`, clipped to the box; an empty range gives
// false. QRect::bottom() is the last row inside the box, hence the + 1: a box with top 425 and
// height 20 has bottom 444, and row 444 is still looked at.
bool ink_in_rows(const QImage& image, const QRect& box, int from_y, int to_y) {
    for (int y = std::max(from_y, box.top()); y < std::min(to_y, box.bottom() + 1); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (image.pixelColor(x, y).lightness() < 128)
                return true;
    return false;
}

TEST_F(RendererTest, AWrappingTextBreaksInsideItsBoxAndKeepsItsEndInSight) {
    // The two grey neighbours are there to be disturbed: this one ends 25 pixels above the text,
    // and the other starts at x = 600, ten pixels right of the text's edge at 250 + 340 = 590.
    auto above = placed<Rectangle>(u"above", 250, 380, 340, 20);
    above->Fill(solid(255, 230, 230, 230));
    auto beside = placed<Rectangle>(u"beside", 600, 420, 40, 40);
    beside->Fill(solid(255, 230, 230, 230));
    // Like the page's log path: a fixed width, its height from its lines, 55 pixels to the bottom.
    const int top = 425, room = 480 - top;
    auto path = placed<TextBlock>(u"tblkLogPath", 250, top, 340, Auto);
    path->FontSize(14);
    path->HorizontalAlignment(HorizontalAlignment::Left);
    path->VerticalAlignment(VerticalAlignment::Top);
    path->TextWrapping(TextWrapping::Wrap);
    path->Text(u"----");
    root_->Append(above);
    root_->Append(beside);
    root_->Append(path);
    show();
    auto* label = widget<platform::qt::TextBlockWidget>("tblkLogPath");
    ASSERT_NE(label, nullptr);
    // Heights are counted in lines of the font the label really uses, so the expectations adapt to
    // the fonts of the machine.
    const QFontMetrics metrics = label->fontMetrics();
    const int line = metrics.height();
    // With 55 pixels of room this holds for line heights from 14 to 18: 3 * 18 = 54 still fits,
    // and 4 * 14 = 56 does not. A font outside that range stops the test here instead of failing
    // the cases in confusing ways.
    ASSERT_TRUE(3 * line <= room && 4 * line > room)
        << "the cases below assume three lines fit and four do not";
    // Taken before the text changes, so that every case is compared with the same starting places.
    const QRect above_at = geometry_in_root(widget<QWidget>("above"));
    const QRect beside_at = geometry_in_root(widget<QWidget>("beside"));

    const struct {
        const char* name;
        std::u16string text;
        int lines; // 0: more than fit below the text's top
    } cases[] = {
        {"fits one line", u"/home/a/Tarvolk-G_Log.csv", 1},
        // Line breaking alone allows no break after "/" ahead of a digit, which takes three lines.
        {"breaks between any two folders",
         u"/home/someone/2024/2025/2026/2027/2028/2029/2030/Tarvolk-G_Log.csv", 2},
        {"breaks inside a name longer than the box",
         u"/home/" + std::u16string(60, u'a') + u"/Tarvolk-G_Log.csv", 3},
        {"japanese folders", u"/home/ユーザー/ドキュメント/測定の記録/Tarvolk-G_Log.csv", 2},
        {"more than the page holds",
         u"/home/someone/Documents/projects/measurements/site-a/2024/week-12/monday/morning/second-run/"
         u"evening/third-run/after-calibration/sensor-01/Tarvolk-G_Log.csv",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Guards the case and not the renderer: in a narrow font the text might fit into 340
        // pixels, and the case would then prove nothing about wrapping.
        if (c.lines > 1) {
            ASSERT_GT(metrics.horizontalAdvance(qs(c.text)), 340) << "a case that must wrap";
        }
        path->Text(c.text);
        pump(*qt_);
        QRect at = geometry_in_root(label);
        // text() keeps the full string even where the drawn text is shortened; shown_text() is
        // what tells the two apart.
        EXPECT_EQ(label->text(), qs(c.text));
        EXPECT_EQ(at.topLeft(), QPoint(250, top));
        EXPECT_EQ(at.width(), 340) << "the box keeps its width";
        // Row 479 is the last one of the 480 pixel high root, since QRect::bottom() lies inside
        // the rectangle.
        EXPECT_LE(at.bottom(), 479) << "and stays inside its parent";
        EXPECT_EQ(geometry_in_root(widget<QWidget>("above")), above_at) << "nothing else moves";
        EXPECT_EQ(geometry_in_root(widget<QWidget>("beside")), beside_at);

        // Grabbing the root rather than the label also catches text painted outside the label's
        // place, and makes image coordinates match those of geometry_in_root().
        QImage image = widget<QWidget>("LayoutRoot")->grab().toImage();
        EXPECT_EQ(ink_outside(image, at), 0) << "no text drawn beyond the box";
        if (c.lines > 0) {
            EXPECT_EQ(label->shown_text(), qs(c.text)) << "the whole text";
            // The two bounds pin the number of lines while allowing one pixel less than full line
            // heights. With a line of 17 and two lines, the height must be from 33 to 49.
            EXPECT_GE(at.height(), c.lines * line - 1);
            EXPECT_LT(at.height(), (c.lines + 1) * line - 1);
            // The equality works both ways: a text of several lines must have ink below its first
            // line, and a text of one line must have none.
            EXPECT_EQ(ink_in_rows(image, at, at.top() + line, at.bottom() + 1), c.lines > 1)
                << "text on the lines below the first";
        } else {
            EXPECT_EQ(at.bottom(), 479) << "grows to the parent's edge";
            QString shown = label->shown_text();
            // The cut is at the front, marked by an ellipsis, so that the file name at the end of
            // the path stays readable.
            EXPECT_TRUE(shown.startsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(shown.endsWith(QStringLiteral("/sensor-01/Tarvolk-G_Log.csv")))
                << shown.toStdString();
            // Starts at the third line, the last that fits by the assumption above, so a text
            // shortened more than necessary fails.
            EXPECT_TRUE(ink_in_rows(image, at, at.top() + 2 * line, at.bottom() + 1)) << "on every line";
        }
    }

    // Without wrapping the text keeps to one line, as before.
    path->TextWrapping(TextWrapping::NoWrap);
    pump(*qt_);
    // The element still holds the longest path here, so one line is the result of the wrapping
    // mode and not of a short text.
    EXPECT_LT(label->height(), 2 * line - 1);
}

TEST_F(RendererTest, TextsReachTheWidgetsAsTheyAre) {
    auto text = placed<TextBlock>(u"text", 0, 0, 100, 20);
    auto button = placed<Button>(u"button", 0, 30, 100, 30);
    auto box = placed<TextBox>(u"box", 0, 70, 100, 28);
    root_->Append(text);
    root_->Append(button);
    root_->Append(box);
    show();
    auto* label = widget<QLabel>("text");
    auto* push = widget<QPushButton>("button");
    auto* edit = widget<QLineEdit>("box");
    // One check for the three pointers, as the loop below uses them together.
    ASSERT_TRUE(label && push && edit);
    // A leading U+FEFF or U+FFFE is a character: neither dropped nor read as a swapped order.
    for (std::u16string value : {u"\uFEFF1", u"\uFFFE1", u"\uFFFE", u"1\uFEFF"}) {
        // The same value goes through three kinds of widget and is read back as UTF-16 units, so
        // that a lost or swapped unit shows up as a difference.
        text->Text(value);
        button->Content(value);
        box->Text(value);
        pump(*qt_);
        EXPECT_EQ(platform::qt::to_u16string(label->text()), value);
        EXPECT_EQ(platform::qt::to_u16string(push->text()), value);
        EXPECT_EQ(platform::qt::to_u16string(edit->text()), value);
    }
    edit->setFocus();
    edit->selectAll();
    // The opposite direction, from widget to element. An input method event delivers the
    // characters as text, without going through key codes; the selection made before it is
    // replaced by the committed string.
    QInputMethodEvent input;
    input.setCommitString(platform::qt::to_qstring(u"\uFFFE2"));
    QApplication::sendEvent(edit, &input);
    EXPECT_EQ(box->Text(), u"\uFFFE2");
}

TEST_F(RendererTest, TheWindowOpensAtTheSizeThePageAsksFor) {
    show();
    // The 640 x 480 comes from the root's explicit size; nothing in the fixture sets a size on the
    // window.
    EXPECT_EQ(window().size(), QSize(640, 480));
}

// --- Drawing -------------------------------------------------------------------------------------

TEST_F(RendererTest, LaterElementsAreDrawnAboveEarlierOnes) {
    // Without a size or margin the canvas covers the whole root, so the line's coordinates are
    // also root coordinates.
    auto canvas = named<CanvasControl>(u"Canvas1");
    canvas->Draw([](const std::shared_ptr<CanvasControl>&, const CanvasDrawEventArgs& args) {
        args.DrawingSession().DrawLine(50, 0, 50, 200, Colors::Black(), 3);
    });
    auto below = placed<Rectangle>(u"below", 40, 40, 40, 40);
    below->Fill(solid(255, 255, 0, 0));
    auto above = placed<Border>(u"above", 60, 60, 40, 40);
    above->Background(solid(255, 0, 0, 255));
    root_->Append(canvas);
    root_->Append(below);
    root_->Append(above);
    show();
    auto* root = widget<QWidget>("LayoutRoot");
    ASSERT_NE(root, nullptr);
    // The line covers x from 48.5 to 51.5, red covers 40 to 79 both ways and blue 60 to 99. So
    // (50, 20) meets the line alone, (50, 45) line and red, (70, 70) red and blue, and (45, 110)
    // none of them.
    EXPECT_EQ(pixel(*root, 50, 20), QColor(0, 0, 0)) << "the line where nothing covers it";
    EXPECT_EQ(pixel(*root, 50, 45), QColor(255, 0, 0)) << "the rectangle over the line";
    EXPECT_EQ(pixel(*root, 70, 70), QColor(0, 0, 255)) << "the border over the rectangle";
    EXPECT_EQ(pixel(*root, 45, 110), QColor(255, 255, 255)) << "the root's background";

    // An element added later goes on top as well.
    auto last = named<Rectangle>(u"last");
    last->Margin({45, 45, 0, 0});
    last->Width(30);
    last->Height(30);
    last->Fill(solid(255, 0, 255, 0));
    root_->Append(last);
    pump(*qt_);
    // The new rectangle covers 45 to 74 both ways, so this pixel lay under the blue border before.
    EXPECT_EQ(pixel(*root, 65, 65), QColor(0, 255, 0));
}

TEST_F(RendererTest, BordersAndShapesPaintTheirBrushes) {
    auto border = named<Border>(u"border");
    border->Margin({10, 10, 0, 0});
    border->Width(40);
    border->Height(40);
    border->BorderThickness({4, 4, 4, 4});
    border->BorderBrush(solid(255, 0, 0, 0));
    border->Background(solid(255, 0, 255, 0));
    auto shape = named<Rectangle>(u"shape");
    shape->Margin({100, 10, 0, 0});
    shape->Width(40);
    shape->Height(40);
    shape->Stroke(solid(255, 255, 0, 0));
    shape->StrokeThickness(4);
    auto translucent = named<Border>(u"translucent");
    translucent->Margin({200, 10, 0, 0});
    translucent->Width(40);
    translucent->Height(40);
    // An alpha of 0x99 is 153 / 255 = 0.6, which gives the weights of the blend checked below: red
    // is 161 * 0.6 + 255 * 0.4 = 198.6. The tolerance of 2 leaves room for rounding.
    translucent->Background(solid(0x99, 0xA1, 0xD6, 0xFB));
    root_->Append(border);
    root_->Append(shape);
    root_->Append(translucent);
    show();
    auto* root = widget<QWidget>("LayoutRoot");
    ASSERT_NE(root, nullptr);
    // The ring is 4 pixels wide and starts at x = 10, so x = 11 lies in it and x = 30 is well
    // inside the background.
    EXPECT_EQ(pixel(*root, 11, 30), QColor(0, 0, 0)) << "border ring";
    EXPECT_EQ(pixel(*root, 30, 30), QColor(0, 255, 0)) << "border background";
    EXPECT_EQ(pixel(*root, 101, 30), QColor(255, 0, 0)) << "rectangle stroke";
    // No Fill was set, so the root's white has to show through the middle.
    EXPECT_EQ(pixel(*root, 120, 30), QColor(255, 255, 255)) << "unfilled rectangle";
    QColor mixed = pixel(*root, 220, 30);
    EXPECT_NEAR(mixed.red(), 0xA1 * 0.6 + 255 * 0.4, 2) << "translucent background over white";
    EXPECT_NEAR(mixed.blue(), 0xFB * 0.6 + 255 * 0.4, 2);

    // A brush set later is what shows next.
    border->Background(solid(255, 255, 255, 0));
    pump(*qt_);
    EXPECT_EQ(pixel(*root, 30, 30), QColor(255, 255, 0));
}

TEST_F(RendererTest, TheCanvasIsDrawnByItsDrawEventInPageCoordinates) {
    int draws = 0;
    auto canvas = named<CanvasControl>(u"Canvas1");
    canvas->Draw([&draws](const std::shared_ptr<CanvasControl>&, const CanvasDrawEventArgs& args) {
        ++draws;
        args.DrawingSession().DrawLine(220, 305, 220, 395, Colors::Black(), 3);
        args.DrawingSession().DrawLine(140, 200, 300, 200, Color{255, 0, 0, 255}, 1);
    });
    root_->Append(canvas);
    show();
    auto* root = widget<QWidget>("LayoutRoot");
    ASSERT_NE(root, nullptr);
    // One grab serves all the pixel checks, so they describe the same drawing.
    QImage image = root->grab().toImage();
    // The exact number is left open, because the toolkit may repaint a widget more than once.
    EXPECT_GT(draws, 0);
    EXPECT_EQ(image.pixelColor(220, 350), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(219, 350), QColor(0, 0, 0)) << "a width of 3 covers 218.5 to 221.5";
    EXPECT_EQ(image.pixelColor(216, 350), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(220, 302), QColor(255, 255, 255)) << "flat ends: nothing before y = 305";
    EXPECT_EQ(image.pixelColor(220, 398), QColor(255, 255, 255)) << "flat ends: nothing after y = 395";
    EXPECT_GT(image.pixelColor(200, 200).blue(), 100) << "a thin coloured line";
    EXPECT_EQ(image.pixelColor(200, 203), QColor(255, 255, 255));
}

// --- Texts and looks -----------------------------------------------------------------------------

TEST_F(RendererTest, TextBlocksShowTextColourAndFontOfTheirElement) {
    auto status = named<TextBlock>(u"tblkStatus");
    status->Margin({10, 10, 0, 0});
    status->Width(200);
    status->Height(40);
    status->Text(u"測定待機中");
    status->Foreground(solid(255, 0, 128, 0));
    status->FontSize(24);
    status->FontWeight(700);
    status->TextAlignment(TextAlignment::Center);
    root_->Append(status);
    show();
    auto* label = widget<QLabel>("tblkStatus");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("測定待機中"));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    // FontSize is taken in pixels and not in points, so the text height does not depend on the
    // screen's resolution setting.
    EXPECT_EQ(label->font().pixelSize(), 24);
    EXPECT_EQ(label->font().weight(), QFont::Bold);
    EXPECT_TRUE(label->alignment() & Qt::AlignHCenter);

    status->Text(u"測 定 中");
    status->Foreground(solid(255, 255, 0, 0));
    // Read without a pump(): text and colour have to reach the label within the setter call when
    // it is made on the UI thread.
    EXPECT_EQ(label->text(), QStringLiteral("測 定 中"));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));

    // Plain text: markup-like characters are shown as they are.
    status->Text(u"<b>x</b>");
    // QLabel's default format guesses from the content and would treat this string as rich text,
    // showing a bold x.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST_F(RendererTest, PicturesComeFromThePackageFolder) {
    // A single flat colour makes one pixel enough to recognise the picture. The result is asserted
    // by the callers, as a file that failed to be written would look like a fault in the loader.
    auto save = [](Qt::GlobalColor colour, const std::filesystem::path& file) {
        QImage picture(12, 8, QImage::Format_ARGB32);
        picture.fill(colour);
        return picture.save(QString::fromStdString(file.string()));
    };
    ASSERT_TRUE(save(Qt::red, package_ / "images" / "Denpa_Ng2.png"));
    ASSERT_TRUE(save(Qt::blue, package_ / "images" / "Denchi_Gd.png"));
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the loader reads it.
    std::ofstream(package_ / "images" / "Broken.png") << "not a picture";
    // A picture outside the package that an address could reach if it were joined blindly.
    auto outside = qt_testing::private_dir("renderer-outside") / "outside.png";
    ASSERT_TRUE(save(Qt::green, outside));
    // The path is absolute and brings its own leading slash, which makes the fourth.
    const std::u16string outside_address = u"ms-appx:///" + outside.u16string(); // four slashes

    auto image = named<Image>(u"imgDenpa1");
    image->Margin({10, 10, 0, 0});
    image->Width(24);
    image->Height(16);
    // The 12 x 8 picture is scaled to the 24 x 16 element, which covers x 10 to 33 and y 10 to 25
    // and so includes the pixel sampled at (20, 20).
    image->Stretch(Stretch::Fill);
    root_->Append(image);
    // Opened before the page is shown, so that messages from the first display are caught too.
    platform::testing::ScopedTestLog log;
    show();
    auto* root = widget<QWidget>("LayoutRoot");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(pixel(*root, 20, 20), QColor(255, 255, 255)) << "no source: nothing shown";
    EXPECT_TRUE(log->lines().empty()) << "and nothing to say about it";

    const QColor white(255, 255, 255);
    const struct {
        std::u16string uri;
        QColor expected;
        const char* logged; // part of the one line this picture logs; none when it shows
    } steps[] = {
        {u"ms-appx:///images/Denpa_Ng2.png", QColor(255, 0, 0), nullptr},
        {u"MS-APPX:///images/Denchi_Gd.png", QColor(0, 0, 255), nullptr}, // as the loader reads it
        {u"ms-appx:///images/missing.png", white, "missing.png"},
        {u"ms-appx:///images/Broken.png", white, "Broken.png"},
        {outside_address, white, "leaves the package"},
        {u"ms-appx:///../renderer-outside/outside.png", white, "leaves the package"},
        {u"file:///etc/hostname", white, "not a package address"},
        {u"ms-appx:///images/Denpa_Ng2.png", QColor(255, 0, 0), nullptr},
        {u"ms-appx:///images/missing.png", white, nullptr}, // said once already
    };
    // The order matters. A white step after a coloured one shows that the old picture is taken
    // away, and the last step expects silence because the third has already reported the same
    // address.
    for (const auto& step : steps) {
        SCOPED_TRACE(qs(step.uri).toStdString());
        // Cleared for each step, so the count below covers this picture alone.
        log->clear();
        image->Source(std::make_shared<BitmapImage>(Uri(step.uri)));
        pump(*qt_);
        EXPECT_EQ(pixel(*root, 20, 20), step.expected);
        auto lines = log->matching("lm.markup", "cannot show the picture");
        if (step.logged) {
            // An ASSERT, because the lines below read the first entry.
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].level, platform::log::Level::Warning);
            EXPECT_NE(lines[0].message.find(step.logged), std::string::npos) << lines[0].message;
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
}

// --- Input ---------------------------------------------------------------------------------------

TEST_F(RendererTest, AClickOnAnEnabledButtonRaisesClickAndOnADisabledOneNothing) {
    auto button = named<Button>(u"btnMsr");
    button->Margin({10, 10, 0, 0});
    button->Width(100);
    button->Height(30);
    button->Content(u"測定");
    int clicks = 0;
    button->Click([&clicks](const IInspectable&, const RoutedEventArgs&) { ++clicks; });
    root_->Append(button);
    show();
    auto* push = widget<QPushButton>("btnMsr");
    ASSERT_NE(push, nullptr);
    EXPECT_EQ(push->text(), QStringLiteral("測定"));

    QTest::mouseClick(push, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);

    // The widget has to be disabled before the setter returns; the click after it then leaves the
    // count at 1.
    button->IsEnabled(false);
    EXPECT_FALSE(push->isEnabled());
    QTest::mouseClick(push, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);

    // Enabling again must bring back the same handler, without connecting it anew or twice: the
    // count goes to 2, not 3.
    button->IsEnabled(true);
    QTest::mouseClick(push, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
}

TEST_F(RendererTest, AClickLandsOnTheButtonBeneathAPassiveElement) {
    auto button = named<Button>(u"under");
    button->Margin({10, 10, 0, 0});
    button->Width(100);
    button->Height(30);
    int clicks = 0;
    button->Click([&clicks](const IInspectable&, const RoutedEventArgs&) { ++clicks; });
    // The text block and the canvas have no size, so both stretch over the whole root and lie
    // above the button, which was appended first.
    auto cover = named<TextBlock>(u"cover");
    cover->Text(u"over the button");
    auto canvas = named<CanvasControl>(u"canvas");
    root_->Append(button);
    root_->Append(cover);
    root_->Append(canvas);
    show();
    auto* root = widget<QWidget>("LayoutRoot");
    ASSERT_NE(root, nullptr);
    // The click goes to the native window, so that Qt itself finds the widget under the point.
    // Sent straight to the button, it would bypass the two elements on top and prove nothing. The
    // point (50, 20) is inside the button, which covers x 10 to 109 and y 10 to 39.
    QTest::mouseClick(root->window()->windowHandle(), Qt::LeftButton, {},
                      root->mapTo(root->window(), QPoint(50, 20)));
    EXPECT_EQ(clicks, 1);
}

TEST_F(RendererTest, RadioButtonsFollowTheElementsGroupRule) {
    std::shared_ptr<RadioButton> radios[3];
    int clicks[3] = {0, 0, 0};
    const char16_t* names[3] = {u"RBtn_01m", u"RBtn_02m", u"RBtn_05m"};
    for (int i = 0; i < 3; ++i) {
        radios[i] = named<RadioButton>(names[i]);
        radios[i]->Margin({10, 10.0 + 30 * i, 0, 0});
        radios[i]->Width(120);
        radios[i]->Height(24);
        radios[i]->GroupName(u"Div");
        radios[i]->Content(u"0." + std::u16string(1, char16_t(u'1' + i)));
        // `i` is captured by value, since the loop variable is gone when a click arrives; the
        // counters are shared by reference.
        radios[i]->Click([&clicks, i](const IInspectable&, const RoutedEventArgs&) { ++clicks[i]; });
        root_->Append(radios[i]);
    }
    show();
    QRadioButton* widgets[3];
    for (int i = 0; i < 3; ++i) {
        widgets[i] = window().findChild<QRadioButton*>(qs(names[i]));
        ASSERT_NE(widgets[i], nullptr);
    }
    // Two letters per radio button, first the element and then its widget, in capitals when
    // checked. "mwMWmw" means that the second is checked on both sides; "mW" would show a widget
    // that has run away from its element.
    auto states = [&] {
        std::string s;
        for (int i = 0; i < 3; ++i)
            s += std::string(radios[i]->IsChecked() ? "M" : "m") + (widgets[i]->isChecked() ? "W" : "w");
        return s;
    };

    QTest::mouseClick(widgets[1], Qt::LeftButton);
    EXPECT_EQ(states(), "mwMWmw");
    EXPECT_EQ(clicks[1], 1);

    // A click on the checked one leaves it checked and raises Click again.
    QTest::mouseClick(widgets[1], Qt::LeftButton);
    EXPECT_EQ(states(), "mwMWmw");
    EXPECT_EQ(clicks[1], 2);

    QTest::mouseClick(widgets[2], Qt::LeftButton);
    EXPECT_EQ(states(), "mwmwMW");

    // Checked by the logic: the widget follows and no Click is raised.
    radios[0]->IsChecked(true);
    // Checking one element also has to clear the third, which was checked by the click before, in
    // both element and widget.
    EXPECT_EQ(states(), "MWmwmw");
    EXPECT_EQ(clicks[0], 0);

    radios[2]->IsEnabled(false);
    QTest::mouseClick(widgets[2], Qt::LeftButton);
    EXPECT_EQ(states(), "MWmwmw");
    // The one click counted here is the earlier one, made while the button was still enabled.
    EXPECT_EQ(clicks[2], 1);
}

TEST_F(RendererTest, TypingEditsTheTextBoxAndTheLogicsTextIsShownWithoutEcho) {
    auto box = named<TextBox>(u"tbxQtvMnID1");
    box->Margin({10, 10, 0, 0});
    box->Width(60);
    box->Height(28);
    box->Text(u"01");
    std::vector<std::u16string> seen;
    box->TextChanged(
        [&seen, weak = std::weak_ptr<TextBox>(box)](const IInspectable&, const TextChangedEventArgs&) {
            seen.push_back(weak.lock()->Text());
        });
    root_->Append(box);
    show();
    // Drops whatever was raised while the page was being shown, so that the checks below see the
    // edits alone.
    seen.clear();
    auto* edit = widget<QLineEdit>("tbxQtvMnID1");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("01"));

    edit->setFocus();
    // Puts the cursor behind the last character, so that Backspace turns "01" into "0".
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(box->Text(), u"0");
    EXPECT_TRUE(seen.empty()) << "TextChanged is queued, not raised inside the edit";
    QTest::keyClicks(edit, QStringLiteral("5"));
    EXPECT_EQ(box->Text(), u"05");
    pump(*qt_);
    // Two edits queue two events, but the handler reads the text when it runs, after both edits.
    // That gives "05" twice and not "0" followed by "05".
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"05", u"05"}));

    // The logic's text reaches the widget, and raises TextChanged once: the widget does not send
    // it back as an edit.
    seen.clear();
    box->Text(u"07");
    EXPECT_EQ(edit->text(), QStringLiteral("07"));
    pump(*qt_);
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"07"}));

    // Full-width and supplementary characters arrive unchanged.
    seen.clear();
    edit->selectAll();
    QInputMethodEvent input;
    // The second character lies outside the basic plane and takes two UTF-16 units, so code that
    // handles one unit at a time would split it.
    input.setCommitString(QStringLiteral("０😀"));
    QApplication::sendEvent(edit, &input);
    EXPECT_EQ(box->Text(), u"０😀");
}

TEST_F(RendererTest, AChangeMadeOffTheUiThreadIsShownFromTheUiThread) {
    auto text = named<TextBlock>(u"far");
    text->Width(100);
    text->Height(20);
    root_->Append(text);
    show();
    // Joined at once, so the setter has finished and the captured reference cannot outlive the
    // test. What remains is the update of the widget, which has to wait for the UI thread.
    std::thread([&text] { text->Text(u"from afar"); }).join();
    auto* label = widget<QLabel>("far");
    ASSERT_NE(label, nullptr);
    // Lets the UI thread take over the change; the label is read after this, not before.
    pump(*qt_);
    EXPECT_EQ(label->text(), QStringLiteral("from afar"));
}

} // namespace
