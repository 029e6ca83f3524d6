#include "shared/startup_trace.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace vt {
namespace {

std::atomic<StartupTraceSink> g_sink{&write_startup_trace_to_stderr};

}  // namespace

void startup_trace(std::string_view marker) { g_sink.load()(marker); }

StartupTraceSink set_startup_trace_sink(StartupTraceSink sink) {
  return g_sink.exchange(sink != nullptr ? sink : &write_startup_trace_to_stderr);
}

void write_startup_trace_to_stderr(std::string_view marker) {
  if (std::getenv(kStartupTraceVariable) == nullptr) return;
  std::string line = "VANTORINE_STARTUP ";
  line.append(marker);
  line.push_back('\n');
  // One write, so that markers of one start never interleave with other
  // lines; a short write is finished, a failed one is dropped.
  const char* data = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace vt
