#include "main/restore_outcome.h"

#include <unistd.h>

#include <string>

namespace vt {

std::string_view restore_outcome_line(int outcome) {
  switch (outcome) {
    case kRestoreActivated: return "PORTABLE_RESTORE activation succeeded";
    case kRestoreRecoveredPrevious: return "PORTABLE_RESTORE recovered the previous local store";
    case kRestoreRejectedIncomplete: return "PORTABLE_RESTORE rejected an incomplete staging store";
    default: return {};
  }
}

void write_restore_outcome_line(int outcome) {
  const auto text = restore_outcome_line(outcome);
  if (text.empty()) return;
  std::string line(text);
  line.push_back('\n');
  (void)!::write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace vt
