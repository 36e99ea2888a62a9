// The Qt backend's services: settings, messages, picker, UI queue, timers, single instance, folders.
// SPDX-License-Identifier: MIT
#include "ProbeHex.h"
#include "QtFixture.h"

#include "platform/appmodel/Application.h"
#include "platform/qt/PackageFolder.h"
#include "platform/qt/SingleInstanceGuard.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using platform::qt::QtBackend;
using qt_testing::pump;
using qt_testing::qs;
using qt_testing::to_hex;

// Checks the Qt backend's services, mostly as the program reaches them, through
// platform::backend(). The fixture builds a new backend for each of its tests on a deleted
// settings file. Queued work and callbacks arrive when the event loop turns, so tests look at the
// state before pump for what must not have happened yet, and after it for the result. Where a
// second process matters, for stored settings or a second start, a probe program is run and judged
// by its exit code and output. The guard and package folder tests at the end work on those classes
// directly, without the fixture.
struct ProbeResult {
    int status = -1;
    std::string out, err;
};

// Blocks the calling thread until the probe ends, and no event loop turns meanwhile. It therefore
// suits only probes that need no answer from this process.
ProbeResult run_probe(const QStringList& arguments) {
    QProcess probe;
    probe.start(QStringLiteral(LM_QT_PROBE), arguments);
    EXPECT_TRUE(probe.waitForFinished(60000)) << "the probe did not end";
    // An exit code counts only after a normal exit. A crash gives -1, so it can't pass for
    // success.
    return {probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1,
            probe.readAllStandardOutput().toStdString(), probe.readAllStandardError().toStdString()};
}

class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The file goes before the backend is made, so no store can open with values left by an
        // earlier test.
        QFile::remove(platform::qt::QtSettingsStore::default_file());
        platform::qt::QtBackendOptions options;
        // With the guard off, these backends don't take the part of the running program, which the
        // SingleInstance tests need for themselves.
        options.single_instance = false;
        options.system_sleep = false;
        qt_ = std::make_unique<QtBackend>(qt_testing::fake_argc(), qt_testing::fake_argv(), options);
    }
    // Resetting an empty pointer does nothing, so a test may destroy the backend early, as the
    // periodic timer test does.
    void TearDown() override { qt_.reset(); }

    // Only visible boxes count, because a closed one can remain among the top-level widgets until
    // it is deleted.
    static std::vector<QMessageBox*> open_messages() {
        std::vector<QMessageBox*> boxes;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                boxes.push_back(box);
        return boxes;
    }
    // Gives the first visible picker, or null when none is open, so callers check the result
    // before using it.
    static QFileDialog* open_picker() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible())
                return dialog;
        return nullptr;
    }

    std::unique_ptr<QtBackend> qt_;
};

// --- Settings ------------------------------------------------------------------------------------

TEST_F(ServicesTest, SettingsLiveInTheUsersConfigFolder) {
    QString expected =
        qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/level-monitor/level-monitor.ini");
    EXPECT_EQ(qt_->settings().file_name(), expected);
    // Nothing pumps or syncs between this call and the check, so set itself has to put the file on
    // disk.
    qt_->settings().set(u"Munit", u"[mm/m]");
    EXPECT_TRUE(QFile::exists(expected)) << "written through at once";
}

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
    };
    // One probe takes key and value pairs, the other keys alone. Both travel as hex, so blanks,
    // line breaks and the lone surrogate don't depend on how a command line is encoded.
    QStringList set{QStringLiteral("settings-set")};
    QStringList get{QStringLiteral("settings-get")};
    for (std::size_t i = 0; i < std::size(values); ++i) {
        // The index picks the letter: value 0 is stored under KeyA, the empty text at index 2
        // under KeyC and the last, index 16, under KeyQ.
        std::u16string key = u"Key" + std::u16string(1, char16_t(u'A' + i));
        set << QString::fromStdString(to_hex(key)) << QString::fromStdString(to_hex(values[i]));
        get << QString::fromStdString(to_hex(key));
    }
    // Asked for last, so its answer is the line after those of all the values.
    get << QString::fromStdString(to_hex(u"QtvMnID1")); // never written
    // The writing process has ended before the reading one starts, so the values can only have
    // come through the file.
    ASSERT_EQ(run_probe(set).status, 0);
    ProbeResult read = run_probe(get);
    ASSERT_EQ(read.status, 0) << read.err;

    std::istringstream lines(read.out);
    std::string line;
    for (std::size_t i = 0; i < std::size(values); ++i) {
        ASSERT_TRUE(std::getline(lines, line));
        // Answers come one per line in the order asked. As the values are in hex, the line breaks
        // inside the last one can't split its line.
        EXPECT_EQ(line, "has value " + to_hex(values[i])) << "value " << i;
    }
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "lacks none") << "a key never written is absent";

    // This process reads the file the other one wrote, too.
    platform::qt::QtSettingsStore fresh;
    EXPECT_EQ(fresh.get(u"KeyA"), u"  [deg]");
    // An absent key gives an empty optional, which doesn't equal an empty text, so this also tells
    // the two apart.
    EXPECT_EQ(fresh.get(u"KeyC"), u"");
    EXPECT_FALSE(fresh.get(u"QtvMnID1").has_value());
}

TEST_F(ServicesTest, ALaterWriteReplacesTheEarlierOneForTheNextProcess) {
    qt_->settings().set(u"QtvMnID1", u"01");
    qt_->settings().set(u"QtvMnID1", u"05");
    // The backend is still alive while the probe reads, so the second value must be in the file
    // without waiting for the store to be destroyed.
    ProbeResult read =
        run_probe({QStringLiteral("settings-get"), QString::fromStdString(to_hex(u"QtvMnID1"))});
    // The whole output is compared, so a further line for the older value would fail as well.
    EXPECT_EQ(read.out, "has value " + to_hex(u"05") + "\n");
}

// --- Message boxes -------------------------------------------------------------------------------

TEST_F(ServicesTest, AMessageIsAModalBoxWithoutTitleAndOneCloseButton) {
    int closed = 0;
    qt_->host().window().show();
    platform::backend().dialogs->show_message(u"測定値Logファイルを更新しました。", [&closed] { ++closed; });
    auto boxes = open_messages();
    // The test stops here if no box is open, since front() on an empty vector is undefined.
    ASSERT_EQ(boxes.size(), 1u) << "shown without waiting for the caller to return";
    QMessageBox* box = boxes.front();
    EXPECT_EQ(box->text(), QStringLiteral("測定値Logファイルを更新しました。"));
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_TRUE(box->windowTitle().isEmpty());
    EXPECT_TRUE(box->isModal() || box->windowModality() != Qt::NonModal);
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(closed, 0);
    QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
    // The callback may come through the queue after the click, so the loop turns before the count
    // is checked.
    pump(*qt_);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(open_messages().empty());
}

TEST_F(ServicesTest, AMessageAskedForOffTheUiThreadOpensOnIt) {
    std::atomic<int> closed{0};
    // The thread is joined before the loop turns, so show_message must return without waiting for
    // the box to open or close.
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
    // The Documents folder lies beside the config folder, so the path goes up one level before the
    // name is added.
    expected.cdUp();
    EXPECT_EQ(qs(documents.u16string()), expected.filePath(QStringLiteral("Documents")));
    auto log = documents / "Tarvolk-G_Log.csv";
    // The picker accepts existing files only, so the file must be there first. The temporary
    // stream closes it at the end of this statement.
    std::ofstream(log) << "TimeStamp,X_Val,Y_Val,Temp\n";

    const struct {
        const char* name;
        bool accept;
    } cases[] = {{"chosen", true}, {"cancelled", false}};
    for (const auto& c : cases) {
        // The outer optional stays empty until the callback runs; the inner one is empty when the
        // user cancelled. A cancelled pick is thus told from one not yet answered.
        std::optional<std::optional<std::filesystem::path>> answer;
        platform::PickerRequest request;
        request.start_folder = documents;
        request.type_filter = {u"*"};
        platform::backend().picker->pick_single_file(request, [&answer](auto choice) { answer = choice; });
        QFileDialog* dialog = open_picker();
        ASSERT_NE(dialog, nullptr) << c.name;
        EXPECT_FALSE(answer.has_value()) << c.name << ": the caller is not blocked";
        // Canonical paths resolve links and dots, so two spellings of the same folder compare
        // equal.
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(qs(documents.u16string())).canonicalPath());
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        if (c.accept) {
            dialog->selectFile(qs(log.u16string()));
            // QFileDialog makes accept protected, so it is called by name through the meta-object.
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

// --- UI queue and timers -------------------------------------------------------------------------

TEST_F(ServicesTest, PostedWorkRunsOnTheUiThreadInOrderAndNeverInsideThePoster) {
    // These vectors need no lock: the thread only posts, and all the callbacks that fill them run
    // on the UI thread.
    std::vector<int> order;
    std::vector<bool> on_ui;
    auto& ui = *platform::backend().ui;
    ui.post([&] {
        order.push_back(1);
        on_ui.push_back(ui.is_ui_thread());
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
    EXPECT_TRUE(order.empty());
    pump(*qt_);
    // The queue first holds the outer work and the thread's. The outer work adds 1, queues the
    // nested post behind the thread's, and adds 2; then come 4 and 3.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 4, 3}));
    EXPECT_EQ(on_ui, (std::vector<bool>{true, true}));
}

TEST_F(ServicesTest, WorkRunsAwayFromTheUiThreadAndItsResultComesBackThroughTheQueue) {
    auto& ui = *platform::backend().ui;
    // Both flags start as the opposite of what is expected, so work that never ran fails the test.
    // This one is atomic because the worker writes it.
    std::atomic<bool> worker_on_ui{true};
    bool result_on_ui = false;
    platform::backend().workers->run([&] {
        worker_on_ui = ui.is_ui_thread();
        ui.post([&] { result_on_ui = ui.is_ui_thread(); });
    });
    // Both checks need this call to last until the worker has run and its posted result has been
    // delivered.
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
    auto timer = platform::backend().timers->create_periodic(
        [&] {
            // The tick runs on the timer's thread, so the count and the flag are shared with the
            // test under this mutex.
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
    // Called without the mutex held. A tick in progress needs that mutex to finish and cancel
    // waits for the tick, so holding it here would deadlock.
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
    // Set by the thread's delay alone. At 0 ms it can end before the 1 ms one, so the loop below
    // also waits for two entries.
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
        // Launch 1 is the program's own start and must leave the loop running, so that launch 2
        // can arrive from the other process.
        if (++launches == 2)
            QCoreApplication::quit();
    }
};

TEST(SingleInstance, ALaterStartRaisesTheRunningProgramAndEndsWithStatusZero) {
    platform::qt::QtBackendOptions options;
    options.system_sleep = false; // single_instance stays on: this is the running program
    QtBackend qt(qt_testing::fake_argc(), qt_testing::fake_argv(), options);
    std::unique_ptr<CountingApp> app;
    ProbeResult second;
    QProcess probe;
    QTimer bound; // ends a broken guard's wait for a launch that never comes
    int status = qt.host().run([&] {
        app = std::make_unique<CountingApp>();
        // Started without waiting, unlike run_probe: this thread has to return to its event loop
        // to receive the launch the probe hands over.
        probe.start(QStringLiteral(LM_QT_PROBE), {QStringLiteral("start-host")});
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, qApp, &QCoreApplication::quit);
        bound.start(60000);
    });
    // The time limit also quits with status 0, so this alone doesn't prove the hand-over; the
    // launch count further down does.
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(probe.waitForFinished(60000));
    EXPECT_EQ(probe.exitCode(), 0);
    std::string out = probe.readAllStandardOutput().toStdString();
    EXPECT_EQ(out.find("init"), std::string::npos) << "the second start did not start the application";
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->launches, 2) << "the first launch, then the one the second start handed over";
}

TEST(SingleInstance, AStartWithNobodyRunningBecomesTheRunningProgram) {
    // A stale socket file of a program that crashed does not count as running.
    QString path = platform::qt::SingleInstanceGuard::default_path();
    // Leaves an ordinary file at the guard's path with nobody listening behind it, so its mere
    // existence must not stop the probe from starting.
    QFile(path).open(QIODevice::WriteOnly);
    ProbeResult first = run_probe({QStringLiteral("start-host")});
    EXPECT_EQ(first.status, 0);
    EXPECT_NE(first.out.find("init"), std::string::npos) << first.out << first.err;
}

TEST(SingleInstanceGuard, AnotherUsersOrFoldersGuardIsNotFound) {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The guards stay in scope to the end of the test, so the first claim is still held when the
    // same path is tried again.
    platform::qt::SingleInstanceGuard mine(folder + QStringLiteral("/a.socket"));
    platform::qt::SingleInstanceGuard other(folder + QStringLiteral("/b.socket"));
    EXPECT_TRUE(mine.claim([] {}));
    EXPECT_TRUE(other.claim([] {}));
    platform::qt::SingleInstanceGuard same(folder + QStringLiteral("/a.socket"));
    // The path alone decides: b.socket was free while a.socket was held, but a second guard on
    // a.socket is refused, even within one process.
    EXPECT_FALSE(same.claim([] {}));
}

// --- Folders -------------------------------------------------------------------------------------

TEST_F(ServicesTest, DataFolderIsTheUsersAndTheBuildTreeUsesTheSourcePackage) {
    const auto& locations = platform::backend().locations;
    EXPECT_EQ(qs(locations.data_dir.u16string()),
              qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/level-monitor"));
    // The test doesn't create this folder, so it must exist once the backend is up.
    EXPECT_TRUE(std::filesystem::is_directory(locations.data_dir));
    EXPECT_EQ(locations.package_dir, platform::source_package_dir())
        << "this test runs inside the build tree";
}

TEST(PackageFolder, TheProgramsPlaceDecidesWhereItsMarkupComesFrom) {
    auto root = qt_testing::private_dir("package-folder");
    // Creates a folder under the root and, if asked, puts a MainPage.xaml in it, the file that
    // makes it count as a package folder.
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
    // Its path begins with the same text as src/build, so a plain text comparison would wrongly
    // place it inside the build tree.
    auto lookalike = make("src/build-other/app", false);
    auto prefix_bin = make("prefix/bin", false);
    auto prefix_share = make("prefix/share/level-monitor", true);
    auto lone_bin = make("lone/bin", false);
    // Never created on disk, yet expected in three cases: the last fallback is returned without a
    // check that it exists.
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
        // The share path is relative to the program's folder. From prefix/bin it leads to
        // prefix/share/level-monitor, which has markup; from lone/bin it leads to a folder that
        // doesn't exist, so the configured one is chosen.
        platform::qt::PackageCandidates candidates{c.program, build, c.source, "../share/level-monitor",
                                                   configured};
        // Normalizing lets prefix/bin/../share/level-monitor equal prefix/share/level-monitor.
        EXPECT_EQ(platform::qt::choose_package_dir(candidates).lexically_normal(),
                  c.expected.lexically_normal())
            << c.name;
    }
    // The checks above don't end the test when they fail, so this cleanup is still reached.
    std::filesystem::remove_all(root);
}

} // namespace
