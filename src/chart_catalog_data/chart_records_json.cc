#include "chart_catalog_data/chart_records_json.h"

#include "shared/encode.h"

#include <array>
#include <optional>
#include <utility>

namespace vt::chart {
namespace {

template <class Record>
std::expected<Record, JsonError> parse_record(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return std::unexpected(std::move(value.error()));
  auto record = decode::decode_value<Record>(*value);
  if (!record) return std::unexpected(JsonError{std::move(record.error())});
  return std::move(*record);
}

template <class Item>
nlohmann::ordered_json json_array(const std::vector<Item>& items) {
  auto out = nlohmann::ordered_json::array();
  for (const Item& item : items) {
    if constexpr (std::is_same_v<Item, std::string>) {
      out.push_back(item);
    } else {
      out.push_back(to_json(item));
    }
  }
  return out;
}

}  // namespace

nlohmann::ordered_json to_json(const PartnerAccount& partner) { return decode::Encoder<PartnerAccount>::write(partner); }

nlohmann::ordered_json to_json(const ChartSelection& selection) {
  return decode::Encoder<ChartSelection>::write(selection);
}

nlohmann::ordered_json to_json(const ChartAccount& account) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["number"] = account.number;
  out["name"] = account.name;
  out["kind"] = account.kind;
  out["group"] = account.group;
  out["directlyBookable"] = account.directly_bookable;
  return out;
}

nlohmann::ordered_json to_json(const ChartDefault& entry) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["accountNumber"] = entry.account_number;
  out["roleKey"] = entry.role_key;
  out["defaultKey"] = entry.default_key;
  return out;
}

nlohmann::ordered_json to_json(const ResolvedChart& chart) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["selection"] = to_json(chart.selection);
  out["label"] = chart.label;
  out["accounts"] = json_array(chart.accounts);
  out["defaults"] = json_array(chart.defaults);
  out["notices"] = json_array(chart.notices);
  out["activationBlockers"] = json_array(chart.activation_blockers);
  out["sources"] = json_array(chart.sources);
  return out;
}

nlohmann::ordered_json to_json(const ChartTemplateSummary& summary) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["id"] = summary.id;
  out["version"] = summary.version;
  out["label"] = summary.label;
  out["organizationForm"] = summary.organization_form;
  return out;
}

nlohmann::ordered_json to_json(const std::vector<ChartTemplateSummary>& summaries) {
  return json_array(summaries);
}

std::string write_json(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string write_json(const ChartSelection& selection) { return write_json(to_json(selection)); }

std::string write_json(const ResolvedChart& chart) { return write_json(to_json(chart)); }

std::expected<ResolvedChart, JsonError> parse_resolved_chart(std::string_view text) {
  return parse_record<ResolvedChart>(text);
}

std::expected<ChartSelection, JsonError> parse_chart_selection(std::string_view text) {
  return parse_record<ChartSelection>(text);
}

}  // namespace vt::chart
