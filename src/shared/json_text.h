// The pieces of compact JSON text as the JSON library writes them: strings
// (UTF-8 kept, the short escapes, other control characters as lowercase
// \u00xx) and integers. The shell's answer writer and the one-pass record
// writer (shared/encode_text.h) both use them, so that both give the
// library's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vt::json_text {

// True when `s` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing beyond U+10FFFF): exactly what the JSON library's writer accepts.
bool is_valid_utf8(std::string_view s);

// Appends `s` as a JSON string. False, and `out` unchanged, when `s` is not
// well-formed UTF-8 (the library refuses to write it).
bool append_string(std::string& out, std::string_view s);

void append_integer(std::string& out, std::int64_t v);
void append_unsigned(std::string& out, std::uint64_t v);

}  // namespace vt::json_text
