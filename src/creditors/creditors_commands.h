// The creditor commands: `get_local_creditors_profile` needs the read
// permission and an active fiscal year.
#pragma once

#include "commands/command.h"

namespace vt {

void register_creditor_commands(CommandRegistry& registry);

}  // namespace vt
