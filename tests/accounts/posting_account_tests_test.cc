// The account questions that posting code asks before it books.
#include <gtest/gtest.h>

#include "accounts/chart_fixture.h"
#include "accounts/posting_account_tests.h"

namespace vt {
namespace {

class PostingTests : public testing::ChartStore {
 protected:
  void SetUp() override {
    ChartStore::SetUp();
    year("fy0", "t1", "closed", "2024-01-01", "2024-12-31");
    version("cv2", "2");
  }
};

TEST_F(PostingTests, DefaultAccountMustStayBookableAndKeepItsRole) {
  account("bank", "1020");
  assign("bank", "bank");
  set_default("bank", "bank");
  auto found = find_fiscal_year_default_account(db(), "t1", "fy1", "bank", "bank");
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, "bank");
  const char* breaks[] = {
      "UPDATE local_accounting_accounts SET is_active = 0 WHERE id = 'bank'",
      "UPDATE local_accounting_accounts SET is_directly_bookable = 0 WHERE id = 'bank'",
      "UPDATE local_accounting_accounts SET chart_version_id = 'cv2' WHERE id = 'bank'",
      "UPDATE account_roles SET is_active = 0 WHERE role_key = 'bank'",
      "DELETE FROM account_role_assignments",
      "DELETE FROM local_tenant_fiscal_year_account_defaults",
  };
  for (const char* change : breaks) {
    exec("SAVEPOINT s");
    exec(change);
    auto r = find_fiscal_year_default_account(db(), "t1", "fy1", "bank", "bank");
    ASSERT_FALSE(r) << change;
    EXPECT_EQ(r.error(), AccountingError::DefaultAccountWouldBecomeInvalid) << change;
    exec("ROLLBACK TO s");
    exec("RELEASE s");
  }
}

TEST_F(PostingTests, RoleTestsCountOnlyTheYearTheVersionAndActiveRoles) {
  account("b1", "1020");
  account("b2", "1021");
  account("b3", "1022");
  account("clear", "2100", "liability");
  assign("b1", "bank");
  assign("b2", "bank", "fy0");
  assign("b3", "bank", "fy1", "cv2");
  assign("clear", "employee_clearing");
  EXPECT_TRUE(is_bank_role_account(db(), "t1", "fy1", "b1"));
  EXPECT_FALSE(is_bank_role_account(db(), "t1", "fy1", "b2"));
  EXPECT_FALSE(is_bank_role_account(db(), "t1", "fy1", "b3"));
  EXPECT_FALSE(is_bank_role_account(db(), "t2", "fy1", "b1"));
  EXPECT_TRUE(is_clearing_role_account(db(), "t1", "fy1", "clear"));
  EXPECT_EQ(is_clearing_role_account(db(), "t1", "fy1", "b1").error(),
            AccountingError::DefaultAccountWouldBecomeInvalid);
  exec("UPDATE account_roles SET is_active = 0 WHERE role_key = 'bank'");
  EXPECT_FALSE(is_bank_role_account(db(), "t1", "fy1", "b1"));
}

TEST_F(PostingTests, PaymentAccountsDependOnTheMethod) {
  account("both", "1000");
  account("cash", "1001");
  account("off", "1002", "asset", "cv1", 1, 0);
  account("none", "1003");
  assign("both", "cash");
  assign("both", "bank");
  assign("cash", "cash");
  assign("off", "cash");
  using E = AccountingError;
  struct Case {
    const char* method;
    const char* account;
    std::optional<E> error;
  };
  const Case cases[] = {
      {"cash_book", "both", E::UnsupportedAccountingOperation},
      {"accrual", "both", std::nullopt},
      {"cash_book", "cash", std::nullopt},
      {"cash_book", "off", E::UnsupportedAccountingOperation},
      {"cash_book", "none", E::UnsupportedAccountingOperation},
      {"cash", "off", E::AccountingProfileConfigurationRequired},
      {"income_expense", "none", E::AccountingProfileConfigurationRequired},
  };
  for (const auto& c : cases) {
    auto r = payment_account_role_keys(db(), "t1", "fy1", c.method, c.account);
    if (c.error) {
      ASSERT_FALSE(r) << c.method << " " << c.account;
      EXPECT_EQ(r.error(), *c.error) << c.method << " " << c.account;
    } else {
      EXPECT_TRUE(r) << c.method << " " << c.account;
    }
  }
}

TEST_F(PostingTests, ReceivableAccountMustBeUnique) {
  account("ar1", "1100");
  account("ar2", "1101");
  account("liab", "2000", "liability");
  assign("liab", "accounts_receivable");
  EXPECT_EQ(find_receivable_account(db(), "t1", "fy1").error(), AccountingError::AccountingProfileConfigurationRequired);
  assign("ar1", "accounts_receivable");
  EXPECT_EQ(find_receivable_account(db(), "t1", "fy1").value_or(""), "ar1");
  assign("ar2", "accounts_receivable");
  EXPECT_EQ(find_receivable_account(db(), "t1", "fy1").error(), AccountingError::AccountingProfileConfigurationRequired);
}

TEST_F(PostingTests, RevenueAndBookabilityTests) {
  account("rev", "3000", "revenue");
  account("rev-off", "3001", "revenue", "cv1", 0, 1);
  account("exp", "4000", "expense");
  account("foreign", "9000", "asset", "cv1", 0, 0, "t2");
  EXPECT_TRUE(is_bookable_revenue_account(db(), "t1", "rev"));
  EXPECT_EQ(is_bookable_revenue_account(db(), "t1", "rev-off").error(), AccountingError::AccountNotDirectlyBookable);
  EXPECT_EQ(is_bookable_revenue_account(db(), "t1", "exp").error(), AccountingError::AccountNotDirectlyBookable);
  EXPECT_TRUE(check_account_bookable(db(), "t1", "exp"));
  EXPECT_EQ(check_account_bookable(db(), "t1", "nobody").error(), AccountingError::AccountNotDirectlyBookable);
  EXPECT_EQ(check_account_bookable(db(), "t1", "foreign").error(), AccountingError::CrossTenantReference);
  EXPECT_EQ(check_account_bookable(db(), "t1", "rev-off").error(), AccountingError::AccountNotDirectlyBookable);
  // The first failing line decides; the third is never looked at.
  EXPECT_EQ(check_line_accounts_bookable(db(), "t1", {"exp", "nobody", "foreign"}).error(),
            AccountingError::AccountNotDirectlyBookable);
  EXPECT_TRUE(check_line_accounts_bookable(db(), "t1", std::vector<std::string>{}));
  struct Line {
    std::string account_id;
    std::int64_t amount_minor = 1;
  };
  EXPECT_EQ(check_line_accounts_bookable(db(), "t1", std::vector<Line>{{"exp"}, {"foreign"}}).error(),
            AccountingError::CrossTenantReference);
}

TEST_F(PostingTests, CodingAccountsExcludeSystemRolesWithASource) {
  account("e1", "1000", "expense");
  account("a2", "200", "asset");
  account("e3", "3000", "expense");
  account("blank", "4000", "expense");
  account("liab", "2000", "liability");
  account("rev", "3500", "revenue");
  account("off", "5000", "expense", "cv1", 1, 0);
  account("sys", "6000", "expense");
  account("fixed", "6100", "expense");
  assign("blank", "bank", "fy1", "cv1", "   ");
  assign("sys", "bank", "fy1", "cv1", "manual");
  assign("fixed", "fixed_asset", "fy1", "cv1", "manual");
  auto listed = list_supplier_invoice_coding_accounts(db(), "t1", "fy1");
  ASSERT_TRUE(listed) << listed.error().text;
  std::vector<std::string> numbers;
  for (const auto& a : *listed) numbers.push_back(a.number);
  EXPECT_EQ(numbers, (std::vector<std::string>{"1000", "200", "3000", "4000", "6100"}));
  EXPECT_TRUE(is_supplier_invoice_coding_account(db(), "t1", "fy1", "blank").value_or(false));
  EXPECT_FALSE(is_supplier_invoice_coding_account(db(), "t1", "fy1", "sys").value_or(true));
  auto empty = list_supplier_invoice_coding_accounts(db(), "t2", "fy1");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

}  // namespace
}  // namespace vt
