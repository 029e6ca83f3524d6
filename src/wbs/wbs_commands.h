// The WBS commands:
// - `get_local_wbs_invoice_reversal_dependencies` needs the book code
//   (refused with "Die effektive Berechtigung erlaubt keine Stornierung."),
//   then lists the dependencies (wbs/wbs_invoice_reversal.h);
// - `save_local_wbs_connection` (read or review, then review) proves the five
//   credentials by a live login and stores them sealed (wbs/wbs_credentials.h);
// - `get_local_wbs_connection_status` (read or review) answers the state of
//   the connection (wbs/wbs_connection.h).
#pragma once

#include "commands/command.h"

namespace vt {

void register_wbs_commands(CommandRegistry& registry);

}  // namespace vt
