// The creditors profile of the active workspace: the accounting method of the
// active fiscal year, by which the interface decides what the accounting and
// expenses modules show.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "commands/command.h"

namespace vt {


struct LocalCreditorsProfile {
  std::string tenant_id;
  std::string fiscal_year_id;
  // "accrual", "cash", "income_expense" or "cash_book"; nothing while the
  // year's profile has no method.
  std::optional<std::string> method;
};

void to_json(Json& j, const LocalCreditorsProfile& profile);

// `get_local_creditors_profile`: needs the read permission and an active
// fiscal year.
void register_creditor_commands(CommandRegistry& registry);

}  // namespace vt
