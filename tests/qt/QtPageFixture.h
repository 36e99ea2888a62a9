// The real page in the Qt backend's window, offscreen, on a scripted radio and a virtual clock.
// SPDX-License-Identifier: MIT
#pragma once

#include "QtFixture.h"

#include "monitor/MainPage.h"
#include "platform/appmodel/Frame.h"
#include "platform/testing/TestBackend.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class QtPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A first start: nothing stored yet.
        QFile::remove(platform::qt::QtSettingsStore::default_file());
        start();
    }
    void TearDown() override { stop(); }

    void start() {
        radio_ = std::make_unique<platform::testing::ScriptedAdvertiser>();
        clock_ = std::make_unique<platform::testing::VirtualClock>();
        platform::qt::QtBackendOptions options;
        options.bluetooth = radio_.get();
        options.timers = clock_.get();
        options.single_instance = false;
        options.system_sleep = false;
        qt_ = std::make_unique<platform::qt::QtBackend>(qt_testing::fake_argc(), qt_testing::fake_argv(),
                                                        options);
        page_ = qt_testing::show_main_page(*qt_, frame_);
        ASSERT_NE(page_, nullptr);
        pump();
    }

    // The page goes while the backend it uses is still there; waits still open (a capture's
    // delays, messages) are run out first, so no coroutine stays suspended on a page that is gone.
    void stop() {
        if (qt_ && page_) {
            for (int round = 0; round < 14; ++round) {
                while (close_message()) {
                }
                advance(std::chrono::milliseconds(500));
            }
        }
        if (qt_)
            qt_->host().set_window_content(nullptr);
        page_.reset();
        frame_.reset();
        qt_.reset();
        clock_.reset();
        radio_.reset();
    }

    void restart() {
        stop();
        start();
    }

    void pump() { qt_testing::pump(*qt_); }

    // Moves virtual time on, firing each timer and delay when due and letting the event loop
    // serve what they post, the way real time would interleave them.
    void advance(std::chrono::milliseconds span) {
        auto target = clock_->now() + span;
        while (clock_->fire_next(target))
            pump();
        clock_->set_now(target);
        pump();
    }

    void advertise(const std::u16string& name) { radio_->advertise(name); }

    QWidget& window() { return qt_->host().window(); }

    template <typename W> W* widget(std::u16string_view name) {
        auto* found = window().findChild<W*>(qt_testing::qs(name));
        EXPECT_NE(found, nullptr) << qt_testing::qs(name).toStdString();
        return found;
    }

    std::u16string label_text(std::u16string_view name) {
        auto* label = widget<QLabel>(name);
        return label ? label->text().toStdU16String() : u"<none>";
    }
    QColor label_colour(std::u16string_view name) {
        auto* label = widget<QLabel>(name);
        return label ? label->palette().color(QPalette::WindowText) : QColor();
    }

    // A user's click in the middle of the named control.
    void click(std::u16string_view name) {
        auto* target = widget<QWidget>(name);
        if (target)
            QTest::mouseClick(target, Qt::LeftButton);
        pump();
    }

    // Replaces the entry's text the way a user does: select all, then type.
    void type_into(std::u16string_view name, const QString& text) {
        auto* edit = widget<QLineEdit>(name);
        if (!edit)
            return;
        edit->setFocus();
        edit->selectAll();
        // Committed through the input method, as a Japanese input method delivers what it typed.
        QInputMethodEvent input;
        input.setCommitString(text);
        QApplication::sendEvent(edit, &input);
        pump();
    }

    // Message boxes open now, oldest first.
    static std::vector<QMessageBox*> messages() {
        std::vector<QMessageBox*> boxes;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                boxes.push_back(box);
        return boxes;
    }

    // Presses the close button of an open message box; false when none is open.
    bool close_message() {
        auto boxes = messages();
        if (boxes.empty())
            return false;
        QAbstractButton* close = boxes.front()->button(QMessageBox::Close);
        if (close == nullptr)
            return false;
        QTest::mouseClick(close, Qt::LeftButton);
        pump();
        return true;
    }

    std::optional<std::u16string> stored(const std::u16string& key) { return qt_->settings().get(key); }

    std::unique_ptr<platform::testing::ScriptedAdvertiser> radio_;
    std::unique_ptr<platform::testing::VirtualClock> clock_;
    std::unique_ptr<platform::qt::QtBackend> qt_;
    std::shared_ptr<platform::appmodel::Frame> frame_;
    std::shared_ptr<Quorvane::MainPage> page_;
};
