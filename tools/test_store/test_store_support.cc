// The steps several of the browser tests' stores share.
#include <gtest/gtest.h>

#include <cstdlib>

#include "fixtures/book_rows.h"
#include "fixtures/posting_store.h"
#include "test_stores.h"

namespace vt::test_store {

void seed_set_up_posting_tenant(sql::Connection& db, const std::string& method) {
  testing::seed_posting_tenant(db, method);
  testing::seed_exec(db, "UPDATE local_tenant_profiles SET setup_status = 'ready' WHERE tenant_id = 't1'");
  testing::seed_exec(db, "UPDATE local_tenant_setup SET setup_status = 'ready' WHERE tenant_id = 't1'");
}

void rename_accounts(sql::Connection& db, const std::vector<std::pair<std::string, std::string>>& names) {
  for (const auto& [id, name] : names) {
    auto renamed = sql::execute(db, "UPDATE local_accounting_accounts SET name = ?1 WHERE id = ?2", name, id);
    ASSERT_TRUE(renamed) << "renaming " << id << ": " << renamed.error().message;
  }
}

void seed_year_end_tenant(sql::Connection& db) {
  seed_set_up_posting_tenant(db, "accrual");
  rename_accounts(db, {{"a1500", "Maschinen"},
                       {"a1020", "Bank"},
                       {"a2000", "Kreditoren"},
                       {"a3000", "Dienstleistungserlöse"},
                       {"a6000", "Büromaterial"},
                       {"a6500", "Verwaltungsaufwand"}});
}

void seed_year_end_accounts(sql::Connection& db) {
  testing::rows::insert_account(db, {.id = "a2800",
                                     .tenant_id = "t1",
                                     .number = "2800",
                                     .name = "Eigenkapital",
                                     .kind = "equity",
                                     .chart_version_id = "cv1"});
  // The cash and owner accounts the year's configuration asks for.
  testing::rows::insert_account(db, {.id = "a1000",
                                     .tenant_id = "t1",
                                     .number = "1000",
                                     .name = "Kasse",
                                     .kind = "asset",
                                     .chart_version_id = "cv1"});
  testing::rows::insert_account(db, {.id = "a2850",
                                     .tenant_id = "t1",
                                     .number = "2850",
                                     .name = "Privat",
                                     .kind = "equity",
                                     .chart_version_id = "cv1"});
  testing::seed_role_assignment(db, "a1000", "cash");
  testing::seed_role_assignment(db, "a2850", "owner_clearing");
  testing::rows::insert_account_default(db, "t1", "fy1", "cash", "a1000");
  testing::rows::insert_account_default(db, "t1", "fy1", "owner_clearing", "a2850");
  testing::rows::insert_account_default(db, "t1", "fy1", "bank", "a1020");
}

int count_from_env(const char* name, int fallback) {
  const char* wanted = std::getenv(name);
  return wanted != nullptr ? std::atoi(wanted) : fallback;
}

}  // namespace vt::test_store
