// Points at which a test build can end the process on purpose, to show what a
// crash at that moment leaves behind. Only builds other than Release compile
// the test in; there the variable VANTORINE_TEST_CRASH_POINT names the point
// (optionally "name:N" for the N-th time it is reached) and the process ends
// at once with status 86, without unwinding or flushing anything.
#pragma once

#include <string_view>

namespace vt::backup {

inline constexpr int kCrashPointExitStatus = 86;

#ifdef VANTORINE_TEST_CRASH_POINTS
void crash_point(std::string_view name);
#else
inline void crash_point(std::string_view) {}
#endif

}  // namespace vt::backup
