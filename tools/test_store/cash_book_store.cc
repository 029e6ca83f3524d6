// Prepares the store of the cash book's browser test
// (tests/e2e/cash_book.e2e.mjs): `vantorine-test-store cash-book` with
// HOME/XDG_* pointing at the test's own folders writes, in the data directory
// the application itself opens, the set-up tenant "t1" ("Muster GmbH") on the
// cash book for the calendar year of today (reversals are dated today), its
// cash account 1000 Kasse with the role and default 'cash', the expense account
// 6000 Büromaterial, the clearing account 2100 Privatkonto, the supplier
// "Lieferant AG" with the posted invoice "R-100" (CHF 250.00 open) and the
// posted private expense "Zugbillett" (CHF 80.00 owed), and a signed-in admin
// with read, book and review; no opening balance.
#include "test_stores.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "database/store.h"
#include "fixtures/book_rows.h"
#include "fixtures/browser_test_store.h"
#include "fixtures/login_tokens.h"
#include "fixtures/posting_store.h"
#include "shared/time.h"

namespace vt::test_store {

void prepare_cash_book_store() {
  namespace rows = testing::rows;
  std::optional<LocalStore> store;
  ASSERT_NO_FATAL_FAILURE(testing::open_browser_test_store(store));
  sql::Connection& db = store->db;
  const std::string year = utc_date_text(now()).substr(0, 4);
  rows::insert_tenant(db, {.tenant_id = "t1", .display_name = "Muster GmbH", .organization_form = "gmbh",
                           .base_currency = "CHF", .setup_status = "ready"});
  rows::insert_tenant_setup(db, {"t1", "ch_gmbh_v1", "not_liable", "no_opening_balances", "ready"});
  rows::insert_fiscal_year(db, {"e2e-year", "t1", year + "-01-01", year + "-12-31"});
  rows::activate_fiscal_year(db, "t1", "e2e-year");
  rows::insert_chart_version(db, {.chart_version_id = "cv1", .tenant_id = "t1", .source = "test:cv1"});
  rows::insert_chart_configuration(db, "t1", "e2e-year", "cv1");
  rows::insert_accounting_profile(db, "t1", "e2e-year", "cash_book");
  rows::insert_account(db, {.id = "a1000", .tenant_id = "t1", .number = "1000", .name = "Kasse", .kind = "asset",
                            .chart_version_id = "cv1"});
  rows::insert_account(db, {.id = "a6000", .tenant_id = "t1", .number = "6000", .name = "Büromaterial",
                            .kind = "expense", .chart_version_id = "cv1"});
  rows::insert_role_assignment(db, {"r-cash", "t1", "e2e-year", "cv1", "a1000", "cash"});
  rows::insert_role_assignment(db, {"r-expense", "t1", "e2e-year", "cv1", "a6000", "expense"});
  rows::insert_account_default(db, "t1", "e2e-year", "cash", "a1000");
  rows::insert_account(db, {.id = "a2100", .tenant_id = "t1", .number = "2100", .name = "Privatkonto",
                            .kind = "liability", .chart_version_id = "cv1"});
  rows::insert_role_assignment(db, {"r-owner", "t1", "e2e-year", "cv1", "a2100", "owner_clearing"});
  rows::insert_supplier(db, {"s1", "t1", "Lieferant AG"});
  const std::string day = year + "-01-10";
  rows::insert_creditor_document(db, {.document_id = "inv-100", .tenant_id = "t1", .fiscal_year_id = "e2e-year",
                                      .supplier_id = "s1", .invoice_number = "R-100", .invoice_date = day,
                                      .due_date = year + "-02-09", .total_minor = 25000, .status = "posted",
                                      .document_type = "supplier_invoice", .created_by = "e2e-admin", .stamp = "1",
                                      .lines = {{"inv-100-0", "a6000", 25000}}, .description = "Toner"});
  testing::seed_exec(db, "INSERT INTO local_supplier_open_items (open_item_id, tenant_id, fiscal_year_id, document_id, "
                         "supplier_contact_id, currency, original_amount_minor, invoice_date, due_date, created_by, "
                         "created_at, updated_by, updated_at) VALUES ('oi-100', 't1', 'e2e-year', 'inv-100', 's1', "
                         "'CHF', 25000, '" + day + "', '" + year + "-02-09', 'e2e-admin', '1', 'e2e-admin', '1')");
  rows::insert_creditor_document(db, {.document_id = "pe-1",
                                      .tenant_id = "t1",
                                      .fiscal_year_id = "e2e-year",
                                      .supplier_id = std::nullopt,
                                      .invoice_number = "Zugbillett",
                                      .invoice_date = day,
                                      .due_date = std::nullopt,
                                      .total_minor = 8000,
                                      .status = "posted",
                                      .document_type = "private_expense",
                                      .created_by = "e2e-admin",
                                      .stamp = "1",
                                      .lines = {{"pe-1-0", "a6000", 8000}},
                                      .clearing_account_id = std::string("a2100")});
  testing::sign_in(*store, "t1", "admin", {"read", "book", "review"}, "e2e-admin");
}

}  // namespace vt::test_store
