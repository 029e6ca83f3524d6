// The commands of the year-end close: `get_local_year_end_preflight`, the
// list of its counted cases `get_local_year_end_preflight_cases`,
// `get_local_year_end_close_preview`, `start_local_year_end_close`,
// `get_local_year_end_reopen_eligibility`, the successor's own bookings that
// hold a reopening back `get_local_year_end_reopen_cases`, and
// `reopen_local_year_end`. Each
// runs under the year-end requirement (the tenant's administrator with read
// and close) for its whole run and answers its record or the German text of
// its error.
#pragma once

#include "commands/command.h"

namespace vt {

void register_year_end_commands(CommandRegistry& registry);

}  // namespace vt
