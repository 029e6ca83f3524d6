// The commands of the tenant set-up, the tenant settings and the opening
// booking. Each holds the store lock from its requirement to its end.
#pragma once

#include "commands/command.h"

namespace vt {

void register_tenant_setup_commands(CommandRegistry& registry);

}  // namespace vt
