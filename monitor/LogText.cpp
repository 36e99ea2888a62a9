// Building the log text, kept apart from the page so its rules can be checked on plain strings.
// SPDX-License-Identifier: MIT
#include "monitor/LogText.h"

#include <ctime>

namespace monitor {

// Turns one save into log text in two stages. A time point becomes broken-down local time and then
// a padded stamp, which leads a comma-joined record; that record then goes above the records kept
// from the old text. Everything works on its arguments alone, with no file access and no shared
// page state.
LocalDateTime local_date_time(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    // localtime_r, not localtime: saves may build on the UI thread while a worker formats too.
    ::localtime_r(&seconds, &local);
    // tm counts years from 1900 and months from 0: 124 and 2 become 2024 and 3.
    return LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                         local.tm_hour,        local.tm_min,     local.tm_sec};
}

namespace {
// Width is a minimum, not a cut: 7 at width 2 gives 07, while 12345 at width 4 stays whole. The
// value must not be negative.
void append_padded(std::u16string& out, int value, int width) {
    std::u16string digits;
    // Digits come out last first, hence the insertion at the front. Testing after the body lets 0
    // yield one digit.
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value > 0);
    if (static_cast<int>(digits.size()) < width)
        out.append(static_cast<std::size_t>(width) - digits.size(), u'0');
    out += digits;
}
} // namespace

std::u16string format_log_timestamp(const LocalDateTime& t) {
    std::u16string out;
    append_padded(out, t.year, 4);
    for (int field : {t.month, t.day, t.hour, t.minute, t.second}) {
        out.push_back(u'_');
        append_padded(out, field, 2);
    }
    return out;
}

std::u16string log_timestamp(std::chrono::system_clock::time_point when) {
    return format_log_timestamp(local_date_time(when));
}

bool is_record_breaking(char16_t c) {
    // Controls as a class rather than CR and LF alone: the record is read back by other programs,
    // and several of them end a line at VT, FF, the file and group separators or NEL too. A tab
    // would let a reader that guesses the separator split the field. Lone surrogates are left to
    // the UTF-8 encoder, which writes them as U+FFFD already.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == u',' || c == u'"' || c == u'\u2028' || c == u'\u2029';
}

std::u16string make_log_record(std::u16string_view timestamp, std::u16string_view x_value,
                               std::u16string_view y_value, std::u16string_view temperature,
                               std::u16string_view unit) {
    std::u16string record;
    bool first = true;
    for (auto field : {timestamp, x_value, y_value, temperature, unit}) {
        if (!first)
            record.push_back(u',');
        first = false;
        // The temperature comes from whatever name a nearby device advertises.
        for (char16_t c : field)
            record.push_back(is_record_breaking(c) ? u'\uFFFD' : c);
    }
    return record;
}

// The pieces are views into the caller's text, which must outlive them.
std::vector<std::u16string_view> split_at_line_feeds(std::u16string_view text) {
    std::vector<std::u16string_view> pieces;
    for (;;) {
        const auto feed = text.find(u'\n');
        pieces.push_back(text.substr(0, feed));
        if (feed == std::u16string_view::npos)
            return pieces;
        text.remove_prefix(feed + 1);
    }
}

std::u16string build_log_text(std::u16string_view header, std::u16string_view record,
                              std::u16string_view old_text, int max_records) {
    std::u16string out(header);
    out.push_back(u'\n');
    out += record;
    out.push_back(u'\n');
    const auto pieces = split_at_line_feeds(old_text);
    // The new record uses up one of the places: with a limit of 3, old pieces 1 and 2 stay and
    // piece 3 goes.
    for (std::size_t i = 1; i < pieces.size() && static_cast<int>(i) < max_records; ++i) {
        out += pieces[i];
        out.push_back(u'\n');
    }
    return out;
}

} // namespace monitor
