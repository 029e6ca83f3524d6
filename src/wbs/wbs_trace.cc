#include "wbs/wbs_trace.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace vt {

void write_wbs_trace_line(std::string_view content) {
  std::string line;
  line.reserve(content.size() + 10);
  line += "WBS_SYNC ";
  line += content;
  line += '\n';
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
