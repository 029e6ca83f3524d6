#include "desktop_login/login_trace.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vt {

namespace {

// Length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

}  // namespace

std::string login_trace_line(std::string_view marker) {
  std::string out;
  out.reserve(std::min(marker.size(), kLoginTraceMaxBytes));
  std::size_t i = 0;
  while (i < marker.size()) {
    const auto lead = static_cast<unsigned char>(marker[i]);
    std::size_t length = sequence_length(lead);
    if (i + length > marker.size()) length = 1;
    std::string_view piece = marker.substr(i, length);
    const bool c0_or_del = length == 1 && (lead < 0x20 || lead == 0x7F);
    const bool c1 = length == 2 && lead == 0xC2 && static_cast<unsigned char>(marker[i + 1]) <= 0x9F;
    // Line and paragraph separators end a line for some readers as well.
    const bool separator = length == 3 && lead == 0xE2 && static_cast<unsigned char>(marker[i + 1]) == 0x80 &&
                           (static_cast<unsigned char>(marker[i + 2]) == 0xA8 ||
                            static_cast<unsigned char>(marker[i + 2]) == 0xA9);
    if (c0_or_del || c1 || separator) piece = " ";
    if (out.size() + piece.size() > kLoginTraceMaxBytes) break;
    out.append(piece);
    i += length;
  }
  return out;
}

void write_login_stderr_line(std::string_view text) {
  std::string line(text);
  line.push_back('\n');
  const char* p = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace vt
