#include "close_book.h"

#include <gtest/gtest.h>

#include "fixtures/book_rows.h"
#include "fixtures/login_tokens.h"
#include "fixtures/posting_store.h"
#include "fixtures/store_fixture.h"
#include "year_end_workpaper/workpaper_save.h"

namespace vt::testing {

CloseBook::CloseBook() : store_(open_headless_store(home_)) {
  seed_posting_tenant(db(), "accrual");
  for (const auto& [id, number, name, kind] : std::vector<std::array<const char*, 4>>{
           {"a2800", "2800", "Eigenkapital", "equity"},
           {"a2850", "2850", "Reserven", "equity"},
           {"a3400", "3400", "Ertrag", "revenue"}}) {
    rows::insert_account(db(), {.id = id, .tenant_id = "t1", .number = number, .name = name, .kind = kind,
                                .chart_version_id = "cv1"});
  }
  review_workpaper();
}

void CloseBook::reopen() { store_ = open_headless_store(home_); }

void CloseBook::sign_in(const std::vector<std::string>& permissions, const std::string& role) {
  vt::testing::sign_in(store_, "t1", role, permissions, "admin-1");
}

AccessContext CloseBook::access(const std::vector<std::string>& permissions) {
  AccessContext context{"t1", "admin-1", {}};
  for (const auto& p : permissions) context.accounting_permissions.insert(p);
  return context;
}

void CloseBook::post(const std::string& id,
                     const std::vector<std::tuple<std::string, std::int64_t, std::int64_t>>& lines,
                     const std::string& year, const std::string& status, const std::string& booked_on,
                     const std::string& reference) {
  auto entry = sql::execute(db(),
                            "INSERT INTO local_accounting_journal_entries (id, tenant_id, fiscal_year_id, "
                            "fiscal_year_assignment_required, booked_on, description, reference, note, status, "
                            "reversal_of_id, created_at, posted_at) VALUES (?1, 't1', ?2, 0, ?3, 'Buchung ' || ?1, "
                            "NULLIF(?4, ''), NULL, ?5, NULL, '1', CASE WHEN ?5 = 'draft' THEN NULL ELSE '1' END)",
                            id, year, booked_on, reference, status);
  ASSERT_TRUE(entry) << entry.error().message;
  std::int64_t index = 0;
  for (const auto& [account, debit, credit] : lines) {
    auto line = sql::execute(db(),
                             "INSERT INTO local_accounting_journal_lines (id, entry_id, line_index, account_id, "
                             "debit_minor, credit_minor) VALUES (?1 || '-' || ?2, ?1, ?2, ?3, ?4, ?5)",
                             id, index++, account, debit, credit);
    ASSERT_TRUE(line) << line.error().message;
  }
}

void CloseBook::review_workpaper(const std::string& year) {
  WorkpaperInput input;
  input.reviewed = true;
  auto saved = save_year_end_workpaper(db(), access(), year, 0, input);
  ASSERT_TRUE(saved) << saved.error().text;
}

std::int64_t CloseBook::count(const std::string& sql) {
  auto r = sql::query_int64(db(), sql);
  EXPECT_TRUE(r.has_value()) << sql;
  return r.value_or(-1);
}

std::string CloseBook::text(const std::string& sql) {
  auto r = sql::query_optional_text(db(), sql);
  EXPECT_TRUE(r.has_value()) << sql;
  return r && *r ? **r : "<none>";
}

void CloseBook::exec(const std::string& sql) {
  auto r = db().exec(sql);
  ASSERT_TRUE(r) << r.error().message << "\n" << sql;
}

std::string CloseBook::snapshot() {
  std::string all;
  for (const char* table :
       {"local_tenant_fiscal_years", "local_active_fiscal_years", "local_year_end_close_runs",
        "local_year_end_archive_versions", "local_year_end_reopen_events", "local_accounting_journal_entries",
        "local_accounting_journal_lines", "local_accounting_audit_events", "local_fiscal_year_audit_events",
        "local_fiscal_year_chart_configurations", "local_accounting_profiles", "account_role_assignments",
        "local_tenant_fiscal_year_account_defaults"}) {
    auto st = db().prepare(std::string("SELECT * FROM ") + table + " ORDER BY rowid");
    if (!st) {
      ADD_FAILURE() << table;
      continue;
    }
    all += table;
    all += ":";
    while (true) {
      auto has = st->step();
      if (!has || !*has) break;
      for (int c = 0; c < st->column_count(); ++c) {
        all += st->is_null(c) ? std::string("∅") : st->text(c);
        all += '|';
      }
      all += '\n';
    }
  }
  return all;
}

}  // namespace vt::testing
