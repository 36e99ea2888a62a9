// Storage services on real files: text forms, the content replacement that cannot tear a file, file
// reads and writes through the workers, the access list and the picker.
// SPDX-License-Identifier: MIT
#include "TempFiles.h"
#include "platform/text/Unicode.h"

#include "platform/storage/FileIO.h"
#include "platform/storage/FileOpenPicker.h"
#include "platform/storage/StorageApplicationPermissions.h"
#include "platform/testing/TestBackend.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace platform::storage;
using platform::testing::MemorySettings;
using platform::testing::TestBackend;
using testfiles::mode_of;
using testfiles::names_in;
using testfiles::read_bytes;
using testfiles::set_mode;
using testfiles::write_bytes;

// --- Text forms ----------------------------------------------------------------------------------

TEST(TextForms, DecodesUtf8AndUtf16AnnouncedByABom) {
    // Rows whose bytes contain NUL pass a length to std::string, since a bare literal would end at
    // the first NUL. A hex escape takes in every hex digit that follows, so a literal is split
    // where the next character, such as the "a" after \xBF, would be read as part of it.
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"empty", "", u""},
        {"ASCII", "TimeStamp,X_Val\n", u"TimeStamp,X_Val\n"},
        {"UTF-8 Japanese", "\xE6\xB8\xA9\xE5\xBA\xA6", u"温度"},
        {"UTF-8 with BOM drops it",
         "\xEF\xBB\xBF"
         "a\n",
         u"a\n"},
        {"only a BOM", "\xEF\xBB\xBF", u""},
        {"UTF-8 four bytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"UTF-8 highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"a second BOM is content", "\xEF\xBB\xBF\xEF\xBB\xBF", u"\uFEFF"},
        {"UTF-16 LE",
         std::string("\xFF\xFE"
                     "a\0\x29\x6E",
                     6),
         u"a\u6E29"},
        {"UTF-16 BE", std::string("\xFE\xFF\0a\x6E\x29", 6), u"a\u6E29"},
        {"UTF-16 LE surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), u"\U0001F600"},
        {"NUL is text", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const auto& c : cases) {
        const auto text = text::decode_file_text(c.bytes);
        // ASSERT because the next line dereferences the optional. Empty content counts as valid
        // text, so it gives an empty string and not nullopt.
        ASSERT_TRUE(text.has_value()) << c.name;
        EXPECT_EQ(*text, c.text) << c.name;
    }
}

TEST(TextForms, RefusesContentThatIsNoValidText) {
    struct Case {
        const char* name;
        // Well-formed lead and continuation bytes are not enough. C0 80 spells NUL in two bytes
        // instead of one, ED A0 80 would be the surrogate U+D800, and F4 90 80 80 would be
        // U+110000, one past the highest code point. In UTF-16 the bytes after the BOM must pair
        // up; the odd row has three.
        std::string bytes;
    } cases[] = {
        {"Latin-1 byte", "caf\xE9"},
        {"stray continuation byte", "a\x80"},
        {"overlong two bytes", "\xC0\x80"},
        {"overlong three bytes", "\xE0\x80\x80"},
        {"overlong four bytes", "\xF0\x80\x80\x80"},
        {"encoded surrogate", "\xED\xA0\x80"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80"},
        {"truncated sequence at the end", "ok\xE3\x81"},
        {"invalid after a BOM", "\xEF\xBB\xBF\xFF"},
        {"UTF-16 of odd length", std::string("\xFF\xFE"
                                             "a\0b",
                                             5)},
        {"UTF-16 lone high surrogate", std::string("\xFF\xFE\x3D\xD8"
                                                   "a\0",
                                                   6)},
        {"UTF-16 lone low surrogate", std::string("\xFE\xFF\xDE\x00", 4)},
    };
    // One bad sequence refuses the whole content: the "ok" before the truncated sequence is not
    // handed out as a partial text.
    for (const auto& c : cases)
        EXPECT_FALSE(text::decode_file_text(c.bytes).has_value()) << c.name;
}

TEST(TextForms, EncodesUtf8WithoutBom) {
    struct Case {
        const char* name;
        // Encoding has no failure result. A surrogate without its partner becomes U+FFFD, the
        // bytes EF BF BD, so such a text does not survive a round trip.
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {"ASCII", u"a,b\n", "a,b\n"},
        {"two and three bytes", u"\u00E9\u6E29", "\xC3\xA9\xE6\xB8\xA9"},
        {"surrogate pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"lone high surrogate", std::u16string(1, char16_t(0xD800)) + u"a",
         "\xEF\xBF\xBD"
         "a"},
        {"lone low surrogate at the end", u"a" + std::u16string(1, char16_t(0xDC00)), "a\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::unicode::utf16_to_utf8(c.text), c.bytes) << c.name;
        // Whatever the encoder writes, the strict decoder must accept. The expected value is made
        // from the bytes and not from c.text, because the lone surrogates come back as U+FFFD.
        EXPECT_EQ(text::decode_file_text(c.bytes), platform::unicode::utf8_to_utf16(c.bytes)) << c.name;
    }
}

TEST(TextForms, NamesWithBadBytesStillShow) {
    // Each bad byte gets its own U+FFFD: one for FF, and two for E3 81, a three-byte sequence cut
    // short. The good characters between them stay. The literal is split because "b" is a hex
    // digit and would join the escape before it.
    EXPECT_EQ(platform::unicode::utf8_to_utf16_lossy("a\xFF"
                                                     "b\xE3\x81"),
              u"a\uFFFDb\uFFFD\uFFFD");
    EXPECT_EQ(StorageFile("/tmp/x\xFF/Tarvolk-G_Log.csv").Name(), u"Tarvolk-G_Log.csv");
    EXPECT_EQ(StorageFile("/tmp/\xE6\xB8\xA9/a.csv").Path(), u"/tmp/温/a.csv");
}

// --- Replacing a file's content ------------------------------------------------------------------

class ReplaceContentTest : public ::testing::Test {
protected:
    // A log with the old content and `mode` in a folder of its own, for one case of a table.
    std::filesystem::path case_log(unsigned mode) {
        std::filesystem::create_directories(folder / "case");
        const auto log = folder / "case" / "log.csv";
        write_bytes(log, old_content);
        // Set after the write, because a mode such as 0444 would stop a plain user from filling
        // the file.
        set_mode(log, mode);
        return log;
    }

    testfiles::TempFolder folder;
    const std::string old_content = "TimeStamp,X_Val,Y_Val,Temp\nold record\n";
};

TEST_F(ReplaceContentTest, ReplacesTheWholeContentAndKeepsThePermissionBits) {
    // 0200 is a file its owner may write but not read; it still has to count as writable.
    for (unsigned mode : {0644u, 0600u, 0664u, 0604u, 0200u}) {
        const auto log = folder / "log.csv";
        write_bytes(log, old_content);
        set_mode(log, mode);
        // The identity is the pair of device and inode. It is taken now because afterwards the
        // same name leads to another inode.
        const auto before = identity_of(log);

        const auto replaced = files::replace_content(log, "new");

        EXPECT_EQ(read_bytes(log), "new") << std::oct << mode;
        EXPECT_EQ(mode_of(log), mode) << std::oct << mode;
        EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"log.csv"}) << "temporary file left";
        // Reporting both identities lets a caller that remembers a file by its inode carry on from
        // the old one to the new one.
        EXPECT_EQ(replaced.before, before);
        EXPECT_EQ(identity_of(log), replaced.after);
        EXPECT_NE(replaced.before, replaced.after) << "the content comes through a new file";
        std::filesystem::remove(log);
    }
}

TEST_F(ReplaceContentTest, ALinkStaysALinkAndItsTargetIsReplaced) {
    std::filesystem::create_directories(folder / "real");
    const auto target = folder / "real" / "log.csv";
    write_bytes(target, old_content);
    set_mode(target, 0640);
    const auto link = folder / "link.csv";
    // Makes a chain: link2.csv leads to link.csv, which leads to real/log.csv. Both links are
    // relative, so each is resolved from the folder it lies in.
    const auto link_to_link = folder / "link2.csv";
    std::filesystem::create_symlink("real/log.csv", link);
    std::filesystem::create_symlink("link.csv", link_to_link);

    const auto replaced = files::replace_content(link_to_link, "new");

    // A rename onto the path as given would put a regular file in the link's place, so the chain
    // has to be resolved first and the rename done on its final target.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(std::filesystem::is_symlink(link_to_link));
    EXPECT_EQ(std::filesystem::read_symlink(link), "real/log.csv");
    EXPECT_EQ(read_bytes(target), "new");
    EXPECT_EQ(mode_of(target), 0640u);
    EXPECT_EQ(replaced.target, std::filesystem::canonical(target));
    // The temporary file has to be made beside the target, because a rename cannot cross file
    // systems. None of it may remain there.
    EXPECT_EQ(names_in(folder / "real"), std::vector<std::string>{"log.csv"});
}

// Every refusal leaves the old content byte for byte, the mode as it was and no temporary file.
TEST_F(ReplaceContentTest, ARefusedOrBrokenWriteLeavesTheFileAsItWas) {
    struct Case {
        const char* name;
        unsigned file_mode;
        unsigned folder_mode;
        bool unprivileged; // permission checks as a plain user also when run as root
        rlim_t size_limit; // 0: none
        bool foreign_file; // the file belongs to someone else: only a root run can set that up
    } cases[] = {
        {"read-only file", 0444, 0755, false, 0, false},
        {"read-only file for a plain user", 0444, 0755, true, 0, false},
        {"temporary file cannot be completed", 0644, 0755, false, 4096, false},
        // The folder refuses a new file, so the content would be rewritten in place: no room for
        // it is found before the old content is touched.
        {"no room to rewrite in place", 0666, 0555, true, 4096, false},
        // The folder would let the rename through; only the file's own refusal stops it.
        {"file the writer may not write, in an open folder", 0644, 0777, true, 0, true},
    };
    // Four times the 4096-byte limit used in the table, so a limited write cannot be completed.
    const std::string big(16384, 'x');
    for (const auto& c : cases) {
        // In a root run the log belongs to root while the write is checked as a plain user, which
        // makes the file foreign. Otherwise one user owns both and the case would test nothing.
        if (c.foreign_file && ::geteuid() != 0)
            continue;
        const auto log = case_log(c.file_mode);
        const auto dir = log.parent_path();
        // Set only once the log exists, since a plain user could not create it in a 0555 folder.
        set_mode(dir, c.folder_mode);
        {
            // Both guards live in this inner block, so the reduced rights and the size limit end
            // before the checks below, which need the test's own rights to read, list and delete.
            std::optional<testfiles::UnprivilegedFiles> plain;
            if (c.unprivileged)
                plain.emplace();
            std::optional<testfiles::FileSizeLimit> limit;
            if (c.size_limit)
                limit.emplace(c.size_limit);
            EXPECT_THROW(files::replace_content(log, big), std::system_error) << c.name;
        }
        // Makes the folder writable again; without that, a plain user's remove_all could not take
        // the log out of it.
        set_mode(dir, 0755);
        EXPECT_EQ(read_bytes(log), old_content) << c.name;
        EXPECT_EQ(mode_of(log), c.file_mode) << c.name;
        EXPECT_EQ(names_in(dir), std::vector<std::string>{"log.csv"}) << c.name;
        std::filesystem::remove_all(dir);
    }
}

TEST_F(ReplaceContentTest, NothingIsCreatedWhereNoFileIs) {
    // replace_content needs an existing regular file. A missing name, a link that leads nowhere
    // and a folder each throw; making a new file is left to write_or_create.
    EXPECT_THROW(files::replace_content(folder / "missing.csv", "new"), std::system_error);
    std::filesystem::create_symlink("missing.csv", folder / "dangling.csv");
    EXPECT_THROW(files::replace_content(folder / "dangling.csv", "new"), std::system_error);
    std::filesystem::create_directories(folder / "dir.csv");
    EXPECT_THROW(files::replace_content(folder / "dir.csv", "new"), std::system_error);
    // missing.csv is not in the list, so the dangling link was not followed to create its target.
    // The link itself is still there.
    EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"dangling.csv", "dir.csv"}));
}

struct FileStatus {
    uid_t uid;
    gid_t gid;
    unsigned mode;
    nlink_t links;
    FileIdentity identity;
};

// Throws when the file cannot be read, because a blank status before and after would compare equal
// and let a lost file pass as unchanged.
FileStatus status_of(const std::filesystem::path& path) {
    struct stat st {};
    // stat follows links, so a link gives the status of the file it leads to.
    if (::stat(path.c_str(), &st) != 0)
        throw std::runtime_error("cannot stat " + path.string());
    // The mask keeps the permission bits with set-uid, set-gid and sticky, and drops the file type
    // that st_mode also carries.
    return {st.st_uid, st.st_gid, st.st_mode & 07777u, st.st_nlink, FileIdentity{st.st_dev, st.st_ino}};
}

// Where a rename would change the file for the people who rely on it, the content is rewritten in
// place: same inode, same owner, group, mode and links. Where a rename keeps all that, it is used.
TEST_F(ReplaceContentTest, AFileARenameWouldChangeIsRewrittenInPlace) {
    // chown takes plain numbers, so these ids need no entry in the user database.
    constexpr uid_t kOwner = 4242;
    constexpr gid_t kShared = 4343;
    struct Case {
        const char* name;
        unsigned file_mode, folder_mode;
        bool foreign_owner;                            // owned by kOwner:kShared (needs root to set up)
        std::optional<std::pair<uid_t, gid_t>> writer; // file checks as this user; none: as the test runs
        bool second_link;
        // A closed folder admits no temporary file; a rename would leave a second link on the old
        // content; a plain group member cannot give a new file to the old owner. Each of these
        // forces a rewrite in place. A privileged writer can restore the owner and group on a new
        // file, so the last row expects a rename.
        bool in_place;
    } cases[] = {
        {"writable log in a folder the writer may not write", 0666, 0555, false,
         std::pair{testfiles::UnprivilegedFiles::kNobody, testfiles::UnprivilegedFiles::kNoGroup}, false,
         true},
        {"log with a second hard link", 0644, 0755, false, std::nullopt, true, true},
        {"shared log written by a member of its group", 0664, 0777, true,
         std::pair{testfiles::UnprivilegedFiles::kNobody, kShared}, false, true},
        {"shared log written by a privileged writer", 0664, 0755, true, std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        if (c.foreign_owner && ::geteuid() != 0)
            continue;
        const auto log = case_log(c.file_mode);
        const auto dir = log.parent_path();
        if (c.foreign_owner) {
            ASSERT_EQ(::chown(log.c_str(), kOwner, kShared), 0) << c.name;
        }
        if (c.second_link)
            std::filesystem::create_hard_link(log, dir / "link.csv");
        set_mode(dir, c.folder_mode);
        // Taken after the change of owner and the extra link, so it includes them: links is 2 in
        // the second row.
        const auto before = status_of(log);

        files::Replaced replaced;
        {
            std::optional<testfiles::UnprivilegedFiles> writer;
            if (c.writer)
                writer.emplace(c.writer->first, c.writer->second);
            // Caught here so that a failure is reported with the name of its case, and the folder
            // still gets its mode back and is cleared for the next one.
            try {
                replaced = files::replace_content(log, "new\n");
            } catch (const std::exception& e) {
                ADD_FAILURE() << c.name << ": " << e.what();
            }
        }

        set_mode(dir, 0755);
        const auto after = status_of(log);
        EXPECT_EQ(read_bytes(log), "new\n") << c.name;
        EXPECT_EQ(replaced.in_place, c.in_place) << c.name;
        // Checked in both directions: the inode stays when the row expects a rewrite in place, and
        // must change when it does not.
        EXPECT_EQ(after.identity == before.identity, c.in_place) << c.name;
        EXPECT_EQ(replaced.after, after.identity) << c.name;
        EXPECT_EQ(after.uid, before.uid) << c.name;
        EXPECT_EQ(after.gid, before.gid) << c.name;
        EXPECT_EQ(after.mode, before.mode) << c.name;
        EXPECT_EQ(after.links, before.links) << c.name;
        if (c.second_link) {
            // The other name shows the new content only because both names still share one inode.
            EXPECT_EQ(read_bytes(dir / "link.csv"), "new\n") << c.name;
        }
        EXPECT_EQ(names_in(dir).size(), c.second_link ? 2u : 1u) << c.name << ": temporary file left";
        std::filesystem::remove_all(dir);
    }
}

// A rewrite in place leaves no tail of a longer old content.
TEST_F(ReplaceContentTest, ARewriteInPlaceOfShorterContentEndsWhereTheNewContentEnds) {
    const auto log = folder / "log.csv";
    write_bytes(log, std::string(10000, 'o'));
    // The second link forces the rewrite in place. The file then goes from 10000 bytes to 6, to
    // 20000 and to 0, so shrinking, growing and emptying are all covered on one inode.
    std::filesystem::create_hard_link(log, folder / "link.csv");
    for (const std::string& content : {std::string("short\n"), std::string(20000, 'n'), std::string()}) {
        EXPECT_TRUE(files::replace_content(log, content).in_place);
        EXPECT_EQ(read_bytes(log), content) << content.size();
    }
}

// What a killed save leaves is ".<name>.tmp-" and six letters or digits, an unlocked regular file
// in the file's own folder. Anything else that looks like it is someone else's and stays.
TEST_F(ReplaceContentTest, LeftoversOfKilledSavesAreRemovedAndNothingElse) {
    platform::testing::ScopedTestLog log_lines;
    std::filesystem::create_directories(folder / "sub");
    const std::vector<std::string> leftovers = {".log.csv.tmp-AbC123", ".log.csv.tmp-000000"};
    // The near misses each break one part of the pattern: five or seven characters, a hyphen, the
    // two bytes of an accented letter that bring the count to six bytes, another file's name, no
    // leading dot, upper-case TMP. ".log.csv.tmp-Locked" fits the pattern and stays only because
    // of the lock taken below.
    const std::vector<std::string> kept = {
        ".log.csv.tmp-AbC12",        ".log.csv.tmp-AbC1234",  ".log.csv.tmp-AbC12-",
        ".log.csv.tmp-AbC1\xC3\xA9", ".other.csv.tmp-AbC123", "log.csv.tmp-AbC123",
        ".log.csv.tmp-Locked",       ".log.csv.TMP-AbC123",   "log.csv",
    };
    for (const auto& name : leftovers)
        write_bytes(folder / name, "half a save");
    for (const auto& name : kept)
        write_bytes(folder / name, "someone else's");
    write_bytes(folder / "sub" / ".log.csv.tmp-AbC123", "another folder");
    // "Folder" and "Linked" have six letters each, so these two names fit the pattern and only
    // their type, a directory and a symbolic link, keeps them from being removed.
    std::filesystem::create_directory(folder / ".log.csv.tmp-Folder");
    std::filesystem::create_symlink("log.csv", folder / ".log.csv.tmp-Linked");
    // A save under way holds its temporary file locked, also when it runs in another process.
    const int held = ::open((folder / ".log.csv.tmp-Locked").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // An flock belongs to the open file description, so another open of the same file meets the
    // lock even within this process. That lets the test stand in for a second save. The descriptor
    // must stay open until replace_content has returned, as closing it releases the lock.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    files::replace_content(folder / "log.csv", "new\n");
    ::close(held);

    // The folder, the link and "sub" are added here because they were not written as plain files
    // from the list. The whole is sorted to match the order in which names_in is compared.
    auto expected = kept;
    expected.insert(expected.end(), {".log.csv.tmp-Folder", ".log.csv.tmp-Linked", "sub"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(folder.path()), expected);
    EXPECT_EQ(names_in(folder / "sub"), std::vector<std::string>{".log.csv.tmp-AbC123"});
    EXPECT_EQ(read_bytes(folder / "log.csv"), "new\n");
    // One log line is expected for each removed file. The slash before the name makes the match
    // begin at the start of the file name.
    for (const auto& name : leftovers)
        EXPECT_EQ(
            log_lines->matching(platform::log::storage, "/" + name + " that an interrupted save left").size(),
            1u)
            << name;

    // The program's own files get the same care.
    write_bytes(folder / ".list.tmp-q1W2e3", "half a list");
    // The pattern is built from the name of the file being written, so a write of "list" clears
    // ".list.tmp-q1W2e3". The file "list" does not exist yet, so the clearing happens on creation
    // too.
    files::write_or_create(folder / "list", "one", 0600);
    EXPECT_FALSE(std::filesystem::exists(folder / ".list.tmp-q1W2e3"));
}

TEST_F(ReplaceContentTest, WriteOrCreateMakesAPrivateNewFileAndReplacesAnOldOne) {
    const auto path = folder / "data" / "sub" / "list";
    // Neither "data" nor "sub" exists yet, so the call has to make the folders as well.
    files::write_or_create(path, "one", 0600);
    EXPECT_EQ(read_bytes(path), "one");
    EXPECT_EQ(mode_of(path), 0600u);
    // Differs from the 0600 passed below, so the check can tell a kept mode from one applied
    // afresh.
    set_mode(path, 0640);
    files::write_or_create(path, "two", 0600);
    EXPECT_EQ(read_bytes(path), "two");
    EXPECT_EQ(mode_of(path), 0640u) << "an existing file keeps its mode";
    EXPECT_EQ(names_in(folder / "data" / "sub"), std::vector<std::string>{"list"});
}

// --- Services on the testing backend -------------------------------------------------------------

template <typename T> struct Outcome {
    // Set last by the coroutine, so a test that finds it true finds the other fields filled in
    // too.
    bool done = false;
    bool resumed_on_ui = false;
    // Empty after a failure. A cancelled pick is no failure: it gives a value that holds a null
    // pointer.
    std::optional<T> value;
    std::string error;
};

// The operation and the outcome are taken by value so that the coroutine holds its own copies: the
// caller goes on as soon as the coroutine first suspends and does not wait for it.
template <typename T>
platform::fire_and_forget await_on_ui(platform::AsyncOperation<T> operation,
                                      std::shared_ptr<Outcome<T>> out) {
    try {
        out->value = co_await operation;
    } catch (const std::exception& e) {
        // The prefix keeps the text non-empty even if what() is empty, since tests tell a failure
        // by error being filled.
        out->error = std::string("failed: ") + e.what();
    }
    // Asked after the try block, so it records the thread the coroutine was resumed on, for a
    // result and for a failure alike.
    out->resumed_on_ui = platform::backend().ui->is_ui_thread();
    out->done = true;
}

// An action has no result of its own, so true is stored on success and value.has_value() means the
// same for both overloads.
platform::fire_and_forget await_on_ui(platform::AsyncAction action, std::shared_ptr<Outcome<bool>> out) {
    try {
        co_await action;
        out->value = true;
    } catch (const std::exception& e) {
        out->error = std::string("failed: ") + e.what();
    }
    out->resumed_on_ui = platform::backend().ui->is_ui_thread();
    out->done = true;
}

// A backend whose data folder, like the files, belongs to the test, so a second backend can find
// what the first stored.
class StorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(docs());
        start();
    }
    // The backend goes before the folder member that holds its data.
    void TearDown() override { backend.reset(); }

    // The old backend is destroyed before the new one is built, because code reaches the services
    // through the one platform::backend() and two must not overlap. The settings are new and empty
    // each time; only the data folder carries over.
    void start() {
        backend.reset();
        backend = std::make_unique<TestBackend>(std::make_shared<MemorySettings>(), folder / "data");
    }
    std::filesystem::path docs() const { return folder / "docs"; }
    std::shared_ptr<StorageFile> file_with(const std::string& name, const std::string& bytes) {
        write_bytes(docs() / name, bytes);
        return std::make_shared<StorageFile>(docs() / name);
    }

    // Awaits from the UI thread as the page does; the result arrives through the UI queue.
    template <typename Operation> auto settle(Operation operation) {
        using Value = std::conditional_t<std::is_same_v<Operation, platform::AsyncAction>, bool,
                                         decltype(operation.get())>;
        // Value is bool for an action, otherwise the type get() returns; decltype only asks for
        // the type and does not call it.
        auto out = std::make_shared<Outcome<Value>>();
        await_on_ui(operation, out);
        // This one pump has to see the operation through, worker part included. The two checks
        // after it hold every caller of settle() to that, and to resuming on the UI thread.
        backend->pump();
        EXPECT_TRUE(out->done);
        EXPECT_TRUE(out->resumed_on_ui);
        return *out;
    }
    // Folds a failed operation and a null file into nullopt. A test that needs the error text has
    // to call GetFileAsync through settle() itself.
    std::optional<std::filesystem::path> reopen(const std::u16string& token) {
        auto out = settle(StorageApplicationPermissions::MostRecentlyUsedList().GetFileAsync(token));
        if (!out.value || !*out.value)
            return std::nullopt;
        return (*out.value)->native_path();
    }
    // A failed add is reported here and gives an empty token, which reopens nothing, so the
    // calling test goes on without dereferencing an empty optional.
    std::u16string add(const std::shared_ptr<StorageFile>& file) {
        auto out =
            settle(StorageApplicationPermissions::MostRecentlyUsedList().AddAsync(file, u"Logfile_mru"));
        EXPECT_TRUE(out.value.has_value()) << out.error;
        return out.value.value_or(u"");
    }
    // Parses the list from the disk rather than asking the service, so it shows what a later run
    // would find.
    std::vector<AccessListEntry> list_entries() const {
        return access_list::parse(read_bytes(access_list::file_in(folder / "data")));
    }

    testfiles::TempFolder folder;
    std::unique_ptr<TestBackend> backend;
};

TEST_F(StorageTest, ReadTextRunsOnAWorkerAndResumesOnTheUiThread) {
    auto file = file_with("log.csv", "\xEF\xBB\xBF"
                                     "TimeStamp\n\xE6\xB8\xA9\n");
    auto out = std::make_shared<Outcome<std::u16string>>();
    // Keeps the workers from starting the read until the coroutine is waiting for it. Without the
    // hold a quick read might finish before the co_await, and the path through the UI queue would
    // not be tested.
    testfiles::WorkerHold hold(backend->workers());
    await_on_ui(FileIO::ReadTextAsync(file), out);
    hold.release();
    backend->workers().wait_idle();
    // The workers are idle, so the read is over, but nothing has served the UI queue yet.
    EXPECT_FALSE(out->done) << "the awaiting handler resumes only through the UI queue";
    backend->pump();
    ASSERT_TRUE(out->done);
    EXPECT_TRUE(out->resumed_on_ui);
    EXPECT_EQ(out->value, u"TimeStamp\n温\n") << out->error;
}

TEST_F(StorageTest, ReadTextFailsForWhatIsNoReadableText) {
    write_bytes(docs() / "invalid.csv", "TimeStamp\n\xFF\xFF\n");
    std::filesystem::create_directories(docs() / "folder.csv");
    struct Case {
        const char* name;
        // A part of the log message that tells the three failures apart. For the folder it is the
        // system's own text for EISDIR.
        const char* cause;
    } cases[] = {
        {"invalid.csv", "no valid UTF-8 or UTF-16 text in"},
        {"missing.csv", "cannot open"},
        {"folder.csv", "Is a directory"},
    };
    for (const auto& c : cases) {
        // Cleared in each round, so the count below covers this one read.
        backend->log().clear();
        auto out = settle(FileIO::ReadTextAsync(std::make_shared<StorageFile>(docs() / c.name)));
        EXPECT_FALSE(out.value.has_value()) << c.name;
        EXPECT_FALSE(out.error.empty()) << c.name;
        // Logged once, with the file and the cause.
        const auto lines = backend->log().lines();
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_EQ(lines[0].category, platform::log::storage);
        EXPECT_NE(lines[0].message.find(std::string("file not read: ")), std::string::npos)
            << lines[0].message;
        EXPECT_NE(lines[0].message.find((docs() / c.name).string()), std::string::npos) << lines[0].message;
        EXPECT_NE(lines[0].message.find(c.cause), std::string::npos) << lines[0].message;
    }
}

TEST_F(StorageTest, WriteTextWritesUtf8WithoutBomOverAnyTextForm) {
    // A UTF-16 log written by another program comes back as UTF-8.
    auto file = file_with("log.csv", std::string("\xFF\xFE"
                                                 "a\0\n\0",
                                                 6));
    auto out = settle(FileIO::WriteTextAsync(file, u"温度,２３\n"));
    EXPECT_TRUE(out.value.has_value()) << out.error;
    // The bytes begin with E6, the first byte of 温, so neither the old UTF-16 mark nor a UTF-8 one
    // is left. The full-width digits take three bytes each, the comma and the newline one.
    EXPECT_EQ(read_bytes(file->native_path()), "\xE6\xB8\xA9\xE5\xBA\xA6,\xEF\xBC\x92\xEF\xBC\x93\n");
    auto back = settle(FileIO::ReadTextAsync(file));
    EXPECT_EQ(back.value, u"温度,２３\n");
}

TEST_F(StorageTest, ARefusedWriteFailsAndLeavesTheFile) {
    auto file = file_with("log.csv", "old\n");
    // The folder stays writable, so a rename could get past the read-only file. The write has to
    // respect the file's own mode.
    set_mode(file->native_path(), 0444);
    auto out = settle(FileIO::WriteTextAsync(file, u"new\n"));
    EXPECT_FALSE(out.value.has_value());
    EXPECT_EQ(read_bytes(file->native_path()), "old\n");
}

TEST_F(StorageTest, EveryTokenReopensItsFile) {
    auto file = file_with("Tarvolk-G_Log.csv", "h\n");
    const auto first = add(file);
    const auto second = add(file);
    // Adding the same file again makes a second token, and the first one keeps working beside it.
    EXPECT_NE(first, second);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(reopen(first), file->native_path());
    EXPECT_EQ(reopen(second), file->native_path());
    EXPECT_FALSE(reopen(u"unknown").has_value());
    EXPECT_FALSE(reopen(u"").has_value());
}

TEST_F(StorageTest, ATokenOutlivesTheBackendThatMadeIt) {
    auto file = file_with("Tarvolk-G_Log.csv", "h\n");
    const auto token = add(file);
    start(); // a later run: fresh services, same data folder
    // The settings are new as well, so the token can be resolved only from the list in the data
    // folder.
    EXPECT_EQ(reopen(token), file->native_path());
}

TEST_F(StorageTest, ATokenFollowsARenameWithinItsFolder) {
    auto file = file_with("Tarvolk-G_Log.csv", "h\n");
    const auto token = add(file);
    std::filesystem::rename(file->native_path(), docs() / "renamed.csv");
    // The stored path no longer exists. The device and inode stored beside it identify the file
    // under its new name in the same folder.
    EXPECT_EQ(reopen(token), docs() / "renamed.csv");

    // A write gives the content a new inode; the list follows it, so a later rename is found too.
    auto renamed = std::make_shared<StorageFile>(docs() / "renamed.csv");
    EXPECT_TRUE(settle(FileIO::WriteTextAsync(renamed, u"new\n")).value.has_value());
    std::filesystem::rename(docs() / "renamed.csv", docs() / "again.csv");
    EXPECT_EQ(reopen(token), docs() / "again.csv");
    start();
    EXPECT_EQ(reopen(token), docs() / "again.csv") << "the new place is remembered";
}

TEST_F(StorageTest, AFileReplacedUnderItsNameIsReopenedByName) {
    auto file = file_with("Tarvolk-G_Log.csv", "h\n");
    const auto token = add(file);
    // Another program saves through a rename of its own: same name, new inode, old one gone.
    write_bytes(docs() / "other-program.tmp", "edited\n");
    std::filesystem::rename(docs() / "other-program.tmp", file->native_path());
    // The stored inode no longer leads to a file of that name, so the name decides: whatever file
    // stands at the stored path is taken, though its identity is new.
    EXPECT_EQ(reopen(token), file->native_path());
}

// What the list does not follow: moves out of the folder, a renamed folder, a deleted file.
TEST_F(StorageTest, ATokenFailsOnceItsFileIsOutOfReach) {
    struct Case {
        const char* name;
        // A lambda without captures converts to this pointer type, also when its parameter is
        // auto.
        void (*lose)(const std::filesystem::path& docs);
    } cases[] = {
        {"deleted",
         [](const auto& d) {
             std::filesystem::remove(d / "Tarvolk-G_Log.csv");
         }},
        {"moved to another folder",
         [](const auto& d) {
             std::filesystem::create_directories(d / "elsewhere");
             std::filesystem::rename(d / "Tarvolk-G_Log.csv", d / "elsewhere" / "Tarvolk-G_Log.csv");
         }},
        {"its folder renamed",
         [](const auto& d) {
             std::filesystem::rename(d, d.parent_path() / "docs-renamed");
         }},
    };
    for (const auto& c : cases) {
        // The cases leave the folder behind emptied, with a subfolder or under another name, so
        // both possible names are cleared before the next file is made.
        std::filesystem::remove_all(docs());
        std::filesystem::remove_all(folder / "docs-renamed");
        std::filesystem::create_directories(docs());
        const auto token = add(file_with("Tarvolk-G_Log.csv", "h\n"));
        c.lose(docs());
        // Not reopen(), which would drop the error text checked below.
        auto out = settle(StorageApplicationPermissions::MostRecentlyUsedList().GetFileAsync(token));
        EXPECT_FALSE(out.value.has_value()) << c.name;
        EXPECT_FALSE(out.error.empty()) << c.name;
    }
}

TEST_F(StorageTest, TheListKeepsTheMostRecentlyUsedTwentyFive) {
    std::vector<std::u16string> tokens;
    for (int i = 0; i < 25; ++i)
        tokens.push_back(add(file_with("f" + std::to_string(i), "x")));
    // Reopening the oldest makes it the most recently used.
    EXPECT_TRUE(reopen(tokens[0]).has_value());
    // The 26th file pushes one out. By last use, oldest first, the order is now f1 to f24, f0,
    // f25, so f1 goes although f0 was added before it.
    tokens.push_back(add(file_with("f25", "x")));

    EXPECT_EQ(list_entries().size(), access_list::max_entries);
    EXPECT_TRUE(reopen(tokens[0]).has_value()) << "the entry in use stays";
    EXPECT_FALSE(reopen(tokens[1]).has_value()) << "the least recently used is dropped";
    EXPECT_TRUE(reopen(tokens[25]).has_value());
}

TEST_F(StorageTest, TheListFileIsPrivateAndHoldsNothingButTheList) {
    add(file_with("Tarvolk-G_Log.csv", "h\n"));
    const auto list = access_list::file_in(folder / "data");
    EXPECT_EQ(mode_of(list), 0600u);
    // The data folder holds the list and nothing beside it, so the update left no temporary file.
    EXPECT_EQ(names_in(folder / "data"), std::vector<std::string>{list.filename().string()});
    const auto entries = list_entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].metadata, u"Logfile_mru");
    EXPECT_EQ(entries[0].path, docs() / "Tarvolk-G_Log.csv");
}

TEST_F(StorageTest, ADamagedListLosesItsEntriesButTakesNewOnes) {
    const auto token = add(file_with("Tarvolk-G_Log.csv", "h\n"));
    // Overwrites the whole file, its first line included, so not one line of the old list is left
    // to read.
    write_bytes(access_list::file_in(folder / "data"), "\x01garbage\n\xFF\xFE");
    backend->log().clear();
    EXPECT_FALSE(reopen(token).has_value());
    // Two separate lines are logged: one that the list could not be read, and one that the token
    // is therefore unknown.
    EXPECT_EQ(backend->log().matching(platform::log::storage, "holds no entry this program can read").size(),
              1u);
    EXPECT_EQ(backend->log().matching(platform::log::storage, "knows no such token").size(), 1u);
    const auto fresh = add(std::make_shared<StorageFile>(docs() / "Tarvolk-G_Log.csv"));
    // The new entry can be read back, so the add wrote a complete list instead of appending to the
    // damaged bytes.
    EXPECT_EQ(reopen(fresh), docs() / "Tarvolk-G_Log.csv");
}

// The list only remembers where a file went; when it cannot be written, the file is still reopened
// and saved, and each missed update is logged once (the list then no longer follows the file).
TEST_F(StorageTest, AListThatCannotBeUpdatedStillReopensAndSaves) {
    const auto data = folder / "data";
    auto file = file_with("Tarvolk-G_Log.csv", "h\n");
    const auto token = add(file);
    const auto renamed = docs() / "renamed.csv";
    std::filesystem::rename(file->native_path(), renamed);
    // The plain user below may save the log through a rename, but not touch the list.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(renamed.c_str(), testfiles::UnprivilegedFiles::kNobody,
                          testfiles::UnprivilegedFiles::kNoGroup),
                  0);
    }
    set_mode(docs(), 0777);
    // With 0600 another user could not even read the list. 0644 lets the worker read it but not
    // write it, and 0555 on its folder stops a new file from being made beside it.
    set_mode(access_list::file_in(data), 0644);
    set_mode(data, 0555);
    backend->log().clear();
    {
        // Only the worker, which does the file work, loses its rights; the test's own thread keeps
        // them. The guard ends with this block, before the modes are put back.
        testfiles::UnprivilegedWorker plain(backend->workers());
        // The file is found from the list as it stands. Only recording the new place fails, and
        // that goes to the log instead of failing the reopen.
        EXPECT_EQ(reopen(token), renamed);
        const auto saved = settle(FileIO::WriteTextAsync(std::make_shared<StorageFile>(renamed), u"new\n"));
        EXPECT_TRUE(saved.value.has_value()) << saved.error;
    }
    set_mode(data, 0755);
    EXPECT_EQ(read_bytes(renamed), "new\n");
    EXPECT_EQ(
        backend->log().matching(platform::log::storage, "access list not updated after a reopen: ").size(),
        1u);
    EXPECT_EQ(
        backend->log().matching(platform::log::storage, "access list not updated after a save: ").size(), 1u);
    // The two lines matched above are the whole log, so neither missed update is reported a second
    // time in other words.
    EXPECT_EQ(backend->log().lines().size(), 2u);
}

TEST(AccessListFormat, RoundTripsAnyPathAndSkipsDamagedLines) {
    // Tabs separate the fields and newlines the entries, so a path or metadata that contains them,
    // or a backslash, has to be escaped. 18446744073709551615 is the largest 64-bit number, and
    // the last path is no valid UTF-8 and must come back byte for byte.
    const std::vector<AccessListEntry> entries = {
        {u"A1", "/home/u/Tarvolk-G_Log.csv", {1, 2}, u"Logfile_mru"},
        {u"B2",
         "/odd/tab\there/new\nline/back\\slash/cr\r.csv",
         {18446744073709551615ull, 7},
         u"meta\tdata\n温"},
        {u"C3", std::string("/bytes/\xFF\xFE.csv"), {0, 0}, u""},
    };
    const auto text = access_list::format(entries);
    EXPECT_EQ(access_list::parse(text), entries);

    struct Case {
        const char* name;
        // A good line holds token, device, inode, path and metadata, for example "T\t1\t2\t/p\tm".
        // Each row spoils one thing in it.
        std::string line;
    } damaged[] = {
        {"too few fields", "T\t1\t2\t/p\n"},         {"too many fields", "T\t1\t2\t/p\tm\textra\n"},
        {"empty token", "\t1\t2\t/p\tm\n"},          {"device not a number", "T\tx\t2\t/p\tm\n"},
        {"negative inode", "T\t1\t-2\t/p\tm\n"},     {"unknown escape", "T\t1\t2\t/p\\q\tm\n"},
        {"escape at the end", "T\t1\t2\t/p\\\tm\n"}, {"empty path", "T\t1\t2\t\tm\n"},
    };
    // The damaged line is added after good ones, and parsing has to return exactly the good ones,
    // so one bad line costs only itself.
    for (const auto& c : damaged)
        EXPECT_EQ(access_list::parse(text + c.line), entries) << c.name;
    // The first line names the format. With another text there, even intact entries are dropped,
    // since their layout can no longer be relied on.
    EXPECT_TRUE(access_list::parse("another version\n" + text.substr(text.find('\n') + 1)).empty());
}

TEST_F(StorageTest, ThePickerStartsInDocumentsAndCancelGivesNoFile) {
    FileOpenPicker picker;
    picker.SuggestedStartLocation(PickerLocationId::DocumentsLibrary);
    picker.FileTypeFilter().push_back(u"*");

    // This first pick is left open and answered by hand, which shows that the handler waits for
    // the user. The later picks are scripted before they start, so settle() can finish them in one
    // go.
    auto chosen = std::make_shared<Outcome<std::shared_ptr<StorageFile>>>();
    await_on_ui(picker.PickSingleFileAsync(), chosen);
    ASSERT_TRUE(backend->picker().is_open());
    backend->picker().answer(docs() / "Tarvolk-G_Log.csv");
    backend->pump();
    // Checks in order that the handler has run, that it got a value, and that the value is a file
    // and not null; the lines below dereference both.
    ASSERT_TRUE(chosen->done && chosen->value && *chosen->value);
    EXPECT_TRUE(chosen->resumed_on_ui);
    EXPECT_EQ((*chosen->value)->Name(), u"Tarvolk-G_Log.csv");
    EXPECT_EQ((*chosen->value)->native_path(), docs() / "Tarvolk-G_Log.csv");

    // A scripted nullopt stands for a cancel. The operation then succeeds with a null file, which
    // the caller has to check for, and does not throw.
    backend->picker().script(std::nullopt);
    auto cancelled = settle(picker.PickSingleFileAsync());
    ASSERT_TRUE(cancelled.value.has_value());
    EXPECT_EQ(*cancelled.value, nullptr);

    const auto requests = backend->picker().requests();
    ASSERT_EQ(requests.size(), 2u);
    // The suggested location leads to a Documents folder inside the backend's own temporary
    // folder.
    EXPECT_EQ(requests[0].start_folder, backend->temp_dir() / "Documents");
    EXPECT_EQ(requests[0].type_filter, std::vector<std::u16string>{u"*"});

    backend->picker().script(std::nullopt);
    // A new picker, so the start location and the filter set on the first one do not carry over.
    settle(FileOpenPicker().PickSingleFileAsync());
    EXPECT_TRUE(backend->picker().requests().back().start_folder.empty()) << "no suggestion, no folder";
}

} // namespace
