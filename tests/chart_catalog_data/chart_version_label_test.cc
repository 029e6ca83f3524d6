#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart_catalog_data/chart_records_json.h"
#include "chart_catalog_data/chart_version_label.h"

namespace vt::chart {
namespace {

TEST(ChartVersionLabel, Table) {
  struct Case {
    std::string variant, source, version, label;
  };
  const std::vector<Case> cases{
      {"ch_gmbh_v1", "desktop_catalog", "2026-09-22.1", "GmbH (2026-09-22.1)"},
      {"ch_household_v1", "desktop_catalog", "2026-09-22.1", "Privatperson / Haushalt (2026-09-22.1)"},
      {"legacy_local_chart", "legacy_local_chart", "pre-phase6-v9", "Vorhandene Kontenplanversion"},
      {"legacy_local_chart", "local_starter_chart", "pre-phase6-v9", "Vorhandene Kontenplanversion"},
      {"legacy_local_chart", "local_setup", "pre-phase6-v9", "Schweizer KMU-Kontenplan"},
      {"other", "desktop_local_setup", "v2", "Schweizer KMU-Kontenplan (v2)"},
      {"other", "Local_setup", "", "Vorhandene Kontenplanversion"},
      {"korvel", "x", "1", "Vantorine-Kontenplan (1)"},
      {"local_starter", "x", "", "Schweizer KMU-Kontenplan"},
      {"swiss_kmu_partnership", "x", "", "Schweizer KMU-Kontenplan \u2013 Personengesellschaft"},
      {"swiss_kmu_corporation", "x", "", "Schweizer KMU-Kontenplan \u2013 Kapitalgesellschaft"},
      {"swiss_kmu_sole_proprietorship", "x", "", "Schweizer KMU-Kontenplan \u2013 Einzelunternehmen"},
      {"CH_GMBH_V1", "desktop_catalog", "1", "Vorhandene Kontenplanversion (1)"},
      {"ch_ag_v1", "x", "   ", "AG"},
      {"ch_ag_v1", "x", " \u00A02027-01-01.1\t", "AG (2027-01-01.1)"},
      {"ch_ag_v1", "x", "  pre-phase6-v10", "AG"},
      {"ch_ag_v1", "x", "Pre-phase6-v10", "AG (Pre-phase6-v10)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant + "/" + c.source + "/" + c.version);
    EXPECT_EQ(chart_version_label(c.variant, c.source, c.version), c.label);
  }
}

TEST(ChartVersionLabel, OptionIsWrittenWithItsKeysInOrder) {
  EXPECT_EQ(write_json(to_json(FiscalYearChartOption{"v-1", "AG"})), R"({"chartVersionId":"v-1","label":"AG"})");
}

}  // namespace
}  // namespace vt::chart
