// The three commands of the income/expense method: recording a reference
// case (`submit_local_income_expense_entry`), the stand-alone reversal of a
// method record (`reverse_local_income_expense_entry`) and the entry view
// (`get_local_income_expense_entry_view_model`, which ignores any argument).
// Each opens the active year's method context for income_expense and calls
// its one domain operation; a refusal answers the kind's German text.
#pragma once

#include "commands/command.h"

namespace vt {

void register_income_expense_commands(CommandRegistry& registry);

}  // namespace vt
