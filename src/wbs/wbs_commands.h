// The WBS commands: `get_local_wbs_invoice_reversal_dependencies` needs the
// book code (refused with "Die effektive Berechtigung erlaubt keine
// Stornierung."), then lists the dependencies (wbs/wbs_invoice_reversal.h).
#pragma once

#include "commands/command.h"

namespace vt {

void register_wbs_commands(CommandRegistry& registry);

}  // namespace vt
