// Chart versions and the automatic payables/receivables defaults of a year.
#include <gtest/gtest.h>

#include "database/chart_versions.h"
#include "database/system_default_accounts.h"
#include "fixtures/book_rows.h"
#include "fixtures/store_fixture.h"
#include "shared/time.h"

namespace vt {
namespace {

namespace rows = testing::rows;

class SystemDefaults : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = testing::open_fresh_store(home_);
    ASSERT_TRUE(store_.db.is_open());
    rows::insert_tenant(store_.db, {.tenant_id = "t1", .display_name = "M"});
    rows::insert_fiscal_year(
        store_.db, {.fiscal_year_id = "fy1", .tenant_id = "t1", .starts_on = "2024-01-01", .ends_on = "2024-12-31"});
    rows::insert_chart_version(store_.db, {.chart_version_id = "cv1", .tenant_id = "t1", .source = "local_setup"});
    account("ap", "2000", 1);
    account("ar", "1100", 1);
  }
  void exec(const std::string& sql) {
    auto r = store_.db.exec(sql);
    ASSERT_TRUE(r) << sql << "\n-> " << r.error().message;
  }
  void account(const std::string& id, const std::string& number, int bookable) {
    rows::insert_account(store_.db, {.id = id,
                                     .tenant_id = "t1",
                                     .number = number,
                                     .name = "K",
                                     .kind = "liability",
                                     .is_standard = 1,
                                     .is_directly_bookable = bookable,
                                     .chart_version_id = "cv1"});
  }
  std::int64_t num(const std::string& sql) { return sql::query_int64(store_.db, sql).value_or(-1); }
  Outcome<void> assign() {
    return assign_system_default_accounts(store_.db, "t1", "fy1", "cv1", "starter_template");
  }

  testing::TempHome home_;
  LocalStore store_;
};

TEST_F(SystemDefaults, SecondCallChangesNothing) {
  ASSERT_TRUE(assign());
  const int changes = sqlite3_total_changes(store_.db.raw());
  ASSERT_TRUE(assign());
  EXPECT_EQ(sqlite3_total_changes(store_.db.raw()), changes);
  EXPECT_EQ(num("SELECT COUNT(*) FROM local_phase6_configuration_audit_events "
                "WHERE action = 'starter_template_default_initialized'"),
            2);
}

TEST_F(SystemDefaults, RoleHeldByAnotherAccountSkipsThePair) {
  account("other", "2001", 1);
  exec("INSERT INTO account_role_assignments (assignment_id, tenant_id, fiscal_year_id, chart_version_id, account_id, "
       "role_id, source, created_by, created_at, updated_by, updated_at) VALUES ('x', 't1', 'fy1', 'cv1', 'other', "
       "'role:accounts_payable', 'manual', 'u', '1', 'u', '1')");
  ASSERT_TRUE(assign());
  EXPECT_EQ(num("SELECT COUNT(*) FROM local_tenant_fiscal_year_account_defaults WHERE default_key = 'accounts_payable'"), 0);
  EXPECT_EQ(num("SELECT COUNT(*) FROM local_tenant_fiscal_year_account_defaults WHERE default_key = 'accounts_receivable'"), 1);
}

TEST_F(SystemDefaults, RefusalsNameTheMissingPiece) {
  exec("UPDATE local_accounting_accounts SET is_directly_bookable = 0 WHERE id = 'ar'");
  auto r = assign();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Die Kontenplanvorlage enthält kein gültiges Standardkonto für accounts_receivable.");
  exec("DELETE FROM local_phase6_configuration_audit_events; DELETE FROM local_tenant_fiscal_year_account_defaults; "
       "DELETE FROM account_role_assignments; UPDATE account_roles SET is_active = 0 WHERE role_key = 'accounts_payable'");
  r = assign();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Die erforderliche Kontorolle accounts_payable ist nicht verfügbar.");
}

TEST(ChartVersions, FirstVersionIsReturnedOrANewOneInserted) {
  testing::TempHome home;
  auto store = testing::open_fresh_store(home);
  ASSERT_TRUE(store.db.is_open());
  set_clock_for_tests([] { return SystemTime{std::chrono::seconds{50}}; });
  auto made = ensure_chart_version(store.db, "t1", "local_starter_chart", "system");
  set_clock_for_tests({});
  ASSERT_TRUE(made) << made.error().text;
  EXPECT_EQ(sql::query_text(store.db, "SELECT tenant_id || '|' || source || '|' || created_by || '|' || updated_by || "
                                      "'|' || created_at || '|' || variant_id || '|' || source_version "
                                      "FROM local_chart_versions WHERE chart_version_id = ?1",
                            *made)
                .value(),
            "t1|local_starter_chart|system|system|50|legacy_local_chart|pre-phase6-v9");
  // An older version of the tenant (and ties broken by the smaller id) wins.
  ASSERT_TRUE(store.db.exec("INSERT INTO local_chart_versions (chart_version_id, tenant_id, source, created_by, "
                            "created_at, updated_by, updated_at, variant_id) VALUES "
                            "('b', 't1', 'desktop_catalog', 'u', '10', 'u', '10', 'v1'), "
                            "('a', 't1', 'desktop_catalog', 'u', '10', 'u', '10', 'v2')"));
  EXPECT_EQ(ensure_chart_version(store.db, "t1", "ignored", "ignored").value(), "a");
  EXPECT_EQ(sql::query_int64(store.db, "SELECT COUNT(*) FROM local_chart_versions").value(), 3);
}

}  // namespace
}  // namespace vt
