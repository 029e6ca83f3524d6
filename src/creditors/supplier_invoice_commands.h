// The supplier invoice commands of the expenses screen: save, update and
// override a draft, finalize it, book one directly with its receipts, and
// list the drafts.
#pragma once

#include "commands/command.h"

namespace vt {

void register_supplier_invoice_commands(CommandRegistry& registry);

}  // namespace vt
