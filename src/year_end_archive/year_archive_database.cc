#include "year_end_archive/year_archive_database.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include "portable_backup/backup_files.h"
#include "shared/accounting_error.h"
#include "shared/crash_point.h"
#include "shared/files.h"
#include "shared/sqlite.h"
#include "shared/uuid.h"

namespace vt::year_archive {

const char* const kArchiveDatabaseSchema =
    "PRAGMA journal_mode=DELETE;\n"
    "PRAGMA synchronous=OFF;\n"
    "CREATE TABLE archive_metadata (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);\n"
    "CREATE TABLE fiscal_year (fiscal_year_id TEXT PRIMARY KEY NOT NULL, starts_on TEXT NOT NULL, ends_on TEXT NOT "
    "NULL, status TEXT NOT NULL);\n"
    "CREATE TABLE chart_accounts (account_id TEXT PRIMARY KEY NOT NULL, number TEXT NOT NULL, name TEXT NOT NULL, "
    "kind TEXT NOT NULL, is_active INTEGER NOT NULL, is_directly_bookable INTEGER NOT NULL);\n"
    "CREATE TABLE final_journal_entries (entry_id TEXT PRIMARY KEY NOT NULL, booked_on TEXT NOT NULL, description "
    "TEXT NOT NULL, reference TEXT, note TEXT, status TEXT NOT NULL, reversal_of_id TEXT, document_number TEXT, "
    "created_at TEXT NOT NULL, posted_at TEXT);\n"
    "CREATE TABLE final_journal_lines (entry_id TEXT NOT NULL, line_index INTEGER NOT NULL, account_id TEXT NOT "
    "NULL, debit_minor INTEGER NOT NULL, credit_minor INTEGER NOT NULL, PRIMARY KEY(entry_id, line_index));\n"
    "CREATE TABLE report_accounts (account_id TEXT PRIMARY KEY NOT NULL, number TEXT NOT NULL, name TEXT NOT NULL, "
    "kind TEXT NOT NULL, opening_balance_minor INTEGER NOT NULL, debit_minor INTEGER NOT NULL, credit_minor INTEGER "
    "NOT NULL, closing_balance_minor INTEGER NOT NULL, actual_minor INTEGER NOT NULL);\n"
    "CREATE TABLE report_monthly_budgets (account_id TEXT NOT NULL, month_key TEXT NOT NULL, amount_minor INTEGER "
    "NOT NULL, PRIMARY KEY(account_id, month_key));\n";

namespace {

Failure invalid() { return AccountingError::InvalidDoubleEntry; }

struct ChartAccountRow {
  std::string id, number, name, kind;
  std::int64_t is_active = 0, is_directly_bookable = 0;
  static constexpr auto columns() {
    using R = ChartAccountRow;
    return sql::columns(&R::id, &R::number, &R::name, &R::kind, &R::is_active, &R::is_directly_bookable);
  }
};

struct EntryRow {
  std::string id, booked_on, description;
  std::optional<std::string> reference, note;
  std::string status;
  std::optional<std::string> reversal_of_id, document_number;
  std::string created_at;
  std::optional<std::string> posted_at;
  static constexpr auto columns() {
    using R = EntryRow;
    return sql::columns(&R::id, &R::booked_on, &R::description, &R::reference, &R::note, &R::status,
                        &R::reversal_of_id, &R::document_number, &R::created_at, &R::posted_at);
  }
};

struct LineRow {
  std::string entry_id;
  std::int64_t line_index = 0;
  std::string account_id;
  std::int64_t debit_minor = 0, credit_minor = 0;
  static constexpr auto columns() {
    using R = LineRow;
    return sql::columns(&R::entry_id, &R::line_index, &R::account_id, &R::debit_minor, &R::credit_minor);
  }
};

// Every row of a store query, read before anything is inserted.
template <class Row>
Outcome<std::vector<Row>> read_store(sql::Connection& db, std::string_view sql, std::string_view tenant_id,
                                     std::string_view fiscal_year_id) {
  auto st = db.prepare(sql);
  if (!st) return fail(invalid());
  st->bind_all(tenant_id, fiscal_year_id);
  auto rows = sql::read_rows<Row>(*st);
  if (!rows) return fail(invalid());
  return std::move(*rows);
}

// One prepared insert run once per row.
template <class... A>
bool insert(sql::Statement& st, A&&... values) {
  (void)st.reset();
  st.bind_all(std::forward<A>(values)...);
  return static_cast<bool>(st.run());
}

}  // namespace

// Every row the file takes from the store, read before anything is written.
struct YearArchiveDatabaseRows::Rows {
  std::filesystem::path data_dir;
  std::string tenant_id;
  TenantFiscalYear year;
  std::optional<std::string> chart_version_id;
  std::vector<ChartAccountRow> accounts;
  std::vector<EntryRow> entries;
  std::vector<LineRow> lines;
};

YearArchiveDatabaseRows::YearArchiveDatabaseRows(std::unique_ptr<Rows> rows) : rows_(std::move(rows)) {}
YearArchiveDatabaseRows::YearArchiveDatabaseRows(YearArchiveDatabaseRows&&) noexcept = default;
YearArchiveDatabaseRows& YearArchiveDatabaseRows::operator=(YearArchiveDatabaseRows&&) noexcept = default;
YearArchiveDatabaseRows::~YearArchiveDatabaseRows() = default;

Outcome<YearArchiveDatabaseRows> YearArchiveDatabaseRows::read(LocalStore& store, std::string_view tenant_id,
                                                               const TenantFiscalYear& year) {
  auto rows = std::make_unique<Rows>();
  rows->data_dir = store.data_dir;
  rows->tenant_id = std::string(tenant_id);
  rows->year = year;
  auto chart = sql::query_optional_text(store.db,
                                        "SELECT chart_version_id FROM local_fiscal_year_chart_configurations "
                                        "WHERE tenant_id = ?1 AND fiscal_year_id = ?2",
                                        tenant_id, year.fiscal_year_id);
  if (!chart) return fail(invalid());
  rows->chart_version_id = std::move(*chart);
  auto accounts = read_store<ChartAccountRow>(
      store.db,
      "SELECT account.id, account.number, account.name, account.kind, account.is_active, "
      "account.is_directly_bookable FROM local_accounting_accounts account "
      "JOIN local_fiscal_year_chart_configurations chart ON chart.tenant_id = account.tenant_id "
      "AND chart.chart_version_id = account.chart_version_id "
      "WHERE account.tenant_id = ?1 AND chart.fiscal_year_id = ?2 "
      "ORDER BY CAST(account.number AS INTEGER), account.number",
      tenant_id, year.fiscal_year_id);
  if (!accounts) return fail(std::move(accounts.error()));
  rows->accounts = std::move(*accounts);
  auto entries = read_store<EntryRow>(store.db,
                                      "SELECT id, booked_on, description, reference, note, status, reversal_of_id, "
                                      "document_number, created_at, posted_at FROM local_accounting_journal_entries "
                                      "WHERE tenant_id = ?1 AND fiscal_year_id = ?2 "
                                      "AND status IN ('posted', 'reversed')",
                                      tenant_id, year.fiscal_year_id);
  if (!entries) return fail(std::move(entries.error()));
  // By booking date, creation time and id, each compared byte by byte (as
  // the store's texts compare): sorted here, since a sort of the engine
  // spills the year's rows into temporary files.
  std::sort(entries->begin(), entries->end(), [](const EntryRow& a, const EntryRow& b) {
    return std::tie(a.booked_on, a.created_at, a.id) < std::tie(b.booked_on, b.created_at, b.id);
  });
  rows->entries = std::move(*entries);
  auto lines = read_store<LineRow>(store.db,
                                   "SELECT line.entry_id, line.line_index, line.account_id, line.debit_minor, "
                                   "line.credit_minor FROM local_accounting_journal_entries entry "
                                   "CROSS JOIN local_accounting_journal_lines line ON line.entry_id = entry.id "
                                   "WHERE entry.tenant_id = ?1 AND entry.fiscal_year_id = ?2 "
                                   "AND entry.status IN ('posted', 'reversed')",
                                   tenant_id, year.fiscal_year_id);
  if (!lines) return fail(std::move(lines.error()));
  // The year's entries drive the read (never a walk over every line of the
  // store); by entry id (byte by byte) and line index.
  std::sort(lines->begin(), lines->end(), [](const LineRow& a, const LineRow& b) {
    return std::tie(a.entry_id, a.line_index) < std::tie(b.entry_id, b.line_index);
  });
  rows->lines = std::move(*lines);
  return YearArchiveDatabaseRows(std::move(rows));
}

namespace {

using Rows = YearArchiveDatabaseRows::Rows;

Outcome<void> fill(sql::Connection& out, Rows& rows, const YearArchiveDatabaseRows::SnapshotWait& wait_snapshot) {
  if (!out.exec(kArchiveDatabaseSchema)) return fail(invalid());
  // The whole file stays in the page cache while it is built (it is a few
  // tens of MiB for a large year): a smaller cache would write pages out and
  // read them back in the middle of the rows.
  if (!out.exec("PRAGMA cache_size=-262144")) return fail(invalid());
  // The rows go in as one transaction of the private file. The file is
  // deleted after any failure, so nothing partial is kept.
  if (!out.exec("BEGIN")) return fail(invalid());
  {
    auto meta = out.prepare("INSERT INTO archive_metadata (key, value) VALUES (?1, ?2)");
    if (!meta || !insert(*meta, "tenant_id", rows.tenant_id)) return fail(invalid());
    if (rows.chart_version_id && !insert(*meta, "chart_version_id", *rows.chart_version_id)) return fail(invalid());
  }
  const TenantFiscalYear& year = rows.year;
  if (!sql::execute(out, "INSERT INTO fiscal_year (fiscal_year_id, starts_on, ends_on, status) VALUES (?1, ?2, ?3, ?4)",
                    year.fiscal_year_id, year.starts_on, year.ends_on, year.status))
    return fail(invalid());
  {
    auto st = out.prepare("INSERT INTO chart_accounts VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    if (!st) return fail(invalid());
    for (const auto& a : rows.accounts)
      if (!insert(*st, a.id, a.number, a.name, a.kind, a.is_active, a.is_directly_bookable)) return fail(invalid());
  }
  {
    auto st = out.prepare("INSERT INTO final_journal_entries VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    if (!st) return fail(invalid());
    for (const auto& e : rows.entries)
      if (!insert(*st, e.id, e.booked_on, e.description, e.reference, e.note, e.status, e.reversal_of_id,
                  e.document_number, e.created_at, e.posted_at))
        return fail(invalid());
  }
  std::vector<EntryRow>().swap(rows.entries);
  {
    auto st = out.prepare("INSERT INTO final_journal_lines VALUES (?1, ?2, ?3, ?4, ?5)");
    if (!st) return fail(invalid());
    for (const auto& l : rows.lines)
      if (!insert(*st, l.entry_id, l.line_index, l.account_id, l.debit_minor, l.credit_minor)) return fail(invalid());
  }
  std::vector<LineRow>().swap(rows.lines);  // gone before the file is rewritten

  const LocalReportingSnapshot* snapshot = wait_snapshot();
  if (snapshot == nullptr) return fail(invalid());
  {
    auto st = out.prepare("INSERT INTO report_accounts VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    if (!st) return fail(invalid());
    for (const auto& a : snapshot->accounts)
      if (!insert(*st, a.account_id, a.number, a.name, a.kind, a.opening_balance_minor, a.debit_minor,
                  a.credit_minor, a.closing_balance_minor, a.actual_minor))
        return fail(invalid());
  }
  {
    auto st = out.prepare("INSERT INTO report_monthly_budgets VALUES (?1, ?2, ?3)");
    if (!st) return fail(invalid());
    for (const auto& b : snapshot->monthly_budgets)
      if (!insert(*st, b.account_id, b.month_key, b.amount_minor)) return fail(invalid());
  }
  crash_point("year-archive-database-rows");
  if (!out.exec("COMMIT")) return fail(invalid());
  crash_point("year-archive-database-filled");
  // The file is deleted after any failure, so its rewrite keeps no rollback
  // journal (the same bytes either way): the file is not copied once more
  // beside it, on the disk or in memory.
  if (injected_failure("year-archive-database-filled") || !out.exec("PRAGMA journal_mode=OFF") || !out.exec("VACUUM;"))
    return fail(invalid());
  return {};
}

}  // namespace

Outcome<Bytes> YearArchiveDatabaseRows::write(const SnapshotWait& wait_snapshot) && {
  Rows& rows = *rows_;
  const auto path = rows.data_dir / (std::string(kArchiveDatabaseTempPrefix) + rows.year.fiscal_year_id + "-" +
                                     new_uuid_v4() + ".sqlite");
  // Removed on every path once it may exist, with any journal beside it.
  struct Remove {
    std::filesystem::path p;
    ~Remove() {
      for (const char* suffix : {"", "-journal", "-wal", "-shm"}) backup::remove_file_quietly(p.string() + suffix);
    }
  } remove{path};
  auto out = sql::Connection::open(path);
  if (!out) return fail(invalid());
  auto filled = fill(*out, rows, wait_snapshot);
  out->close();
  if (!filled) return fail(std::move(filled.error()));
  auto bytes = read_file_bytes(path);
  if (!bytes) return fail(invalid());
  return std::move(*bytes);
}

Outcome<Bytes> write_year_archive_database(LocalStore& store, std::string_view tenant_id,
                                           const TenantFiscalYear& year, const LocalReportingSnapshot& snapshot) {
  auto rows = YearArchiveDatabaseRows::read(store, tenant_id, year);
  if (!rows) return fail(std::move(rows.error()));
  return std::move(*rows).write([&] { return &snapshot; });
}

}  // namespace vt::year_archive
