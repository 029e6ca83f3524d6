#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "authorization/access.h"
#include "fiscal_years/accounting_method_guards.h"
#include "fixtures/book_rows.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "fiscal_years/accounting_method.h"
#include "tenant/chf_without_vat.h"

namespace vt {
namespace {

namespace rows = testing::rows;

class TenantServices : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = testing::open_fresh_store(home_);
    ASSERT_TRUE(store_.db.is_open());
    rows::insert_tenant(store_.db, {.tenant_id = "t1", .display_name = "Muster GmbH", .base_currency = "CHF"});
    rows::insert_fiscal_year(
        store_.db, {.fiscal_year_id = "y1", .tenant_id = "t1", .starts_on = "2026-01-01", .ends_on = "2026-12-31"});
    rows::activate_fiscal_year(store_.db, "t1", "y1");
  }
  void profile(std::optional<std::string> method, int version = 1) {
    ASSERT_TRUE(sql::execute(store_.db, "DELETE FROM local_accounting_profiles"));
    rows::insert_accounting_profile(store_.db, "t1", "y1", method, "approved", version);
  }
  void setup_row(const std::string& vat_status) {
    ASSERT_TRUE(sql::execute(store_.db, "DELETE FROM local_tenant_setup"));
    rows::insert_tenant_setup(store_.db, {.tenant_id = "t1",
                                          .chart_template_id = "x",
                                          .vat_status = vat_status,
                                          .opening_route = "opening_balances_pending",
                                          .setup_status = "ready"});
  }

  testing::TempHome home_;
  LocalStore store_;
};

TEST_F(TenantServices, ValidateAccountingMethodIsByteExact) {
  for (const char* ok : {"accrual", "cash", "income_expense", "cash_book"}) {
    EXPECT_TRUE(validate_accounting_method(ok)) << ok;
  }
  for (const char* bad : {"", "Accrual", " cash", "cash ", "double", "income-expense", "cash_book\n"}) {
    auto refused = validate_accounting_method(bad);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error().text, "Die ausgewählte Buchhaltungsart wird lokal nicht unterstützt.");
  }
  EXPECT_FALSE(validate_accounting_method(std::string_view("cash\0x", 6)));
}

TEST_F(TenantServices, TheThreeAnswersOfTheMethodLoader) {
  const AccessContext reader{"t1", "u1", {"read"}};

  profile("cash");
  EXPECT_EQ(read_fiscal_year_accounting_method(store_.db, "t1", "y1").value(), StoredAccountingMethod::of("cash"));
  EXPECT_EQ(load_fiscal_year_accounting_method(store_.db, "t1", "y1").value(), std::optional<std::string>("cash"));
  EXPECT_TRUE(load_accounting_method_context(store_.db, reader, AccountingMethod::Cash));

  profile(std::nullopt);
  EXPECT_EQ(read_fiscal_year_accounting_method(store_.db, "t1", "y1").value(), StoredAccountingMethod::not_set());
  EXPECT_EQ(load_fiscal_year_accounting_method(store_.db, "t1", "y1").value(), std::nullopt);
  EXPECT_EQ(load_accounting_method_context(store_.db, reader, AccountingMethod::Cash).error(),
            AccountingError::AccountingProfileConfigurationRequired);

  // Only version 1 counts; another tenant's id finds nothing either.
  profile("cash", 2);
  EXPECT_EQ(read_fiscal_year_accounting_method(store_.db, "t1", "y1").value(), StoredAccountingMethod::no_row());
  EXPECT_EQ(read_fiscal_year_accounting_method(store_.db, "t2", "y1").value(), StoredAccountingMethod::no_row());
  EXPECT_EQ(load_fiscal_year_accounting_method(store_.db, "t1", "y1").error().text, "Query returned no rows");
  EXPECT_EQ(load_accounting_method_context(store_.db, reader, AccountingMethod::Cash).error(),
            AccountingError::AccountingProfileConfigurationRequired);

  ASSERT_TRUE(sql::execute(store_.db, "DROP TABLE local_accounting_profiles"));
  EXPECT_EQ(read_fiscal_year_accounting_method(store_.db, "t1", "y1").error().text,
            "no such table: local_accounting_profiles");
}

TEST_F(TenantServices, ChfWithoutVatGate) {
  // Profile in CHF but no setup row yet.
  EXPECT_EQ(tenant_books_chf_without_vat(store_.db, "t1").value(), false);
  EXPECT_EQ(tenant_is_chf_not_vat_liable(store_.db, "t1").error(), AccountingError::AccountingReferenceInvalid);
  EXPECT_EQ(is_chf_tenant_without_vat(store_.db, "t1").error(), AccountingError::VatProcessingNotConfigured);

  setup_row("not_liable");
  EXPECT_TRUE(tenant_is_chf_not_vat_liable(store_.db, "t1"));
  EXPECT_TRUE(is_chf_tenant_without_vat(store_.db, "t1"));
  EXPECT_EQ(tenant_books_chf_without_vat(store_.db, "t2").value(), false);

  setup_row("liable");
  EXPECT_EQ(tenant_is_chf_not_vat_liable(store_.db, "t1").error(), AccountingError::AccountingReferenceInvalid);
  EXPECT_EQ(is_chf_tenant_without_vat(store_.db, "t1").error(), AccountingError::VatProcessingNotConfigured);

  setup_row("not_liable");
  for (const char* currency : {"EUR", "chf"}) {
    ASSERT_TRUE(sql::execute(store_.db, "UPDATE local_tenant_profiles SET base_currency = ?1", currency));
    EXPECT_EQ(is_chf_tenant_without_vat(store_.db, "t1").error(), AccountingError::VatProcessingNotConfigured) << currency;
  }
  ASSERT_TRUE(sql::execute(store_.db, "UPDATE local_tenant_profiles SET base_currency = NULL"));
  EXPECT_EQ(tenant_is_chf_not_vat_liable(store_.db, "t1").error(), AccountingError::AccountingReferenceInvalid);

  // A failed read is refused by both, never taken for a tenant without VAT.
  ASSERT_TRUE(sql::execute(store_.db, "UPDATE local_tenant_profiles SET base_currency = 'CHF'"));
  ASSERT_TRUE(sql::execute(store_.db, "ALTER TABLE local_tenant_setup RENAME TO moved_away"));
  EXPECT_FALSE(tenant_books_chf_without_vat(store_.db, "t1"));
  EXPECT_EQ(tenant_is_chf_not_vat_liable(store_.db, "t1").error(), AccountingError::AccountingReferenceInvalid);
  EXPECT_EQ(is_chf_tenant_without_vat(store_.db, "t1").error(), AccountingError::AccountingReferenceInvalid);
}

}  // namespace
}  // namespace vt
