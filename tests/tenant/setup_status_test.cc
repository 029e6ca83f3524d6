#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fixtures/book_rows.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "tenant/setup_status.h"

namespace vt {
namespace {

namespace rows = testing::rows;

class SetupStatus : public ::testing::Test {
 public:
  void SetUp() override {
    store_ = testing::open_fresh_store(home_);
    ASSERT_TRUE(store_.db.is_open());
  }
  void profile(const std::string& state) {
    rows::insert_tenant(store_.db, {.tenant_id = "t1", .display_name = "Muster GmbH", .setup_status = state});
  }
  void setup(const std::string& state) {
    rows::insert_tenant_setup(store_.db, {.tenant_id = "t1",
                                          .chart_template_id = "kmu",
                                          .vat_status = "not_liable",
                                          .opening_route = "opening_balances_pending",
                                          .setup_status = state});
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
  rows::insert_fiscal_year(
      store_.db, {.fiscal_year_id = "y1", .tenant_id = "t1", .starts_on = "2026-01-01", .ends_on = "2026-12-31"});
  rows::activate_fiscal_year(store_.db, "t1", "y1");
  EXPECT_EQ(status(),
            R"({"setupStatus":"in_progress","chartTemplateId":"kmu","accountingMethod":null,"openingRoute":"opening_balances_pending","startsOn":"2026-01-01","endsOn":"2026-12-31"})");
  rows::insert_accounting_profile(store_.db, "t1", "y1", "cash_book");
  EXPECT_EQ(status(),
            R"({"setupStatus":"in_progress","chartTemplateId":"kmu","accountingMethod":"cash_book","openingRoute":"opening_balances_pending","startsOn":"2026-01-01","endsOn":"2026-12-31"})");
}

}  // namespace
}  // namespace vt
