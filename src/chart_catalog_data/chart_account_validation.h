// Validation of an account list that the user edited before a chart is set
// up: each entry is held to the same rules as a single new account, numbers
// must be unique, and the texts come back trimmed and sorted by number.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "chart_catalog_data/chart_records.h"
#include "shared/failure.h"

namespace vt::chart {

// Group given to accounts whose group is empty or blank.
inline constexpr std::string_view kOwnAccountsGroup = "Eigene Konten";

// The normalised list (numbers and names trimmed, blank groups replaced,
// sorted by number as text), or the German text of the first failing entry.
// Pure: reads and writes no table.
Outcome<std::vector<ChartAccount>> validate_chart_accounts(const std::vector<ChartAccount>& accounts);

}  // namespace vt::chart
