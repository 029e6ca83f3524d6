// The six fiscal-year commands of the web interface: the management view
// under the read requirement, the five changes under review; the changes
// answer JSON null.
#pragma once

#include "commands/command.h"

namespace vt {

inline constexpr const char* kFiscalYearManagementFailedText = "Die lokalen Geschäftsjahre konnten nicht geladen werden.";

void register_fiscal_year_commands(CommandRegistry& registry);

}  // namespace vt
