#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "tenant/setup_status.h"

namespace vt {
namespace {

class SetupStatus : public ::testing::Test {
 public:
  void SetUp() override {
    store_ = testing::open_fresh_store(home_);
    ASSERT_TRUE(store_.db.is_open());
  }
  void profile(const std::string& state) {
    ASSERT_TRUE(sql::execute(store_.db,
                             "INSERT INTO local_tenant_profiles (tenant_id, display_name, setup_status, created_at, "
                             "updated_at) VALUES ('t1', 'Muster GmbH', ?1, '1', '1')",
                             state));
  }
  void setup(const std::string& state) {
    ASSERT_TRUE(sql::execute(store_.db,
                             "INSERT INTO local_tenant_setup (tenant_id, chart_template_id, vat_status, opening_route, "
                             "setup_status, created_at, updated_at) VALUES ('t1', 'kmu', 'not_liable', "
                             "'opening_balances_pending', ?1, '1', '1')",
                             state));
  }
  std::string status() {
    auto s = tenant::load_tenant_setup_status(store_.db, "t1");
    EXPECT_TRUE(s) << s.error().text;
    return s ? nlohmann::ordered_json(*s).dump() : "";
  }

  testing::TempHome home_;
  LocalStore store_;
};

TEST_F(SetupStatus, StatesAsStored) {
  struct Case {
    const char* name;
    std::optional<std::string> profile_state;
    std::optional<std::string> setup_state;
    const char* answer;
  };
  const char* kNothing =
      R"({"setupStatus":"not_started","chartTemplateId":null,"accountingMethod":null,"openingRoute":null,"startsOn":null,"endsOn":null})";
  const Case cases[] = {
      {"no rows", std::nullopt, std::nullopt, kNothing},
      {"profile only", "ready", std::nullopt,
       R"({"setupStatus":"ready","chartTemplateId":null,"accountingMethod":null,"openingRoute":null,"startsOn":null,"endsOn":null})"},
      {"profile only, unknown state", "half_done", std::nullopt, kNothing},
      {"setup row decides", "not_started", "opening_booking_required",
       R"({"setupStatus":"opening_booking_required","chartTemplateId":"kmu","accountingMethod":null,"openingRoute":"opening_balances_pending","startsOn":null,"endsOn":null})"},
      {"setup row, unknown state", "ready", "Ready",
       R"({"setupStatus":"in_progress","chartTemplateId":"kmu","accountingMethod":null,"openingRoute":"opening_balances_pending","startsOn":null,"endsOn":null})"},
      {"setup row without profile", std::nullopt, "ready",
       R"({"setupStatus":"not_started","chartTemplateId":"kmu","accountingMethod":null,"openingRoute":"opening_balances_pending","startsOn":null,"endsOn":null})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(sql::execute(store_.db, "DELETE FROM local_tenant_profiles"));
    ASSERT_TRUE(sql::execute(store_.db, "DELETE FROM local_tenant_setup"));
    if (c.profile_state) profile(*c.profile_state);
    if (c.setup_state) setup(*c.setup_state);
    EXPECT_EQ(status(), c.answer);
  }
}

TEST_F(SetupStatus, SavedFieldsOfTheActiveYear) {
  profile("in_progress");
  setup("in_progress");
  ASSERT_TRUE(sql::execute(store_.db,
                           "INSERT INTO local_tenant_fiscal_years (fiscal_year_id, tenant_id, starts_on, ends_on, status, "
                           "created_at, updated_at) VALUES ('y1', 't1', '2026-01-01', '2026-12-31', 'open', '1', '1')"));
  ASSERT_TRUE(sql::execute(store_.db,
                           "INSERT INTO local_active_fiscal_years (tenant_id, fiscal_year_id, updated_at) VALUES ('t1', "
                           "'y1', '1')"));
  EXPECT_EQ(status(),
            R"({"setupStatus":"in_progress","chartTemplateId":"kmu","accountingMethod":null,"openingRoute":"opening_balances_pending","startsOn":"2026-01-01","endsOn":"2026-12-31"})");
  ASSERT_TRUE(sql::execute(store_.db,
                           "INSERT INTO local_accounting_profiles (tenant_id, fiscal_year_id, profile_version, "
                           "accounting_method, approval_state, created_at, updated_at) VALUES ('t1', 'y1', 1, "
                           "'cash_book', 'approved', '1', '1')"));
  EXPECT_EQ(status(),
            R"({"setupStatus":"in_progress","chartTemplateId":"kmu","accountingMethod":"cash_book","openingRoute":"opening_balances_pending","startsOn":"2026-01-01","endsOn":"2026-12-31"})");
}

}  // namespace
}  // namespace vt
