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
#include <tuple>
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

namespace vt::test_store {

// `vantorine-test-store closed-cash-book-year` (tests/e2e/expenses_closed_year.e2e.mjs):
// the cash-book store above with an opening balance of CHF 1'500.00 and four
// movements in the year of today (the expense "Papier" CHF 42.80, its refund
// CHF 10.00, the expense "Toner" CHF 7.00 and its reversal), that year closed
// and the next year the open working year on the cash book.
void prepare_closed_cash_book_year_store() {
  prepare_cash_book_store();
  namespace rows = testing::rows;
  std::optional<LocalStore> store;
  ASSERT_NO_FATAL_FAILURE(testing::open_browser_test_store(store));
  sql::Connection& db = store->db;
  const std::string year = utc_date_text(now()).substr(0, 4);
  const std::string next = std::to_string(std::stoi(year) + 1);
  testing::seed_exec(db, "INSERT INTO local_cash_book_opening_balances (tenant_id, fiscal_year_id, cash_account_id, "
                         "opening_balance_minor, occurred_on, created_by, created_at) VALUES ('t1', 'e2e-year', "
                         "'a1000', 150000, '" + year + "-01-01', 'e2e-admin', '" + year + "-01-01T00:00:00.000Z')");
  for (const auto& [id, text, total] : {std::tuple<std::string, std::string, std::int64_t>{"cash-1", "Papier", 4280},
                                        {"cash-2", "Toner", 700}}) {
    rows::insert_creditor_document(db, {.document_id = id, .tenant_id = "t1", .fiscal_year_id = "e2e-year",
                                        .supplier_id = "s1", .invoice_number = "", .invoice_date = year + "-03-10",
                                        .due_date = std::nullopt, .total_minor = total, .status = "posted",
                                        .document_type = "direct_expense", .created_by = "e2e-admin", .stamp = "1",
                                        .lines = {{id + "-0", "a6000", total}}, .description = text});
  }
  struct Movement {
    const char* id;
    const char* case_id;
    const char* direction;
    std::int64_t amount;
    std::int64_t balance;
    const char* document;
    const char* origin;
    const char* reversal_of;
    const char* receipt;
    const char* day;
  };
  for (const Movement& m : {Movement{"mv-1", "CB-01", "out", 4280, 145720, "cash-1", nullptr, nullptr, "Q-1", "03-10"},
                            Movement{"mv-2", "CB-02", "in", 1000, 146720, "cash-1", "mv-1", nullptr, "Q-2", "03-20"},
                            Movement{"mv-3", "CB-01", "out", 700, 146020, "cash-2", nullptr, nullptr, "Q-3", "04-01"},
                            Movement{"mv-4", "CB-09", "in", 700, 146720, "cash-2", nullptr, "mv-3", "Q-4", "04-02"}}) {
    auto r = sql::execute(db,
                          "INSERT INTO local_cash_book_method_records (movement_id, tenant_id, fiscal_year_id, "
                          "reference_case_id, reference_version, cash_account_id, direction, amount_minor, "
                          "balance_after_minor, occurred_on, source_kind, source_record_id, payment_id, "
                          "receipt_reference, origin_movement_id, reversal_of_movement_id, idempotency_key, created_by, "
                          "created_at) VALUES (?1, 't1', 'e2e-year', ?2, 'phase6-approved-v1.0', 'a1000', ?3, ?4, ?5, "
                          "?6, 'payment', ?7, NULL, ?8, ?9, ?10, ?1, 'e2e-admin', ?11)",
                          std::string(m.id), std::string(m.case_id), std::string(m.direction), m.amount, m.balance,
                          year + "-" + m.day, std::string(m.document), std::string(m.receipt),
                          m.origin ? std::optional<std::string>(m.origin) : std::nullopt,
                          m.reversal_of ? std::optional<std::string>(m.reversal_of) : std::nullopt,
                          year + "-" + m.day + "T00:00:00.000Z");
    ASSERT_TRUE(r) << r.error().message;
  }
  testing::seed_exec(db, "UPDATE local_tenant_fiscal_years SET status = 'closed' WHERE fiscal_year_id = 'e2e-year'");
  rows::insert_fiscal_year(db, {"e2e-next-year", "t1", next + "-01-01", next + "-12-31"});
  rows::activate_fiscal_year(db, "t1", "e2e-next-year");
  rows::insert_chart_configuration(db, "t1", "e2e-next-year", "cv1");
  rows::insert_accounting_profile(db, "t1", "e2e-next-year", "cash_book");
}

}  // namespace vt::test_store

namespace vt::test_store {

// `vantorine-test-store year-end-cash-book` (tests/e2e/year_end_close_roads.e2e.mjs):
// the cash-book store above with an opening balance of CHF 100.00 in the
// year of today and a signed-in tenant administrator who may also close.
void prepare_year_end_cash_book_store() {
  prepare_cash_book_store();
  std::optional<LocalStore> store;
  ASSERT_NO_FATAL_FAILURE(testing::open_browser_test_store(store));
  const std::string year = utc_date_text(now()).substr(0, 4);
  testing::seed_exec(store->db,
                     "INSERT INTO local_cash_book_opening_balances (tenant_id, fiscal_year_id, cash_account_id, "
                     "opening_balance_minor, occurred_on, created_by, created_at) VALUES ('t1', 'e2e-year', 'a1000', "
                     "10000, '" + year + "-01-01', 'e2e-admin', '" + year + "-01-01T00:00:00.000Z')");
  testing::sign_in(*store, "t1", "admin", {"read", "book", "review", "close"}, "e2e-admin");
}

}  // namespace vt::test_store
