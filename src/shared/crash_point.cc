#include "shared/crash_point.h"

#if VANTORINE_CRASH_POINTS

#include <unistd.h>

#include <cstdlib>

namespace vt {

void crash_point(std::string_view name) {
  // Read at every point: a test may choose the point in a forked child.
  const char* chosen = std::getenv("VANTORINE_CRASH_AT");
  if (chosen != nullptr && *chosen != '\0' && name == chosen) ::_exit(kCrashPointExitStatus);
}

}  // namespace vt

#endif
