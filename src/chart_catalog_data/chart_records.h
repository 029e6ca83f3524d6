// The records that the chart template functions exchange: a user's choice of
// a template and the chart it resolves to. Every field is kept exactly as
// given; which values make sense is decided by resolution and the catalogue.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vt::chart {

// One equity account that a partnership partner brings along.
struct PartnerAccount {
  std::string partner_name;
  std::string role;            // "capital", "private", "result", "contribution"
  std::string account_number;  // four ASCII digits once trimmed

  bool operator==(const PartnerAccount&) const = default;
};

// The user's choice of a template and the facts that shape its chart.
struct ChartSelection {
  std::string template_id;
  std::string template_version;
  std::string organization_form;
  std::string accounting_method;
  std::string vat_method;
  std::optional<std::string> vat_timing;  // absent = null
  std::vector<PartnerAccount> partner_accounts;

  bool operator==(const ChartSelection&) const = default;
};

struct ChartAccount {
  std::string number;
  std::string name;
  std::string kind;   // "asset", "liability", "equity", "revenue", "expense"
  std::string group;  // display group
  bool directly_bookable = true;

  bool operator==(const ChartAccount&) const = default;
};

// A proposed fiscal-year default account; resolution always sets
// default_key equal to role_key.
struct ChartDefault {
  std::string account_number;
  std::string role_key;
  std::string default_key;

  bool operator==(const ChartDefault&) const = default;
};

struct ResolvedChart {
  ChartSelection selection;  // as resolution received it
  std::string label;
  std::vector<ChartAccount> accounts;  // sorted by number
  std::vector<ChartDefault> defaults;
  std::vector<std::string> notices;
  std::vector<std::string> activation_blockers;  // empty when the chart may be adopted
  std::vector<std::string> sources;              // legal-reference links

  bool operator==(const ResolvedChart&) const = default;
};

struct ChartTemplateSummary {
  std::string id;
  std::string version;
  std::string label;
  std::string organization_form;

  bool operator==(const ChartTemplateSummary&) const = default;
};

}  // namespace vt::chart
