#include "chart_catalog_data/chart_version_label.h"

#include <array>
#include <utility>

#include "shared/text_rules.h"

namespace vt::chart {
namespace {

constexpr std::string_view kSwissSme = "Schweizer KMU-Kontenplan";
constexpr std::string_view kExistingVersion = "Vorhandene Kontenplanversion";
constexpr std::string_view kUnrecordedVersionPrefix = "pre-phase6-";

constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kBaseLabels{{
    {"korvel", "Vantorine-Kontenplan"},
    {"swiss_kmu", "Schweizer KMU-Kontenplan"},
    {"local_starter", "Schweizer KMU-Kontenplan"},
    {"swiss_kmu_sole_proprietorship", "Schweizer KMU-Kontenplan \u2013 Einzelunternehmen"},
    {"swiss_kmu_partnership", "Schweizer KMU-Kontenplan \u2013 Personengesellschaft"},
    {"swiss_kmu_corporation", "Schweizer KMU-Kontenplan \u2013 Kapitalgesellschaft"},
    {"ch_sole_proprietorship_v1", "Einzelfirma"},
    {"ch_partnership_v1", "Personengesellschaft"},
    {"ch_gmbh_v1", "GmbH"},
    {"ch_ag_v1", "AG"},
    {"ch_association_v1", "Verein"},
    {"ch_household_v1", "Privatperson / Haushalt"},
}};

std::string_view base_label(std::string_view variant_id, std::string_view source) {
  for (const auto& [variant, label] : kBaseLabels) {
    if (variant == variant_id) return label;
  }
  if (source == "desktop_local_setup" || source == "local_setup") return kSwissSme;
  return kExistingVersion;
}

}  // namespace

std::string chart_version_label(std::string_view variant_id, std::string_view source,
                                std::string_view source_version) {
  std::string label(base_label(variant_id, source));
  const std::string_view version = trim_unicode_white_space(source_version);
  if (version.empty() || version.starts_with(kUnrecordedVersionPrefix)) return label;
  return label + " (" + std::string(version) + ")";
}

nlohmann::ordered_json to_json(const FiscalYearChartOption& option) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["chartVersionId"] = option.chart_version_id;
  out["label"] = option.label;
  return out;
}

}  // namespace vt::chart
