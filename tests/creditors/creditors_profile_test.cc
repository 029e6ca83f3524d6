#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fixtures/command_harness.h"
#include "fixtures/login_tokens.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"

namespace vt {
namespace {

class CreditorsProfile : public ::testing::Test {
 protected:
  void start(const std::vector<std::string>& permissions, bool with_year, const char* method) {
    app_.reset();
    home_ = std::make_unique<testing::TempHome>();
    LocalStore store = testing::open_fresh_store(*home_);
    ASSERT_TRUE(store.db.is_open());
    testing::sign_in(store, "t1", "bookkeeper", permissions);
    if (with_year) {
      ASSERT_TRUE(sql::execute(store.db,
                               "INSERT INTO local_tenant_profiles (tenant_id, display_name, base_currency, created_at, "
                               "updated_at) VALUES ('t1', 'Muster AG', 'CHF', '1', '1')"));
      ASSERT_TRUE(sql::execute(store.db,
                               "INSERT INTO local_tenant_fiscal_years (fiscal_year_id, tenant_id, starts_on, ends_on, "
                               "status, created_at, updated_at) VALUES ('fy1', 't1', '2025-01-01', '2025-12-31', 'open', '1', '1')"));
      ASSERT_TRUE(sql::execute(store.db,
                               "INSERT INTO local_active_fiscal_years (tenant_id, fiscal_year_id, updated_at) VALUES ('t1', 'fy1', '1')"));
      if (method != nullptr) {
        ASSERT_TRUE(sql::execute(store.db,
                                 "INSERT INTO local_accounting_profiles (tenant_id, fiscal_year_id, accounting_method, "
                                 "profile_version, approval_state, created_at, updated_at) "
                                 "VALUES ('t1', 'fy1', NULLIF(?1, ''), 1, 'approved', '1', '1')",
                                 std::string(method)));
      }
    }
    app_.emplace(std::move(store));
  }

  void TearDown() override { app_.reset(); }

  std::string run() { return app_->run("get_local_creditors_profile"); }

  std::unique_ptr<testing::TempHome> home_;
  std::optional<testing::CommandHarness> app_;
};

TEST_F(CreditorsProfile, AnswersTheActiveYearsMethodOrNull) {
  struct Case { const char* method; std::string expected; };
  const Case cases[] = {
      {"cash_book", R"(ok {"tenantId":"t1","fiscalYearId":"fy1","method":"cash_book"})"},
      {"accrual", R"(ok {"tenantId":"t1","fiscalYearId":"fy1","method":"accrual"})"},
      {"", R"(ok {"tenantId":"t1","fiscalYearId":"fy1","method":null})"},      // profile without method
      {nullptr, R"(ok {"tenantId":"t1","fiscalYearId":"fy1","method":null})"},  // no profile row
  };
  for (const auto& c : cases) {
    start({"read"}, true, c.method);
    EXPECT_EQ(run(), c.expected) << (c.method ? c.method : "no row");
  }
}

TEST_F(CreditorsProfile, NeedsTheReadPermission) {
  start({"book"}, true, "accrual");
  EXPECT_EQ(run(), R"(err "Für diese Aktion fehlt die Leseberechtigung.")");
}

TEST_F(CreditorsProfile, WithoutActiveYearNamesTheMissingYear) {
  start({"read"}, false, nullptr);
  EXPECT_EQ(run(), R"(err "Für den aktiven Mandanten ist kein gültiges Geschäftsjahr ausgewählt.")");
}

}  // namespace
}  // namespace vt
