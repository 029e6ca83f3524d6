// A tenant's chart bound to a built-in template: comparison of a template
// with the active year's chart, adoption of its missing accounts with the
// stored selection and the chart's provenance. The two services that read a
// version's stored template are the fiscal year's (fiscal_years/chart_template_binding.h).
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/local_account.h"
#include "authorization/session.h"
#include "chart_catalog_data/chart_records.h"
#include "database/store.h"
#include "fiscal_years/chart_template_binding.h"
#include "shared/failure.h"

namespace vt {

struct ChartAccountConflict {
  std::string number;
  std::string existing_name;
  std::string proposed_name;
  std::string reason;
};

struct ChartComparison {
  std::vector<std::string> unchanged;
  std::vector<chart::ChartAccount> additions;
  std::vector<ChartAccountConflict> conflicts;
  std::vector<std::string> retained_existing;
};

struct ChartProvenance {
  chart::ChartSelection selection;
  std::string label;
  std::vector<chart::ChartAccount> custom_accounts;
};

void to_json(nlohmann::ordered_json& out, const ChartAccountConflict& conflict);
void to_json(nlohmann::ordered_json& out, const ChartComparison& comparison);
void to_json(nlohmann::ordered_json& out, const ChartProvenance& provenance);

inline constexpr const char* kChartConflictReasonText =
    "Bezeichnung oder Kontenart unterscheiden sich. Das bestehende Konto bleibt unverändert.";
inline constexpr const char* kActiveChartMissingText = "Für den Mandanten fehlt ein aktiver Kontenplan.";

// The accounts of a chart version as template accounts (group "Bestehende
// Konten"), ordered by number.
Outcome<std::vector<chart::ChartAccount>> load_chart_version_accounts(sql::Connection& db, std::string_view tenant_id,
                                                                      std::string_view chart_version_id);

// Writes nothing.
Outcome<ChartComparison> compare_chart_template(LocalStore& store, const std::string& tenant_id,
                                                const chart::ChartSelection& selection);

// Adds the template's accounts that the year's chart lacks by number and
// binds the chart version to the selection, in one transaction.
Outcome<void> adopt_chart_template(const Session& session, const std::string& fiscal_year_id,
                                   const chart::ChartSelection& selection);

// None when the active year's chart has no stored template (or there is no
// active year or chart context).
Outcome<std::optional<ChartProvenance>> load_chart_provenance(LocalStore& store, const std::string& tenant_id);
// The same on a connection (inside the caller's transaction when it holds one).
Outcome<std::optional<ChartProvenance>> load_chart_provenance(sql::Connection& db, const std::string& tenant_id);

}  // namespace vt
