// The journal's seven commands. Each holds the store lock for its whole run,
// opens the signed-in user's session for the active workspace, requires the
// book code (review does not stand in for it) and calls one domain
// operation, which runs its own transaction.
#pragma once

#include "commands/command.h"

namespace vt {

void register_journal_commands(CommandRegistry& registry);

}  // namespace vt
