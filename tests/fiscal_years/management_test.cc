#include <gtest/gtest.h>

#include "fiscal_year_fixture.h"
#include "fiscal_years/fiscal_year_management.h"

namespace vt {
namespace {

class Management : public testing::FiscalYearStore {
 public:
  void close_run(const std::string& id, const std::string& year, int version, const std::string& status,
                 const std::string& started_at) {
    ASSERT_TRUE(sql::execute(db(),
                             "INSERT INTO local_year_end_close_runs (close_run_id, tenant_id, source_fiscal_year_id, "
                             "closing_account_id, status, archive_version, started_by, started_at) "
                             "VALUES (?1, 't1', ?2, 'y25-cash', ?3, ?4, 'u', ?5)",
                             id, year, status, version, started_at));
  }
  void archive(const std::string& run, const std::string& year, int version, const std::string& status) {
    ASSERT_TRUE(sql::execute(db(),
                             "INSERT INTO local_year_end_archive_versions (archive_version_id, tenant_id, "
                             "fiscal_year_id, close_run_id, version, status, created_at) "
                             "VALUES (?1, 't1', ?2, ?3, ?4, ?5, '1')",
                             "a-" + run, year, run, version, status));
  }
};

TEST_F(Management, ATenantWithAnOpenAClosedAndADraftYear) {
  chart_version("t1", "v1", "local_starter", "local_setup", "2024.1");
  chart_version("t2", "v-foreign");
  year("t1", "y24", "2024-01-01", "2024-12-31", "closed");
  year("t1", "y25", "2025-01-01", "2025-12-31");
  year("t1", "y26", "2026-01-01", "2026-12-31");
  configure("t1", "y25", "v1", "10");
  configure("t1", "y24", "v1", "20");
  activate("t1", "y25");
  // The closed year was closed, reopened and closed again.
  close_run("run-1", "y24", 1, "superseded", "100");
  archive("run-1", "y24", 1, "superseded");
  close_run("run-2", "y24", 2, "archive_pending", "50");

  auto view = load_fiscal_year_management(db(), "t1");
  ASSERT_TRUE(view) << view.error().text;
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  for (const auto& item : *view) items.push_back(to_json(item));
  EXPECT_EQ(items.dump(),
            R"j([{"fiscalYearId":"y26","startsOn":"2026-01-01","endsOn":"2026-12-31","status":"open",)j"
            R"j("isActiveWorkingYear":false,"accountingMethod":null,"chartVersionId":null,"chartLabel":null,)j"
            R"j("configurationComplete":false,"configurationReasons":["accounting_method_missing",)j"
            R"j("chart_context_missing","account_roles_missing","standard_accounts_missing"],"closeRunSummary":null},)j"
            R"j({"fiscalYearId":"y25","startsOn":"2025-01-01","endsOn":"2025-12-31","status":"open",)j"
            R"j("isActiveWorkingYear":true,"accountingMethod":"accrual","chartVersionId":"v1",)j"
            R"j("chartLabel":"Schweizer KMU-Kontenplan (2024.1)","configurationComplete":true,)j"
            R"j("configurationReasons":[],"closeRunSummary":null},)j"
            R"j({"fiscalYearId":"y24","startsOn":"2024-01-01","endsOn":"2024-12-31","status":"closed",)j"
            R"j("isActiveWorkingYear":false,"accountingMethod":"accrual","chartVersionId":"v1",)j"
            R"j("chartLabel":"Schweizer KMU-Kontenplan (2024.1)","configurationComplete":false,)j"
            R"j("configurationReasons":["fiscal_year_not_open"],"closeRunSummary":{"closeRunId":"run-2",)j"
            R"j("status":"archive_pending","archiveVersion":2,"archiveStatus":null}}])j");
}

TEST_F(Management, NullCasesAndFailures) {
  EXPECT_TRUE(load_fiscal_year_management(db(), "t1")->empty());

  chart_version("t2", "v-foreign");
  year("t1", "y25", "2025-01-01", "2025-12-31");
  null_method("t1", "y25");
  chart_context("t1", "y25", "v-foreign");
  auto view = load_fiscal_year_management(db(), "t1");
  ASSERT_TRUE(view) << view.error().text;
  ASSERT_EQ(view->size(), 1u);
  const auto& item = view->front();
  EXPECT_FALSE(item.is_active_working_year);  // no active year at all
  EXPECT_EQ(item.accounting_method, std::nullopt);
  EXPECT_EQ(item.chart_version_id, std::nullopt);  // another tenant's version
  EXPECT_EQ(item.chart_label, std::nullopt);

  // A failing query ends the whole view.
  ASSERT_TRUE(db().exec("DROP TABLE local_year_end_archive_versions"));
  EXPECT_FALSE(load_fiscal_year_management(db(), "t1"));
}

}  // namespace
}  // namespace vt
