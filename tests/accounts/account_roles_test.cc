// Role assignments, default accounts and the configuration list.
#include <gtest/gtest.h>

#include "accounts/account_roles.h"
#include "accounts/chart_fixture.h"

namespace vt {
namespace {

class AccountRoles : public testing::ChartStore {
 protected:
  void SetUp() override {
    ChartStore::SetUp();
    version("cv2", "2");
    account("a", "1000");
    account("b", "1020");
  }
  Outcome<AccountRoleAssignment> assign_role(const std::string& account, const std::string& role,
                                             const std::string& version = "cv1") {
    return assign_role_to_account(db(), "t1", "fy1", version, account, role, "desktop_native_configuration", "user-1");
  }
};

TEST_F(AccountRoles, AssignmentIsStoredOnceAndRewrittenOnRepeat) {
  auto first = assign_role("a", "bank");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->role_id, "role:bank");
  EXPECT_EQ(first->chart_version_id, "cv1");
  exec("UPDATE account_role_assignments SET created_at = '5', updated_at = '5'");
  auto second = assign_role("a", "bank");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->assignment_id, first->assignment_id);
  EXPECT_EQ(second->created_at, "5");
  EXPECT_NE(second->updated_at, "5");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_phase6_configuration_audit_events WHERE action = "
                  "'account_role_assigned' AND subject_key = 'bank'"),
            2);
  nlohmann::ordered_json json = *second;
  EXPECT_EQ(json.begin().key(), "assignment_id");
  EXPECT_EQ(json.size(), 12u);
}

TEST_F(AccountRoles, AssignmentRefusals) {
  using E = AccountingError;
  EXPECT_EQ(assign_role("a", "bank", "cv2").error(), E::CrossTenantReference);  // not the account's version
  EXPECT_EQ(assign_role("nobody", "bank").error(), E::CrossTenantReference);
  EXPECT_EQ(assign_role("a", "Bank").error(), E::DefaultAccountWouldBecomeInvalid);
  exec("UPDATE account_roles SET is_active = 0 WHERE role_key = 'expense'");
  EXPECT_EQ(assign_role("a", "expense").error(), E::DefaultAccountWouldBecomeInvalid);
  EXPECT_EQ(assign_role_to_account(db(), "t1", "nope", "cv1", "a", "bank", "s", "u").error(), E::CrossTenantReference);
  EXPECT_EQ(count("SELECT COUNT(*) FROM account_role_assignments"), 0);
  account("inactive", "1001", "asset", "cv1", 0, 0);
  EXPECT_TRUE(assign_role("inactive", "bank"));
}

TEST_F(AccountRoles, DefaultsNeedAnActiveBookableAccountWithTheRole) {
  using E = AccountingError;
  account("off", "1002", "asset", "cv1", 1, 0);
  account("moved", "1003", "asset", "cv2");
  assign("off", "bank");
  assign("moved", "bank");  // assignment under cv1, account now in cv2
  EXPECT_EQ(set_fiscal_year_account_default(db(), "t1", "fy1", "bank", "a", "u").error(),
            E::DefaultAccountWouldBecomeInvalid);
  EXPECT_EQ(set_fiscal_year_account_default(db(), "t1", "fy1", "bank", "off", "u").error(),
            E::DefaultAccountWouldBecomeInvalid);
  EXPECT_EQ(set_fiscal_year_account_default(db(), "t1", "fy1", "bank", "moved", "u").error(),
            E::DefaultAccountWouldBecomeInvalid);
  EXPECT_EQ(set_fiscal_year_account_default(db(), "t1", "fy1", "bank", "nobody", "u").error(),
            E::CrossTenantReference);
  EXPECT_EQ(set_fiscal_year_account_default(db(), "t1", "fy1", "fixed_asset", "a", "u").error(),
            E::DefaultAccountWouldBecomeInvalid);
  ASSERT_TRUE(assign_role("a", "bank"));
  ASSERT_TRUE(assign_role("b", "bank"));
  auto first = set_fiscal_year_account_default(db(), "t1", "fy1", "bank", "a", "first");
  ASSERT_TRUE(first);
  auto second = set_fiscal_year_account_default(db(), "t1", "fy1", "bank", "b", "second");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->account_id, "b");
  EXPECT_EQ(second->created_by, "first");
  EXPECT_EQ(second->updated_by, "second");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_tenant_fiscal_year_account_defaults"), 1);
}

TEST_F(AccountRoles, RemovalProtectsOnlyTheDefaultsOwnAccount) {
  ASSERT_TRUE(assign_role("a", "cash"));
  ASSERT_TRUE(assign_role("a", "bank"));
  ASSERT_TRUE(assign_role("a", "expense"));
  ASSERT_TRUE(assign_role("b", "bank"));
  ASSERT_TRUE(set_fiscal_year_account_default(db(), "t1", "fy1", "cash", "a", "u"));
  ASSERT_TRUE(set_fiscal_year_account_default(db(), "t1", "fy1", "bank", "a", "u"));
  EXPECT_EQ(default_key_requiring_role(db(), "t1", "fy1", "a", "cash").value_or(std::nullopt), "cash");
  EXPECT_EQ(default_key_requiring_role(db(), "t1", "fy1", "a", "expense").value_or("x"), std::nullopt);
  EXPECT_EQ(remove_role_from_account(db(), "t1", "fy1", "a", "cash", "u").error(),
            AccountingError::DefaultAccountWouldBecomeInvalid);
  EXPECT_TRUE(remove_role_from_account(db(), "t1", "fy1", "a", "expense", "u"));
  EXPECT_TRUE(remove_role_from_account(db(), "t1", "fy1", "b", "bank", "u"));
  const auto removed = count("SELECT COUNT(*) FROM local_phase6_configuration_audit_events WHERE action = "
                             "'account_role_removed'");
  EXPECT_EQ(removed, 2);
  EXPECT_TRUE(remove_role_from_account(db(), "t1", "fy1", "b", "bank", "u"));  // nothing to remove, no event
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_phase6_configuration_audit_events WHERE action = "
                  "'account_role_removed'"),
            removed);
}

TEST_F(AccountRoles, ConfigurationListsAllVersionsWithOwnVersionRoles) {
  account("moved", "999", "asset", "cv2");
  assign("moved", "bank");  // recorded under cv1: not the account's own version
  assign("moved", "cash", "fy1", "cv2");
  set_default("owner_clearing", "moved");
  assign("a", "expense");
  exec("UPDATE account_roles SET is_active = 0 WHERE role_key = 'expense'");
  auto items = load_account_configuration(db(), "t1", "fy1");
  ASSERT_TRUE(items) << items.error().text;
  ASSERT_EQ(items->size(), 3u);
  EXPECT_EQ(nlohmann::ordered_json(items->back()).dump(),
            R"({"id":"moved","number":"999","name":"Konto 999","kind":"asset","isActive":true,)"
            R"("isDirectlyBookable":true,"assignedRoleKeys":["cash"],"defaultKeys":["owner_clearing"]})");
  EXPECT_TRUE(items->front().assigned_role_keys.empty());
  auto empty = load_account_configuration(db(), "t2", "fy1");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  exec("UPDATE local_accounting_accounts SET chart_version_id = NULL WHERE id = 'b'");
  EXPECT_FALSE(load_account_configuration(db(), "t1", "fy1"));
  EXPECT_EQ(set_fiscal_year_account_default(db(), "t1", "fy1", "cash", "b", "u").error(),
            AccountingError::CrossTenantReference);
}

TEST(RequiredRole, OnlyTheFiveKeys) {
  for (const char* key : {"cash", "bank", "accounts_payable", "accounts_receivable", "owner_clearing"}) {
    EXPECT_EQ(required_role_for_default_key(key), std::string_view(key));
  }
  for (const char* key : {"Cash", "expense", "", "cash "}) EXPECT_EQ(required_role_for_default_key(key), std::nullopt);
}

}  // namespace
}  // namespace vt
