// Preloaded into a Qt widgets program by bench/run: reports its painted frames from outside it.
// SPDX-License-Identifier: MIT
//
// The program and the baselines are measured the same way without a line of measuring code in
// either: LD_PRELOAD brings this library in, and a Qt start-up routine puts an event filter on
// the application. What it does is chosen by the environment:
//
//   LM_BENCH_OUT=<file>          where the report lines go (appended); standard output without it
//   LM_BENCH_FIRST_FRAME=1       after the first frame of the window is painted and flushed:
//                                "first-frame <ns>", "widgets <n>" and "focus <name>", then the
//                                process ends at once
//   LM_BENCH_CLICK=<name>        LM_BENCH_CLICK_AFTER_MS after the first frame (default 500), clicks
//                                the button of that object name: "clicked <ns> <name>"
//   LM_BENCH_WATCH=<name>        for every frame in which the label of that object name was painted
//                                with a text other than the last one reported: "text <ns> <text>"
//   LM_BENCH_DUMP=1              with the first frame, one "widget ..." line per widget of the window
//
// Times are CLOCK_MONOTONIC in nanoseconds, the clock Python's time.monotonic_ns() reads.
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::int64_t now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

QString env_text(const char* name) {
    const char* value = std::getenv(name);
    return value ? QString::fromLocal8Bit(value) : QString();
}

class FrameProbe final : public QObject {
public:
    FrameProbe()
        : first_frame_exit_(!env_text("LM_BENCH_FIRST_FRAME").isEmpty()),
          dump_(!env_text("LM_BENCH_DUMP").isEmpty()), click_(env_text("LM_BENCH_CLICK")),
          watch_(env_text("LM_BENCH_WATCH")) {
        bool ok = false;
        int after = env_text("LM_BENCH_CLICK_AFTER_MS").toInt(&ok);
        click_after_ms_ = ok ? after : 500;
        QByteArray out = qgetenv("LM_BENCH_OUT");
        out_ = out.isEmpty() ? STDOUT_FILENO
                             : ::open(out.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }

    bool active() const { return first_frame_exit_ || dump_ || !click_.isEmpty() || !watch_.isEmpty(); }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Paint:
            if (frame_open_) {
                painted_ = true;
                if (!watch_.isEmpty() && object->objectName() == watch_)
                    if (auto* label = qobject_cast<QLabel*>(object))
                        painted_text_ = label->text();
            }
            return false;
        case QEvent::UpdateRequest:
            // Widgets paint their window when it gets this event (or an expose); the backing
            // store is flushed before the event returns.
            if (object->isWidgetType() && static_cast<QWidget*>(object)->isWindow())
                return deliver_frame(object, event);
            if (object->isWindowType())
                return deliver_frame(object, event);
            return false;
        case QEvent::Expose:
            if (object->isWindowType())
                return deliver_frame(object, event);
            return false;
        default:
            return false;
        }
    }

private:
    // Delivers the event itself, so the frame's end is known: when this returns, every widget
    // that the frame repainted has painted and the result is flushed.
    bool deliver_frame(QObject* object, QEvent* event) {
        if (frame_open_)
            return false;
        frame_open_ = true;
        painted_ = false;
        painted_text_.clear();
        QCoreApplication::sendEvent(object, event);
        frame_open_ = false;
        if (painted_)
            frame_done(object);
        return true;
    }

    void frame_done(QObject* object) {
        const std::int64_t at = now_ns();
        if (!first_seen_) {
            first_seen_ = true;
            first_frame(object, at);
        }
        if (!painted_text_.isEmpty() && painted_text_ != reported_text_) {
            reported_text_ = painted_text_;
            line("text " + std::to_string(at) + " " + painted_text_.toStdString());
        }
    }

    void first_frame(QObject* object, std::int64_t at) {
        QWidget* window = nullptr;
        if (object->isWidgetType())
            window = static_cast<QWidget*>(object)->window();
        else if (auto* handle = qobject_cast<QWindow*>(object))
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->windowHandle() == handle)
                    window = top;
        if (first_frame_exit_ || dump_) {
            line("first-frame " + std::to_string(at));
            if (window) {
                const auto widgets = window->findChildren<QWidget*>();
                line("widgets " + std::to_string(widgets.size()));
                QWidget* focus = QApplication::focusWidget();
                line("focus " + (focus ? focus->objectName().toStdString() : std::string("-")));
                if (dump_)
                    for (QWidget* widget : widgets)
                        dump(widget);
            }
        }
        if (first_frame_exit_) {
            // Nothing after the first frame belongs to the start-up: no teardown is measured.
            ::_exit(0);
        }
        if (!click_.isEmpty()) {
            QTimer::singleShot(click_after_ms_, this, [this] {
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    if (auto* button = top->findChild<QAbstractButton*>(click_)) {
                        button->click();
                        line("clicked " + std::to_string(now_ns()) + " " + click_.toStdString());
                        return;
                    }
                }
                line("no-button " + click_.toStdString());
            });
        }
    }

    void dump(QWidget* widget) {
        const QRect g = widget->geometry();
        QString text;
        if (auto* label = qobject_cast<QLabel*>(widget))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            text = button->text();
        line("widget " + std::string(widget->metaObject()->className()) + " " +
             widget->objectName().toStdString() + " " + std::to_string(g.x()) + "," + std::to_string(g.y()) +
             "," + std::to_string(g.width()) + "," + std::to_string(g.height()) +
             " px=" + std::to_string(widget->font().pixelSize()) +
             " w=" + std::to_string(widget->font().weight()) + " '" + text.toStdString() + "'");
    }

    void line(std::string text) {
        text += '\n';
        // One write per line: lines of several writers (and a process that ends) never interleave.
        [[maybe_unused]] auto written = ::write(out_, text.data(), text.size());
    }

    const bool first_frame_exit_;
    const bool dump_;
    const QString click_;
    const QString watch_;
    int click_after_ms_ = 500;
    int out_ = STDOUT_FILENO;
    bool frame_open_ = false;
    bool painted_ = false;
    bool first_seen_ = false;
    QString painted_text_;
    QString reported_text_;
};

void install_probe() {
    auto* probe = new FrameProbe();
    if (!probe->active()) {
        delete probe;
        return;
    }
    probe->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(probe);
}

// Runs as the library is loaded, before the program's main: Qt calls the routine once the
// application object exists.
[[maybe_unused]] const bool registered = [] {
    qAddPreRoutine(install_probe);
    return true;
}();

} // namespace
