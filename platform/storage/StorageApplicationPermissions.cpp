// The access list file: tokens, where their files are, and how an entry finds a renamed file.
// SPDX-License-Identifier: MIT
#include "platform/storage/StorageApplicationPermissions.h"
#include "platform/text/Unicode.h"

#include "platform/Backend.h"
#include "platform/log/Log.h"
#include "platform/storage/StorageFailure.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <mutex>
#include <random>
#include <stdexcept>
#include <system_error>

namespace platform::storage {

namespace access_list {

namespace {

// Keeps a list on disk that ties random tokens to files, so a token given out in one run can
// reopen its file in a later one. AddAsync and GetFileAsync do their work on a worker: under the
// list lock they load the whole list, change it in memory and save it, then complete the operation
// once the lock is released. The order of entries is their recency, newest first, and a save cuts
// the list at its far end. An entry holds both a path and a device and inode pair; locate weighs
// the two against each other, and note_file_replaced keeps the pair current when a save swaps the
// inode.
constexpr std::string_view version_line = "level-monitor access list 1";

// Tabs separate fields and newlines end entries, so a raw one inside a path or metadata would
// break the line apart. Doubling the backslash keeps the result unambiguous: a real tab becomes a
// backslash and t, while a backslash followed by t in the name becomes two backslashes and t.
std::string escape(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (char c : raw) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

// The inverse of escape. An escape that escape never writes yields none, so parse_line drops the
// entry instead of keeping an altered path.
std::optional<std::string> unescape(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out.push_back(field[i]);
            continue;
        }
        // Steps onto the letter after the backslash; a field that ends in a lone backslash has to
        // be caught before that letter is read.
        if (++i == field.size())
            return std::nullopt;
        switch (field[i]) {
        case '\\':
            out.push_back('\\');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 'r':
            out.push_back('\r');
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

template <typename Number> std::optional<Number> parse_number(std::string_view field) {
    Number value{};
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // from_chars stops quietly at the first character that is no digit: "12x" gives 12 with end on
    // the x. Comparing end with the field's end refuses such a field, and a number too large for
    // the type comes back as an error.
    if (error != std::errc() || end != field.data() + field.size() || field.empty())
        return std::nullopt;
    return value;
}

std::optional<AccessListEntry> parse_line(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const auto tab = line.find('\t');
        // Without a further tab this takes the whole rest, and it is stored before the loop ends.
        // Four tabs therefore give five fields even when the last one, the metadata, is empty.
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            break;
        line.remove_prefix(tab + 1);
    }
    if (fields.size() != 5 || fields[0].empty())
        return std::nullopt;
    auto token = unicode::utf8_to_utf16(fields[0]);
    auto device = parse_number<dev_t>(fields[1]);
    auto inode = parse_number<ino_t>(fields[2]);
    auto path = unescape(fields[3]);
    auto metadata = unescape(fields[4]);
    if (!token || !device || !inode || !path || path->empty() || !metadata)
        return std::nullopt;
    auto metadata_text = unicode::utf8_to_utf16(*metadata);
    if (!metadata_text)
        return std::nullopt;
    return AccessListEntry{std::move(*token), std::filesystem::path(std::move(*path)),
                           FileIdentity{*device, *inode}, std::move(*metadata_text)};
}

} // namespace

std::filesystem::path file_in(const std::filesystem::path& data_dir) {
    return data_dir / "access-list";
}

std::string format(const std::vector<AccessListEntry>& entries) {
    std::string out(version_line);
    out.push_back('\n');
    for (const auto& entry : entries) {
        // Written without escaping, and parse_line reads it back the same way. That holds because
        // new_token uses hexadecimal digits only.
        out += unicode::utf16_to_utf8(entry.token);
        out.push_back('\t');
        out += std::to_string(entry.identity.device);
        out.push_back('\t');
        out += std::to_string(entry.identity.inode);
        out.push_back('\t');
        // The path goes out as its raw bytes, not through UTF-16, so a file name that is not valid
        // UTF-8 survives the round trip.
        out += escape(entry.path.native());
        out.push_back('\t');
        out += escape(unicode::utf16_to_utf8(entry.metadata));
        out.push_back('\n');
    }
    return out;
}

std::vector<AccessListEntry> parse(std::string_view content) {
    std::vector<AccessListEntry> entries;
    bool first = true;
    while (!content.empty()) {
        const auto end = content.find('\n');
        const std::string_view line = content.substr(0, end);
        // A last line without a newline is still read. The npos case needs its own branch, because
        // npos + 1 wraps to 0 and the loop would never advance.
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        if (first) {
            // A list of another version is not guessed at.
            if (line != version_line)
                return {};
            first = false;
            continue;
        }
        // One bad line costs only its own entry; it disappears from the file at the next save.
        if (auto entry = parse_line(line))
            entries.push_back(std::move(*entry));
    }
    return entries;
}

// Suppose log.csv was entered with inode 50, then renamed to old.csv while a new log.csv got inode
// 60. The path now shows 60, so the folder is searched and old.csv is returned.
std::optional<Location> locate(const AccessListEntry& entry) {
    const auto at_path = identity_of(entry.path);
    if (at_path && *at_path == entry.identity)
        return Location{entry.path, *at_path};
    // A rename keeps device and inode; only the entry's own folder is searched.
    std::error_code error;
    for (std::filesystem::directory_iterator it(entry.path.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
        const auto identity = identity_of(it->path());
        if (identity && *identity == entry.identity)
            return Location{it->path(), *identity};
    }
    // The entered file is nowhere in the folder, but another regular file stands at its path, as
    // after a program replaced it by a rename. That file is accepted with its new identity.
    if (at_path)
        return Location{entry.path, *at_path};
    return std::nullopt;
}

} // namespace access_list

namespace {

// One list file, read and rewritten whole by workers (entering a file, reopening one, the writer's
// note): every read-modify-write holds this. The UI thread never takes it.
std::mutex list_mutex;

std::vector<AccessListEntry> load(const std::filesystem::path& data_dir) {
    const auto path = access_list::file_in(data_dir);
    std::error_code error;
    // Only a list that is certainly absent counts as empty. When the check itself fails, read_all
    // is left to throw, so no caller saves a nearly empty list over one it could not see.
    if (!std::filesystem::exists(path, error) && !error)
        return {};
    const auto content = files::read_all(path);
    auto entries = access_list::parse(content);
    if (entries.empty() && content != access_list::format({}))
        log::warning(log::storage, "the access list " + path.string() +
                                       " holds no entry this program can read; its tokens are lost");
    return entries;
}

void save(const std::filesystem::path& data_dir, std::vector<AccessListEntry> entries) {
    if (entries.size() > access_list::max_entries)
        entries.resize(access_list::max_entries);
    // The mode 0600 applies when the list is first created; later saves carry over the mode the
    // file has.
    files::write_or_create(access_list::file_in(data_dir), access_list::format(entries), 0600);
}

// Four 32-bit words of eight digits each make a token of 32 digits. The caller must hold the list
// lock until its save, or the check for duplicates would run against a stale list.
std::u16string new_token(const std::vector<AccessListEntry>& entries) {
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    std::random_device random;
    for (;;) {
        std::u16string token;
        for (int word = 0; word < 4; ++word) {
            const std::uint32_t bits = random();
            for (int shift = 28; shift >= 0; shift -= 4)
                token.push_back(digits[(bits >> shift) & 0xF]);
        }
        if (std::none_of(entries.begin(), entries.end(), [&](const auto& e) { return e.token == token; }))
            return token;
    }
}

// The identity of the file to enter, with the cause when there is none.
FileIdentity identity_to_enter(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot reach " + path.string());
    if (!S_ISREG(st.st_mode))
        throw std::system_error(EINVAL, std::generic_category(), "not a regular file: " + path.string());
    return FileIdentity{st.st_dev, st.st_ino};
}

} // namespace

AsyncOperation<std::u16string>
StorageItemMostRecentlyUsedList::AddAsync(const std::shared_ptr<StorageFile>& file,
                                          const std::u16string& metadata) const {
    AsyncOperation<std::u16string> operation;
    if (!file) {
        operation.fail(std::make_exception_ptr(std::invalid_argument("no file to enter in the access list")));
        return operation;
    }
    backend().workers->run(
        [operation, path = file->native_path(), metadata, data_dir = backend().locations.data_dir] {
            std::u16string token;
            try {
                // Taken before the lock, so a slow file system under the user's file does not hold
                // up other list work.
                const auto identity = identity_to_enter(path);
                std::lock_guard lock(list_mutex);
                auto entries = load(data_dir);
                token = new_token(entries);
                // Entering the same file again adds a second entry with its own token; earlier
                // tokens for it stay valid until they are cut off the end.
                entries.insert(entries.begin(), AccessListEntry{token, path, identity, metadata});
                save(data_dir, std::move(entries));
            } catch (...) {
                detail::fail_logged(operation, "cannot enter " + path.string() + " in the access list");
                return;
            }
            // Outside the lock: an await off the UI thread resumes right here.
            operation.complete(std::move(token));
        });
    return operation;
}

AsyncOperation<std::shared_ptr<StorageFile>>
StorageItemMostRecentlyUsedList::GetFileAsync(const std::u16string& token) const {
    AsyncOperation<std::shared_ptr<StorageFile>> operation;
    backend().workers->run([operation, token, data_dir = backend().locations.data_dir] {
        std::shared_ptr<StorageFile> file;
        try {
            std::lock_guard lock(list_mutex);
            auto entries = load(data_dir);
            auto it =
                std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.token == token; });
            if (it == entries.end())
                throw std::runtime_error("the access list knows no such token");
            const auto where = access_list::locate(*it);
            if (!where)
                throw std::system_error(ENOENT, std::generic_category(),
                                        "no file is left at or beside " + it->path.string());
            file = std::make_shared<StorageFile>(where->path);
            // Remember where the file was found, and keep the file in use at the front, away from
            // the end where entries are dropped.
            if (where->path != it->path || where->identity != it->identity || it != entries.begin()) {
                // Copied first, because the erase below invalidates the iterator.
                AccessListEntry found = *it;
                found.path = where->path;
                found.identity = where->identity;
                entries.erase(it);
                entries.insert(entries.begin(), std::move(found));
                try {
                    save(data_dir, std::move(entries));
                } catch (...) {
                    // The file is found all the same; the next reopen searches again.
                    log::warning(log::storage,
                                 "access list not updated after a reopen: " + detail::current_error_text());
                }
            }
        } catch (...) {
            // Unwinding has already released the lock here, so a failure is reported outside it
            // too.
            detail::fail_logged(operation, "cannot reopen a file from the access list");
            return;
        }
        // Outside the lock: an await off the UI thread resumes right here.
        operation.complete(std::move(file));
    });
    return operation;
}

void note_file_replaced(const std::filesystem::path& data_dir, FileIdentity before, FileIdentity after) {
    std::lock_guard lock(list_mutex);
    auto entries = load(data_dir);
    bool changed = false;
    for (auto& entry : entries) {
        // Goes through the whole list, since one file may have been entered under several tokens.
        // If a save turned inode 50 into 60 and the entry kept 50, a later rename would leave
        // locate nothing to match.
        if (entry.identity == before) {
            entry.identity = after;
            changed = true;
        }
    }
    if (changed)
        save(data_dir, std::move(entries));
}

} // namespace platform::storage
