#include "portable_backup/crash_points.h"

#ifdef VANTORINE_TEST_CRASH_POINTS

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace vt::backup {

void crash_point(std::string_view name) {
  static std::atomic<int> reached{0};
  const char* wanted = std::getenv("VANTORINE_TEST_CRASH_POINT");
  if (wanted == nullptr) return;
  std::string_view text(wanted);
  int nth = 1;
  if (auto colon = text.find(':'); colon != std::string_view::npos) {
    nth = std::atoi(std::string(text.substr(colon + 1)).c_str());
    text = text.substr(0, colon);
  }
  if (text != name) return;
  if (++reached < nth) return;
  ::_exit(kCrashPointExitStatus);
}

}  // namespace vt::backup

#endif
