#include "shared/file_name.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <vector>

namespace vt {
namespace {

// Decodes UTF-8 into scalar values; malformed sequences become U+FFFD.
std::vector<UChar32> decode(std::string_view s) {
  std::vector<UChar32> out;
  int32_t i = 0;
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const auto n = static_cast<int32_t>(s.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT(p, i, n, c);
    out.push_back(c < 0 ? 0xFFFD : c);
  }
  return out;
}

void append_utf8(std::string& out, UChar32 c) {
  char buf[4];
  int32_t len = 0;
  UBool err = false;
  U8_APPEND(buf, len, 4, c, err);
  if (!err) out.append(buf, static_cast<std::size_t>(len));
}

bool is_kept(UChar32 c) {
  if (c == '_') return true;
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const auto cat = u_charType(c);
  return cat == U_DECIMAL_DIGIT_NUMBER || cat == U_LETTER_NUMBER || cat == U_OTHER_NUMBER;
}

}  // namespace

std::string sanitize_file_name_component(std::string_view display_text, std::string_view suffix) {
  auto chars = decode(display_text);
  std::size_t begin = 0, end = chars.size();
  while (begin < end && u_hasBinaryProperty(chars[begin], UCHAR_WHITE_SPACE)) ++begin;
  while (end > begin && u_hasBinaryProperty(chars[end - 1], UCHAR_WHITE_SPACE)) --end;

  std::vector<UChar32> part;
  bool in_separator_run = false;
  for (std::size_t i = begin; i < end; ++i) {
    if (is_kept(chars[i])) {
      part.push_back(chars[i]);
      in_separator_run = false;
    } else if (!in_separator_run) {
      part.push_back('-');
      in_separator_run = true;
    }
  }
  std::size_t pb = 0, pe = part.size();
  while (pb < pe && part[pb] == '-') ++pb;
  while (pe > pb && part[pe - 1] == '-') --pe;

  std::string name;
  if (pb == pe) {
    name = "Mandant";
  } else {
    if (pe - pb > 80) pe = pb + 80;
    for (std::size_t i = pb; i < pe; ++i) append_utf8(name, part[i]);
  }
  std::string out = "Vantorine-Sicherung-";
  out += name;
  out += '-';
  out += suffix;
  out += ".vtbackup";
  return out;
}

}  // namespace vt
