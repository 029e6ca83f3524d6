// The stores of the browser tests, one function each, written by
// `vantorine-test-store <name>` into the data directory the application
// opens under HOME/XDG_* (the browser test's own folders; the store refuses
// to be written without VANTORINE_E2E_STORE). A failed step is reported as
// a test failure on standard output and ends the tool with exit code 1.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "shared/sqlite.h"

namespace vt::test_store {

void prepare_chart_store();
void prepare_fiscal_years_store();
void prepare_journal_store();
void prepare_long_journal_store();
void prepare_reversal_dates_store();
void prepare_command_contract_store();
void prepare_cash_book_store();
void prepare_closed_cash_book_year_store();
void prepare_year_end_cash_book_store();
void prepare_income_expense_store();
void prepare_expenses_store();
void prepare_expense_roads_store();
void prepare_long_expense_worklist_store();
void prepare_reporting_store();
void prepare_portable_backup_store();
void prepare_portable_restore_store();
void prepare_wbs_store();
void prepare_wbs_bookkeeper_store();
void prepare_wbs_income_store();
void prepare_year_end_close_store();
void prepare_year_end_workpaper_store();

// The posting fixture's tenant "t1" (tests/fixtures/posting_store.h) on
// `method`, with its profile and set-up marked ready.
void seed_set_up_posting_tenant(sql::Connection& db, const std::string& method);

// Gives the posting tenant's accounts (by id) the names a user's chart has.
void rename_accounts(sql::Connection& db, const std::vector<std::pair<std::string, std::string>>& names);

// The set-up accrual posting tenant with the names of a year-end book's
// machinery, bank, payables, revenue and expense accounts.
void seed_year_end_tenant(sql::Connection& db);

// The posting tenant's equity accounts 2800 Eigenkapital and 2850 Privat and
// the cash account 1000 Kasse, with the cash, owner-clearing and bank roles
// and defaults a complete configuration of the year asks for.
void seed_year_end_accounts(sql::Connection& db);

// The number in the environment variable `name`, or `fallback` without it.
int count_from_env(const char* name, int fallback);

}  // namespace vt::test_store
