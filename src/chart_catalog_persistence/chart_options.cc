#include "chart_catalog_persistence/chart_options.h"

#include "shared/accounting_error.h"

namespace vt {

std::expected<std::vector<chart::FiscalYearChartOption>, std::string> list_fiscal_year_chart_options(
    sql::Connection& db, std::string_view tenant_id) {
  auto st = db.prepare(
      "SELECT chart_version_id, variant_id, source, source_version FROM local_chart_versions WHERE tenant_id = ?1 "
      "ORDER BY created_at ASC, chart_version_id ASC");
  if (!st) return std::unexpected(sqlite_error_text(st.error()));
  st->bind_all(tenant_id);
  std::vector<chart::FiscalYearChartOption> out;
  for (;;) {
    auto has = st->step();
    if (!has) return std::unexpected(sqlite_error_text(has.error()));
    if (!*has) return out;
    out.push_back({st->text(0), chart::chart_version_label(st->text(1), st->text(2), st->text(3))});
  }
}

}  // namespace vt
