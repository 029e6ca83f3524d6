#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "fixtures/book_rows.h"
#include "fixtures/command_harness.h"
#include "fixtures/login_tokens.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"

namespace vt {
namespace {

namespace rows = testing::rows;

class CreditorsProfile : public ::testing::Test {
 protected:
  void start(const std::vector<std::string>& permissions, bool with_year, const char* method) {
    app_.reset();
    home_ = std::make_unique<testing::TempHome>();
    LocalStore store = testing::open_fresh_store(*home_);
    ASSERT_TRUE(store.db.is_open());
    testing::sign_in(store, "t1", "bookkeeper", permissions);
    if (with_year) {
      rows::insert_tenant(store.db, {.tenant_id = "t1", .display_name = "Muster AG", .base_currency = "CHF"});
      rows::insert_fiscal_year(
          store.db, {.fiscal_year_id = "fy1", .tenant_id = "t1", .starts_on = "2025-01-01", .ends_on = "2025-12-31"});
      rows::activate_fiscal_year(store.db, "t1", "fy1");
      if (method != nullptr)
        rows::insert_accounting_profile(store.db, "t1", "fy1",
                                        *method == '\0' ? std::nullopt : std::optional<std::string>(method));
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
