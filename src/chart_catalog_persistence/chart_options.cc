#include "chart_catalog_persistence/chart_options.h"

#include "shared/accounting_error.h"

namespace vt {

Outcome<std::vector<chart::FiscalYearChartOption>> list_fiscal_year_chart_options(sql::Connection& db,
                                                                                  std::string_view tenant_id) {
  auto st = db.prepare(
      "SELECT chart_version_id, variant_id, source, source_version FROM local_chart_versions WHERE tenant_id = ?1 "
      "ORDER BY created_at ASC, chart_version_id ASC");
  if (!st) return std::unexpected(st.error());
  st->bind_all(tenant_id);
  struct Row {
    std::string chart_version_id;
    std::string variant_id;
    std::string source;
    std::string source_version;
    static constexpr auto columns() {
      return sql::columns(&Row::chart_version_id, &Row::variant_id, &Row::source, &Row::source_version);
    }
  };
  std::vector<chart::FiscalYearChartOption> out;
  auto done = sql::for_each_row<Row>(*st, [&](Row row) {
    out.push_back({std::move(row.chart_version_id),
                   chart::chart_version_label(row.variant_id, row.source, row.source_version)});
  });
  if (!done) return std::unexpected(done.error());
  return out;
}

}  // namespace vt
