// "archive.sqlite": one plain SQLite file (no key, no cipher) of the closed
// year that any SQLite reader opens without the application: the tenant and
// chart version, the year, its chart, its final journal (posted and reversed
// entries with their lines; drafts never) and the report figures and monthly
// budgets of the year's snapshot. Seven tables, nothing else.
//
// It is built in a temporary file beside the store, in rollback-journal mode
// (one self-contained file, read back whole, so no log or shared-memory file
// may stay beside it), compacted (without a journal: the file goes after
// any failure), read into memory and deleted on every path. The file is never synced: it is read back before anything refers to
// it, a crash leaves it to the next start's sweep, and the archive that
// holds its bytes is synced as a whole.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "database/fiscal_year_row.h"
#include "database/store.h"
#include "reporting/reporting_snapshot.h"
#include "shared/bytes.h"
#include "shared/failure.h"

namespace vt::year_archive {

// The temporary file: this prefix, the fiscal-year id, "-", a UUID, ".sqlite".
inline constexpr std::string_view kArchiveDatabaseTempPrefix = ".vantorine-year-archive-";

// The statements that create the file, in this order.
extern const char* const kArchiveDatabaseSchema;

// The file in two steps: the rows it takes from the store, read first (the
// only use of the store's connection), then the file written from them on
// any thread, the report rows taken from the year's snapshot once the
// caller has it (`wait` answers it, or null: the file is not made). Every
// failure InvalidDoubleEntry.
class YearArchiveDatabaseRows {
 public:
  using SnapshotWait = std::function<const LocalReportingSnapshot*()>;
  static Outcome<YearArchiveDatabaseRows> read(LocalStore& store, std::string_view tenant_id,
                                               const TenantFiscalYear& year);
  Outcome<Bytes> write(const SnapshotWait& wait) &&;
  YearArchiveDatabaseRows(YearArchiveDatabaseRows&&) noexcept;
  YearArchiveDatabaseRows& operator=(YearArchiveDatabaseRows&&) noexcept;
  ~YearArchiveDatabaseRows();

  struct Rows;

 private:
  explicit YearArchiveDatabaseRows(std::unique_ptr<Rows> rows);
  std::unique_ptr<Rows> rows_;
};

// Both steps at once; every failure InvalidDoubleEntry.
Outcome<Bytes> write_year_archive_database(LocalStore& store, std::string_view tenant_id,
                                           const TenantFiscalYear& year, const LocalReportingSnapshot& snapshot);

}  // namespace vt::year_archive
