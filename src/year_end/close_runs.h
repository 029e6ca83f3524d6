// The records a year-end close leaves: the close run (one attempt to close
// one fiscal year), its archive version and, after a reopening, the reopen
// event. Here are the look-ups of runs that the start of a close, the
// reopening and the year archive share, the count of a successor year's own
// postings that blocks reusing it, sealing into it and reopening the year
// before it, and the year label the generated entries are named with.
//
// Statuses: a run goes "prepared" -> "archive_pending" (both inside the
// start's one transaction) -> "sealed" -> "superseded"; its archive version
// "pending" -> "sealed" -> "superseded"; the source year "open" ->
// "closing" -> "closed" -> "open". A run that is "archive_pending" always
// has a "pending" version of the same number and its year is "closing".
// The latest run of a year is the first in the order archive_version DESC,
// started_at DESC, close_run_id ASC.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fiscal_years/fiscal_year_management.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

inline constexpr std::string_view kCloseRunPrepared = "prepared";
inline constexpr std::string_view kCloseRunArchivePending = "archive_pending";
inline constexpr std::string_view kCloseRunSealed = "sealed";
inline constexpr std::string_view kCloseRunSuperseded = "superseded";

// One row of local_year_end_close_runs, all fifteen columns in table order.
struct YearEndCloseRun {
  std::string close_run_id;
  std::string tenant_id;
  std::string source_fiscal_year_id;
  std::optional<std::string> successor_fiscal_year_id;
  std::string closing_account_id;
  std::optional<std::string> closing_journal_entry_id;
  std::optional<std::string> opening_journal_entry_id;
  std::string status;
  std::int64_t archive_version = 1;
  std::optional<std::string> archive_path;
  std::optional<std::string> archive_manifest_sha256;
  std::string started_by;
  std::string started_at;
  std::optional<std::string> sealed_at;
  std::optional<std::string> superseded_at;

  static constexpr auto columns() {
    using R = YearEndCloseRun;
    return sql::columns(&R::close_run_id, &R::tenant_id, &R::source_fiscal_year_id, &R::successor_fiscal_year_id,
                        &R::closing_account_id, &R::closing_journal_entry_id, &R::opening_journal_entry_id,
                        &R::status, &R::archive_version, &R::archive_path, &R::archive_manifest_sha256,
                        &R::started_by, &R::started_at, &R::sealed_at, &R::superseded_at);
  }

  bool operator==(const YearEndCloseRun&) const = default;
};

// The tenant's run with that id; nothing when no row has both (another
// tenant's run included). A failing statement or column read is of kind
// Store with the engine's text: the caller decides what it reports.
Outcome<std::optional<YearEndCloseRun>> load_year_end_close_run(sql::Connection& db, std::string_view tenant_id,
                                                                std::string_view close_run_id);

// The latest "archive_pending" run of the source year (its id as passed:
// the caller trims it). Every failure is InvalidDoubleEntry, a found id
// that cannot be loaded again included.
Outcome<std::optional<YearEndCloseRun>> find_archive_pending_close_run(sql::Connection& db,
                                                                       std::string_view tenant_id,
                                                                       std::string_view fiscal_year_id);

// The latest "sealed" run of the source year; failures InvalidDoubleEntry.
Outcome<std::optional<YearEndCloseRun>> find_sealed_close_run(sql::Connection& db, std::string_view tenant_id,
                                                              std::string_view fiscal_year_id);

// The id of the "sealed" archive version of that run and year (a run has at
// most one version); failures InvalidDoubleEntry.
Outcome<std::optional<std::string>> find_sealed_archive_version_id(sql::Connection& db, std::string_view tenant_id,
                                                                   std::string_view fiscal_year_id,
                                                                   std::string_view close_run_id);

// The posted and reversed entries of the successor year other than the
// opening entries of the source year's closes into it and the counter-entries
// reopenings wrote against them. Drafts never count. A failing statement is
// of kind Store; each caller maps it to its own error.
Outcome<std::int64_t> count_successor_own_postings(sql::Connection& db, std::string_view tenant_id,
                                                   std::string_view successor_fiscal_year_id,
                                                   std::string_view source_fiscal_year_id);

// The summary the screen receives for a run.
YearEndCloseRunSummary close_run_summary(const YearEndCloseRun& run, std::optional<std::string> archive_status);

// The first four characters of a "%Y-%m-%d" date when they are four ASCII
// digits and the text goes on, if at all, at a character boundary.
std::optional<std::string> year_label(std::string_view date);

}  // namespace vt
