// Sealing a written and verified archive: in one transaction the run's
// pending version and the run itself become "sealed" with the file's path and
// manifest digest, the source year "closed" and its successor the tenant's
// active year, with two fiscal-year audit events. Every status is read again
// and every update guarded by the status it expects, so a run sealed by
// another call meanwhile is refused, never sealed twice.
#pragma once

#include <string_view>

#include "authorization/access.h"
#include "shared/failure.h"
#include "shared/sqlite.h"
#include "year_end/close_runs.h"

namespace vt::year_archive {

// The sealed run read back after the commit; an accounting kind otherwise.
// `committed` (when given) tells a failed read-back, after which the seal
// stands, from a failure that left the store unchanged.
Outcome<YearEndCloseRun> seal_year_archive(sql::Connection& db, const AccessContext& access,
                                           std::string_view fiscal_year_id, std::string_view close_run_id,
                                           std::string_view archive_path, std::string_view manifest_sha256,
                                           bool* committed = nullptr);

}  // namespace vt::year_archive
