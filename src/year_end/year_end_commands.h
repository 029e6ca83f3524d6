// The commands of the year-end close: `get_local_year_end_preflight`, the
// list of its counted cases `get_local_year_end_preflight_cases`,
// `get_local_year_end_close_preview`, `start_local_year_end_close`,
// `get_local_year_end_reopen_eligibility` and `reopen_local_year_end`. Each
// runs under the year-end requirement (the tenant's administrator with read
// and close) for its whole run and answers its record or the German text of
// its error.
#pragma once

#include "authorization/session.h"
#include "commands/command.h"
#include "shared/failure.h"
#include "year_end/year_end_arguments.h"

namespace vt {

Outcome<Json> get_local_year_end_preflight(Session& session, LocalYearEndFiscalYearCommand request);
Outcome<Json> get_local_year_end_preflight_cases(Session& session, LocalYearEndFiscalYearCommand request);
Outcome<Json> get_local_year_end_close_preview(Session& session, LocalYearEndClosePreviewCommand request);
Outcome<Json> start_local_year_end_close(Session& session, StartLocalYearEndCloseCommand request);
Outcome<Json> get_local_year_end_reopen_eligibility(Session& session, LocalYearEndFiscalYearCommand request);
Outcome<Json> reopen_local_year_end(Session& session, ReopenLocalYearEndCommand request);

void register_year_end_commands(CommandRegistry& registry);

}  // namespace vt
