#include "fiscal_years/chart_template_binding.h"

#include <string>

#include "chart_catalog_data/chart_records_json.h"

namespace vt {
namespace {

std::unexpected<Failure> refuse(std::string text) { return std::unexpected(Failure(std::move(text))); }

}  // namespace

Outcome<std::optional<chart::ResolvedChart>> load_resolved_chart(sql::Connection& db, std::string_view tenant_id,
                                                                 std::string_view chart_version_id) {
  auto text = sql::query_optional_text(
      db, "SELECT resolved_json FROM local_chart_template_selections WHERE tenant_id=?1 AND chart_version_id=?2",
      tenant_id, chart_version_id);
  if (!text) return std::unexpected(text.error());
  if (!*text) return std::optional<chart::ResolvedChart>{};
  auto resolved = chart::parse_resolved_chart(**text);
  if (!resolved) return refuse("Die gespeicherte Kontenplanversion ist ungültig.");
  return std::optional<chart::ResolvedChart>{std::move(*resolved)};
}

Outcome<void> ensure_method_matches_chart_template(sql::Connection& db, std::string_view tenant_id,
                                                   std::string_view fiscal_year_id, std::string_view method) {
  auto version = sql::query_optional_text(
      db, "SELECT chart_version_id FROM local_fiscal_year_chart_configurations WHERE tenant_id=?1 AND fiscal_year_id=?2",
      tenant_id, fiscal_year_id);
  if (!version) return std::unexpected(version.error());
  if (!*version) return {};
  auto resolved = load_resolved_chart(db, tenant_id, **version);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  if (!*resolved) return {};
  if ((*resolved)->selection.accounting_method != method) {
    return refuse(
        "Diese Buchhaltungsart ist an die gespeicherte Kontenplanvorlage gebunden. Ein Methodenwechsel erfordert "
        "eine gesonderte Konfiguration.");
  }
  return {};
}

}  // namespace vt
