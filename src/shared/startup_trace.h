// The start-up trace: one marker line per start-up step. Code of any layer
// reports its step through `startup_trace`; where the markers go is the seam
// `set_startup_trace_sink` (the default sink writes them to standard error,
// only while the switch VANTORINE_STARTUP_TRACE exists).
#pragma once

#include <string_view>

namespace vt {

inline constexpr const char* kStartupTraceVariable = "VANTORINE_STARTUP_TRACE";

// Receives one marker ("START migrations"). Must not fail towards its caller.
using StartupTraceSink = void (*)(std::string_view marker);

// Hands the marker to the installed sink. Never fails towards its caller.
void startup_trace(std::string_view marker);

// The default sink: writes "VANTORINE_STARTUP " + marker + "\n" to standard
// error as one write when the variable exists in the environment, whatever
// its value (the empty value included). The environment is looked up afresh
// for every marker; a failed write changes nothing.
void write_startup_trace_to_stderr(std::string_view marker);

// Installs `sink` (nullptr: the default sink) and returns the one before.
StartupTraceSink set_startup_trace_sink(StartupTraceSink sink);

}  // namespace vt
