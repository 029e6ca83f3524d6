// Registration of every command whose body exists.
#pragma once

#include "commands/command.h"

namespace vt {

void register_commands(CommandRegistry& registry);

// Registers each subsystem's display of the journal entries it books
// (journal/source_display.h), once per process, in the order they apply,
// and the providers the journal asks about drafts and reversals
// (journal/entry_providers.h).
// register_commands does it too, so every process that answers commands has them.
void register_source_displays();

}  // namespace vt
