#include "phase6_attachments/attachment_media.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <optional>
#include <vector>

namespace vt::attachments {
namespace {

bool starts_with(ByteView b, std::initializer_list<std::uint8_t> sig) {
  if (b.size() < sig.size()) return false;
  std::size_t i = 0;
  for (const auto s : sig)
    if (b[i++] != s) return false;
  return true;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Strips a Windows prefix: "X:", "\\?\…", "\\.\…", "\\server\share".
std::string_view strip_windows_prefix(std::string_view p) {
  if (p.size() >= 2 && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':')
    return p.substr(2);
  if (p.size() >= 2 && is_separator(p[0]) && is_separator(p[1])) {
    std::string_view rest = p.substr(2);
    auto take_component = [&rest]() {
      std::size_t i = 0;
      while (i < rest.size() && !is_separator(rest[i])) ++i;
      rest = rest.substr(i);
      if (!rest.empty()) rest = rest.substr(1);
    };
    if (!rest.empty() && (rest[0] == '?' || rest[0] == '.') && rest.size() >= 2 && is_separator(rest[1])) {
      rest = rest.substr(2);
      // Verbatim or device path: the next component (volume, "UNC\server\share"
      // or device) belongs to the prefix.
      if (rest.size() >= 3 && (rest.substr(0, 3) == "UNC" || rest.substr(0, 3) == "unc") &&
          (rest.size() == 3 || is_separator(rest[3]))) {
        take_component();
        take_component();
        take_component();
      } else {
        take_component();
      }
      return rest;
    }
    take_component();  // server
    take_component();  // share
    return rest;
  }
  return p;
}

struct CodePoint {
  UChar32 cp;
  std::size_t begin, end;
};

std::optional<std::vector<CodePoint>> decode_utf8(std::string_view s) {
  std::vector<CodePoint> out;
  int32_t i = 0;
  const auto len = static_cast<int32_t>(s.size());
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  while (i < len) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(p, i, len, c);
    if (c < 0) return std::nullopt;
    out.push_back({c, static_cast<std::size_t>(start), static_cast<std::size_t>(i)});
  }
  return out;
}

bool unsafe_in_entry_name(UChar32 c) {
  if (c < 32 || (c >= 127 && c <= 159)) return true;
  switch (c) {
    case ':': case '?': case '*': case '<': case '>': case '|': case '"':
      return true;
    default:
      return false;
  }
}

}  // namespace

Outcome<std::string_view> detect_attachment_media_type(ByteView b) {
  if (b.empty()) return std::unexpected(AccountingError::AttachmentInvalidFileType);
  if (b.size() > kMaxReceiptBytes) return std::unexpected(AccountingError::AttachmentTooLarge);
  if (starts_with(b, {0x25, 0x50, 0x44, 0x46, 0x2D})) return kMediaPdf;
  if (b.size() < 3) return std::unexpected(AccountingError::AttachmentInvalidFileType);
  if (starts_with(b, {0xFF, 0xD8, 0xFF})) return kMediaJpeg;
  if (starts_with(b, {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A})) return kMediaPng;
  return std::unexpected(AccountingError::AttachmentInvalidFileType);
}

Outcome<std::string> sanitize_attachment_file_name(std::string_view supplied) {
  const auto refused = std::unexpected(AccountingError::AttachmentInvalidFileType);
  const std::string_view path = strip_windows_prefix(supplied);

  // Components between separators; "" and "." are no components.
  std::string_view last;
  bool any = false;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t next = pos;
    while (next < path.size() && !is_separator(path[next])) ++next;
    const std::string_view comp = path.substr(pos, next - pos);
    if (!comp.empty() && comp != ".") {
      last = comp;
      any = true;
    }
    pos = next + 1;
  }
  if (!any || last == "..") return refused;

  auto cps = decode_utf8(last);
  if (!cps) return refused;
  std::size_t first = 0, end = cps->size();
  while (first < end && u_isUWhiteSpace((*cps)[first].cp)) ++first;
  while (end > first && u_isUWhiteSpace((*cps)[end - 1].cp)) --end;
  if (first == end) return refused;

  std::string name;
  for (std::size_t i = first; i < end; ++i) {
    const auto& c = (*cps)[i];
    const std::size_t width = unsafe_in_entry_name(c.cp) ? 1 : c.end - c.begin;
    if (name.size() + width > kMaxStoredFileNameBytes) break;  // cut at a character boundary
    if (unsafe_in_entry_name(c.cp))
      name.push_back('_');
    else
      name.append(last.substr(c.begin, c.end - c.begin));
  }
  // A trimmed name of dots alone would name the folder itself or its parent.
  if (name == "." || name == "..") return refused;
  return name;
}

}  // namespace vt::attachments
