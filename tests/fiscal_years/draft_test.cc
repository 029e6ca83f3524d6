#include <gtest/gtest.h>

#include "fiscal_year_fixture.h"
#include "fiscal_years/fiscal_year_drafts.h"

namespace vt {
namespace {

constexpr const char* kOverlap =
    "Das Geschäftsjahr überschneidet sich mit einem bestehenden Geschäftsjahr dieses Mandanten.";
constexpr const char* kInvalid = "Das Geschäftsjahr ist ungültig.";

class Drafts : public testing::FiscalYearStore {
 protected:
  void SetUp() override {
    FiscalYearStore::SetUp();
    year("t1", "y2025", "2025-01-01", "2025-12-31");
    year("t1", "y2023", "2023-01-01", "2023-12-31", "closed");
    year("t2", "other", "2027-01-01", "2027-12-31");
  }
};

TEST_F(Drafts, PeriodsAreTestedForValidityThenOverlapWithEveryYearOfTheTenant) {
  struct Case {
    const char* start;
    const char* end;
    const char* error;  // nullptr: created
  };
  const Case cases[] = {
      {"2025-12-31", "2026-12-30", kOverlap},  // begins on the last day of 2025
      {"2024-06-01", "2026-06-30", kOverlap},  // encloses 2025
      {"2025-03-01", "2025-04-30", kOverlap},  // inside 2025
      {"2025-01-01", "2025-12-31", kOverlap},  // the same period
      {"2023-07-01", "2024-06-30", kOverlap},  // a closed year counts like any other
      {"2024-02-29", "2024-02-28", kInvalid},
      {"2024-03-01", "2024-03-01", kInvalid},
      {"2026-02-30", "2026-12-31", kInvalid},  // not a calendar day
      {"2026-1-01", "2026-12-31", kInvalid},   // not zero-padded
      {"2026-01-01", "2026-12-1", kInvalid},
      {"+2026-01-01", "2026-12-31", kInvalid},
      {"2026-01-01 ", "2026-12-31", kInvalid},
      {"２026-01-01", "2026-12-31", kInvalid},  // a full-width digit
      {"", "2026-12-31", kInvalid},
      {"2024-01-01", "2024-12-31", nullptr},  // between the closed year and 2025
      {"2027-01-01", "2027-12-31", nullptr},  // another tenant's year does not count
      {"2026-01-01", "2026-03-31", nullptr},  // the day after 2025 ended; any length
      {"2026-03-31", "2026-12-31", kOverlap},  // begins on the last day of the year just created
  };
  for (const auto& c : cases) {
    const auto years_before = count("SELECT COUNT(*) FROM local_tenant_fiscal_years");
    const auto events_before = count("SELECT COUNT(*) FROM local_fiscal_year_audit_events");
    auto r = create_fiscal_year_draft(db(), "t1", {c.start, c.end}, "user-1");
    if (c.error == nullptr) {
      ASSERT_TRUE(r) << c.start << ": " << r.error().text;
      EXPECT_EQ(count("SELECT COUNT(*) FROM local_tenant_fiscal_years"), years_before + 1);
    } else {
      ASSERT_FALSE(r) << c.start;
      EXPECT_EQ(r.error().text, c.error) << c.start << " " << c.end;
      EXPECT_EQ(count("SELECT COUNT(*) FROM local_tenant_fiscal_years"), years_before);
      EXPECT_EQ(count("SELECT COUNT(*) FROM local_fiscal_year_audit_events"), events_before);
    }
  }
  EXPECT_TRUE(create_fiscal_year_draft(db(), "t1", {"2026-04-01", "2026-12-31"}, "user-1"));
}

TEST_F(Drafts, ANewDraftIsOpenInactiveAndAudited) {
  auto year = create_fiscal_year_draft(db(), "t1", {"2026-01-01", "2026-12-31"}, " user-1 ");
  ASSERT_TRUE(year) << year.error().text;
  EXPECT_EQ(year->fiscal_year_id.size(), 36u);
  EXPECT_EQ(year->status, "open");
  EXPECT_EQ(year->created_at, year->updated_at);
  EXPECT_EQ(text("SELECT status || ' ' || starts_on || ' ' || ends_on FROM local_tenant_fiscal_years WHERE "
                 "fiscal_year_id = '" + year->fiscal_year_id + "'"),
            "open 2026-01-01 2026-12-31");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_active_fiscal_years"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_profiles"), 0);
  EXPECT_EQ(text("SELECT actor_id || '|' || action || '|' || starts_on || '|' || ends_on || '|' || "
                 "(source_fiscal_year_id IS NULL) || (previous_active_fiscal_year_id IS NULL) || (detail IS NULL) "
                 "FROM local_fiscal_year_audit_events"),
            " user-1 |fiscal_year_created|2026-01-01|2026-12-31|111");
}

TEST_F(Drafts, ABlankActorIsRefusedBeforeTheDates) {
  EXPECT_EQ(create_fiscal_year_draft(db(), "t1", {"x", "y"}, " \t\u00a0").error().text,
            "Der Akteur für das Geschäftsjahr fehlt.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_tenant_fiscal_years"), 3);
}

TEST_F(Drafts, AFailedAuditRowLeavesNoYear) {
  ASSERT_TRUE(db().exec("DROP TABLE local_fiscal_year_audit_events"));
  auto r = create_fiscal_year_draft(db(), "t1", {"2026-01-01", "2026-12-31"}, "user-1");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().text.find("no such table"), std::string::npos) << r.error().text;
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_tenant_fiscal_years"), 3);
  EXPECT_FALSE(db().in_transaction());
}

}  // namespace
}  // namespace vt
