// The line the start-up hook writes for the outcome of activating a staged
// restore, whatever the trace switch says.
#pragma once

#include <string_view>

namespace vt {

// Outcomes of the activation: 0 nothing was pending, 1 the staged store was
// activated, 2 activation failed and the previous store was put back, 3 the
// staging was incomplete and was rejected. Only 1 to 3 have a line.
inline constexpr int kRestoreNothingPending = 0;
inline constexpr int kRestoreActivated = 1;
inline constexpr int kRestoreRecoveredPrevious = 2;
inline constexpr int kRestoreRejectedIncomplete = 3;

// "PORTABLE_RESTORE activation succeeded" and so on; empty for 0 and for
// any other value.
std::string_view restore_outcome_line(int outcome);

// Writes the outcome's line with a line feed to standard error (one write);
// nothing for an outcome without a line.
void write_restore_outcome_line(int outcome);

}  // namespace vt
