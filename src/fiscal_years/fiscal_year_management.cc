#include "fiscal_years/fiscal_year_management.h"

#include "chart_catalog_data/chart_version_label.h"
#include "shared/accounting_error.h"
#include "fiscal_years/fiscal_year_activation.h"

namespace vt {

namespace {

Outcome<FiscalYearManagementItem> build_fiscal_year_management_item(sql::Connection& db, std::string_view tenant_id,
                                                                    const TenantFiscalYear& year,
                                                                    const std::optional<std::string>& active_id) {
  FiscalYearManagementItem item;
  item.fiscal_year_id = year.fiscal_year_id;
  item.starts_on = year.starts_on;
  item.ends_on = year.ends_on;
  item.status = year.status;

  {
    auto st = db.prepare("SELECT accounting_method FROM local_accounting_profiles WHERE tenant_id = ?1 AND "
                         "fiscal_year_id = ?2");
    if (!st) return std::unexpected(st.error());
    st->bind_all(tenant_id, year.fiscal_year_id);
    auto row = st->step();
    if (!row) return std::unexpected(row.error());
    if (*row) {
      auto method = sql::nullable_text_column(*st, 0);
      if (!method) return std::unexpected(method.error());
      item.accounting_method = std::move(*method);
    }
  }

  std::optional<std::string> label;
  {
    auto st = db.prepare("SELECT version.chart_version_id, version.variant_id, version.source, version.source_version "
                         "FROM local_fiscal_year_chart_configurations configuration "
                         "JOIN local_chart_versions version ON version.chart_version_id = "
                         "configuration.chart_version_id "
                         "WHERE configuration.tenant_id = ?1 AND configuration.fiscal_year_id = ?2 AND "
                         "version.tenant_id = ?1");
    if (!st) return std::unexpected(st.error());
    st->bind_all(tenant_id, year.fiscal_year_id);
    auto row = st->step();
    if (!row) return std::unexpected(row.error());
    if (*row) {
      struct Version {
        std::string chart_version_id;
        std::string variant_id;
        std::string source;
        std::string source_version;
        static constexpr auto columns() {
          return sql::columns(&Version::chart_version_id, &Version::variant_id, &Version::source,
                              &Version::source_version);
        }
      };
      auto version = sql::read_row<Version>(*st);
      if (!version) return std::unexpected(version.error());
      item.chart_version_id = std::move(version->chart_version_id);
      label = chart::chart_version_label(version->variant_id, version->source, version->source_version);
    }
  }

  auto check = check_fiscal_year_readiness(db, tenant_id, year.fiscal_year_id);
  if (!check) return std::unexpected(std::move(check.error()));
  item.configuration_complete = check->is_complete;
  item.configuration_reasons = std::move(check->reasons);

  {
    auto st = db.prepare("SELECT run.close_run_id, run.status, run.archive_version, archive.status "
                         "FROM local_year_end_close_runs run "
                         "LEFT JOIN local_year_end_archive_versions archive ON archive.close_run_id = run.close_run_id "
                         "WHERE run.tenant_id = ?1 AND run.source_fiscal_year_id = ?2 "
                         "ORDER BY run.archive_version DESC, run.started_at DESC, run.close_run_id ASC LIMIT 1");
    if (!st) return std::unexpected(st.error());
    st->bind_all(tenant_id, year.fiscal_year_id);
    auto row = st->step();
    if (!row) return std::unexpected(row.error());
    if (*row) {
      struct Run {
        std::string close_run_id;
        std::string status;
        std::int64_t archive_version = 0;
        std::optional<std::string> archive_status;
        static constexpr auto columns() {
          return sql::columns(&Run::close_run_id, &Run::status, &Run::archive_version, &Run::archive_status);
        }
      };
      auto run = sql::read_row<Run>(*st);
      if (!run) return std::unexpected(run.error());
      item.close_run_summary = YearEndCloseRunSummary{std::move(run->close_run_id), std::move(run->status),
                                                      run->archive_version, std::move(run->archive_status)};
    }
  }

  item.is_active_working_year = active_id && *active_id == year.fiscal_year_id;
  item.chart_label = std::move(label);
  return item;
}

}  // namespace

FiscalYearPeriod fiscal_year_period(const TenantFiscalYear& year) {
  return {year.fiscal_year_id, year.starts_on, year.ends_on};
}

nlohmann::ordered_json to_json(const FiscalYearManagementItem& item) {
  auto text_or_null = [](const std::optional<std::string>& v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
  };
  nlohmann::ordered_json j;
  j["fiscalYearId"] = item.fiscal_year_id;
  j["startsOn"] = item.starts_on;
  j["endsOn"] = item.ends_on;
  j["status"] = item.status;
  j["isActiveWorkingYear"] = item.is_active_working_year;
  j["accountingMethod"] = text_or_null(item.accounting_method);
  j["chartVersionId"] = text_or_null(item.chart_version_id);
  j["chartLabel"] = text_or_null(item.chart_label);
  j["configurationComplete"] = item.configuration_complete;
  j["configurationReasons"] = nlohmann::ordered_json::array();
  for (const auto& r : item.configuration_reasons) j["configurationReasons"].push_back(r);
  j["closeRunSummary"] = item.close_run_summary ? nlohmann::ordered_json(*item.close_run_summary) : nlohmann::ordered_json(nullptr);
  return j;
}

Outcome<std::vector<FiscalYearManagementItem>> load_fiscal_year_management(sql::Connection& db,
                                                                           std::string_view tenant_id) {
  auto active = load_active_fiscal_year(db, tenant_id);
  if (!active) return std::unexpected(std::move(active.error()));
  std::optional<std::string> active_id;
  if (*active) active_id = (*active)->fiscal_year_id;
  auto years = list_fiscal_years(db, tenant_id);
  if (!years) return std::unexpected(std::move(years.error()));
  std::vector<FiscalYearManagementItem> items;
  items.reserve(years->size());
  for (const auto& year : *years) {
    auto item = build_fiscal_year_management_item(db, tenant_id, year, active_id);
    if (!item) return std::unexpected(std::move(item.error()));
    items.push_back(std::move(*item));
  }
  return items;
}

}  // namespace vt
