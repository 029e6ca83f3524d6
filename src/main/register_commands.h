// Registration of every command whose body exists.
#pragma once

#include "commands/command.h"

namespace vt {

void register_commands(CommandRegistry& registry);

}  // namespace vt
