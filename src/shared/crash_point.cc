#include "shared/crash_point.h"

#if VANTORINE_CRASH_POINTS

#include <unistd.h>

#include <cstdlib>

namespace vt {
namespace {

bool chosen(const char* variable, std::string_view name) {
  // Read at every point: a test may choose the point in a forked child.
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0' && name == value;
}

}  // namespace

void crash_point(std::string_view name) {
  if (chosen("VANTORINE_CRASH_AT", name)) ::_exit(kCrashPointExitStatus);
}

bool injected_failure(std::string_view name) { return chosen("VANTORINE_FAIL_AT", name); }

}  // namespace vt

#endif
