// Lines of the desktop login on standard error. They are written whatever
// the start-up trace switch says, one write per line.
#pragma once

#include <string>
#include <string_view>

namespace vt {

inline constexpr std::size_t kLoginTraceMaxBytes = 512;

// The marker as one line: every control character (C0, DEL, C1) becomes a
// blank, so no text from outside can start a line of its own, and the line
// is cut to kLoginTraceMaxBytes bytes at a character boundary.
std::string login_trace_line(std::string_view marker);

// Writes text + "\n" to standard error as one write; never fails.
void write_login_stderr_line(std::string_view text);

}  // namespace vt
