// The sync's diagnostic lines on the standard error stream: "WBS_SYNC ", the
// line's content and a line feed, each line in one write so that lines of a
// run never interleave with other output. Nothing in the run reads them back;
// a failed write is ignored. No line ever carries a credential, a token, an
// address or a reply.
#pragma once

#include <functional>
#include <string_view>

namespace vt {

// Receives the content of each line (without the prefix and the line feed).
using WbsTrace = std::function<void(std::string_view content)>;

// Writes "WBS_SYNC <content>\n" to standard error.
void write_wbs_trace_line(std::string_view content);

inline WbsTrace wbs_stderr_trace() { return write_wbs_trace_line; }

}  // namespace vt
