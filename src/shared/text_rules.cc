#include "shared/text_rules.h"

#include <cstdint>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace vt {
namespace {

// One decoded character: its code point (negative for an invalid byte) and
// the number of bytes it takes.
struct Decoded {
  UChar32 code_point;
  std::size_t length;
};

Decoded decode_at(std::string_view text, std::size_t at) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  auto length = static_cast<std::int32_t>(text.size());
  auto index = static_cast<std::int32_t>(at);
  UChar32 c;
  U8_NEXT(bytes, index, length, c);
  // U8_NEXT reports an invalid sequence as a negative value; it then has
  // consumed at least one byte, which is counted as one non-white character.
  return {c, static_cast<std::size_t>(index) - at};
}

bool is_white(UChar32 c) { return c >= 0 && u_isUWhiteSpace(c); }

bool is_control(UChar32 c) { return (c >= 0 && c <= 0x1F) || (c >= 0x7F && c <= 0x9F); }

template <class Predicate>
bool any_character(std::string_view text, Predicate predicate) {
  for (std::size_t at = 0; at < text.size();) {
    Decoded d = decode_at(text, at);
    if (predicate(d.code_point)) return true;
    at += d.length;
  }
  return false;
}

}  // namespace

std::string_view trim_unicode_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    Decoded d = decode_at(text, begin);
    if (!is_white(d.code_point)) break;
    begin += d.length;
  }
  // Walk forward again to find the end of the last non-white character;
  // decoding backwards through invalid UTF-8 is ambiguous.
  std::size_t end = begin;
  for (std::size_t at = begin; at < text.size();) {
    Decoded d = decode_at(text, at);
    at += d.length;
    if (!is_white(d.code_point)) end = at;
  }
  return text.substr(begin, end - begin);
}

std::size_t unicode_length(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) at += decode_at(text, at).length;
  return count;
}

bool contains_unicode_white_space(std::string_view text) { return any_character(text, is_white); }

bool contains_control_character(std::string_view text) {
  // ASCII text (the usual case, e.g. every entry name of a backup's listing)
  // is answered byte by byte; anything else is decoded.
  for (unsigned char c : text) {
    if (c >= 0x80) return any_character(text, is_control);
    if (c <= 0x1F || c == 0x7F) return true;
  }
  return false;
}

}  // namespace vt
