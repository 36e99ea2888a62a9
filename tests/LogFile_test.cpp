// The log file on the page: choosing it, and saves into real files, refused, failed and overlapping.
// SPDX-License-Identifier: MIT
#include "PageFixture.h"
#include "TempFiles.h"
#include "platform/text/Unicode.h"

#include "monitor/LogText.h"
#include "platform/storage/FileIO.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::testing::MemorySettings;
using platform::testing::TestBackend;
using testfiles::read_bytes;
using testfiles::set_mode;
using testfiles::write_bytes;

// Runs the page against real files in a temporary folder, with a scripted picker and recorded
// dialogs. A test chooses a log, sets the display texts, presses save, pumps until the file work
// is done, and then compares the message, the request flag, the buttons and the bytes of the file.
// A save reads the old log through the stored token, puts the header and a new record on top and
// carries up to nine old lines below. Settings and folder can outlive a page, so a relaunch stands
// for the next run of the program.
constexpr std::u16string_view kAccessError = u"Logファイルへのアクセスエラーです。設定を確認してください";
constexpr std::u16string_view kNoLogFile = u"保存先設定が見つかりません。設定を確認してください";
constexpr std::u16string_view kWritten = u"測定値Logファイルを更新しました。";
constexpr std::u16string_view kWriteError = u"Log Write Err。";
constexpr std::u16string_view kWrongName = u"規定のLogファイルファイルではありません。";
// Has no line feed; the tests add the line ending each case needs.
const std::string kHeader = "TimeStamp,X_Val,Y_Val,Temp";

std::u16string u16(const std::string& utf8) {
    return platform::unicode::utf8_to_utf16_lossy(utf8);
}
std::string u8(std::u16string_view text) {
    return platform::unicode::utf16_to_utf8(text);
}

// Text that ends in a line feed gives an empty last piece, so the result has one element more than
// there are line feeds: a file of three lines gives 4.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    const auto whole = u16(text); // the pieces are views into it
    for (auto piece : monitor::split_at_line_feeds(whole))
        lines.push_back(u8(piece));
    return lines;
}

// The data folder and the files belong to the test, so a second page (a later run) finds both.
class LogFile : public PageTest {
protected:
    // Replaces the base fixture's start-up, because here the data folder must lie in the test's
    // own folder to be found again by a second page.
    void SetUp() override {
        std::filesystem::create_directories(docs());
        launch(std::make_shared<MemorySettings>());
    }

    // Builds the backend before the page that runs on it. If a page is already running, stop()
    // must come first, as relaunch() does it.
    void launch(std::shared_ptr<MemorySettings> settings) {
        backend = std::make_unique<TestBackend>(std::move(settings), folder / "data");
        page = std::make_shared<Quorvane::MainPage>();
        page->OnNavigatedTo({});
        backend->pump();
    }
    void relaunch() {
        // Takes a share of the settings before stop(), so the store survives the old backend and
        // the new page finds the path and the token.
        auto settings = backend->shared_settings();
        stop();
        launch(std::move(settings));
    }

    std::filesystem::path docs() const { return folder / "docs"; }
    std::filesystem::path log() const { return docs() / "Tarvolk-G_Log.csv"; }

    void choose(const std::optional<std::filesystem::path>& path) {
        // The answer is scripted before the press that asks for it; an empty optional plays a
        // cancelled picker.
        backend->picker().script(path);
        page->btnLogFldrSet->Press();
        backend->pump();
    }
    // A log file with `content`, chosen through the picker.
    void chosen_log(const std::string& content) {
        // The file must exist before it is chosen. A failed assertion in this helper ends only the
        // helper, not the test that called it.
        write_bytes(log(), content);
        choose(log());
        ASSERT_TRUE(backend->dialogs().open().empty());
    }
    void show(std::u16string x, std::u16string y, std::u16string temperature, std::u16string unit) {
        // Writes straight into the display elements, since the record is made from what they show
        // and no sensor is needed.
        page->TboxQtv1->Text(std::move(x));
        page->TboxQtv2->Text(std::move(y));
        page->tblkTherm->Text(std::move(temperature));
        page->tblkUnit->Text(std::move(unit));
    }
    // Presses save, lets the file work finish, and returns the stamps that bound the record's.
    std::pair<std::string, std::string> save() {
        // Taken just before and just after the save, so the record's stamp can be checked without
        // knowing the exact second.
        const auto before = u8(monitor::log_timestamp(std::chrono::system_clock::now()));
        page->btnSave->Press();
        backend->pump();
        return {before, u8(monitor::log_timestamp(std::chrono::system_clock::now()))};
    }
    std::vector<std::u16string> open_messages() const { return backend->dialogs().open(); }
    void close_message() {
        ASSERT_TRUE(backend->dialogs().close_oldest());
        backend->pump();
    }
    // A successful save's message, with the measure button disabled while it is open.
    void expect_written_and_close() {
        // Expects exactly one open message, so messages of earlier saves must have been closed.
        EXPECT_EQ(open_messages(), std::vector<std::u16string>{std::u16string(kWritten)});
        EXPECT_FALSE(page->btnMsr->IsEnabled());
        close_message();
        EXPECT_TRUE(page->btnMsr->IsEnabled());
    }
    // Line 2 of the log: the record, its stamp within the save's bounds replaced by "STAMP".
    std::string record_with_stamp(const std::string& record,
                                  const std::pair<std::string, std::string>& bounds) {
        EXPECT_GE(record.size(), 19u);
        const auto stamp = record.substr(0, 19);
        // Compares the stamps as text, which relies on their text order being their order in time.
        EXPECT_GE(stamp, bounds.first);
        EXPECT_LE(stamp, bounds.second);
        return "STAMP" + record.substr(19);
    }

    std::filesystem::path data() const { return folder / "data"; }
    std::filesystem::path access_list() const { return data() / "access-list"; }

    // The storage lines logged since the last call that mention `part`; every line is shown when
    // the count is not the one expected.
    std::size_t storage_lines_with(std::string_view part) {
        const auto found = backend->log().matching(platform::log::storage, part).size();
        std::string all;
        for (const auto& line : backend->log().lines())
            all += "\n  " + line.category + ": " + line.message;
        last_lines = all;
        backend->log().clear();
        return found;
    }
    std::string last_lines;

    testfiles::TempFolder folder;
};

TEST_F(LogFile, AcceptedChoiceShowsAndStoresPathAndToken) {
    write_bytes(log(), kHeader + "\n");
    // Accepting a file shows no message; the path label and the two stored settings are the only
    // signs of it.
    choose(log());
    EXPECT_TRUE(backend->dialogs().shown().empty());
    EXPECT_EQ(page->tblkLogPath->Text(), u16(log().string()));
    const auto stored = backend->settings().snapshot();
    EXPECT_EQ(stored.at(u"LogPath"), u16(log().string()));
    const auto first_token = stored.at(u"LogmruToken");
    EXPECT_FALSE(first_token.empty());
    const auto requests = backend->picker().requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].start_folder, backend->temp_dir() / "Documents");
    EXPECT_EQ(requests[0].type_filter, std::vector<std::u16string>{u"*"});

    choose(log()); // the same file again: a new entry, its token replaces the stored one
    EXPECT_NE(backend->settings().snapshot().at(u"LogmruToken"), first_token);
    EXPECT_TRUE(backend->dialogs().shown().empty());
}

// The list cannot be read or written: the choice is refused with the page's message, nothing is
// stored, the cause is logged once, and the earlier choice still saves once the list is back.
TEST_F(LogFile, AChoiceTheAccessListCannotKeepIsRefusedAndTheEarlierOneStays) {
    enum class Fault { folder_in_its_place, read_only_data_folder, full_data_folder, chosen_file_gone };
    struct Case {
        const char* name;
        Fault fault;
        const char* cause;
    } cases[] = {
        {"a folder in the list's place", Fault::folder_in_its_place, "Is a directory"},
        {"read-only data folder", Fault::read_only_data_folder, "Permission denied"},
        {"full data folder", Fault::full_data_folder, "File too large"},
        {"the chosen file gone before it is entered", Fault::chosen_file_gone, "No such file or directory"},
    };
    chosen_log(kHeader + "\n");
    const auto earlier = backend->settings().snapshot();
    const auto other = docs() / "other" / "Tarvolk-G_Log.csv";
    for (const auto& c : cases) {
        const auto list_before = read_bytes(access_list()); // each save moves its entry to the new inode
        std::filesystem::create_directories(other.parent_path());
        write_bytes(other, kHeader + "\n");
        const auto writes = backend->settings().write_count();
        backend->log().clear();
        {
            std::optional<testfiles::UnprivilegedWorker> plain;
            std::optional<testfiles::FileSizeLimit> limit;
            switch (c.fault) {
            case Fault::folder_in_its_place:
                std::filesystem::rename(access_list(), data() / "aside");
                std::filesystem::create_directory(access_list());
                break;
            case Fault::read_only_data_folder:
                set_mode(access_list(), 0644);
                set_mode(data(), 0555);
                plain.emplace(backend->workers());
                break;
            case Fault::full_data_folder:
                limit.emplace(64);
                break;
            case Fault::chosen_file_gone:
                std::filesystem::remove(other);
                break;
            }
            choose(other);
        }
        EXPECT_EQ(open_messages(), std::vector<std::u16string>{std::u16string(kAccessError)}) << c.name;
        close_message();
        EXPECT_TRUE(open_messages().empty()) << c.name;
        EXPECT_EQ(backend->settings().snapshot(), earlier) << c.name;
        EXPECT_EQ(backend->settings().write_count(), writes) << c.name;
        EXPECT_EQ(page->tblkLogPath->Text(), u16(log().string())) << c.name;
        EXPECT_EQ(storage_lines_with(std::string("in the access list: ")), 1u) << c.name << last_lines;
        EXPECT_NE(last_lines.find(c.cause), std::string::npos) << c.name << last_lines;

        if (c.fault == Fault::folder_in_its_place) {
            std::filesystem::remove(access_list());
            std::filesystem::rename(data() / "aside", access_list());
        }
        set_mode(data(), 0755);
        set_mode(access_list(), 0600);
        EXPECT_EQ(read_bytes(access_list()), list_before) << c.name;
        EXPECT_EQ(testfiles::names_in(data()), std::vector<std::string>{"access-list"}) << c.name;
        save();
        expect_written_and_close();
        EXPECT_EQ(read_bytes(log()).substr(0, kHeader.size() + 1), kHeader + "\n") << c.name;
    }
}

// The list is a file: entering the chosen file waits for it on a worker while the UI thread goes on.
TEST_F(LogFile, TheChoiceWaitsForTheAccessListOffTheUiThread) {
    write_bytes(log(), kHeader + "\n");
    testfiles::WorkerHold hold(backend->workers());
    backend->picker().script(log());
    page->btnLogFldrSet->Press();
    backend->ui().run_pending();
    EXPECT_EQ(page->tblkLogPath->Text(), u"----");
    EXPECT_FALSE(std::filesystem::exists(access_list()));
    hold.release();
    backend->pump();
    EXPECT_EQ(page->tblkLogPath->Text(), u16(log().string()));
    EXPECT_EQ(backend->settings().snapshot().at(u"LogPath"), u16(log().string()));
    EXPECT_TRUE(backend->dialogs().shown().empty());
}

// The temperature is whatever a nearby device puts in its name. The screen shows it as it came;
// the record stays one line of five fields, with U+FFFD for what would break it.
TEST_F(LogFile, RadioTextNeverBreaksARecord) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        const char* name;
        std::u16string temperature;
        std::string written;
    } cases[] = {
        {"comma and quote", u",\"", fffd + fffd},
        {"CR and LF", u"\r\n", fffd + fffd},
        {"a digit and a tab", u"2\t", "2" + fffd},
    };
    for (const auto& c : cases) {
        chosen_log(kHeader + "\n");
        auto name = sensor_name(u"01", 12, -34);
        name.replace(15, 2, c.temperature);
        page->btnMsr->Press();
        for (int i = 0; i < 10; ++i) {
            advertise(name);
            run_for(200ms);
        }
        page->btnMsr->Press();
        pump();
        EXPECT_EQ(page->tblkTherm->Text(), c.temperature) << c.name;
        const auto bounds = save();
        expect_written_and_close();
        const auto text = read_bytes(log());
        const auto lines = lines_of(text);
        ASSERT_EQ(lines.size(), 4u) << c.name << ": " << text;
        EXPECT_EQ(record_with_stamp(lines[1], bounds), "STAMP,0.12,-0.34," + c.written + ",[mm/m]") << c.name;
    }
}

TEST_F(LogFile, CancelChangesNothing) {
    chosen_log(kHeader + "\n");
    const auto stored = backend->settings().snapshot();
    // The snapshot alone would miss a setting rewritten with the same value; the count of writes
    // catches that.
    const auto writes = backend->settings().write_count();
    choose(std::nullopt);
    EXPECT_TRUE(backend->dialogs().shown().empty());
    EXPECT_EQ(backend->settings().snapshot(), stored);
    EXPECT_EQ(backend->settings().write_count(), writes);
    EXPECT_EQ(page->tblkLogPath->Text(), u16(log().string()));
}

TEST_F(LogFile, OtherNamesAreRefusedAndTheEarlierChoiceStays) {
    chosen_log(kHeader + "\n");
    const auto stored = backend->settings().snapshot();
    for (const char* name : {"tarvolk-G_Log.csv", "Tarvolk-G_Log.CSV", "Tarvolk-G_Log.csv.bak",
                             " Tarvolk-G_Log.csv", "Tarvolk-G_Log"}) {
        // Each refused file really exists with a valid header, so only its name can be the reason.
        // The names differ from the accepted one in case, by an addition, by a leading blank or by
        // a missing extension.
        write_bytes(docs() / name, kHeader + "\n");
        choose(docs() / name);
        EXPECT_EQ(open_messages(), std::vector<std::u16string>{std::u16string(kWrongName)}) << name;
        close_message();
        EXPECT_EQ(backend->settings().snapshot(), stored) << name;
        EXPECT_EQ(page->tblkLogPath->Text(), u16(log().string())) << name;
    }
    // Proves that the token still leads to the first file, not just that the label still shows it.
    save();
    expect_written_and_close();
    EXPECT_EQ(lines_of(read_bytes(log())).size(), 4u) << "the earlier choice still saves";
}

TEST_F(LogFile, WorkedExampleAndItsContinuationToTheEleventhSave) {
    chosen_log(kHeader + "\n");
    show(u"0.12", u"-0.05", u"23", u"[mm/m]");
    auto first = save();
    expect_written_and_close();
    auto text = read_bytes(log());
    auto lines = lines_of(text);
    ASSERT_EQ(lines.size(), 4u) << text; // the header, the record, one empty line and the end
    // The old text "header, line feed" splits into the header and an empty piece. The header is
    // replaced, and the empty piece is carried and gets its own line feed, hence the empty line at
    // the end.
    EXPECT_EQ(text, kHeader + "\n" + lines[1] + "\n\n");
    EXPECT_EQ(record_with_stamp(lines[1], first), "STAMP,0.12,-0.05,23,[mm/m]");

    show(u"1.20", u"-0.35", u"24", u"[mm/m]");
    auto second = save();
    expect_written_and_close();
    text = read_bytes(log());
    lines = lines_of(text);
    ASSERT_EQ(lines.size(), 6u) << text;
    EXPECT_EQ(record_with_stamp(lines[1], second), "STAMP,1.20,-0.35,24,[mm/m]");
    EXPECT_EQ(record_with_stamp(lines[2], first), "STAMP,0.12,-0.05,23,[mm/m]");
    // The old log had two empty pieces after its record and both are carried, so the file grows by
    // two lines: from three line feeds to five.
    EXPECT_EQ(text, kHeader + "\n" + lines[1] + "\n" + lines[2] + "\n\n\n");
    EXPECT_TRUE(page->bSaveRq) << "a successful save leaves the request set";

    // By the eleventh save the limit is reached: the header, the new record and nine carried
    // lines. The empty lines have been pushed out, and so has the record of the first save.
    for (int n = 3; n <= 11; ++n) {
        show(u16(std::to_string(n) + ".00"), u"0.00", u"24", u"[mm/m]");
        save();
        expect_written_and_close();
    }
    lines = lines_of(read_bytes(log()));
    ASSERT_EQ(lines.size(), 12u) << "11 lines, each ended by a line feed";
    EXPECT_EQ(lines[0], kHeader);
    for (int k = 0; k < 10; ++k) // newest first: saves 11 down to 2
        EXPECT_NE(lines[1 + k].find(11 - k >= 3 ? "," + std::to_string(11 - k) + ".00," : ",1.20,"),
                  std::string::npos)
            << "line " << 2 + k << ": " << lines[1 + k];
    EXPECT_EQ(lines[11], "");
}

// Texts go into the record unchanged, including the blanks before "[deg]" and after "---", and the
// dashes of a lost link are saved like values.
TEST_F(LogFile, TheRecordIsTheDisplayAsShown) {
    struct Case {
        const char* name;
        std::u16string x, y, temperature, unit;
        std::string fields;
    } cases[] = {
        {"degree display", u"0.007", u"-0.003", u"23", u"  [deg]", ",0.007,-0.003,23,  [deg]"},
        {"link lost", u"----", u"----", u"--- ", u"[mm/m]", ",----,----,--- ,[mm/m]"},
    };
    chosen_log(kHeader + "\n");
    for (const auto& c : cases) {
        show(c.x, c.y, c.temperature, c.unit);
        auto bounds = save();
        expect_written_and_close();
        // Index 1 is the newest record whatever earlier cases left below it.
        EXPECT_EQ(record_with_stamp(lines_of(read_bytes(log()))[1], bounds), "STAMP" + c.fields) << c.name;
    }
}

TEST_F(LogFile, OldTextsAreCarriedLineByLine) {
    std::string sixteen;
    for (int i = 1; i <= 16; ++i)
        sixteen += "old" + std::to_string(i) + "\n";
    // The first old line is dropped whatever it says, and up to nine of the following are kept.
    // Splitting is at line feeds only, so a carriage return stays on a carried line, and a text
    // without a line feed is one line with nothing to carry. A byte order mark is understood when
    // reading, but the new file is UTF-8 without one.
    struct Case {
        const char* name;
        std::string old_text;
        std::string carried; // what follows the new record
    } cases[] = {
        {"16 lines", sixteen, "old2\nold3\nold4\nold5\nold6\nold7\nold8\nold9\nold10\n"},
        {"CR LF lines", kHeader + "\r\nA,1,2,3,[mm/m]\r\nB,4,5,6,[mm/m]\r\n",
         "A,1,2,3,[mm/m]\r\nB,4,5,6,[mm/m]\r\n\n"},
        {"no line feed", kHeader + "\rA,1,2,3\r", ""},
        {"first line not the header", "whatever\nA\n", "A\n\n"},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + kHeader + "\n\xE6\xB8\xA9\n", "\xE6\xB8\xA9\n\n"},
        {"UTF-16 with BOM", std::string("\xFF\xFEh\0\n\0x\0\n\0", 10), "x\n\n"},
    };
    show(u"0.12", u"-0.05", u"23", u"[mm/m]");
    for (const auto& c : cases) {
        chosen_log(c.old_text);
        auto bounds = save();
        expect_written_and_close();
        const auto text = read_bytes(log());
        const auto record = lines_of(text)[1];
        // The record is checked on its own, because its stamp cannot be known in advance; the
        // whole file is then compared using the record as found.
        EXPECT_EQ(record_with_stamp(record, bounds), "STAMP,0.12,-0.05,23,[mm/m]") << c.name;
        EXPECT_EQ(text, kHeader + "\n" + record + "\n" + c.carried) << c.name;
    }
}

// Refusals before anything is built: the file stays as it was and the request is cleared.
TEST_F(LogFile, SavesThatCannotReadOrFindTheLogAreRefused) {
    enum class Spoil { nothing, delete_file, dash_label };
    struct Case {
        const char* name;
        std::string content;
        Spoil spoil;
        std::u16string_view message;
        const char* logged; // the cause in the one line logged; none: nothing failed
    } cases[] = {
        {"empty file", "", Spoil::nothing, kNoLogFile, nullptr},
        {"invalid UTF-8", kHeader + "\n\xC3\x28\n", Spoil::nothing, kAccessError,
         "file not read: no valid UTF-8 or UTF-16 text in"},
        {"deleted file", kHeader + "\n", Spoil::delete_file, kAccessError,
         "cannot reopen a file from the access list: no file is left at or beside"},
        {"path label ----", kHeader + "\n", Spoil::dash_label, kNoLogFile, nullptr},
    };
    for (const auto& c : cases) {
        chosen_log(c.content);
        backend->log().clear();
        if (c.spoil == Spoil::delete_file)
            std::filesystem::remove(log());
        if (c.spoil == Spoil::dash_label)
            page->tblkLogPath->Text(u"----");
        page->bSaveRq = true;
        save();
        EXPECT_EQ(open_messages(), std::vector<std::u16string>{std::u16string(c.message)}) << c.name;
        close_message();
        EXPECT_FALSE(page->bSaveRq) << c.name;
        EXPECT_TRUE(open_messages().empty()) << c.name << ": nothing more happens";
        if (std::filesystem::exists(log())) {
            EXPECT_EQ(read_bytes(log()), c.content) << c.name;
        }
        EXPECT_EQ(storage_lines_with(c.logged ? c.logged : ""), c.logged ? 1u : 0u) << c.name << last_lines;
    }
}

TEST_F(LogFile, AfterAnAccessErrorChoosingAgainMakesSavesWork) {
    chosen_log(kHeader + "\n");
    save();
    expect_written_and_close();
    // A copy of the text of the last good read, to show that a failed read does not overwrite it.
    const auto read_before = page->sReadLogData;
    std::filesystem::remove(log());
    save();
    EXPECT_EQ(open_messages(), std::vector<std::u16string>{std::u16string(kAccessError)});
    close_message();
    EXPECT_EQ(page->sReadLogData, read_before) << "the last text read is kept";

    // Writes a new file with only the header and chooses it, so the log has four pieces after one
    // save, as after any first save.
    chosen_log(kHeader + "\n");
    save();
    expect_written_and_close();
    EXPECT_EQ(lines_of(read_bytes(log())).size(), 4u);
}

TEST_F(LogFile, TheEmptyPathAtTheNextStartRefusesSaves) {
    write_bytes(log(), kHeader + "\n");
    choose(log());
    backend->settings().set(u"LogPath", u""); // as an accepted file without a path leaves it
    relaunch();
    // An empty stored path is shown as dashes, and the save refuses on that label although the
    // stored token is still there.
    EXPECT_EQ(page->tblkLogPath->Text(), u"----");
    save();
    EXPECT_EQ(open_messages(), std::vector<std::u16string>{std::u16string(kNoLogFile)});
    EXPECT_EQ(read_bytes(log()), kHeader + "\n");
}

// Refused by the file service: the measure button comes back before the message, the log stays.
TEST_F(LogFile, AWriteThatFailsLeavesTheOldLogByteForByte) {
    struct Case {
        const char* name;
        unsigned mode;
        rlim_t size_limit;
        const char* logged;
    } cases[] = {
        {"read-only file", 0444, 0, "file not saved: read-only file"},
        {"temporary file that cannot be completed", 0644, 2048, "File too large"},
    };
    std::string old_log = kHeader + "\n";
    for (int i = 0; i < 9; ++i)
        old_log += std::string(300, static_cast<char>('a' + i)) + "\n";
    for (const auto& c : cases) {
        chosen_log(old_log);
        set_mode(log(), c.mode);
        page->btnMsr->IsEnabled(false);
        backend->log().clear();
        {
            std::optional<testfiles::FileSizeLimit> limit;
            if (c.size_limit)
                limit.emplace(c.size_limit);
            save();
        }
        EXPECT_EQ(open_messages(), std::vector<std::u16string>{std::u16string(kWriteError)}) << c.name;
        EXPECT_TRUE(page->btnMsr->IsEnabled()) << c.name;
        close_message();
        EXPECT_TRUE(page->btnMsr->IsEnabled()) << c.name;
        EXPECT_EQ(read_bytes(log()), old_log) << c.name;
        EXPECT_EQ(testfiles::names_in(docs()), std::vector<std::string>{"Tarvolk-G_Log.csv"}) << c.name;
        EXPECT_EQ(storage_lines_with(c.logged), 1u) << c.name << last_lines;
        std::filesystem::remove(log());
    }
}

// The log's folder refuses a new file, the log itself may be written: the save rewrites it in
// place, as a direct write would, and the file stays the same file.
TEST_F(LogFile, AWritableLogInAFolderTheUserCannotWriteToIsSaved) {
    chosen_log(kHeader + "\n");
    set_mode(log(), 0666);
    set_mode(access_list(), 0644); // the plain user below reads the list, nothing more
    const auto before = platform::storage::identity_of(log());
    set_mode(docs(), 0555);
    {
        testfiles::UnprivilegedWorker plain(backend->workers());
        save();
    }
    set_mode(docs(), 0755);
    expect_written_and_close();
    EXPECT_EQ(lines_of(read_bytes(log())).size(), 4u);
    EXPECT_EQ(platform::storage::identity_of(log()), before);
    EXPECT_EQ(testfiles::names_in(docs()), std::vector<std::string>{"Tarvolk-G_Log.csv"});
}

// The last edge case of the save: nothing is read, nothing is built, and the write finds no token.
TEST_F(LogFile, APathStoredWithoutATokenEndsInAWriteError) {
    write_bytes(log(), kHeader + "\n");
    auto settings = std::make_shared<MemorySettings>();
    // Only the path is stored, so the label looks valid and the save gets past the check that
    // refuses dashes.
    settings->set(u"LogPath", u16(log().string()));
    stop();
    launch(settings);
    EXPECT_EQ(page->tblkLogPath->Text(), u16(log().string()));
    save();
    EXPECT_EQ(open_messages(), std::vector<std::u16string>{std::u16string(kWriteError)});
    EXPECT_FALSE(page->sReadLogData.has_value());
    EXPECT_FALSE(page->sWriteLogData.has_value());
    // Unlike the refusals above, this failure comes at the write, after the point where a request
    // would be cleared.
    EXPECT_TRUE(page->bSaveRq);
    close_message();
    EXPECT_TRUE(page->btnMsr->IsEnabled());
    EXPECT_EQ(read_bytes(log()), kHeader + "\n");
}

TEST_F(LogFile, ATokenWorksForTheNextRunAndAfterARename) {
    chosen_log(kHeader + "\n");
    // The new page has only the stored token to open the file with, so this save shows that tokens
    // outlast a run.
    relaunch();
    save();
    expect_written_and_close();
    EXPECT_EQ(lines_of(read_bytes(log())).size(), 4u);

    // The save never looks at the name: the token still reaches the renamed file.
    const auto renamed = docs() / "renamed.csv";
    std::filesystem::rename(log(), renamed);
    relaunch();
    save();
    expect_written_and_close();
    // The second save adds two line feeds to the first one's three, which makes six pieces and
    // shows that the same file was continued.
    EXPECT_EQ(lines_of(read_bytes(renamed)).size(), 6u);
    EXPECT_FALSE(std::filesystem::exists(log()));
}

// Two presses before the first save has read: the second waits until the first has written, then
// reads the file with the first record in it and builds from what is shown by then.
TEST_F(LogFile, OverlappingSavesWriteInTheOrderTheyStarted) {
    chosen_log(kHeader + "\n");
    show(u"1.00", u"0.00", u"20", u"[mm/m]");
    // Keeps the workers from running until both presses are in, so neither save can read before
    // the other has started.
    testfiles::WorkerHold hold(backend->workers());
    page->btnSave->Press();
    page->btnSave->Press();
    hold.release();
    // Step through the waits until the first save has built its text.
    while (!page->sWriteLogData) {
        // Alternates between file work and interface work, one round at a time, to stop right
        // after the first text is built. A full pump would finish both saves. The assertion ends
        // the loop if no more work is pending.
        backend->workers().wait_idle();
        ASSERT_GT(backend->ui().run_pending(), 0u) << "the first save stalled";
    }
    // Changed when the first record is already built and the second is not, so each record shows
    // which display it was made from.
    show(u"2.00", u"0.00", u"20", u"[mm/m]");
    backend->pump();
    EXPECT_EQ(open_messages(),
              (std::vector<std::u16string>{std::u16string(kWritten), std::u16string(kWritten)}));
    close_message();
    close_message();
    EXPECT_TRUE(page->btnMsr->IsEnabled());
    const auto lines = lines_of(read_bytes(log()));
    ASSERT_EQ(lines.size(), 6u);
    // Newest first: the second save's record stands above the first one's, which proves that it
    // read the file after the first had written it.
    EXPECT_NE(lines[1].find(",2.00,"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(",1.00,"), std::string::npos) << lines[2];
}

// A save waiting behind one whose message is open goes on at once: messages are not waited for.
TEST_F(LogFile, ASaveDoesNotWaitForTheMessageOfTheOneBefore) {
    chosen_log(kHeader + "\n");
    save();
    ASSERT_EQ(open_messages().size(), 1u);
    save();
    // Both messages are open together, so the second save ran to its end while the first message
    // was still waiting.
    EXPECT_EQ(open_messages().size(), 2u);
    EXPECT_EQ(lines_of(read_bytes(log())).size(), 6u);
}

// Measuring started while the save reads does not stop it; the record is what shows when it builds.
TEST_F(LogFile, StartingToMeasureDuringTheReadDoesNotStopTheSave) {
    chosen_log(kHeader + "\n");
    show(u"1.00", u"0.00", u"20", u"[mm/m]");
    testfiles::WorkerHold hold(backend->workers());
    page->btnSave->Press();
    page->btnMsr->Press(); // measuring: the request is cleared
    // The press has cleared the request while the read is held back, so the true seen at the end
    // was set by the save itself.
    EXPECT_FALSE(page->bSaveRq);
    hold.release();
    backend->pump();
    EXPECT_TRUE(page->bSaveRq);
    EXPECT_EQ(open_messages(), std::vector<std::u16string>{std::u16string(kWritten)});
    EXPECT_EQ(lines_of(read_bytes(log())).size(), 4u);
}

} // namespace
