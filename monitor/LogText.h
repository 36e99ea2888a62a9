// The log file's text: the record of one save, its time stamp, and the new text built from the old.
// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace monitor {

struct LocalDateTime {
    int year = 0, month = 0, day = 0; // month and day from 1
    int hour = 0, minute = 0, second = 0;
};

// `when` in the process's local time zone.
LocalDateTime local_date_time(std::chrono::system_clock::time_point when);

// "yyyy_MM_dd_HH_mm_ss": 2024_03_05_09_07_02, 24-hour clock, every field zero-padded.
std::u16string format_log_timestamp(const LocalDateTime& t);
// The stamp of `when` in local time; the page passes the current time.
std::u16string log_timestamp(std::chrono::system_clock::time_point when);

// The five fields joined by ",": nothing quoted or trimmed. A character that would end the record
// or split a field (see is_record_breaking) is written as U+FFFD, so a record is always one line of
// five fields; a field without such characters is written exactly as shown.
std::u16string make_log_record(std::u16string_view timestamp, std::u16string_view x_value,
                               std::u16string_view y_value, std::u16string_view temperature,
                               std::u16string_view unit);

// Whether `c` may not stand in a record as it is: the field separator, the quote that CSV readers
// take as the start of a quoted field, the controls (C0, DEL and C1, among them CR, LF, VT, FF and
// NEL, which readers treat as line ends) and the Unicode line and paragraph separators.
bool is_record_breaking(char16_t c);

// The pieces between line feeds, every one kept: the empty ones between two line feeds and the
// empty one after a final line feed. A carriage return stays in its piece.
std::vector<std::u16string_view> split_at_line_feeds(std::u16string_view text);

// The header, the record, then pieces 1 to `max_records` - 1 of the old text, each ended by a line
// feed. Piece 0 (the old header, whatever it holds) and every piece after those are dropped.
std::u16string build_log_text(std::u16string_view header, std::u16string_view record,
                              std::u16string_view old_text, int max_records);

} // namespace monitor
