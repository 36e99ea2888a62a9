// Which UTF-16 code units code page 932 writes as two bytes: the half-width test of the sensor ID.
// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

namespace monitor {

// True for the code units that take two bytes in code page 932 (Shift_JIS with the NEC and IBM
// extensions, best fits applied): its double-byte characters, the user-defined area U+E000-U+E757 and the
// ten characters whose best fit is double-byte.  Surrogate halves are one "?" each, so false.
bool is_double_byte_unit(char16_t unit) noexcept;

// True when the text takes as many bytes in code page 932 as it has code units, i.e. holds no two-byte
// unit. The empty text passes.
bool is_half_width(std::u16string_view text) noexcept;

} // namespace monitor
