// Starting the close of a fiscal year: after the preflight and the preview
// again, one transaction creates the successor year (or takes the open one
// that already follows the year, see year_end/successor_year.h), records the run, posts the
// closing entry in the year and the opening entry in the successor, sets the
// year to "closing", creates the "pending" archive version and moves the run
// to "archive_pending". The archive's sealing finishes the close. A repeat
// with the same closing account while the run waits answers that run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "authorization/access.h"
#include "database/fiscal_year_row.h"
#include "journal/journal_records.h"
#include "shared/failure.h"
#include "shared/sqlite.h"
#include "year_end/close_preview.h"
#include "year_end/close_runs.h"
#include "year_end/successor_year.h"

namespace vt {

// The balance-sheet accounts of the whole-year snapshot carried into the
// successor, in snapshot order: each closing balance, the closing account's
// with the closing lines on it added; amounts of 0 left out. Overflow or
// unequal totals: InvalidDoubleEntry. No lines is a valid answer.
Outcome<std::vector<JournalLineInput>> build_opening_lines(const YearEndClosePreview& preview);

struct GeneratedEntry {
  std::string entry_id;
  std::string tenant_id;
  std::string fiscal_year_id;
  std::string booked_on;
  std::string description;
  std::string reference;
  std::vector<JournalLineInput> lines;
  std::string actor_id;
  std::string event_type;  // "year_end.closing_generated", "year_end.opening_generated"
  std::string time_stamp;
};

// Inside the caller's transaction: every account active and directly
// bookable (else AccountNotDirectlyBookable), the posted entry without
// document number, its lines, "journal.posted" with "year_end_close" and the
// entry's own event. Statement failures: InvalidDoubleEntry.
Outcome<void> post_year_end_generated_entry(sql::Connection& db, const GeneratedEntry& entry);

// The run that now waits for its archive.
Outcome<YearEndCloseRun> start_year_end_close(sql::Connection& db, const AccessContext& access,
                                              const std::string& fiscal_year_id,
                                              const std::string& closing_account_id);

}  // namespace vt
