#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fiscal_year_fixture.h"
#include "fiscal_years/fiscal_year_activation.h"

// What a year without stored template needs follows what its bookings test:
// a company clears private expenses against its shareholders, the cash book
// books on its cash account alone.
namespace vt {
namespace {

using Reasons = std::vector<std::string>;

class ReadinessNeeds : public testing::FiscalYearStore {
 protected:
  void SetUp() override {
    FiscalYearStore::SetUp();
    chart_version("t1", "v1");
    year("t1", "y25", "2025-01-01", "2025-12-31");
    chart_context("t1", "y25", "v1");
    activate("t1", "y25");
  }
  void form(const std::optional<std::string>& value) {
    if (value) ASSERT_TRUE(sql::execute(db(), "UPDATE local_tenant_profiles SET organization_form = ?1 WHERE tenant_id = 't1'", *value));
    else ASSERT_TRUE(db().exec("UPDATE local_tenant_profiles SET organization_form = NULL WHERE tenant_id = 't1'"));
  }
  // Role and default for each key, on accounts "y25-<key>".
  void give(const std::vector<std::string>& keys) {
    int n = 0;
    for (const auto& key : keys) {
      const std::string id = "y25-" + key;
      account("t1", id, "10" + std::to_string(n++), "v1");
      assign("t1", "y25", "v1", id, key);
      set_default("t1", "y25", key, id);
    }
  }
  void shareholder_clearing() {
    account("t1", "y25-2210", "2210", "v1");
    assign("t1", "y25", "v1", "y25-2210", "shareholder_clearing");
  }
  Reasons check(bool readiness) {
    auto result = readiness ? check_fiscal_year_readiness(db(), "t1", "y25")
                            : check_fiscal_year_configuration(db(), "t1", "y25");
    EXPECT_TRUE(result) << result.error().text;
    if (!result) return {"<error>"};
    EXPECT_EQ(result->is_complete, result->reasons.empty());
    return result->reasons;
  }
};

TEST_F(ReadinessNeeds, TheClearingRoleFollowsTheLegalForm) {
  struct Case {
    const char* name;
    std::optional<std::string> form;
    bool owner_clearing;
    bool shareholder;
    Reasons expected;
  };
  const Case cases[] = {
      {"GmbH with its shareholders' clearing and no owner clearing", "gmbh", false, true, {}},
      {"AG with its shareholders' clearing", "ag", false, true, {}},
      {"GmbH without any clearing role", "gmbh", false, false, {"account_roles_missing"}},
      {"GmbH whose owner clearing was set up before", "gmbh", true, false, {}},
      {"sole proprietor without owner clearing", "sole_proprietorship", false, true,
       {"account_roles_missing", "standard_accounts_missing"}},
      {"sole proprietor with owner clearing", "sole_proprietorship", true, false, {}},
      {"no stored legal form keeps the owner clearing", std::nullopt, false, true,
       {"account_roles_missing", "standard_accounts_missing"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(db().exec("DELETE FROM local_tenant_fiscal_year_account_defaults"));
    ASSERT_TRUE(db().exec("DELETE FROM account_role_assignments"));
    ASSERT_TRUE(db().exec("DELETE FROM local_accounting_accounts"));
    ASSERT_TRUE(db().exec("DELETE FROM local_accounting_profiles"));
    method("t1", "y25", "accrual");
    form(c.form);
    std::vector<std::string> keys{"accounts_payable", "cash", "bank"};
    if (c.owner_clearing) keys.push_back("owner_clearing");
    give(keys);
    if (c.shareholder) shareholder_clearing();
    // The card and the activation read the same needs.
    EXPECT_EQ(check(true), c.expected);
    EXPECT_EQ(check(false), c.expected);
  }
}

TEST_F(ReadinessNeeds, TheCashBookNeedsItsCashAccountAlone) {
  form("association");
  method("t1", "y25", "cash_book");
  EXPECT_EQ(check(true), (Reasons{"account_roles_missing", "standard_accounts_missing"}));
  give({"cash"});
  EXPECT_EQ(check(true), Reasons{});
  EXPECT_EQ(check(false), Reasons{});
  // Activation accepts it as it stands.
  EXPECT_TRUE(activate_fiscal_year(db(), "t1", "y25", "u1"));
}

TEST_F(ReadinessNeeds, TheIncomeExpenseMethodStillNeedsItsExpenseRole) {
  form("gmbh");
  method("t1", "y25", "income_expense");
  give({"accounts_payable", "cash", "bank"});
  shareholder_clearing();
  EXPECT_EQ(check(false), Reasons{});
  EXPECT_EQ(check(true), Reasons{"account_roles_missing"});
  account("t1", "y25-6000", "6000", "v1");
  assign("t1", "y25", "v1", "y25-6000", "expense");
  EXPECT_EQ(check(true), Reasons{});
}

}  // namespace
}  // namespace vt
