// Resolution of a chart template choice into the complete chart: accounts
// sorted by number, default accounts, notices, activation blockers and the
// legal-reference links. Pure: the same selection always gives the same
// chart, and nothing is read or written.
#pragma once

#include <expected>
#include <string>

#include "chart_catalog_data/chart_records.h"
#include "shared/failure.h"

namespace vt::chart {

// The chart of a selection, or one German sentence saying why the selection
// cannot be resolved. A chart with activation blockers is a success: it can
// be previewed and compared, but not adopted.
Outcome<ResolvedChart> resolve_chart_template(const ChartSelection& selection);

}  // namespace vt::chart
