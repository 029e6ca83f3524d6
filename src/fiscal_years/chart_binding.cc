#include "fiscal_years/chart_binding.h"

#include <array>

#include "chart_catalog_data/chart_records_json.h"
#include "commands/accounting_error.h"
#include "commands/guards.h"

namespace vt::fiscal {

std::expected<void, std::string> validate_accounting_method(std::string_view method) {
  if (!accounting_method_from_text(method)) return std::unexpected(std::string(kAccountingMethodUnsupportedText));
  return {};
}

std::expected<std::optional<chart::ResolvedChart>, std::string> load_resolved_chart(sql::Connection& db,
                                                                                   std::string_view tenant_id,
                                                                                   std::string_view chart_version_id) {
  auto stored = sql::query_optional_text(
      db, "SELECT resolved_json FROM local_chart_template_selections WHERE tenant_id=?1 AND chart_version_id=?2",
      tenant_id, chart_version_id);
  if (!stored) return std::unexpected(sqlite_error_text(stored.error()));
  if (!*stored) return std::optional<chart::ResolvedChart>{};
  auto chart = chart::parse_resolved_chart(**stored);
  if (!chart) return std::unexpected(std::string(kStoredChartInvalidText));
  return std::optional<chart::ResolvedChart>{std::move(*chart)};
}

std::expected<void, std::string> ensure_method_matches_chart_template(sql::Connection& db, std::string_view tenant_id,
                                                                      std::string_view fiscal_year_id,
                                                                      std::string_view method) {
  auto version = sql::query_optional_text(
      db, "SELECT chart_version_id FROM local_fiscal_year_chart_configurations WHERE tenant_id=?1 AND fiscal_year_id=?2",
      tenant_id, fiscal_year_id);
  if (!version) return std::unexpected(sqlite_error_text(version.error()));
  if (!*version) return {};
  auto chart = load_resolved_chart(db, tenant_id, **version);
  if (!chart) return std::unexpected(std::move(chart.error()));
  if (*chart && (*chart)->selection.accounting_method != method) {
    return std::unexpected(std::string(kMethodBoundToTemplateText));
  }
  return {};
}

std::optional<std::string_view> required_role_for_default_key(std::string_view default_key) {
  static constexpr std::array<std::string_view, 5> kKeys{"cash", "bank", "accounts_payable", "accounts_receivable",
                                                         "owner_clearing"};
  for (auto key : kKeys) {
    if (key == default_key) return key;
  }
  return std::nullopt;
}

}  // namespace vt::fiscal
