// Prepares the store of the journal screen's browser test
// (tests/e2e/journal.e2e.mjs): `vantorine-test-store journal` with HOME/XDG_*
// pointing at the test's own folders writes, in the data directory the
// application itself opens, one tenant with the open active year 2025, two
// bookable accounts and a signed-in bookkeeper.
#include "test_stores.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include "database/store.h"
#include "fixtures/book_rows.h"
#include "fixtures/browser_test_store.h"
#include "fixtures/login_tokens.h"
#include "fixtures/posting_store.h"
#include "shared/sqlite.h"

namespace vt::test_store {

namespace rows = testing::rows;

void prepare_journal_store() {
  std::optional<LocalStore> store;
  ASSERT_NO_FATAL_FAILURE(testing::open_browser_test_store(store));
  auto& db = store->db;
  testing::add_browser_test_tenant(
      db, {.tenant_id = "e2e-tenant", .display_name = "Muster Treuhand AG", .base_currency = "CHF"});
  rows::insert_chart_version(db, {.chart_version_id = "e2e-chart",
                                  .tenant_id = "e2e-tenant",
                                  .source = "local_setup",
                                  .variant_id = "local_starter",
                                  .source_version = "2024.1"});
  for (const auto& [id, number, name] :
       {std::tuple{"e2e-cash", "1000", "Kasse"}, std::tuple{"e2e-bank", "1020", "Bank"}})
    rows::insert_account(db, {.id = id,
                              .tenant_id = "e2e-tenant",
                              .number = number,
                              .name = name,
                              .is_standard = 1,
                              .chart_version_id = "e2e-chart"});
  testing::sign_in(*store, "e2e-tenant", "bookkeeper", {"read", "book"}, "e2e-bookkeeper");
}

// The store of the long book's browser test and benchmark
// (tests/e2e/journal_long_book.e2e.mjs, bench/journal_screen_bench.mjs): the
// set-up accrual tenant "t1" ("Muster GmbH", open active year 2025) with a
// signed-in admin and, written straight into the tables in one transaction
// (the commands would post them one by one), VANTORINE_E2E_ENTRIES posted
// entries (50,000 unless set) of two lines each: every 1,000th is a
// "Kundentermin", and the last day of the year holds one entry whose
// description and reference are each 10,000 characters long; and one draft.
void prepare_long_journal_store() {
  std::optional<LocalStore> store;
  ASSERT_NO_FATAL_FAILURE(testing::open_browser_test_store(store));
  auto& db = store->db;
  seed_set_up_posting_tenant(db, "accrual");
  rename_accounts(db, {{"a6000", "Büromaterial"}, {"a1020", "Bank"}});
  testing::sign_in(*store, "t1", "admin", {"read", "book", "review"}, "e2e-admin");

  const int entries = count_from_env("VANTORINE_E2E_ENTRIES", 50'000);
  ASSERT_GT(entries, 0);
  auto tx = sql::Transaction::begin(db);
  ASSERT_TRUE(tx);
  auto entry = db.prepare(
      "INSERT INTO local_accounting_journal_entries (id, tenant_id, fiscal_year_id, booked_on, description, reference, "
      "note, status, created_at, posted_at) VALUES (?1, 't1', 'fy1', ?2, ?3, ?4, ?5, 'posted', ?6, ?6)");
  auto line = db.prepare(
      "INSERT INTO local_accounting_journal_lines (id, entry_id, line_index, account_id, debit_minor, credit_minor) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  ASSERT_TRUE(entry && line);
  const auto id_of = [](char kind, int n) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%c%07d-0000-4000-8000-000000000000", kind, n);
    return std::string(buffer);
  };
  for (int n = 0; n < entries; ++n) {
    const bool long_text = n == entries - 1;
    char day[16];
    // Spread over the year; the long entry is the year's last.
    std::snprintf(day, sizeof day, "2025-%02d-%02d", long_text ? 12 : 1 + (n / 28) % 12, long_text ? 31 : 1 + n % 28);
    std::string description = n % 1000 == 0 ? "Kundentermin " + std::to_string(n) : "Buchung " + std::to_string(n);
    std::optional<std::string> reference;
    if (n % 3 == 0) reference = "R-" + std::to_string(n);
    if (long_text) {
      description = "Lange Beschreibung ";
      while (description.size() < 10'000) description += "Wort ";
      description.resize(10'000);
      reference = std::string(10'000, 'R');
    }
    const std::string id = id_of('e', n);
    const std::int64_t amount = 100 + n % 9000;
    ASSERT_TRUE(entry->reset() && entry->bind_all(id, std::string(day), description, reference,
                                                   long_text ? std::optional<std::string>("Notiz zur langen Buchung")
                                                             : std::nullopt,
                                                   std::to_string(1'700'000'000 + n))
                                      .run());
    ASSERT_TRUE(line->reset() && line->bind_all(id_of('l', 2 * n), id, 0, std::string("a6000"), amount, 0).run());
    ASSERT_TRUE(line->reset() && line->bind_all(id_of('l', 2 * n + 1), id, 1, std::string("a1020"), 0, amount).run());
  }
  // One draft for the work list.
  ASSERT_TRUE(db.prepare("INSERT INTO local_accounting_journal_entries (id, tenant_id, fiscal_year_id, booked_on, "
                         "description, status, created_at) VALUES (?1, 't1', 'fy1', '2025-06-15', "
                         "'Entwurf Büromaterial', 'draft', '1700000000')")
                  ->bind_all(id_of('d', 0))
                  .run()
                  .has_value());
  ASSERT_TRUE(line->reset() && line->bind_all(id_of('m', 0), id_of('d', 0), 0, std::string("a6000"), 4200, 0).run());
  ASSERT_TRUE(line->reset() && line->bind_all(id_of('m', 1), id_of('d', 0), 1, std::string("a1020"), 0, 4200).run());
  ASSERT_TRUE(tx->commit().has_value());
}

// The store of the reversal-date browser test
// (tests/e2e/reversal_dates.e2e.mjs): the set-up accrual tenant "t1"
// ("Muster GmbH") whose open active year 2025 has ended (it is being closed
// after its end), with one posted entry "Büromaterial bar" of 7 March 2025
// (6000 Büromaterial to 1020 Bank, CHF 120.00) and a signed-in admin.
void prepare_reversal_dates_store() {
  std::optional<LocalStore> store;
  ASSERT_NO_FATAL_FAILURE(testing::open_browser_test_store(store));
  auto& db = store->db;
  seed_set_up_posting_tenant(db, "accrual");
  rename_accounts(db, {{"a6000", "Büromaterial"}, {"a1020", "Bank"}});
  testing::sign_in(*store, "t1", "admin", {"read", "book", "review"}, "e2e-admin");
  const std::string entry = "e0000001-0000-4000-8000-000000000000";
  testing::seed_exec(db, "INSERT INTO local_accounting_journal_entries (id, tenant_id, fiscal_year_id, booked_on, "
                         "description, status, created_at, posted_at) VALUES ('" + entry +
                             "', 't1', 'fy1', '2025-03-07', 'Büromaterial bar', 'posted', '1741340000', "
                             "'1741340000');"
                             "INSERT INTO local_accounting_journal_lines (id, entry_id, line_index, account_id, "
                             "debit_minor, credit_minor) VALUES ('l0000001-0000-4000-8000-000000000000', '" + entry +
                             "', 0, 'a6000', 12000, 0), ('l0000002-0000-4000-8000-000000000000', '" + entry +
                             "', 1, 'a1020', 0, 12000)");
}

// The store of the command contract's browser test
// (tests/e2e/command_contract.e2e.mjs): an empty, migrated store with a
// signed-in administrator holding every accounting permission for two
// tenants that are not set up yet (the test sets them up and books through
// commands), and the same entitlement in "contract-entitlement.txt" in HOME
// for the test's own call of store_desktop_authorization.
void prepare_command_contract_store() {
  std::optional<LocalStore> store;
  ASSERT_NO_FATAL_FAILURE(testing::open_browser_test_store(store));
  const std::vector<std::string> all{"read", "book", "review", "close"};
  testing::TokenClaims claims;
  claims.user_id = "contract-user";
  claims.name = "Vera Vertrag";
  claims.tenants = {testing::TokenTenant{"contract-tenant", "admin", all, "Vertrag Muster GmbH"},
                    testing::TokenTenant{"contract-second", "admin", all, "Zweiter Mandant AG"}};
  testing::sign_in(*store, claims);
  std::ofstream(std::filesystem::path(std::getenv("HOME")) / "contract-entitlement.txt") << testing::mint_token(claims);
}

}  // namespace vt::test_store
