// Named points at which a test build can end the process abruptly, to prove
// that every later start finds the store and its files consistent. The test
// names the point in the environment variable VANTORINE_CRASH_AT; the process
// then ends there with exit status 86, as after a power loss (no clean-up, no
// flushing of buffered output). Shipped builds compile the points to nothing.
//
// Beside them, named failures: where a step's failure cannot be provoked from
// outside (a folder flush after a rename), a test names the step in
// VANTORINE_FAIL_AT and the step reports failure there. Shipped builds never
// fail on purpose.
#pragma once

#include <string_view>

namespace vt {

inline constexpr int kCrashPointExitStatus = 86;

#if VANTORINE_CRASH_POINTS
void crash_point(std::string_view name);
bool injected_failure(std::string_view name);
#else
inline void crash_point(std::string_view) {}
inline bool injected_failure(std::string_view) { return false; }
#endif

}  // namespace vt
