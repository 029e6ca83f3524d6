// Prepares the store of the long expenses worklist's browser test
// (tests/e2e/expenses_long_worklist.e2e.mjs): `vantorine-test-store
// long-expense-worklist` with HOME/XDG_* pointing at the test's own folders
// writes the expenses page's store (the set-up accrual tenant "t1" with its
// expense, bank, payables and clearing accounts, the supplier "Lieferant AG"
// and a signed-in admin) and, straight into the tables in one transaction (the
// commands would book them one by one), a year of creditor documents:
// VANTORINE_E2E_EXPENSES booked direct expenses (3,000 unless set), every 250th
// archived and the year's last one with a 10,000-character description; 500
// booked private expenses; the year's oldest row, a supplier invoice "R-ALT"
// due on 2 January with its whole amount open; and a reversed private expense
// "Taxi storniert" and a reversed supplier credit "GS-STORNO", which the live
// lists leave out.
#include "test_stores.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "database/store.h"
#include "fixtures/book_rows.h"
#include "fixtures/browser_test_store.h"
#include "fixtures/login_tokens.h"
#include "fixtures/posting_store.h"
#include "shared/sqlite.h"

namespace vt::test_store {
namespace {

namespace rows = testing::rows;

std::string day_of(int n) {
  char day[16];
  // Spread from 3 January over the year; the 2nd belongs to the oldest invoice.
  std::snprintf(day, sizeof day, "2025-%02d-%02d", 1 + (n / 27) % 12, 3 + n % 26);
  return day;
}

rows::CreditorDocument document(const std::string& id, const std::string& type, const std::string& status,
                                const std::string& number, const std::string& date, std::int64_t total) {
  return {.document_id = id,
          .tenant_id = "t1",
          .fiscal_year_id = "fy1",
          .supplier_id = "s1",
          .invoice_number = number,
          .invoice_date = date,
          .due_date = std::nullopt,
          .total_minor = total,
          .status = status,
          .document_type = type,
          .created_by = "e2e-admin",
          .stamp = "1700000000",
          .lines = {{id + "-line", "a6000", total}}};
}

}  // namespace

void prepare_long_expense_worklist_store() {
  std::optional<LocalStore> store;
  ASSERT_NO_FATAL_FAILURE(testing::open_browser_test_store(store));
  auto& db = store->db;
  seed_set_up_posting_tenant(db, "accrual");
  rename_accounts(db, {{"a6000", "Büromaterial"}, {"a1020", "Bank"}, {"a2000", "Kreditoren"}});
  testing::seed_employee_clearing_account(db);
  testing::rows::insert_account_default(db, "t1", "fy1", "bank", "a1020");
  testing::sign_in(*store, "t1", "admin", {"read", "book", "review"}, "e2e-admin");

  const int direct = count_from_env("VANTORINE_E2E_EXPENSES", 3'000);
  ASSERT_GT(direct, 0);
  auto tx = sql::Transaction::begin(db);
  ASSERT_TRUE(tx);
  char id[48];
  for (int n = 0; n < direct; ++n) {
    const bool long_text = n == direct - 1;
    std::snprintf(id, sizeof id, "d%07d-0000-4000-8000-000000000000", n);
    auto row = document(id, "direct_expense", "posted", "B-" + std::to_string(n), long_text ? "2025-12-31" : day_of(n),
                        500 + n % 7000);
    row.description = n % 100 == 0 ? "Kundenessen " + std::to_string(n) : "Büromaterial " + std::to_string(n);
    if (long_text) {
      std::string text = "Lange Beschreibung ";
      while (text.size() < 10'000) text += "Wort ";
      text.resize(10'000);
      row.description = text;
    }
    if (n % 250 == 0) row.archived_at = "2025-12-31T10:00:00Z";
    ASSERT_TRUE(rows::insert_creditor_document(db, row));
  }
  for (int n = 0; n < 500; ++n) {
    std::snprintf(id, sizeof id, "p%07d-0000-4000-8000-000000000000", n);
    auto row = document(id, "private_expense", "posted", "Spesen " + std::to_string(n), day_of(n * 7), 1'000 + n);
    row.supplier_id = std::nullopt;
    row.clearing_account_id = "a2100";
    ASSERT_TRUE(rows::insert_creditor_document(db, row));
  }
  // The oldest row: an open supplier invoice with its open item.
  auto invoice = document("inv-alt", "supplier_invoice", "posted", "R-ALT", "2025-01-02", 48'000);
  invoice.due_date = "2025-01-02";
  ASSERT_TRUE(rows::insert_creditor_document(db, invoice));
  ASSERT_TRUE(
      sql::execute(db,
                   "INSERT INTO local_supplier_open_items (open_item_id, tenant_id, fiscal_year_id, document_id, "
                   "supplier_contact_id, currency, original_amount_minor, invoice_date, due_date, created_by, "
                   "created_at, updated_by, updated_at) VALUES ('oi-alt', 't1', 'fy1', 'inv-alt', 's1', 'CHF', "
                   "48000, '2025-01-02', '2025-01-02', 'e2e-admin', '1700000000', 'e2e-admin', '1700000000')")
          .has_value());
  // Reversed documents that only the list of reversed documents names.
  auto taxi = document("p-storno", "private_expense", "reversed", "Taxi storniert", "2025-06-14", 4'200);
  taxi.supplier_id = std::nullopt;
  taxi.clearing_account_id = "a2100";
  ASSERT_TRUE(rows::insert_creditor_document(db, taxi));
  ASSERT_TRUE(rows::insert_creditor_document(
      db, document("cr-storno", "supplier_credit", "reversed", "GS-STORNO", "2025-06-15", 900)));
  ASSERT_TRUE(
      sql::execute(db,
                   "INSERT INTO local_supplier_credits (supplier_credit_id, tenant_id, document_id, supplier_id, "
                   "currency, total_minor, created_by, created_at, updated_by, updated_at) VALUES ('sc-storno', "
                   "'t1', 'cr-storno', 's1', 'CHF', 900, 'e2e-admin', '1700000000', 'e2e-admin', '1700000000')")
          .has_value());
  ASSERT_TRUE(tx->commit().has_value());
}

}  // namespace vt::test_store
