// JSON form of the chart records. Written compact, with every key in the
// record's declaration order (absent timing as null, empty lists as []), so
// that a stored text is reproducible byte for byte.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "chart_catalog_data/chart_records.h"
#include "shared/json_error.h"

namespace vt::chart {

// JSON values, for embedding in other results.
nlohmann::ordered_json to_json(const PartnerAccount& partner);
nlohmann::ordered_json to_json(const ChartSelection& selection);
nlohmann::ordered_json to_json(const ChartAccount& account);
nlohmann::ordered_json to_json(const ChartDefault& entry);
nlohmann::ordered_json to_json(const ResolvedChart& chart);
nlohmann::ordered_json to_json(const ChartTemplateSummary& summary);
nlohmann::ordered_json to_json(const std::vector<ChartTemplateSummary>& summaries);

// Compact JSON text. Invalid UTF-8 inside a text is written as U+FFFD, so
// writing never fails.
std::string write_json(const nlohmann::ordered_json& value);
std::string write_json(const ChartSelection& selection);
std::string write_json(const ResolvedChart& chart);

// Read a stored text: exactly one JSON value, optionally followed by JSON
// white space; nesting capped. The error is the reader's English detail.
std::expected<ResolvedChart, JsonError> parse_resolved_chart(std::string_view text);
std::expected<ChartSelection, JsonError> parse_chart_selection(std::string_view text);

}  // namespace vt::chart
