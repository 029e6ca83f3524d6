// Start-up markers of the store opening and the migration chain.
#pragma once

#include <string_view>

namespace vt {

// Writes "VANTORINE_STARTUP " + marker to standard error when the trace
// switch VANTORINE_STARTUP_TRACE exists in the environment (looked up afresh
// each time); never fails towards its caller.
void store_trace(std::string_view marker);

}  // namespace vt
