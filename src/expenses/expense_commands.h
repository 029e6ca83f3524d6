// The commands of private and direct expenses.
#pragma once

#include "commands/command.h"

namespace vt {

void register_expense_commands(CommandRegistry& registry);

}  // namespace vt
