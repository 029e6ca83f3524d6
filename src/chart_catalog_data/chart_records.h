// The records that the chart template functions exchange: a user's choice of
// a template and the chart it resolves to. Every field is kept exactly as
// given; which values make sense is decided by resolution and the catalogue.
//
// Reading (chart_records_json.h and the command layer's decoder): the
// selection and its partners refuse unknown keys, the records the system
// writes for itself (resolved chart, accounts, defaults) skip them, so that
// texts stored by a later version still read.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shared/decode.h"

namespace vt::chart {

// One equity account that a partnership partner brings along.
struct PartnerAccount {
  std::string partner_name;
  std::string role;            // "capital", "private", "result", "contribution"
  std::string account_number;  // four ASCII digits once trimmed

  bool operator==(const PartnerAccount&) const = default;

  static constexpr auto decoding() {
    using decode::field;
    return decode::record<PartnerAccount>("PartnerAccount", decode::UnknownKeys::Reject,
                                          field("partnerName", &PartnerAccount::partner_name),
                                          field("role", &PartnerAccount::role),
                                          field("accountNumber", &PartnerAccount::account_number));
  }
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

}  // namespace vt::chart

namespace vt::decode {

// A selection has its own reader: an absent `vatTiming` reads as null and an
// absent `partnerAccounts` as no partners, and the array form may leave out
// the partners (but not the timing).
template <>
struct Decoder<chart::ChartSelection> {
  static std::string expected() { return "struct ChartSelection"; }
  static Result<chart::ChartSelection> read(const json::Value& value);
};

}  // namespace vt::decode

namespace vt::chart {

struct ChartAccount {
  std::string number;
  std::string name;
  std::string kind;   // "asset", "liability", "equity", "revenue", "expense"
  std::string group;  // display group
  bool directly_bookable = true;

  bool operator==(const ChartAccount&) const = default;

  static constexpr auto decoding() {
    using decode::field;
    return decode::record<ChartAccount>("ChartAccount", decode::UnknownKeys::Ignore,
                                        field("number", &ChartAccount::number), field("name", &ChartAccount::name),
                                        field("kind", &ChartAccount::kind), field("group", &ChartAccount::group),
                                        field("directlyBookable", &ChartAccount::directly_bookable));
  }
};

// A proposed fiscal-year default account; resolution always sets
// default_key equal to role_key.
struct ChartDefault {
  std::string account_number;
  std::string role_key;
  std::string default_key;

  bool operator==(const ChartDefault&) const = default;

  static constexpr auto decoding() {
    using decode::field;
    return decode::record<ChartDefault>("ChartDefault", decode::UnknownKeys::Ignore,
                                        field("accountNumber", &ChartDefault::account_number),
                                        field("roleKey", &ChartDefault::role_key),
                                        field("defaultKey", &ChartDefault::default_key));
  }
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

  static constexpr auto decoding() {
    using decode::field;
    return decode::record<ResolvedChart>("ResolvedChart", decode::UnknownKeys::Ignore,
                                         field("selection", &ResolvedChart::selection),
                                         field("label", &ResolvedChart::label),
                                         field("accounts", &ResolvedChart::accounts),
                                         field("defaults", &ResolvedChart::defaults),
                                         field("notices", &ResolvedChart::notices),
                                         field("activationBlockers", &ResolvedChart::activation_blockers),
                                         field("sources", &ResolvedChart::sources));
  }
};

struct ChartTemplateSummary {
  std::string id;
  std::string version;
  std::string label;
  std::string organization_form;

  bool operator==(const ChartTemplateSummary&) const = default;
};

}  // namespace vt::chart
