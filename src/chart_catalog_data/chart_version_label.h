// How a chart version is shown to the user: a German label made from the
// version's origin, never its id.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vt::chart {

// The label of a chart version: a base label by variant id (or by source for
// unknown variants), followed by " (VERSION)" unless the trimmed source
// version is empty or one of the versions made before versions were
// recorded ("pre-phase6-…"). Never fails.
std::string chart_version_label(std::string_view variant_id, std::string_view source,
                                std::string_view source_version);

// One chart version offered for a fiscal year.
struct FiscalYearChartOption {
  std::string chart_version_id;
  std::string label;

  bool operator==(const FiscalYearChartOption&) const = default;
};

// {"chartVersionId":…,"label":…}
nlohmann::ordered_json to_json(const FiscalYearChartOption& option);

}  // namespace vt::chart
