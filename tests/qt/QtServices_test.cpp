// The Qt backend's services: settings, messages, picker, UI queue, timers, single instance, folders.
// SPDX-License-Identifier: MIT
#include "ProbeHex.h"
#include "QtFixture.h"

#include "platform/appmodel/Application.h"
#include "platform/qt/PackageFolder.h"
#include "platform/qt/QtText.h"
#include "platform/qt/SingleInstanceGuard.h"
#include "platform/testing/TestBackend.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using platform::qt::QtBackend;
using qt_testing::pump;
using qt_testing::qs;
using qt_testing::to_hex;

// What one run of the probe program left behind: its exit status and everything it printed on each
// stream.
struct ProbeResult {
    // Stays -1 unless the probe ended normally, so a crash can't pass for the status 0 the tests
    // ask for.
    int status = -1;
    std::string out, err;
};

// Starts the probe as a separate process and blocks until it ends, for at most a minute. The wait
// is checked with EXPECT because ASSERT returns without a value and so can't be used in a function
// that returns one.
ProbeResult run_probe(const QStringList& arguments) {
    QProcess probe;
    probe.start(QStringLiteral(LM_QT_PROBE), arguments);
    EXPECT_TRUE(probe.waitForFinished(60000)) << "the probe did not end";
    // An exit code means something only after a normal exit, so a crash is turned into -1 here.
    return {probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1,
            probe.readAllStandardOutput().toStdString(), probe.readAllStandardError().toStdString()};
}

// Gives each test a fresh backend that starts without a settings file. Tests reach the services
// through qt_ or platform::backend(), and find the windows these open by searching Qt's top-level
// widgets.
class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before the backend is built: a settings store reads its file on construction,
        // so values left by an earlier test would otherwise be loaded. When there is no file the
        // call just returns false.
        QFile::remove(platform::qt::QtSettingsStore::default_file());
        platform::qt::QtBackendOptions options;
        // Off here so that these tests don't depend on who holds the guard; the SingleInstance
        // test below leaves it on.
        options.single_instance = false;
        options.system_sleep = false;
        qt_ = std::make_unique<QtBackend>(qt_testing::fake_argc(), qt_testing::fake_argv(), options);
    }
    // Harmless when the test has already reset the backend itself, as the periodic timer test
    // does.
    void TearDown() override { qt_.reset(); }

    // The pointers are borrowed, not owned. Hidden boxes are left out, because a closed one can
    // stay in Qt's list until it is deleted.
    static std::vector<QMessageBox*> open_messages() {
        std::vector<QMessageBox*> boxes;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                boxes.push_back(box);
        return boxes;
    }
    // Returns the first visible file dialog, or null when none is open, so callers check it before
    // use.
    static QFileDialog* open_picker() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible())
                return dialog;
        return nullptr;
    }

    // Owns the backend for the length of one test.
    std::unique_ptr<QtBackend> qt_;
};

// --- Settings ------------------------------------------------------------------------------------

TEST_F(ServicesTest, SettingsLiveInTheUsersConfigFolder) {
    QString expected =
        qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/level-monitor/level-monitor.ini");
    EXPECT_EQ(qt_->settings().file_name(), expected);
    // The value is read back before any flush, so the answer can't depend on the file having been
    // written.
    qt_->settings().set(u"Munit", u"[mm/m]");
    EXPECT_EQ(qt_->settings().get(u"Munit"), u"[mm/m]") << "read back at once";
    // The file is written on another thread, so looking for it without this flush would be a race.
    qt_->settings().flush();
    EXPECT_TRUE(QFile::exists(expected)) << "written by the store's own thread";
}

// Writes all the texts in one probe process and reads them in a second one, so that the settings
// file is the only way a value can travel between them. Each text is there for a form that an INI
// file, QSettings or a UTF-16 conversion might change.
TEST_F(ServicesTest, EveryTextWrittenByOneProcessIsReadExactlyByTheNext) {
    const std::u16string values[] = {
        u"  [deg]",    // blanks at the start survive
        u"trailing  ", // and at the end
        u"",           // empty is not absent
        u"[mm/m]",
        u"10.0",
        u"-123",
        u"本体ＩＤ０１",                              // beyond ASCII
        u"😀",                                         // beyond the basic plane
        std::u16string{u'a', char16_t(0xD800), u'b'}, // a lone surrogate
        u"a,b",                                       // what INI files read as lists
        u"x;y#z",                                     // comment characters
        u"k=v",
        u"\"quoted\"",
        u"@ByteArray(x)", // what QSettings itself gives meaning to
        u"@@x",
        u"C:\\logs\\Tarvolk-G_Log.csv",
        u"line1\nline2\r\n\ttab",
        u"\uFEFF1", // a leading U+FEFF is a character, not a byte-order mark
        u"\uFFFE1", // nor is a leading U+FFFE a swapped one
        u"\uFEFF",
        u"\uFEFF\uFEFFx",
        u"x\uFEFF",
    };
    // The command's arguments are alternating keys and values for the set, and keys alone for the
    // get. All are passed as hex, because a lone surrogate or a line break would not come through
    // a command line or a line of output reliably.
    QStringList set{QStringLiteral("settings-set")};
    QStringList get{QStringLiteral("settings-get")};
    for (std::size_t i = 0; i < std::size(values); ++i) {
        // Index 0 gives KeyA, index 2 gives KeyC, and the last of the 22 values gets KeyV. More
        // than 26 values would run past the letter Z.
        std::u16string key = u"Key" + std::u16string(1, char16_t(u'A' + i));
        set << QString::fromStdString(to_hex(key)) << QString::fromStdString(to_hex(values[i]));
        get << QString::fromStdString(to_hex(key));
    }
    // Added after the loop, so its answer is the last line the probe prints.
    get << QString::fromStdString(to_hex(u"QtvMnID1")); // never written
    ASSERT_EQ(run_probe(set).status, 0);
    ProbeResult read = run_probe(get);
    ASSERT_EQ(read.status, 0) << read.err;

    // The probe answers with one line per key, in the order asked. Hex keeps a value with line
    // breaks in it on a single line.
    std::istringstream lines(read.out);
    std::string line;
    for (std::size_t i = 0; i < std::size(values); ++i) {
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line, "has value " + to_hex(values[i])) << "value " << i;
    }
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "lacks none") << "a key never written is absent";

    // This process reads the file the other one wrote, too.
    platform::qt::QtSettingsStore fresh;
    // KeyA is the first value and KeyC the third, the empty text. Comparing with u"" fails for an
    // absent key, so this tells an empty value from a missing one.
    EXPECT_EQ(fresh.get(u"KeyA"), u"  [deg]");
    EXPECT_EQ(fresh.get(u"KeyC"), u"");
    EXPECT_FALSE(fresh.get(u"QtvMnID1").has_value());
}

TEST_F(ServicesTest, ALaterWriteReplacesTheEarlierOneForTheNextProcess) {
    qt_->settings().set(u"QtvMnID1", u"01");
    qt_->settings().set(u"QtvMnID1", u"05");
    // The second process sees only what is in the file, so both writes must be there before it
    // starts.
    qt_->settings().flush();
    ProbeResult read =
        run_probe({QStringLiteral("settings-get"), QString::fromStdString(to_hex(u"QtvMnID1"))});
    // The whole output is compared, so a second line holding the earlier "01" would fail too.
    EXPECT_EQ(read.out, "has value " + to_hex(u"05") + "\n");
}

// Files the earlier program wrote: plain strings, and its byte-array form of a text with a lone
// surrogate. Both read back as they did.
TEST_F(ServicesTest, SettingsWrittenByTheEarlierFormReadBackAsBefore) {
    QString file = QString::fromStdString((qt_testing::private_dir("settings-old") / "old.ini").string());
    // A file left by an earlier run would mix its keys with the ones written below.
    QFile::remove(file);
    const std::u16string lone{u'a', char16_t(0xD800), u'b'};
    {
        // QSettings writes its pending changes when it is destroyed, so this block has to end
        // before the store below opens the file.
        QSettings old(file, QSettings::IniFormat);
        old.setValue(QStringLiteral("DivSences1"), QStringLiteral("1"));
        old.setValue(QStringLiteral("Munit"), QStringLiteral("  [deg]"));
        old.setValue(QStringLiteral("LogPath"), QStringLiteral("/home/a b/Documents/Tarvolk-G_Log.csv"));
        QByteArray units;
        // Each code unit is stored low byte first: 0x0061, 0xD800, 0x0062 become the six bytes 61
        // 00 00 D8 62 00. The store has to join them in the same order to get the text back.
        for (char16_t c : lone)
            units.append(static_cast<char>(c & 0xFF)).append(static_cast<char>(c >> 8));
        old.setValue(QStringLiteral("Lone"), units);
    }
    platform::qt::QtSettingsStore store(file);
    EXPECT_EQ(store.get(u"DivSences1"), u"1");
    EXPECT_EQ(store.get(u"Munit"), u"  [deg]");
    EXPECT_EQ(store.get(u"LogPath"), u"/home/a b/Documents/Tarvolk-G_Log.csv");
    EXPECT_EQ(store.get(u"Lone"), lone);
    EXPECT_FALSE(store.has(u"QtvMnID1"));
}

// What the settings file's faults do: each is logged once with its cause, the values set stay in
// force for the run, nothing is thrown, and once the file can be written every value set meanwhile
// reaches it.
TEST_F(ServicesTest, ASettingsFileThatCannotBeReadOrWrittenIsLoggedOnceAndTheRunGoesOn) {
    auto dir = qt_testing::private_dir("settings-faults");
    // One way to make the settings file unusable, with the words the log must give as its cause.
    // Both functions receive the path of the settings file itself.
    struct Fault {
        const char* name;
        std::function<void(const std::filesystem::path&)> make; // puts the fault in place
        std::function<void(const std::filesystem::path&)> mend;
        const char* read_cause;  // in the load's line; none when the load is not at fault
        const char* write_cause; // in the write's line
    };
    // The first fault makes a directory named level-monitor.ini, so loading and writing both fail.
    // The second makes "config" a plain file: the load merely finds no settings and logs nothing,
    // and only the write fails.
    const Fault faults[] = {
        {"a folder in place of the file", [](const auto& file) { std::filesystem::create_directories(file); },
         [](const auto& file) { std::filesystem::remove_all(file); }, "a folder stands in its place",
         "a folder stands in its place"},
        {"a file in place of its folder", [](const auto& file) { std::ofstream(file.parent_path()) << "x"; },
         [](const auto& file) { std::filesystem::remove(file.parent_path()); }, nullptr, "Not a directory"},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.name);
        auto file = dir / fault.name / "config" / "level-monitor.ini";
        // Clears what an earlier run left, then creates the folder only down to the fault's name.
        // "config" must not exist yet, since the second fault puts a plain file there.
        std::filesystem::remove_all(dir / fault.name);
        std::filesystem::create_directories(dir / fault.name);
        fault.make(file);
        // Has to exist before the store, which logs a failed load while it is being constructed. A
        // new log for each fault also lets the counts below start from zero.
        platform::testing::ScopedTestLog log;
        {
            platform::qt::QtSettingsStore store(qt_testing::qs(file.u16string()));
            auto read = log->matching("lm.settings", "cannot read the settings file");
            if (fault.read_cause) {
                ASSERT_EQ(read.size(), 1u);
                EXPECT_NE(read[0].message.find(fault.read_cause), std::string::npos) << read[0].message;
            } else {
                EXPECT_TRUE(read.empty());
            }
            // Two changes, each flushed, force two failing writes. With a single one, the check
            // for exactly one warning would not show that repeats are held back.
            EXPECT_NO_THROW({
                store.set(u"QtvMnID1", u"01");
                store.flush();
                store.set(u"Munit", u"  [deg]");
                store.flush();
            });
            auto written = log->matching("lm.settings", "cannot write the settings file");
            ASSERT_EQ(written.size(), 1u) << "once, not at every change";
            EXPECT_EQ(written[0].level, platform::log::Level::Warning);
            EXPECT_NE(written[0].message.find(file.string()), std::string::npos) << written[0].message;
            EXPECT_NE(written[0].message.find(fault.write_cause), std::string::npos) << written[0].message;
            EXPECT_EQ(store.get(u"QtvMnID1"), u"01") << "kept for the run";
            EXPECT_EQ(store.get(u"Munit"), u"  [deg]");

            // Mending alone writes nothing; the next change does. For the second fault the mend
            // leaves no "config" folder at all, so that write also has to create it.
            fault.mend(file);
            store.set(u"DivSences1", u"2");
            store.flush();
            EXPECT_EQ(log->matching("lm.settings", "is written again").size(), 1u);
        }
        // A new store, made after the first is gone, can know the values only from the file. The
        // first two were set while the fault was in place.
        platform::qt::QtSettingsStore next(qt_testing::qs(file.u16string()));
        EXPECT_EQ(next.get(u"QtvMnID1"), u"01") << "a change the fault held back reaches the file";
        EXPECT_EQ(next.get(u"Munit"), u"  [deg]");
        EXPECT_EQ(next.get(u"DivSences1"), u"2");
    }
}

TEST_F(ServicesTest, AMalformedSettingsFileIsLoggedAndWhatCanBeReadIsUsed) {
    auto file = qt_testing::private_dir("settings-malformed") / "level-monitor.ini";
    // The unclosed bracket comes after a good entry, so there is something left to read. The
    // temporary stream closes at the end of this statement, which puts the text on disk before the
    // store loads it.
    std::ofstream(file, std::ios::binary) << "[General]\nMunit=[mm/m]\n[broken\n";
    platform::testing::ScopedTestLog log;
    platform::qt::QtSettingsStore store(qt_testing::qs(file.u16string()));
    auto lines = log->matching("lm.settings", "malformed");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].message.find(file.string()), std::string::npos);
    EXPECT_EQ(store.get(u"Munit"), u"[mm/m]");
}

// --- Texts into Qt -------------------------------------------------------------------------------

const std::u16string kEdgeTexts[] = {
    u"\uFEFF1", u"\uFFFE1", u"\uFEFF", u"\uFFFE", u"1\uFEFF", u"", u"測定", {u'a', char16_t(0xDC00)},
};

TEST(QtText, EveryCodeUnitCrossesBothWaysAsItIs) {
    for (const auto& text : kEdgeTexts) {
        QString q = platform::qt::to_qstring(text);
        // The sizes must match before the loop, which indexes the QString by positions in the
        // original text.
        ASSERT_EQ(q.size(), static_cast<qsizetype>(text.size())) << to_hex(text);
        for (std::size_t i = 0; i < text.size(); ++i)
            EXPECT_EQ(q[static_cast<qsizetype>(i)].unicode(), text[i]) << to_hex(text) << " unit " << i;
        EXPECT_EQ(platform::qt::to_u16string(q), text) << to_hex(text);
    }
}

TEST_F(ServicesTest, AMessageShowsItsTextAsItIs) {
    for (const auto& text : kEdgeTexts) {
        platform::backend().dialogs->show_message(text, [] {});
        auto boxes = open_messages();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(platform::qt::to_u16string(boxes.front()->text()), text) << to_hex(text);
        // Each box is closed and the events are run before the next text, so that the next round
        // again finds exactly one box.
        boxes.front()->close();
        pump(*qt_);
    }
}

// --- Message boxes -------------------------------------------------------------------------------

TEST_F(ServicesTest, AMessageIsAModalBoxWithoutTitleAndOneCloseButton) {
    int closed = 0;
    qt_->host().window().show();
    // The call returns while the box is still open; the callback runs only once the user has
    // closed it, which the counter checks on both sides of the click.
    platform::backend().dialogs->show_message(u"測定値Logファイルを更新しました。", [&closed] { ++closed; });
    auto boxes = open_messages();
    ASSERT_EQ(boxes.size(), 1u) << "shown without waiting for the caller to return";
    QMessageBox* box = boxes.front();
    EXPECT_EQ(box->text(), QStringLiteral("測定値Logファイルを更新しました。"));
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_TRUE(box->windowTitle().isEmpty());
    EXPECT_TRUE(box->isModal() || box->windowModality() != Qt::NonModal);
    // An ASSERT, because the click below takes the first button of this list.
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(closed, 0);
    QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
    pump(*qt_);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(open_messages().empty());
}

// The UI thread sits in join() while the request is made, so show_message must return without
// waiting for that thread, or both would hang. The box appears when pump runs the queued work.
TEST_F(ServicesTest, AMessageAskedForOffTheUiThreadOpensOnIt) {
    std::atomic<int> closed{0};
    std::thread([&closed] {
        platform::backend().dialogs->show_message(u"x", [&closed] { ++closed; });
    }).join();
    pump(*qt_);
    auto boxes = open_messages();
    ASSERT_EQ(boxes.size(), 1u);
    // Escape closes it like its button.
    QTest::keyClick(boxes.front(), Qt::Key_Escape);
    pump(*qt_);
    EXPECT_EQ(closed.load(), 1);
}

// --- File picker ---------------------------------------------------------------------------------

TEST_F(ServicesTest, ThePickerOpensInDocumentsForOneExistingFileAndReportsTheChoice) {
    const auto& documents = qt_->locations().documents_dir;
    // The test's own Documents folder, named in its user-dirs.dirs.
    QDir expected(qEnvironmentVariable("XDG_CONFIG_HOME"));
    // The expected Documents folder stands beside the config folder, hence the step up to their
    // common parent.
    expected.cdUp();
    EXPECT_EQ(qs(documents.u16string()), expected.filePath(QStringLiteral("Documents")));
    auto log = documents / "Tarvolk-G_Log.csv";
    // The dialog accepts only an existing file, so the log has to be on disk before it is chosen.
    std::ofstream(log) << "TimeStamp,X_Val,Y_Val,Temp\n";

    const struct {
        const char* name;
        bool accept;
    } cases[] = {{"chosen", true}, {"cancelled", false}};
    for (const auto& c : cases) {
        // The outer optional tells whether the callback has run, the inner one what it reported: a
        // path, or nothing when the user cancelled. With a single optional, "cancelled" and "not
        // answered yet" would look alike.
        std::optional<std::optional<std::filesystem::path>> answer;
        platform::PickerRequest request;
        request.start_folder = documents;
        request.type_filter = {u"*"};
        platform::backend().picker->pick_single_file(request, [&answer](auto choice) { answer = choice; });
        QFileDialog* dialog = open_picker();
        ASSERT_NE(dialog, nullptr) << c.name;
        EXPECT_FALSE(answer.has_value()) << c.name << ": the caller is not blocked";
        // Canonical paths are compared so that a symbolic link on the way to the folder makes no
        // difference.
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(qs(documents.u16string())).canonicalPath());
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        if (c.accept) {
            dialog->selectFile(qs(log.u16string()));
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        } else {
            dialog->reject();
        }
        pump(*qt_);
        ASSERT_TRUE(answer.has_value()) << c.name;
        if (c.accept)
            EXPECT_EQ(*answer, std::optional<std::filesystem::path>(log)) << c.name;
        else
            EXPECT_EQ(*answer, std::nullopt) << c.name;
    }
}

TEST_F(ServicesTest, APickerThatCannotOpenWhereAskedSaysWhyAndStillOpens) {
    auto missing = qt_->locations().documents_dir / "no-such-folder";
    auto file = qt_->locations().documents_dir / "a-file";
    std::ofstream(file) << "x";
    // One start folder that doesn't exist and one that is a plain file, each with the cause its
    // log line must name.
    const struct {
        std::filesystem::path folder;
        const char* cause;
    } cases[] = {{missing, "No such file or directory"}, {file, "not a folder"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.string());
        platform::testing::ScopedTestLog log;
        std::optional<std::optional<std::filesystem::path>> answer;
        platform::PickerRequest request;
        request.start_folder = c.folder;
        platform::backend().picker->pick_single_file(request, [&answer](auto choice) { answer = choice; });
        // Read straight after the call, without running events first, so the line must be logged
        // before pick_single_file returns.
        auto lines = log->matching("lm.storage", "file picker");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].message.find(c.folder.string()), std::string::npos) << lines[0].message;
        EXPECT_NE(lines[0].message.find(c.cause), std::string::npos) << lines[0].message;
        QFileDialog* dialog = open_picker();
        ASSERT_NE(dialog, nullptr);
        dialog->reject();
        pump(*qt_);
        ASSERT_TRUE(answer.has_value()) << "the picker opened all the same";
        // The callback has run, but with no path, because the dialog was rejected.
        EXPECT_FALSE(answer->has_value());
    }
}

// --- UI queue and timers -------------------------------------------------------------------------

TEST_F(ServicesTest, PostedWorkRunsOnTheUiThreadInOrderAndNeverInsideThePoster) {
    // Only callbacks on the UI thread touch these two vectors, so they need no lock even though
    // one callback is posted from another thread.
    std::vector<int> order;
    std::vector<bool> on_ui;
    auto& ui = *platform::backend().ui;
    ui.post([&] {
        order.push_back(1);
        on_ui.push_back(ui.is_ui_thread());
        // Goes to the end of the queue. When the first callback runs, the thread's callback is
        // already waiting, so 3 comes after 4 and the order is 1, 2, 4, 3.
        ui.post([&] { order.push_back(3); });
        order.push_back(2); // the nested post has not run yet
    });
    std::thread([&] {
        EXPECT_FALSE(ui.is_ui_thread());
        ui.post([&] {
            order.push_back(4);
            on_ui.push_back(ui.is_ui_thread());
        });
    }).join();
    // Nothing may run before events are processed, not even the callback posted from the UI thread
    // itself.
    EXPECT_TRUE(order.empty());
    pump(*qt_);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 4, 3}));
    EXPECT_EQ(on_ui, (std::vector<bool>{true, true}));
}

TEST_F(ServicesTest, WorkRunsAwayFromTheUiThreadAndItsResultComesBackThroughTheQueue) {
    auto& ui = *platform::backend().ui;
    // Both flags start at the opposite of the value expected, so work that never runs fails the
    // test as well. This one is atomic because the worker thread writes it.
    std::atomic<bool> worker_on_ui{true};
    bool result_on_ui = false;
    platform::backend().workers->run([&] {
        worker_on_ui = ui.is_ui_thread();
        ui.post([&] { result_on_ui = ui.is_ui_thread(); });
    });
    pump(*qt_);
    EXPECT_FALSE(worker_on_ui.load());
    EXPECT_TRUE(result_on_ui);
}

TEST_F(ServicesTest, APeriodicTimerTicksOnItsOwnThreadUntilCancelled) {
    std::mutex mutex;
    std::condition_variable cv;
    int ticks = 0;
    bool any_on_ui = false;
    auto& ui = *platform::backend().ui;
    // The callback runs on the timer's thread, so the counter and the flag are touched only under
    // the mutex while the timer is alive.
    auto timer = platform::backend().timers->create_periodic(
        [&] {
            std::lock_guard lock(mutex);
            ++ticks;
            any_on_ui = any_on_ui || ui.is_ui_thread();
            cv.notify_all();
        },
        std::chrono::milliseconds(5));
    {
        std::unique_lock lock(mutex);
        // A bound for a broken timer, not a time the test measures.
        EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return ticks >= 3; }));
        EXPECT_FALSE(any_on_ui);
    }
    // Called with the mutex released. Cancel waits for a tick in progress, and that tick needs the
    // mutex to finish, so holding it here could deadlock.
    timer->cancel();
    int after_cancel;
    {
        std::lock_guard lock(mutex);
        after_cancel = ticks;
    }
    // Cancel waits out a tick in progress, so the count is final once it returns.
    qt_.reset();
    std::lock_guard lock(mutex);
    EXPECT_EQ(ticks, after_cancel);
}

TEST_F(ServicesTest, ADelayEndsOnTheUiThreadWhicheverThreadAskedForIt) {
    std::vector<bool> on_ui;
    auto& ui = *platform::backend().ui;
    auto* timers = platform::backend().timers;
    // A plain bool is enough, since both callbacks are expected on the UI thread, where the loop
    // below reads it.
    bool done = false;
    timers->after(std::chrono::milliseconds(1), [&] { on_ui.push_back(ui.is_ui_thread()); });
    std::thread([&] {
        timers->after(std::chrono::milliseconds(0), [&] {
            on_ui.push_back(ui.is_ui_thread());
            done = true;
        });
    }).join();
    QTimer bound;
    bound.start(30000);
    // Waits for both delays, because the two may end in either order.
    while ((!done || on_ui.size() < 2) && bound.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_EQ(on_ui, (std::vector<bool>{true, true}));
}

// --- Single instance -----------------------------------------------------------------------------

// Counts the launches the host delivers; the second one ends the loop.
class CountingApp final : public platform::appmodel::Application {
public:
    int launches = 0;

protected:
    void OnLaunched(const platform::appmodel::LaunchActivatedEventArgs&) override {
        // The first launch is the host's own and the second is handed over by the probe. Quitting
        // then lets run() return 0.
        if (++launches == 2)
            QCoreApplication::quit();
    }
};

// Uses its own backend instead of the fixture, which switches the guard off. The probe is started
// from inside run(), so that this program is already running when the second start looks for it.
TEST(SingleInstance, ALaterStartRaisesTheRunningProgramAndEndsWithStatusZero) {
    platform::qt::QtBackendOptions options;
    options.system_sleep = false; // single_instance stays on: this is the running program
    QtBackend qt(qt_testing::fake_argc(), qt_testing::fake_argv(), options);
    // Declared after the backend, so it is destroyed before it.
    std::unique_ptr<CountingApp> app;
    ProbeResult second;
    QProcess probe;
    QTimer bound; // ends a broken guard's wait for a launch that never comes
    int status = qt.host().run([&] {
        app = std::make_unique<CountingApp>();
        probe.start(QStringLiteral(LM_QT_PROBE), {QStringLiteral("start-host")});
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, qApp, &QCoreApplication::quit);
        bound.start(60000);
    });
    EXPECT_EQ(status, 0);
    // The loop can end as soon as the launch is delivered, while the probe is still on its way
    // out, so its exit is awaited separately.
    ASSERT_TRUE(probe.waitForFinished(60000));
    EXPECT_EQ(probe.exitCode(), 0);
    std::string out = probe.readAllStandardOutput().toStdString();
    // The probe prints "init" when its application does start, as the next test shows.
    EXPECT_EQ(out.find("init"), std::string::npos) << "the second start did not start the application";
    ASSERT_NE(app, nullptr);
    // This also tells success from the time limit, which ends the loop with status 0 too but
    // leaves the count at 1.
    EXPECT_EQ(app->launches, 2) << "the first launch, then the one the second start handed over";
}

TEST(SingleInstance, AStartWithNobodyRunningBecomesTheRunningProgram) {
    // A stale socket file of a program that crashed does not count as running.
    QString path = platform::qt::SingleInstanceGuard::default_path();
    // Leaves an empty plain file at the guard's path: the temporary QFile closes at the end of the
    // statement, but the file stays.
    QFile(path).open(QIODevice::WriteOnly);
    ProbeResult first = run_probe({QStringLiteral("start-host")});
    EXPECT_EQ(first.status, 0);
    EXPECT_NE(first.out.find("init"), std::string::npos) << first.out << first.err;
}

TEST(SingleInstanceGuard, AnotherUsersOrFoldersGuardIsNotFound) {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    platform::qt::SingleInstanceGuard mine(folder + QStringLiteral("/a.socket"));
    platform::qt::SingleInstanceGuard other(folder + QStringLiteral("/b.socket"));
    EXPECT_TRUE(mine.claim([] {}));
    EXPECT_TRUE(other.claim([] {}));
    // Uses the same path as the first guard, which still holds its claim because it lives until
    // the end of the test. The different file name alone is what let "b.socket" succeed.
    platform::qt::SingleInstanceGuard same(folder + QStringLiteral("/a.socket"));
    EXPECT_FALSE(same.claim([] {}));
}

// --- Folders -------------------------------------------------------------------------------------

TEST_F(ServicesTest, DataFolderIsTheUsersAndTheBuildTreeUsesTheSourcePackage) {
    const auto& locations = platform::backend().locations;
    EXPECT_EQ(qs(locations.data_dir.u16string()),
              qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/level-monitor"));
    EXPECT_TRUE(std::filesystem::is_directory(locations.data_dir));
    EXPECT_EQ(locations.package_dir, platform::source_package_dir())
        << "this test runs inside the build tree";
}

TEST(PackageFolder, TheProgramsPlaceDecidesWhereItsMarkupComesFrom) {
    auto root = qt_testing::private_dir("package-folder");
    // Creates a folder under the test's root, puts a MainPage.xaml in it when asked, and returns
    // its path. That file is what makes a folder count as holding the markup.
    auto make = [&](const char* dir, bool markup) {
        std::filesystem::create_directories(root / dir);
        if (markup)
            std::ofstream(root / dir / "MainPage.xaml") << "<Page/>";
        return root / dir;
    };
    auto source = make("src", true);
    auto bare_source = make("bare-src", false);
    auto build = make("src/build", false);
    auto build_app = make("src/build/app", false);
    // Its path begins with the same characters as "src/build" but is not inside that folder, so a
    // plain comparison of text prefixes would choose wrongly here.
    auto lookalike = make("src/build-other/app", false);
    auto prefix_bin = make("prefix/bin", false);
    auto prefix_share = make("prefix/share/level-monitor", true);
    auto lone_bin = make("lone/bin", false);
    // Never created on disk: it is the last resort, and is returned whether or not it exists.
    auto configured = root / "configured/share/level-monitor";

    const struct {
        const char* name;
        std::filesystem::path program, source;
        std::filesystem::path expected;
    } cases[] = {
        {"run from the build tree", build_app, source, source},
        {"run from the build tree, source without markup", build_app, bare_source, configured},
        {"a folder that only starts like the build tree", lookalike, source, configured},
        {"installed, share beside bin", prefix_bin, source, prefix_share},
        {"installed without a share folder", lone_bin, source, configured},
    };
    for (const auto& c : cases) {
        // The relative share folder is resolved from the program's folder: prefix/bin with
        // ../share/level-monitor leads to prefix/share/level-monitor. Paths are normalized below
        // because the ".." may still be in the result.
        platform::qt::PackageCandidates candidates{c.program, build, c.source, "../share/level-monitor",
                                                   configured};
        EXPECT_EQ(platform::qt::choose_package_dir(candidates).lexically_normal(),
                  c.expected.lexically_normal())
            << c.name;
    }
    std::filesystem::remove_all(root);
}

} // namespace
