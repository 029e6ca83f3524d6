// The built-in template a fiscal year's chart version is bound to: the
// version's stored resolved chart, and the rule that keeps the year's
// method while its chart is bound. Read by the year's confirmation and
// activation and by the chart's adoption (chart_catalog_persistence/).
#pragma once

#include <expected>
#include <optional>
#include <string_view>

#include "chart_catalog_data/chart_records.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

// The stored resolved chart of a version; none without stored template.
Outcome<std::optional<chart::ResolvedChart>> load_resolved_chart(sql::Connection& db, std::string_view tenant_id,
                                                                 std::string_view chart_version_id);

// A year whose chart version is bound to a template keeps its method.
Outcome<void> ensure_method_matches_chart_template(sql::Connection& db, std::string_view tenant_id,
                                                   std::string_view fiscal_year_id, std::string_view method);

}  // namespace vt
