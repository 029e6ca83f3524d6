// The tenant's chart versions as the choices offered for a fiscal year.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "chart_catalog_data/chart_version_label.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

// Every chart version of the tenant, oldest first (ties by id), labelled.
// Error: the database text.
Outcome<std::vector<chart::FiscalYearChartOption>> list_fiscal_year_chart_options(sql::Connection& db,
                                                                                  std::string_view tenant_id);

}  // namespace vt
