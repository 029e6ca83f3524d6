// What a year archive holds apart from its receipts, computed from the store
// in one pass under the create command's store lock: the tenant and year for
// the manifest, the archive database and the six report files. Nothing is
// written to the store.
//
// The reports are the snapshot of the whole year as it stands with the
// close's entries posted, except the income statement, whose rows leave the
// closing entry out: it shows the year's result, not the zero balances the
// closing entry leaves behind. The balance sheet and the trial balance keep
// it. The depreciation workpaper is the year's workpaper view, indented.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "authorization/access.h"
#include "database/store.h"
#include "portable_backup/backup_zip.h"
#include "reporting/reporting_snapshot.h"
#include "shared/bytes.h"
#include "shared/failure.h"

namespace vt::year_archive {

struct YearArchiveContents {
  std::string tenant_id;
  std::string tenant_display_name;
  std::string fiscal_year_id;
  std::string fiscal_year_starts_on;
  std::string fiscal_year_ends_on;
  Bytes database;
  std::map<std::string, Bytes> report_files;  // by path, in byte order
  // The large files among them, deflated ahead from the moment each is
  // there (by entry path; declared last, so that the jobs end before the
  // bytes they read go).
  std::map<std::string, std::shared_ptr<backup::DeflatedEntry>> deflated;
};

// The rows of kind "asset", "liability" and "equity", in order.
std::vector<ReportingAccountBalance> select_balance_sheet_rows(const std::vector<ReportingAccountBalance>& accounts);

// The rows of kind "revenue" and "expense", in order, recomputed without the
// lines of the closing entry (found in the first ledger of each account);
// InvalidDoubleEntry on the first 64-bit overflow.
Outcome<std::vector<ReportingAccountBalance>> compute_income_statement_rows(
    const std::vector<ReportingAccountBalance>& accounts, const std::vector<AccountLedger>& ledgers,
    const std::optional<std::string>& closing_entry_id);

// The five snapshot reports, compact; no file at all after a failure.
Outcome<std::map<std::string, Bytes>> build_year_archive_report_files(
    const LocalReportingSnapshot& snapshot, const std::optional<std::string>& closing_entry_id);

// Read, close, the year (trimmed id; "reopening" refused), the tenant's
// display name, the snapshot, the waiting run's closing entry, the reports,
// the workpaper and the archive database. Failures are the accounting kinds;
// no other component's text is passed on.
Outcome<YearArchiveContents> create_year_archive(LocalStore& store, const AccessContext& access,
                                                 std::string_view fiscal_year_id);

}  // namespace vt::year_archive
