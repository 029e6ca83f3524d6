// The commands of supplier payments and open items.
#pragma once

#include "commands/command.h"

namespace vt {

void register_payment_commands(CommandRegistry& registry);

}  // namespace vt
