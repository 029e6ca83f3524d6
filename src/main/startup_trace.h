// The start-up trace: one marker line per start-up step on standard error,
// written only while the switch VANTORINE_STARTUP_TRACE exists.
#pragma once

#include <string_view>

namespace vt {

inline constexpr const char* kStartupTraceVariable = "VANTORINE_STARTUP_TRACE";

// Writes "VANTORINE_STARTUP " + marker + "\n" to standard error as one write
// when the variable exists in the environment, whatever its value (the empty
// value included). The environment is looked up afresh for every marker.
// Never fails towards its caller: a failed write changes nothing.
void startup_trace(std::string_view marker);

}  // namespace vt
