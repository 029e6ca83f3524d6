#include <gtest/gtest.h>

#include "fiscal_years/accounting_method_guards.h"
#include "fixtures/book_rows.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "fiscal_years/accounting_method.h"

namespace vt {
namespace {

namespace rows = testing::rows;

constexpr const char* kNoYear = "Für den aktiven Mandanten ist kein gültiges Geschäftsjahr ausgewählt.";
constexpr const char* kNoProfile = "Für das aktive Geschäftsjahr fehlt eine gültige Buchhaltungsprofil-Konfiguration.";

class Guards : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = testing::open_fresh_store(home_);
    ASSERT_TRUE(store_.db.is_open());
    for (const char* t : {"t1", "t2"}) rows::insert_tenant(store_.db, {.tenant_id = t, .display_name = "M"});
    year("y2026", "2026-01-01", "2026-12-31");
    year("y2027", "2027-01-01", "2027-12-31");
    rows::activate_fiscal_year(store_.db, "t1", "y2026");
  }
  void year(const char* id, const char* start, const char* end) {
    rows::insert_fiscal_year(store_.db, {.fiscal_year_id = id, .tenant_id = "t1", .starts_on = start, .ends_on = end});
  }
  void status(const char* s) {
    ASSERT_TRUE(sql::execute(store_.db, "UPDATE local_tenant_fiscal_years SET status = ?1 WHERE fiscal_year_id = 'y2026'", s));
  }
  void profile(std::optional<std::string> method, int version = 1) {
    ASSERT_TRUE(sql::execute(store_.db, "DELETE FROM local_accounting_profiles"));
    rows::insert_accounting_profile(store_.db, "t1", "y2026", method, "approved", version);
  }
  AccessContext access(std::set<std::string, std::less<>> permissions, std::string tenant = "t1") {
    return AccessContext{std::move(tenant), "u1", std::move(permissions)};
  }
  testing::TempHome home_;
  LocalStore store_;
};

TEST_F(Guards, DateGuard) {
  struct Case { const char* date; bool ok; };
  const Case cases[] = {
      {"2026-01-01", true}, {"2026-12-31", true}, {"2026-06-15", true},
      {"2026-02-30", false}, {"2027-03-01", false},  // inside another open year that is not active
      {"2025-12-31", false}, {"15.06.2026", false}, {"", false},
  };
  for (const auto& c : cases) {
    auto r = require_open_fiscal_year_for_date(store_.db, "t1", c.date);
    if (c.ok) {
      ASSERT_TRUE(r) << c.date;
      EXPECT_EQ(r->fiscal_year_id, "y2026");
    } else {
      EXPECT_EQ(r.error(), AccountingError::FiscalYearAssignmentRequired) << c.date;
    }
  }
  EXPECT_EQ(require_open_fiscal_year_for_date(store_.db, "t2", "2026-06-15").error(),
            AccountingError::FiscalYearAssignmentRequired);
}

TEST_F(Guards, ClosedActiveYearIsRefusedDifferentlyByTheTwoYearGuards) {
  EXPECT_TRUE(require_open_active_fiscal_year(store_.db, "t1"));
  for (const char* s : {"closing", "closed", "reopening"}) {
    status(s);
    EXPECT_EQ(require_open_fiscal_year_for_date(store_.db, "t1", "2026-06-15").error(),
              AccountingError::FiscalYearAssignmentRequired);
    EXPECT_EQ(require_open_active_fiscal_year(store_.db, "t1").error(), AccountingError::AccountingPeriodClosed);
  }
}

TEST_F(Guards, NoActiveYearRefusesEverywhere) {
  profile("accrual");
  ASSERT_TRUE(sql::execute(store_.db, "DELETE FROM local_active_fiscal_years"));
  EXPECT_EQ(require_open_fiscal_year_for_date(store_.db, "t1", "2026-06-15").error(),
            AccountingError::FiscalYearAssignmentRequired);
  EXPECT_EQ(require_open_active_fiscal_year(store_.db, "t1").error(), AccountingError::FiscalYearAssignmentRequired);
  EXPECT_EQ(load_accounting_method_context(store_.db, access({"read"}), AccountingMethod::Accrual).error(),
            AccountingError::FiscalYearAssignmentRequired);
  EXPECT_EQ(load_accounting_method_context(store_.db, access({}), AccountingMethod::Accrual).error(),
            AccountingError::PermissionReadRequired);
  EXPECT_EQ(load_active_accounting_method(store_.db, access({"read"})).error().text, kNoYear);
}

TEST_F(Guards, MethodContext) {
  profile("cash");
  auto ctx = load_accounting_method_context(store_.db, access({"review"}), AccountingMethod::Cash);
  ASSERT_TRUE(ctx);  // review includes read
  EXPECT_EQ(ctx->tenant_id, "t1");
  EXPECT_EQ(ctx->fiscal_year_id, "y2026");
  EXPECT_EQ(ctx->profile_version, 1u);
  EXPECT_EQ(ctx->method, AccountingMethod::Cash);

  EXPECT_EQ(load_accounting_method_context(store_.db, access({"read"}), AccountingMethod::Accrual).error(),
            AccountingError::AccountingProfileConfigurationRequired);
  EXPECT_EQ(load_accounting_method_context(store_.db, access({"book", "close"}), AccountingMethod::Cash).error(),
            AccountingError::PermissionReadRequired);
  status("closed");
  EXPECT_EQ(load_accounting_method_context(store_.db, access({"read"}), AccountingMethod::Cash).error(),
            AccountingError::FiscalYearAssignmentRequired);
}

TEST_F(Guards, ProfileRowsThatDoNotConfigureAMethod) {
  profile(std::nullopt);
  EXPECT_EQ(load_fiscal_year_accounting_method(store_.db, "t1", "y2026").value(), std::nullopt);
  EXPECT_EQ(load_accounting_method_context(store_.db, access({"read"}), AccountingMethod::Accrual).error(),
            AccountingError::AccountingProfileConfigurationRequired);
  EXPECT_EQ(load_active_accounting_method(store_.db, access({"read"})).error().text, kNoProfile);

  profile("accrual", 2);
  EXPECT_EQ(load_fiscal_year_accounting_method(store_.db, "t1", "y2026").error().text, "Query returned no rows");
  EXPECT_EQ(load_accounting_method_context(store_.db, access({"read"}), AccountingMethod::Accrual).error(),
            AccountingError::AccountingProfileConfigurationRequired);
  EXPECT_EQ(load_active_accounting_method(store_.db, access({"read"})).error().text, kNoProfile);
}

TEST_F(Guards, ActiveMethod) {
  profile("cash_book");
  auto found = load_active_accounting_method(store_.db, access({"read"}));
  ASSERT_TRUE(found) << found.error().text;
  EXPECT_EQ(found->first, AccountingMethod::CashBook);
  EXPECT_EQ(found->second.method, AccountingMethod::CashBook);

  // Permission and year refusals come through the context, as their texts.
  EXPECT_EQ(load_active_accounting_method(store_.db, access({})).error().text,
            "Für diese Aktion fehlt die Leseberechtigung.");
  status("closing");
  EXPECT_EQ(load_active_accounting_method(store_.db, access({"read"})).error().text, kNoYear);
}

TEST(AccountingMethodText, ExactTexts) {
  for (auto m : {AccountingMethod::Accrual, AccountingMethod::Cash, AccountingMethod::IncomeExpense,
                 AccountingMethod::CashBook}) {
    EXPECT_EQ(accounting_method_from_text(accounting_method_text(m)), m);
  }
  EXPECT_EQ(accounting_method_text(AccountingMethod::IncomeExpense), "income_expense");
  EXPECT_EQ(accounting_method_from_text("Cash"), std::nullopt);
  EXPECT_EQ(accounting_method_from_text("cash "), std::nullopt);
}

}  // namespace
}  // namespace vt
