// The commands of a creditor document's life after its capture: review,
// archive, reversal, the reversal targets, the detail and what rests on a
// document.
#pragma once

#include "commands/command.h"

namespace vt {

void register_creditor_lifecycle_commands(CommandRegistry& registry);

}  // namespace vt
