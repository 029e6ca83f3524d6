// Prepares the stores of the WBS browser tests
// (tests/e2e/wbs_connection.e2e.mjs, tests/e2e/wbs_documents.e2e.mjs,
// wbs_income.e2e.mjs, wbs_rebook.e2e.mjs): `vantorine-test-store wbs` (or
// `vantorine-test-store wbs-bookkeeper`, `vantorine-test-store wbs-income`)
// with HOME/XDG_* pointing at the test's own folders writes, in the data
// directory the application itself opens, the set-up accrual tenant "t1" with
// the open active year 2025 and a signed-in admin with read, book and review
// (or a bookkeeper with read and book, who may not set up the connection). No
// WBS connection is stored: the tests save it through the settings.
#include "test_stores.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "database/store.h"
#include "fixtures/browser_test_store.h"
#include "fixtures/login_tokens.h"
#include "fixtures/book_rows.h"
#include "fixtures/posting_store.h"
#include "shared/time.h"

namespace vt::test_store {
namespace {

void prepare(const std::string& role, const std::vector<std::string>& permissions, const std::string& user) {
  std::optional<LocalStore> store;
  ASSERT_NO_FATAL_FAILURE(testing::open_browser_test_store(store));
  seed_set_up_posting_tenant(store->db, "accrual");
  testing::sign_in(*store, "t1", role, permissions, user);
}

}  // namespace

// The income test's book: the admin's store with the receivable account
// "a1100" (1100 Debitoren, role accounts_receivable), a second revenue
// account "a3400" (3400 Beratungserlöse) and the active year
// reaching to the end of the current year, so that a reversal dated today
// lies in it.
void prepare_wbs_income_store() {
  std::optional<LocalStore> store;
  ASSERT_NO_FATAL_FAILURE(testing::open_browser_test_store(store));
  seed_set_up_posting_tenant(store->db, "accrual");
  testing::rows::insert_account(store->db, {.id = "a1100", .tenant_id = "t1", .number = "1100", .name = "Debitoren",
                                            .kind = "asset", .chart_version_id = "cv1"});
  testing::seed_role_assignment(store->db, "a1100", "accounts_receivable");
  testing::rows::insert_account(store->db, {.id = "a3400", .tenant_id = "t1", .number = "3400",
                                            .name = "Beratungserlöse", .kind = "revenue", .chart_version_id = "cv1"});
  rename_accounts(store->db, {{"a3000", "Dienstleistungserlöse"}, {"a1020", "Bank"}});
  testing::seed_exec(store->db, "UPDATE local_tenant_fiscal_years SET ends_on = '" + local_date_text().substr(0, 4) +
                                    "-12-31' WHERE fiscal_year_id = 'fy1' AND ends_on < '" +
                                    local_date_text().substr(0, 4) + "-12-31'");
  testing::sign_in(*store, "t1", "admin", {"read", "book", "review"}, "e2e-admin");
}

void prepare_wbs_store() { prepare("admin", {"read", "book", "review"}, "e2e-admin"); }

void prepare_wbs_bookkeeper_store() { prepare("bookkeeper", {"read", "book"}, "e2e-bookkeeper"); }

}  // namespace vt::test_store
