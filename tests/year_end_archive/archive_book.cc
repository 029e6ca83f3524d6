#include "archive_book.h"

#include <gtest/gtest.h>

#include "fixtures/book_rows.h"
#include "fixtures/login_tokens.h"
#include "fixtures/posting_store.h"
#include "fixtures/store_fixture.h"
#include "year_end_workpaper/workpaper_save.h"

namespace vt::year_archive::testing {

namespace rows = vt::testing::rows;

ArchiveBook::ArchiveBook(bool receipts) {
  book_.emplace(vt::testing::open_headless_store(home_));
  vt::testing::seed_posting_tenant(db(), "accrual");
  rows::insert_account(db(), {.id = "a2800", .tenant_id = "t1", .number = "2800", .name = "Eigenkapital",
                              .kind = "equity", .chart_version_id = "cv1"});
  WorkpaperInput input;
  input.reviewed = true;
  auto saved = save_year_end_workpaper(db(), access(), "fy1", 0, input);
  EXPECT_TRUE(saved) << (saved ? "" : saved.error().text);

  post("r1", {{"a1020", 1'000'000, 0}, {"a3000", 0, 1'000'000}});
  post("x1", {{"a6000", 250'000, 0}, {"a1020", 0, 250'000}});
  post("rv1", {{"a6000", 5'000, 0}, {"a1020", 0, 5'000}}, "reversed");
  post("rv1-storno", {{"a6000", 0, 5'000}, {"a1020", 5'000, 0}}, "posted", "rv1");
  // A booked supplier invoice with its receipt (a draft would hold the close back).
  auto invoice = sql::execute(db(),
                              "INSERT INTO local_creditor_documents (document_id, tenant_id, fiscal_year_id, "
                              "supplier_id, invoice_number, invoice_date, currency, total_minor, document_status, "
                              "created_by, created_at, updated_by, updated_at) VALUES ('inv1', 't1', 'fy1', 's1', "
                              "'R-1', '2025-03-01', 'CHF', 1000, 'posted', 'u', '0', 'u', '0')");
  EXPECT_TRUE(invoice) << (invoice ? "" : invoice.error().message);
  if (!receipts) return;
  posted_receipt = book_->add_journal_receipt("t1", "r1", "Rechnung März.pdf", vt::testing::receipt_bytes(3'000, 'p'));
  reversed_receipt = book_->add_journal_receipt("t1", "rv1", "Storno.pdf", vt::testing::receipt_bytes(2'000, 'v'));
  invoice_receipt = book_->add_creditor_receipt("t1", "inv1", "Lieferung.png", vt::testing::receipt_bytes(1'500, 'i'));
}

void ArchiveBook::reopen() { book_.emplace(vt::testing::open_headless_store(home_)); }

void ArchiveBook::sign_in(const std::vector<std::string>& permissions, const std::string& role) {
  vt::testing::sign_in(store(), "t1", role, permissions, "admin-1");
}

AccessContext ArchiveBook::access(const std::vector<std::string>& permissions) {
  AccessContext context{"t1", "admin-1", {}};
  for (const auto& p : permissions) context.accounting_permissions.insert(p);
  return context;
}

void ArchiveBook::post(const std::string& id,
                       const std::vector<std::tuple<std::string, std::int64_t, std::int64_t>>& lines,
                       const std::string& status, const std::optional<std::string>& reversal_of,
                       const std::string& year) {
  auto entry = sql::execute(db(),
                            "INSERT INTO local_accounting_journal_entries (id, tenant_id, fiscal_year_id, "
                            "fiscal_year_assignment_required, booked_on, description, reference, note, status, "
                            "reversal_of_id, created_at, posted_at) VALUES (?1, 't1', ?2, 0, '2025-06-30', "
                            "'Buchung ' || ?1, NULL, NULL, ?3, ?4, '1', CASE WHEN ?3 = 'draft' THEN NULL ELSE '1' END)",
                            id, year, status, reversal_of);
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

std::int64_t ArchiveBook::count(const std::string& sql) {
  auto r = sql::query_int64(db(), sql);
  EXPECT_TRUE(r.has_value()) << sql;
  return r.value_or(-1);
}

std::string ArchiveBook::text(const std::string& sql) {
  auto r = sql::query_optional_text(db(), sql);
  EXPECT_TRUE(r.has_value()) << sql;
  return r && *r ? **r : "<none>";
}

std::string ArchiveBook::snapshot() {
  std::string all;
  for (const char* table :
       {"local_tenant_fiscal_years", "local_active_fiscal_years", "local_year_end_close_runs",
        "local_year_end_archive_versions", "local_year_end_reopen_events", "local_accounting_journal_entries",
        "local_accounting_journal_lines", "local_fiscal_year_audit_events", "local_accounting_audit_events"}) {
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

}  // namespace vt::year_archive::testing
