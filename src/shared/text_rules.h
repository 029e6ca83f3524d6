// Character rules of every text the system reads: trimming of Unicode white
// space (the White_Space property), counting in Unicode scalar values, and
// the control characters that never belong in a number or a name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vt {

// The text without leading and trailing White_Space characters. Bytes that do
// not form valid UTF-8 count as non-white characters and are kept.
std::string_view trim_unicode_white_space(std::string_view text);

// Number of Unicode scalar values; an invalid UTF-8 sequence counts as one
// character.
std::size_t unicode_length(std::string_view text);

// True when the text holds a White_Space character anywhere.
bool contains_unicode_white_space(std::string_view text);

// True when the text holds a control character: U+0000 to U+001F or
// U+007F to U+009F.
bool contains_control_character(std::string_view text);

}  // namespace vt
