// The hand-written Qt widgets window that bench/run measures the program against: the page's
// kinds and number of widgets, placed by absolute geometry, with no markup, no element tree and
// no layout pass.
// SPDX-License-Identifier: MIT
//
// bench_window            the window in standby: the ID box focused (its cursor blinks), and a
//                         200 ms and a 2 s timer with nothing to do
// bench_window --measure  the same, and a minimal subscriber on the system bus: every
//                         advertisement of sensor 01 is parsed on the bus thread, and five times a
//                         second the two value texts are set and the two bubbles moved
#include "DeviceSignal.h"

#include <sdbus-c++/sdbus-c++.h>

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace {

// A vial, a bubble part or the division marker: a rounded rectangle, filled and outlined.
class Shape final : public QWidget {
public:
    // The geometry is in the parent's coordinates. Siblings made later are painted above earlier
    // ones, so the order of construction is the stacking order. Mouse events pass through to
    // whatever lies underneath.
    Shape(QWidget* parent, QRect geometry, QColor fill, QColor stroke, qreal stroke_width, qreal radius)
        : QWidget(parent), fill_(fill), stroke_(stroke), stroke_width_(stroke_width), radius_(radius) {
        setGeometry(geometry);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A stroke is centred on its path, so half its width falls outside it. Moving the path in
        // by that half (0.75 for a 1.5 stroke) keeps the whole outline inside the widget, which
        // would otherwise clip it.
        const qreal inset = stroke_width_ / 2;
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius_, radius_);
        if (fill_.alpha() > 0)
            painter.fillPath(path, fill_);
        // Zero has to be skipped here: Qt treats a pen of width 0 as a one-pixel cosmetic pen, not
        // as no line.
        if (stroke_width_ > 0) {
            QPen pen(stroke_);
            pen.setWidthF(stroke_width_);
            painter.strokePath(path, pen);
        }
    }

private:
    QColor fill_, stroke_;
    qreal stroke_width_, radius_;
};

// The two scales: 36 black lines, long ones at the ends and at the bubble's zero marks.
class Scales final : public QWidget {
public:
    explicit Scales(QWidget* parent) : QWidget(parent) {
        // The widget covers the whole window, so the numbers in paintEvent are window coordinates
        // and match those given to the vials and bubbles.
        setGeometry(0, 0, 1040, 700);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        auto line = [&painter](qreal x0, qreal y0, qreal x1, qreal y1, qreal width) {
            QPen pen(Qt::black);
            pen.setWidthF(width);
            // A pen's default square cap would lengthen a line by half its width at both ends, 1.5
            // pixels for the wide marks; the flat cap stops at the given points.
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            painter.drawLine(QPointF(x0, y0), QPointF(x1, y1));
        };
        // These must agree with the rest of the window: 210 is the bubble's length, and 16 pixels
        // is one division in Window::offset.
        constexpr int bubble = 210, tick = 60, overhang = 15, step = 16;
        for (int i = 0; i <= 7; ++i)
            line(140 + step * i, 420, 140 + step * i, 420 + tick, i == 0 ? 3 : 1);
        for (int i = 3; i <= 10; ++i)
            line(140 + bubble + step * i, 420, 140 + bubble + step * i, 420 + tick, i == 10 ? 3 : 1);
        // The zero marks lie under the resting bubble's two ends: 140 + 16 * 5 = 220 is its left
        // edge and 220 + 210 = 430 its right one. They run from 405 to 495, over the thin ticks
        // already drawn at the same places.
        for (int x : {140 + step * 5, 140 + step * 5 + bubble})
            line(x, 420 - overhang, x, 420 + tick + overhang, 3);
        for (int i = 0; i <= 7; ++i)
            line(300, 265 + step * i, 300 + tick, 265 + step * i, i == 0 ? 3 : 1);
        for (int i = 3; i <= 10; ++i)
            line(300, 265 + bubble + step * i, 300 + tick, 265 + bubble + step * i, i == 10 ? 3 : 1);
        // The same for the upright bubble: 265 + 80 = 345 is its top and 555 its bottom.
        for (int y : {265 + step * 5, 265 + step * 5 + bubble})
            line(300 - overhang, y, 300 + tick + overhang, y, 3);
    }
};

// Draws a pixmap as large as fits its box, with its proportions kept and centred. A pixmap that
// could not be loaded is null and leaves the box empty.
class Picture final : public QWidget {
public:
    Picture(QWidget* parent, QRect geometry, QPixmap pixmap) : QWidget(parent), pixmap_(std::move(pixmap)) {
        setGeometry(geometry);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (pixmap_.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // A 100 by 50 picture in a 40 by 40 box becomes 40 by 20, drawn 10 pixels from the top.
        // The target is in device-independent units, while the source rectangle below is in the
        // pixmap's own pixels.
        QSizeF drawn = pixmap_.deviceIndependentSize().scaled(size(), Qt::KeepAspectRatio);
        painter.drawPixmap(
            QRectF(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn), pixmap_,
            QRectF(pixmap_.rect()));
    }

private:
    QPixmap pixmap_;
};

// One label of the page. The text is UTF-8, the font size is in pixels, and the name becomes the
// Qt object name, by which the constructor finds the labels it treats specially.
struct Text {
    const char* text;
    QRect geometry;
    int pixels;
    bool bold;
    const char* name = "";
    bool right = false;
};

// The page's texts with their sizes and weights, where the page puts them.
constexpr std::array kTexts = {
    Text{"X", {76, 432, 21, 31}, 26, true},
    Text{"Y", {319, 192, 20, 31}, 26, true},
    Text{"測定待機中", {300, 20, 130, 31}, 26, true, "tblkStatus"},
    Text{"本体ID", {866, 24, 50, 19}, 16, false},
    Text{"X", {550, 100, 24, 35}, 30, true},
    Text{"----", {590, 84, 250, 66}, 52, true, "TboxQtv1", true},
    Text{"零点", {860, 90, 24, 14}, 12, false},
    Text{"----", {860, 108, 24, 19}, 16, false, "TBlkSZ1"},
    Text{"Y", {550, 172, 23, 35}, 30, true},
    Text{"----", {590, 156, 250, 66}, 52, true, "TboxQtv2", true},
    Text{"零点", {860, 162, 24, 14}, 12, false},
    Text{"----", {860, 180, 24, 19}, 16, false, "TBlkSZ2"},
    Text{"[mm/m]", {940, 140, 81, 24}, 20, false, "tblkUnit"},
    Text{"温度", {550, 238, 36, 21}, 18, false},
    Text{"--- ", {610, 230, 80, 33}, 28, false, "tblkTherm", true},
    Text{"℃", {696, 238, 21, 21}, 18, false},
    Text{"1目盛", {550, 276, 43, 19}, 16, false},
    Text{"角度", {550, 322, 30, 18}, 15, false},
    Text{"勾配", {550, 391, 30, 18}, 15, false},
    Text{"零点設定", {550, 446, 64, 19}, 16, false},
    Text{"X", {550, 476, 14, 21}, 18, true},
    Text{"----", {634, 476, 70, 19}, 16, false, "tblkSz1F", true},
    Text{"----", {768, 476, 70, 19}, 16, false, "tblkSz1R", true},
    Text{"----", {942, 476, 70, 19}, 16, false, "tblkSzVal1", true},
    Text{"Y", {550, 520, 15, 21}, 18, true},
    Text{"----", {634, 520, 70, 19}, 16, false, "tblkSz2F", true},
    Text{"----", {768, 520, 70, 19}, 16, false, "tblkSz2R", true},
    Text{"----", {942, 520, 70, 19}, 16, false, "tblkSzVal2", true},
    Text{"Bluetooth LE 傾斜センサー", {24, 608, 153, 14}, 12, false, "tboxAD"},
    Text{"----", {692, 655, 340, 17}, 14, false, "tblkLogPath"},
};

// One row for either kind of button; the table it stands in decides whether it becomes a push
// button or a radio button.
struct ButtonSpec {
    const char* text;
    QRect geometry;
    int pixels;
    bool bold;
    const char* name;
};

constexpr std::array kButtons = {
    ButtonSpec{"F", {578, 470, 50, 34}, 14, false, "btnSz1F"},
    ButtonSpec{"R", {712, 470, 50, 34}, 14, false, "btnSz1R"},
    ButtonSpec{"Set/Clr", {846, 470, 90, 34}, 14, false, "btnSz1SetClr"},
    ButtonSpec{"F", {578, 514, 50, 34}, 14, false, "btnSz2F"},
    ButtonSpec{"R", {712, 514, 50, 34}, 14, false, "btnSz2R"},
    ButtonSpec{"Set/Clr", {846, 514, 90, 34}, 14, false, "btnSz2SetClr"},
    ButtonSpec{"測定", {550, 585, 140, 50}, 20, true, "btnMsr"},
    ButtonSpec{"保存", {702, 585, 140, 50}, 20, false, "btnSave"},
    ButtonSpec{"Logファイル", {550, 647, 130, 36}, 14, false, "btnLogFldrSet"},
};

// Radio buttons with the same parent exclude one another by default, so these six form a single
// group across both rows. None starts checked.
constexpr std::array kRadios = {
    ButtonSpec{"0.1 deg", {595, 317, 115, 32}, 15, false, "RBtn_01d"},
    ButtonSpec{"0.5 deg", {715, 317, 115, 32}, 15, false, "RBtn_05d"},
    ButtonSpec{"1.0 deg", {835, 317, 115, 32}, 15, false, "RBtn_10d"},
    ButtonSpec{"0.1 mm/m", {595, 386, 115, 32}, 15, false, "RBtn_01m"},
    ButtonSpec{"0.2 mm/m", {715, 386, 115, 32}, 15, false, "RBtn_02m"},
    ButtonSpec{"0.5 mm/m", {835, 386, 115, 32}, 15, false, "RBtn_05m"},
};

// The value is 0xAARRGGBB. fromRgba keeps the alpha byte, which QColor's constructor from a QRgb
// ignores: 0x99 gives 153 of 255, about 60 percent opaque.
QColor argb(std::uint32_t value) {
    return QColor::fromRgba(value);
}

// Builds the page in its constructor and then changes it through show_reading. The child widgets
// belong to this window through Qt's parent link, so the pointers kept below do not own them.
class Window final : public QWidget {
public:
    Window() {
        setFixedSize(1040, 700);
        setAutoFillBackground(true);
        QPalette white = palette();
        white.setColor(QPalette::Window, Qt::white);
        setPalette(white);

        // Each distinct font once, all from the one family that has the Japanese glyphs.
        std::map<std::pair<int, bool>, QFont> fonts;
        // try_emplace adds an empty entry for a new size and weight, which is then filled from the
        // application font; later requests for the pair get a copy sharing the same data. The
        // application font must therefore be set before a Window is made.
        auto font = [&fonts](int pixels, bool bold) {
            auto [it, added] = fonts.try_emplace({pixels, bold});
            if (added) {
                it->second = QApplication::font();
                it->second.setPixelSize(pixels);
                it->second.setBold(bold);
            }
            return it->second;
        };

        const QColor vial = argb(0xFFF1F6FA), vial_edge = argb(0xFF90A4AE), bubble_edge = argb(0xFF546E7A);
        new Shape(this, {102, 400, 446, 100}, vial, vial_edge, 1.5, 10);
        new Shape(this, {280, 227, 100, 446}, vial, vial_edge, 1.5, 10);
        new Scales(this);
        // At rest the bubble starts at 220, the base that show_reading adds its offset to. Change
        // the two together, along with the zero marks in Scales.
        x_bubble_ = new Shape(this, {220, 420, 210, 60}, Qt::transparent, bubble_edge, 1.5, 8);
        new Shape(this, {223, 423, 100, 54}, argb(0x99A1D6FB), Qt::transparent, 0, 6);
        new Shape(this, {324, 423, 100, 54}, argb(0x99A1D6FB), Qt::transparent, 0, 6);
        y_bubble_ = new Shape(this, {300, 345, 60, 210}, Qt::transparent, bubble_edge, 1.5, 8);
        new Shape(this, {303, 348, 54, 100}, argb(0xFFFDE7BD), Qt::transparent, 0, 6);
        new Shape(this, {303, 450, 54, 100}, argb(0xFFFDE7BD), Qt::transparent, 0, 6);
        new Shape(this, {585, 371, 380, 62}, argb(0x201E5AA8), argb(0xFF1E5AA8), 2, 6);

        // LM_BENCH_IMAGES_DIR must be a string literal, because it is joined to the slash at
        // compile time.
        const QString images = QStringLiteral(LM_BENCH_IMAGES_DIR "/");
        const QPixmap blank(images + QStringLiteral("DmyClr.gif"));
        new Picture(this, {20, 10, 240, 56}, QPixmap(images + QStringLiteral("Logo.png")));
        new Picture(this, {760, 14, 40, 40}, blank);
        new Picture(this, {806, 14, 40, 40}, blank);
        new Picture(this, {20, 540, 200, 64}, QPixmap(images + QStringLiteral("Sensor.png")));

        for (const Text& spec : kTexts) {
            auto* label = new QLabel(QString::fromUtf8(spec.text), this);
            label->setObjectName(QString::fromUtf8(spec.name));
            label->setGeometry(spec.geometry);
            label->setFont(font(spec.pixels, spec.bold));
            label->setAlignment((spec.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            // The names are compared as text, since comparing the char pointers would not be
            // reliable. show_reading uses both labels without a null check, so kTexts must keep an
            // entry for each of these names.
            if (std::string_view(spec.name) == "TboxQtv1")
                x_text_ = label;
            else if (std::string_view(spec.name) == "TboxQtv2")
                y_text_ = label;
        }
        QPalette green = palette();
        green.setColor(QPalette::WindowText, argb(0xFF008000));
        // The result is used unchecked, so this has to follow the loop that makes the labels, and
        // the name must stay in kTexts. QLabel draws its text in the WindowText colour, the one
        // role changed in the copied palette.
        findChild<QLabel*>(QStringLiteral("tblkStatus"))->setPalette(green);
        QPalette grey = palette();
        grey.setColor(QPalette::WindowText, argb(0xFF546E7A));
        findChild<QLabel*>(QStringLiteral("tboxAD"))->setPalette(grey);

        // Button appears in no argument and cannot be deduced, which is why the calls below name
        // it explicitly.
        auto place = [&font, this]<typename Button>(const auto& specs) {
            for (const ButtonSpec& spec : specs) {
                auto* button = new Button(QString::fromUtf8(spec.text), this);
                button->setObjectName(QString::fromUtf8(spec.name));
                button->setGeometry(spec.geometry);
                button->setFont(font(spec.pixels, spec.bold));
            }
        };
        place.template operator()<QPushButton>(kButtons);
        place.template operator()<QRadioButton>(kRadios);

        id_ = new QLineEdit(this);
        id_->setObjectName(QStringLiteral("tbxQtvMnID1"));
        id_->setGeometry(936, 16, 70, 36);
        id_->setFont(font(18, false));
        id_->setMaxLength(2);
        id_->setText(QStringLiteral("01"));
        // The window is not shown yet, so Qt remembers this choice and gives the box the focus
        // once the window becomes active. The text in the box is not read: on_properties_changed
        // has "01" written into it.
        id_->setFocus();
    }

    // Shows the newest reading of each axis: the value in mm/m and the bubble moved by its
    // number of 0.05 mm/m divisions, 16 pixels each, at most seven.
    void show_reading(std::int32_t x, std::int32_t y) {
        // Call this on the UI thread, the one thread Qt allows to touch widgets. Both values are
        // in hundredths of a mm/m.
        x_text_->setText(hundredths(x));
        y_text_->setText(hundredths(y));
        x_bubble_->move(220 + offset(x), 420);
        // Screen y grows downwards, so the offset is subtracted and a positive reading gives a
        // smaller y.
        y_bubble_->move(300, 345 - offset(y));
    }

private:
    // Takes the sign off first, because -5 / 100 is 0 and would lose it: -5 gives "-0.05" and
    // -1234 gives "-12.34". Values come from five-character fields, so the magnitude is at most
    // 99999 and the negation cannot overflow.
    static QString hundredths(std::int32_t v) {
        const std::int32_t magnitude = v < 0 ? -v : v;
        return QString::asprintf("%s%d.%02d", v < 0 ? "-" : "", magnitude / 100, magnitude % 100);
    }

    // Turns hundredths of a mm/m into pixels. 12 is 2.4 divisions, or 38.4 pixels, cut to 38; -12
    // gives -38, as the cast truncates towards zero. 40 would be 8 divisions and is held at 7,
    // giving 112.
    static int offset(std::int32_t v) {
        float divisions = static_cast<float>(v) / 5.0f;
        divisions = divisions > 7.0f ? 7.0f : divisions < -7.0f ? -7.0f : divisions;
        return static_cast<int>(divisions * 16.0f);
    }

    QLabel* x_text_ = nullptr;
    QLabel* y_text_ = nullptr;
    QWidget* x_bubble_ = nullptr;
    QWidget* y_bubble_ = nullptr;
    QLineEdit* id_ = nullptr;
};

// The newest reading of sensor 01, handed from the bus thread to the UI thread.
struct Latest {
    std::mutex mutex;
    // Empty means nothing has arrived since the UI last looked. A new reading overwrites one not
    // yet taken, so there is no queue to grow when signals come faster than the timer. Access it
    // with the mutex held.
    std::optional<std::pair<std::int32_t, std::int32_t>> reading;
};

// Reads the whole text as a signed decimal number, or returns nothing. from_chars accepts a minus
// but not a plus, hence the skip: "+0012" gives 12 and "-0005" gives -5. Empty text fails, and so
// does "12 34", where parsing stops at the space.
std::optional<std::int32_t> field(std::string_view text) {
    std::int32_t value = 0;
    const char* first = text.data();
    if (!text.empty() && text.front() == '+')
        ++first;
    auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Keeps sensor 01's tilt from the Name of a device's PropertiesChanged.
void on_properties_changed(sdbus::Message& message, Latest& latest) {
    auto properties = bench::read_device_properties(message);
    // A signal that carries an RSSI without a Name holds no tilt and is passed over.
    if (!properties || !properties->name)
        return;
    const std::string_view text(*properties->name);
    // The length is tested first so that the fixed positions below are sure to exist; substr
    // throws when it starts past the end. A name beginning "QTV01+0012-0005" and followed by five
    // more characters gives x = 12 and y = -5; those last five are not read.
    if (text.size() != 20 || text.substr(0, 3) != "QTV" || text.substr(3, 2) != "01")
        return;
    auto x = field(text.substr(5, 5));
    auto y = field(text.substr(10, 5));
    // Both axes must parse, so a half-readable name leaves the previous reading in place.
    if (!x || !y)
        return;
    // Locked after the parsing, so the UI thread waits at most for this assignment.
    std::lock_guard lock(latest.mutex);
    latest.reading = std::pair{*x, *y};
}

} // namespace

int main(int argc, char** argv) {
    // Read before QApplication is constructed, which removes the options it recognises from argv.
    // The switch counts only as the first argument.
    const bool measure = argc > 1 && std::string_view(argv[1]) == "--measure";
    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(LM_BENCH_IMAGES_DIR "/level-monitor.png")));
    // Must come before the Window, whose constructor copies this font for its labels and buttons.
    QApplication::setFont(QFont(QStringLiteral("IPAGothic")));

    Window window;
    // The match's handler keeps a reference to this on the bus thread. Being declared before bus
    // and match, it is destroyed after them.
    Latest latest;
    std::unique_ptr<sdbus::IConnection> bus;
    sdbus::Slot match;
    if (measure) {
        try {
            bus = sdbus::createSystemBusConnection();
            // The rule lets through property changes of any BlueZ object under this path;
            // read_device_properties then drops those that are not of the Device1 interface.
            match =
                bus->addMatch("type='signal',sender='org.bluez',interface='org.freedesktop.DBus.Properties',"
                              "member='PropertiesChanged',path_namespace='/org/bluez'",
                              [&latest](sdbus::Message& message) {
                                  // A message that cannot be read is dropped here, so the
                                  // exception does not travel up into the event loop that called
                                  // the handler.
                                  try {
                                      on_properties_changed(message, latest);
                                  } catch (const sdbus::Error&) {
                                  }
                              });
            // Runs the loop on a thread of its own, as this thread is about to be taken by Qt's.
            // From here on latest is shared between the two.
            bus->enterEventLoopAsync();
        } catch (const sdbus::Error& error) {
            std::fprintf(stderr, "bench_window: %s\n", error.what());
            return 1;
        }
    }

    QTimer fast;
    QObject::connect(&fast, &QTimer::timeout, &window, [&] {
        if (!measure)
            return;
        std::optional<std::pair<std::int32_t, std::int32_t>> reading;
        {
            // The lock covers just the swap, so the bus thread is not held up while widgets
            // change. Swapping with an empty optional also clears the shared one, so a reading is
            // shown once and a tick without news changes nothing.
            std::lock_guard lock(latest.mutex);
            reading.swap(latest.reading);
        }
        if (reading)
            window.show_reading(reading->first, reading->second);
    });
    fast.start(200);
    QTimer slow;
    QObject::connect(&slow, &QTimer::timeout, &window, [] {});
    slow.start(2000);

    window.show();
    // Asks for the window to become active, which is what brings the ID box its focus and blinking
    // cursor.
    window.activateWindow();
    const int result = QApplication::exec();
    // Null in standby, where no connection was opened.
    if (bus) {
        // The bus thread goes before the match it calls.
        bus->leaveEventLoop();
        match.reset();
    }
    return result;
}
