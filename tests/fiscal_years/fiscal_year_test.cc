#include <gtest/gtest.h>

#include "fiscal_years/fiscal_year.h"
#include "fiscal_years/fiscal_year_fixture.h"

namespace vt {
namespace {

// Years written at "10" and changed last at "11".
class FiscalYears : public testing::FiscalYearStore {
 protected:
  void year(const std::string& tenant, const std::string& id, const std::string& start, const std::string& end,
            const std::string& status = "open") {
    testing::rows::insert_fiscal_year(db(), {id, tenant, start, end, status, "10", "11"});
  }
};

TEST_F(FiscalYears, ActiveYearIsReturnedWhateverItsStatus) {
  auto none = load_active_fiscal_year(store_.db, "t1");
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, std::nullopt);

  year("t1", "y2025", "2025-01-01", "2025-12-31", "closed");
  activate("t1", "y2025");
  auto active = load_active_fiscal_year(store_.db, "t1");
  ASSERT_TRUE(active);
  ASSERT_TRUE(*active);
  EXPECT_EQ(**active, (TenantFiscalYear{"y2025", "t1", "2025-01-01", "2025-12-31", "closed", "10", "11"}));
  EXPECT_EQ(*load_active_fiscal_year(store_.db, "t2"), std::nullopt);
}

TEST_F(FiscalYears, OneYearListAndExistence) {
  year("t1", "b", "2026-01-01", "2026-12-31");
  year("t1", "a", "2026-01-01", "2026-06-30");
  year("t1", "c", "2025-01-01", "2025-12-31");
  year("t2", "other", "2026-01-01", "2026-12-31");

  auto list = list_fiscal_years(store_.db, "t1");
  ASSERT_TRUE(list);
  std::vector<std::string> ids;
  for (const auto& y : *list) ids.push_back(y.fiscal_year_id);
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(list_fiscal_years(store_.db, "nobody")->empty());

  EXPECT_EQ(load_fiscal_year(store_.db, "t1", "b")->value().ends_on, "2026-12-31");
  EXPECT_EQ(*load_fiscal_year(store_.db, "t1", "other"), std::nullopt);
  EXPECT_EQ(fiscal_year_exists(store_.db, "t1", "c"), true);
  EXPECT_EQ(fiscal_year_exists(store_.db, "t1", "other"), false);
}

TEST_F(FiscalYears, DatabaseFailuresMapToTheirKinds) {
  ASSERT_TRUE(store_.db.exec("PRAGMA foreign_keys = OFF; DROP TABLE local_active_fiscal_years; "
                             "ALTER TABLE local_tenant_fiscal_years RENAME TO gone"));
  auto active = load_active_fiscal_year(store_.db, "t1");
  ASSERT_FALSE(active);
  EXPECT_NE(active.error().text.find("no such table"), std::string::npos) << active.error().text;
  EXPECT_EQ(load_fiscal_year(store_.db, "t1", "x").error(), AccountingError::InvalidDoubleEntry);
  EXPECT_EQ(fiscal_year_exists(store_.db, "t1", "x").error(), AccountingError::CrossTenantReference);
  EXPECT_FALSE(list_fiscal_years(store_.db, "t1"));
}

// The one writer of a year's status moves it only from the status it
// names; any other status, another tenant's year or no year changes nothing.
TEST_F(FiscalYears, StatusMovesOnlyFromTheNamedStatus) {
  year("t1", "y", "2026-01-01", "2026-12-31", "closing");
  year("t2", "other", "2026-01-01", "2026-12-31", "open");
  struct Case { const char* tenant; const char* id; const char* from; const char* to; bool moved; };
  const Case cases[] = {
      {"t1", "y", "open", "closing", false},    {"t1", "y", "closed", "open", false},
      {"t1", "other", "open", "closing", false}, {"t1", "none", "closing", "closed", false},
      {"t1", "y", "closing", "closed", true},   {"t1", "y", "closing", "closed", false},
      {"t1", "y", "closed", "open", true},
  };
  for (const auto& c : cases) {
    auto before = load_fiscal_year(store_.db, "t1", "y")->value();
    auto r = move_fiscal_year_status(store_.db, c.tenant, c.id, c.from, c.to, "20");
    auto after = load_fiscal_year(store_.db, "t1", "y")->value();
    if (c.moved) {
      EXPECT_TRUE(r) << c.from << " -> " << c.to;
      EXPECT_EQ(after.status, c.to);
      EXPECT_EQ(after.updated_at, "20");
    } else {
      ASSERT_FALSE(r) << c.id << " " << c.from << " -> " << c.to;
      EXPECT_EQ(r.error(), AccountingError::AccountingPeriodClosed);
      EXPECT_EQ(after, before);
    }
  }
  EXPECT_EQ(load_fiscal_year(store_.db, "t2", "other")->value().status, "open");
}

TEST_F(FiscalYears, ActiveYearRowIsAddedThenReplaced) {
  year("t1", "a", "2025-01-01", "2025-12-31");
  year("t1", "b", "2026-01-01", "2026-12-31");
  year("t2", "c", "2026-01-01", "2026-12-31");
  ASSERT_TRUE(set_active_fiscal_year(store_.db, "t1", "a", "30"));
  ASSERT_TRUE(set_active_fiscal_year(store_.db, "t2", "c", "31"));
  ASSERT_TRUE(set_active_fiscal_year(store_.db, "t1", "b", "32"));
  EXPECT_EQ(load_active_fiscal_year(store_.db, "t1")->value().fiscal_year_id, "b");
  EXPECT_EQ(load_active_fiscal_year(store_.db, "t2")->value().fiscal_year_id, "c");
  EXPECT_EQ(*sql::query_int64(store_.db, "SELECT COUNT(*) FROM local_active_fiscal_years WHERE tenant_id = 't1'"), 1);
  EXPECT_EQ(*sql::query_optional_text(store_.db,
                                      "SELECT updated_at FROM local_active_fiscal_years WHERE tenant_id = 't1'"),
            std::optional<std::string>("32"));
}

TEST(FiscalYearDates, ValidationAndContainment) {
  struct Case { const char* start; const char* end; const char* status; const char* error; };
  const Case cases[] = {
      {"2026-01-01", "2026-12-31", "open", nullptr},
      {"2026-01-01", "2026-12-31", "reopening", nullptr},
      {"2026-01-01", "2026-01-01", "open", "Das Geschäftsjahr ist ungültig."},
      {"2026-12-31", "2026-01-01", "open", "Das Geschäftsjahr ist ungültig."},
      {"2026-02-30", "2026-12-31", "open", "Das Geschäftsjahr ist ungültig."},
      {"2026-01-01", "2026-12-31", "Open", "Der Geschäftsjahrstatus ist ungültig."},
      {"2026-01-01", "2026-01-01", "Open", "Das Geschäftsjahr ist ungültig."},
      {"2026-01-01x", "2026-12-31", "open", "Das Geschäftsjahr ist ungültig."},
  };
  for (const auto& c : cases) {
    auto r = validate_fiscal_year_dates(c.start, c.end, c.status);
    if (c.error == nullptr) EXPECT_TRUE(r) << c.start;
    else
      EXPECT_EQ(r.error().text, c.error) << c.start << " " << c.status;
  }

  const TenantFiscalYear y{"y", "t", "2026-01-01", "2026-12-31", "open", "", ""};
  EXPECT_TRUE(fiscal_year_contains_date(y, "2026-01-01"));
  EXPECT_TRUE(fiscal_year_contains_date(y, "2026-12-31"));
  EXPECT_TRUE(fiscal_year_contains_date(y, "2026-06-05"));
  EXPECT_FALSE(fiscal_year_contains_date(y, "2026-6-5"));  // only the zero-padded form is a date
  EXPECT_FALSE(fiscal_year_contains_date(y, "2027-01-01"));
  EXPECT_FALSE(fiscal_year_contains_date(y, "2025-12-31"));
  EXPECT_FALSE(fiscal_year_contains_date(y, "2026-02-30"));
  EXPECT_FALSE(fiscal_year_contains_date(y, "31.12.2026"));
  EXPECT_FALSE(fiscal_year_contains_date({"y", "t", "2026-12-31", "2026-01-01", "open", "", ""}, "2026-06-01"));
}

TEST_F(FiscalYears, AuditRows) {
  year("t1", "y1", "2026-01-01", "2026-12-31");
  ASSERT_TRUE(insert_fiscal_year_audit_event(
      store_.db, {"t1", "y1", " actor ", "fiscal_year_created", std::nullopt, "y0", "2026-01-01", "2026-12-31", std::nullopt}));
  {
    auto st = store_.db.prepare(
        "SELECT fiscal_year_audit_event_id, actor_id, action, source_fiscal_year_id IS NULL, "
        "previous_active_fiscal_year_id, detail IS NULL FROM local_fiscal_year_audit_events");
    ASSERT_TRUE(st);
    ASSERT_TRUE(st->step().value());
    EXPECT_EQ(st->text(0).size(), 36u);
    EXPECT_EQ(st->text(1), " actor ");  // stored as given
    EXPECT_EQ(st->text(2), "fiscal_year_created");
    EXPECT_EQ(st->int64(3), 1);
    EXPECT_EQ(st->text(4), "y0");
    EXPECT_EQ(st->int64(5), 1);
  }

  ASSERT_TRUE(insert_configuration_audit_event(store_.db, "t1", "y1", " \tactor\u00a0 ", "account_created", "acc-1",
                                               std::nullopt));
  EXPECT_EQ(sql::query_text(store_.db, "SELECT actor_id FROM local_phase6_configuration_audit_events").value(), "actor");
  EXPECT_EQ(sql::query_int64(store_.db, "SELECT subject_key IS NULL FROM local_phase6_configuration_audit_events").value(), 1);

  // An audit row for a year that does not exist violates its foreign key.
  FiscalYearAuditEvent orphan;
  orphan.tenant_id = "t1";
  orphan.fiscal_year_id = "missing";
  orphan.actor_id = "a";
  orphan.action = "x";
  EXPECT_FALSE(insert_fiscal_year_audit_event(store_.db, orphan));
  ASSERT_TRUE(store_.db.exec("DROP TABLE local_phase6_configuration_audit_events"));
  EXPECT_EQ(insert_configuration_audit_event(store_.db, "t1", "y1", "a", "x", std::nullopt, std::nullopt).error(),
            AccountingError::DefaultAccountWouldBecomeInvalid);
}

}  // namespace
}  // namespace vt
