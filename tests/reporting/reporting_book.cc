#include "reporting_book.h"

#include <gtest/gtest.h>

#include "fixtures/book_rows.h"

namespace vt::testing {

ReportingBook::ReportingBook() {
  add_tenant("t1");
  add_year("t1", "fy2024", "2024-01-01", "2024-12-31", "closed", false);
  add_year("t1", "fy2025", "2025-01-01", "2025-12-31");
  rows::insert_chart_version(db(), {.chart_version_id = "cv2025", .tenant_id = "t1", .source = "test"});
  rows::insert_chart_configuration(db(), "t1", "fy2024", "cv2025");
  rows::insert_chart_configuration(db(), "t1", "fy2025", "cv2025");
  chart_account("a1020", "1020", "Bank", "asset");
  chart_account("a1000", "1000", "Kasse", "asset");
  chart_account("a2000", "2000", "Kreditoren", "liability");
  chart_account("a2800", "2800", "Eigenkapital", "equity");
  chart_account("a3000", "3000", "Ertrag", "revenue");
  chart_account("a4000", "4000", "Material", "expense");
  chart_account("a6000", "6000", "Miete", "expense");
  chart_account("a9999", "9999", "Alt", "asset", 0);
}

void ReportingBook::chart_account(const std::string& id, const std::string& number, const std::string& name,
                                  const std::string& kind, int active, const std::string& chart_version_id) {
  rows::insert_account(db(), {.id = id,
                              .tenant_id = "t1",
                              .number = number,
                              .name = name,
                              .kind = kind,
                              .is_active = active,
                              .chart_version_id = chart_version_id});
}

std::string ReportingBook::entry(const BookEntry& e) {
  const std::string id = e.id.empty() ? "e" + std::to_string(next_entry_++) : e.id;
  auto written = sql::execute(db(),
                              "INSERT INTO local_accounting_journal_entries (id, tenant_id, fiscal_year_id, booked_on, "
                              "description, reference, status, reversal_of_id, created_at, posted_at) "
                              "VALUES (?1, 't1', ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)",
                              id, e.fiscal_year_id, e.booked_on, e.description, e.reference, e.status,
                              e.reversal_of_id, e.created_at);
  EXPECT_TRUE(written) << written.error().message;
  for (std::size_t i = 0; i < e.lines.size(); ++i) {
    auto line = sql::execute(db(),
                             "INSERT INTO local_accounting_journal_lines (id, entry_id, line_index, account_id, "
                             "debit_minor, credit_minor) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                             id + "-" + std::to_string(i), id, static_cast<std::int64_t>(i), e.lines[i].account_id,
                             e.lines[i].debit_minor, e.lines[i].credit_minor);
    EXPECT_TRUE(line) << line.error().message;
  }
  return id;
}

void ReportingBook::budget(const std::string& account_id, const std::string& month_key, std::int64_t amount_minor) {
  auto written = sql::execute(db(),
                              "INSERT INTO local_accounting_monthly_budgets (tenant_id, fiscal_year_id, account_id, "
                              "month_key, amount_minor, created_by, created_at, updated_by, updated_at) "
                              "VALUES ('t1', 'fy2025', ?1, ?2, ?3, 'u', '1', 'u', '1')",
                              account_id, month_key, amount_minor);
  EXPECT_TRUE(written) << written.error().message;
}

TenantFiscalYear ReportingBook::year(const std::string& fiscal_year_id) {
  auto st = db().prepare(std::string("SELECT ") + kFiscalYearColumns +
                         " FROM local_tenant_fiscal_years fiscal WHERE fiscal_year_id = ?1");
  EXPECT_TRUE(st);
  st->bind(1, fiscal_year_id);
  EXPECT_TRUE(st->step().value_or(false)) << fiscal_year_id;
  return read_fiscal_year_row(*st).value_or(TenantFiscalYear{});
}

LocalReportingSnapshot ReportingBook::snapshot(const std::string& from, const std::string& to) {
  auto built = reporting::build_reporting_snapshot(db(), "t1", year(), from, to);
  EXPECT_TRUE(built) << built.error().text;
  return built.value_or(LocalReportingSnapshot{});
}

std::string ReportingBook::answer(const std::string& from, const std::string& to, bool account_by_account) {
  auto built = account_by_account ? reporting::build_reporting_snapshot_account_by_account(db(), "t1", year(), from, to)
                                  : reporting::build_reporting_snapshot(db(), "t1", year(), from, to);
  if (!built) return "err " + built.error().text;
  auto text = reporting::write_reporting_snapshot_json(*built);
  return text ? "ok " + *text : "unwritable " + text.error().text;
}

}  // namespace vt::testing
