#include "chart_catalog_data/chart_records_json.h"

#include <array>
#include <optional>
#include <utility>

namespace vt::decode {
namespace {

using chart::ChartSelection;
using chart::PartnerAccount;

constexpr std::size_t kSelectionFields = 7;
constexpr std::array<std::string_view, kSelectionFields> kSelectionKeys{
    "templateId", "templateVersion", "organizationForm", "accountingMethod",
    "vatMethod",  "vatTiming",       "partnerAccounts",
};

// Reads the value of field `index` into the selection.
std::optional<std::string> read_selection_field(std::size_t index, const json::Value& value,
                                                ChartSelection& out) {
  auto assign = [](auto& target, auto result) -> std::optional<std::string> {
    if (!result) return std::move(result.error());
    target = std::move(*result);
    return std::nullopt;
  };
  switch (index) {
    case 0: return assign(out.template_id, decode_value<std::string>(value));
    case 1: return assign(out.template_version, decode_value<std::string>(value));
    case 2: return assign(out.organization_form, decode_value<std::string>(value));
    case 3: return assign(out.accounting_method, decode_value<std::string>(value));
    case 4: return assign(out.vat_method, decode_value<std::string>(value));
    case 5: return assign(out.vat_timing, decode_value<std::optional<std::string>>(value));
    default: return assign(out.partner_accounts, decode_value<std::vector<PartnerAccount>>(value));
  }
}

Result<ChartSelection> read_selection_object(const json::Object& object) {
  ChartSelection out;
  std::array<bool, kSelectionFields> seen{};
  const auto members = sorted_members(object);
  for (std::size_t m = 0; m < members.size(); ++m) {
    const std::string& key = members[m]->key;
    if (m > 0 && members[m - 1]->key == key) return std::unexpected(duplicate_field(key));
    std::size_t index = 0;
    while (index < kSelectionFields && kSelectionKeys[index] != key) ++index;
    if (index == kSelectionFields) {
      return std::unexpected(unknown_field(key, {kSelectionKeys.begin(), kSelectionKeys.end()}));
    }
    seen[index] = true;
    if (auto failure = read_selection_field(index, members[m]->value, out)) return std::unexpected(*failure);
  }
  // The timing and the partners may be left out; the five texts may not.
  for (std::size_t index = 0; index < 5; ++index) {
    if (!seen[index]) return std::unexpected(missing_field(kSelectionKeys[index]));
  }
  return out;
}

Result<ChartSelection> read_selection_array(const json::Array& array) {
  ChartSelection out;
  const std::size_t count = array.size();
  if (count < kSelectionFields - 1) {
    return std::unexpected(invalid_length(count, struct_with_elements("ChartSelection", kSelectionFields)));
  }
  for (std::size_t index = 0; index < kSelectionFields && index < count; ++index) {
    if (auto failure = read_selection_field(index, json::array_element(array, index), out)) {
      return std::unexpected(*failure);
    }
  }
  if (count > kSelectionFields) return std::unexpected(invalid_length(count, "fewer elements in array"));
  return out;
}

}  // namespace

Result<chart::ChartSelection> Decoder<chart::ChartSelection>::read(const json::Value& value) {
  if (const auto* object = value.object()) return read_selection_object(*object);
  if (const auto* array = value.array()) return read_selection_array(*array);
  return std::unexpected(invalid_type(value, expected()));
}

}  // namespace vt::decode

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

nlohmann::ordered_json to_json(const PartnerAccount& partner) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["partnerName"] = partner.partner_name;
  out["role"] = partner.role;
  out["accountNumber"] = partner.account_number;
  return out;
}

nlohmann::ordered_json to_json(const ChartSelection& selection) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["templateId"] = selection.template_id;
  out["templateVersion"] = selection.template_version;
  out["organizationForm"] = selection.organization_form;
  out["accountingMethod"] = selection.accounting_method;
  out["vatMethod"] = selection.vat_method;
  out["vatTiming"] = selection.vat_timing ? nlohmann::ordered_json(*selection.vat_timing) : nullptr;
  out["partnerAccounts"] = json_array(selection.partner_accounts);
  return out;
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
