// Row identifiers: random UUID version 4.
#pragma once

#include <functional>
#include <string>

namespace vt {

// 36-character hyphenated lower-case form, e.g. "3f2b…-…".
std::string new_uuid_v4();
// The same 128 bits as 32 lower-case hexadecimal digits without hyphens.
std::string new_uuid_v4_simple();

// True for the canonical 36-character form of any UUID (lower-case
// hexadecimal digits in groups of 8-4-4-4-12, any version and variant).
bool is_canonical_uuid(std::string_view text);
// True for the 36-character hyphenated lower-case form of any UUID version 4.
bool is_uuid_v4_hyphenated(std::string_view text);

// Tests may fix the ids: the source returns the next hyphenated id.
void set_uuid_source_for_tests(std::function<std::string()> source);  // empty restores randomness

}  // namespace vt
