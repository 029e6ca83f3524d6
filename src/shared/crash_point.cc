#include "shared/crash_point.h"

#if VANTORINE_CRASH_POINTS

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace vt {

void crash_point(std::string_view name) {
  static const std::string chosen = [] {
    const char* v = std::getenv("VANTORINE_CRASH_AT");
    return std::string(v != nullptr ? v : "");
  }();
  if (!chosen.empty() && chosen == name) ::_exit(kCrashPointExitStatus);
}

}  // namespace vt

#endif
