#include "year_end_archive/year_archive_contents.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "shared/text_rules.h"
#include "fiscal_years/fiscal_year.h"
#include "shared/accounting_error.h"
#include "year_end/close_runs.h"
#include "year_end_archive/year_archive_database.h"
#include "year_end_archive/year_archive_paths.h"
#include "year_end_workpaper/workpaper_records.h"
#include "year_end_workpaper/workpaper_view.h"

namespace vt::year_archive {
namespace {

Failure invalid() { return AccountingError::InvalidDoubleEntry; }

Bytes to_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

bool add(std::int64_t a, std::int64_t b, std::int64_t& out) { return !__builtin_add_overflow(a, b, &out); }
bool sub(std::int64_t a, std::int64_t b, std::int64_t& out) { return !__builtin_sub_overflow(a, b, &out); }

// Files from this size on are deflated on a thread of their own while the
// rest of the contents is built; smaller ones are deflated by the writer.
constexpr std::size_t kDeflateAheadBytes = 1u << 20;

}  // namespace

std::vector<ReportingAccountBalance> select_balance_sheet_rows(const std::vector<ReportingAccountBalance>& accounts) {
  std::vector<ReportingAccountBalance> rows;
  for (const auto& row : accounts)
    if (row.kind == "asset" || row.kind == "liability" || row.kind == "equity") rows.push_back(row);
  return rows;
}

Outcome<std::vector<ReportingAccountBalance>> compute_income_statement_rows(
    const std::vector<ReportingAccountBalance>& accounts, const std::vector<AccountLedger>& ledgers,
    const std::optional<std::string>& closing_entry_id) {
  std::vector<ReportingAccountBalance> rows;
  for (const auto& row : accounts) {
    const bool revenue = row.kind == "revenue";
    if (!revenue && row.kind != "expense") continue;
    std::int64_t closing_debit = 0, closing_credit = 0;
    if (closing_entry_id) {
      for (const auto& ledger : ledgers) {
        if (ledger.account_id != row.account_id) continue;
        for (const auto& line : ledger.lines) {
          if (line.entry_id != *closing_entry_id) continue;
          if (!add(closing_debit, line.debit_minor, closing_debit) ||
              !add(closing_credit, line.credit_minor, closing_credit))
            return fail(invalid());
        }
        break;  // only the first ledger of the account counts
      }
    }
    ReportingAccountBalance out = row;
    std::int64_t with_debit = 0;
    if (!sub(row.debit_minor, closing_debit, out.debit_minor) ||
        !sub(row.credit_minor, closing_credit, out.credit_minor) ||
        !add(row.opening_balance_minor, out.debit_minor, with_debit) ||
        !sub(with_debit, out.credit_minor, out.closing_balance_minor) ||
        !(revenue ? sub(out.credit_minor, out.debit_minor, out.actual_minor)
                  : sub(out.debit_minor, out.credit_minor, out.actual_minor)) ||
        !sub(out.actual_minor, row.budget_minor, out.variance_minor))
      return fail(invalid());
    rows.push_back(std::move(out));
  }
  return rows;
}

namespace {

// The five snapshot reports; with `release` (the snapshot itself) its entries
// and its ledgers are dropped as soon as their last report has been written,
// before that report's text is copied into its file.
Outcome<std::map<std::string, Bytes>> build_report_files(const LocalReportingSnapshot& snapshot,
                                                         const std::optional<std::string>& closing_entry_id,
                                                         LocalReportingSnapshot* release) {
  auto income = compute_income_statement_rows(snapshot.accounts, snapshot.ledgers, closing_entry_id);
  if (!income) return fail(std::move(income.error()));
  std::map<std::string, Bytes> files;
  const auto put = [&](std::string_view path, Outcome<std::string> json, auto&& after) -> bool {
    if (!json) return false;
    after();
    files.emplace(std::string(path), to_bytes(*json));
    return true;
  };
  const auto keep = [] {};
  const auto drop_entries = [&] {
    if (release) std::vector<LocalJournalEntry>().swap(release->journal_entries);
  };
  const auto drop_ledgers = [&] {
    if (release) std::vector<AccountLedger>().swap(release->ledgers);
  };
  if (!put(kJournalReport, reporting::write_journal_entries_json(snapshot.journal_entries), drop_entries) ||
      !put(kAccountLedgersReport, reporting::write_account_ledgers_json(snapshot.ledgers), drop_ledgers) ||
      !put(kTrialBalanceReport, reporting::write_account_balances_json(snapshot.accounts), keep) ||
      !put(kBalanceSheetReport, reporting::write_account_balances_json(select_balance_sheet_rows(snapshot.accounts)),
           keep) ||
      !put(kIncomeStatementReport, reporting::write_account_balances_json(*income), keep))
    return fail(invalid());
  return files;
}

}  // namespace

Outcome<std::map<std::string, Bytes>> build_year_archive_report_files(
    const LocalReportingSnapshot& snapshot, const std::optional<std::string>& closing_entry_id) {
  return build_report_files(snapshot, closing_entry_id, nullptr);
}

Outcome<YearArchiveContents> create_year_archive(LocalStore& store, const AccessContext& access,
                                                 std::string_view fiscal_year_id) {
  if (auto read = check_accounting_permission(access, "read"); !read) return fail(read.error());
  if (!has_accounting_permission(access, "close")) return fail(AccountingError::PermissionCloseRequired);
  const auto year_id = trim_unicode_white_space(fiscal_year_id);
  if (year_id.empty()) return fail(AccountingError::CrossTenantReference);
  auto years = list_fiscal_years(store.db, access.tenant_id);
  if (!years) return fail(invalid());
  const TenantFiscalYear* year = nullptr;
  for (const auto& y : *years)
    if (y.fiscal_year_id == year_id) {
      year = &y;
      break;
    }
  if (year == nullptr) return fail(AccountingError::CrossTenantReference);
  if (year->status != "closing" && year->status != "closed" && year->status != "open")
    return fail(AccountingError::AccountingPeriodClosed);
  auto name = sql::query_optional_text(store.db, "SELECT display_name FROM local_tenant_profiles WHERE tenant_id = ?1",
                                       access.tenant_id);
  if (!name || !*name) return fail(AccountingError::CrossTenantReference);
  // The archive database's rows are read from the store first; its file is
  // written from them on a thread of its own while the snapshot is read
  // here, and takes the snapshot's report rows once it is there. The thread
  // ends before this function returns, on every path; its failure is
  // answered where the database's turn comes, after the reports.
  auto database_rows = YearArchiveDatabaseRows::read(store, access.tenant_id, *year);
  std::optional<LocalReportingSnapshot> snapshot;  // outlives the thread
  std::mutex handed_lock;
  std::condition_variable handed_over;
  bool handed = false;
  const LocalReportingSnapshot* report = nullptr;
  const auto hand_over = [&](const LocalReportingSnapshot* s) {
    std::lock_guard lock(handed_lock);
    if (handed) return;
    report = s;
    handed = true;
    handed_over.notify_all();
  };
  std::optional<Outcome<Bytes>> database;
  std::exception_ptr thrown;
  const auto build_database = [&] {
    try {
      database.emplace(std::move(*database_rows).write([&]() -> const LocalReportingSnapshot* {
        std::unique_lock lock(handed_lock);
        handed_over.wait(lock, [&] { return handed; });
        return report;
      }));
    } catch (...) {
      thrown = std::current_exception();
    }
  };
  std::thread builder;
  if (database_rows) {
    try {
      builder = std::thread(build_database);
    } catch (const std::system_error&) {
      // No thread to be had: the file is written below, after the reports.
    }
  }
  struct Join {
    std::thread& t;
    const std::function<void()> release;
    ~Join() {
      release();  // a thread still waiting for the snapshot gets none
      if (t.joinable()) t.join();
    }
  } join_builder{builder, [&] { hand_over(nullptr); }};

  auto read_snapshot =
      reporting::build_reporting_snapshot(store.db, access.tenant_id, *year, year->starts_on, year->ends_on);
  if (!read_snapshot) return fail(invalid());
  snapshot.emplace(std::move(*read_snapshot));
  auto run = find_archive_pending_close_run(store.db, access.tenant_id, year->fiscal_year_id);
  if (!run) return fail(std::move(run.error()));
  const std::optional<std::string> closing_entry = *run ? (*run)->closing_journal_entry_id : std::nullopt;
  // The loaded year's id: the workpaper view compares it byte for byte.
  auto view = load_year_end_workpaper_view(store.db, access, year->fiscal_year_id);
  if (!view) return fail(invalid());
  // The database's thread reads only the accounts and budgets.
  hand_over(&*snapshot);

  YearArchiveContents contents;
  const auto deflate_ahead = [&](const std::string& path, const Bytes& bytes) {
    if (bytes.size() >= kDeflateAheadBytes) contents.deflated.emplace(path, backup::DeflatedEntry::start(bytes));
  };

  // The entries and ledgers go as soon as they are in their reports; the
  // database's thread reads only the accounts and budgets.
  auto built = build_report_files(*snapshot, closing_entry, &*snapshot);
  if (!built) return fail(std::move(built.error()));
  contents.report_files = std::move(*built);
  for (const auto& [path, bytes] : contents.report_files) deflate_ahead(path, bytes);
  auto indented = write_workpaper_view_indented(*view);
  if (!indented) return fail(invalid());
  contents.report_files.emplace(std::string(kDepreciationWorkpaperReport), to_bytes(*indented));

  if (builder.joinable()) builder.join();
  else if (database_rows) build_database();
  if (thrown) std::rethrow_exception(thrown);
  if (!database_rows) return fail(std::move(database_rows.error()));
  if (!database) return fail(invalid());
  if (!*database) return fail(std::move(database->error()));
  contents.database = std::move(**database);
  deflate_ahead(std::string(kDatabaseEntry), contents.database);
  contents.tenant_id = access.tenant_id;
  contents.tenant_display_name = std::move(**name);
  contents.fiscal_year_id = year->fiscal_year_id;
  contents.fiscal_year_starts_on = year->starts_on;
  contents.fiscal_year_ends_on = year->ends_on;
  return contents;
}

}  // namespace vt::year_archive
