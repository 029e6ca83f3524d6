#include "database/store_trace.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace vt {

void store_trace(std::string_view marker) {
  if (std::getenv("VANTORINE_STARTUP_TRACE") == nullptr) return;
  std::string line = "VANTORINE_STARTUP ";
  line.append(marker);
  line.push_back('\n');
  // One write, so that concurrent writers never split a marker line.
  [[maybe_unused]] auto written = ::write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace vt
