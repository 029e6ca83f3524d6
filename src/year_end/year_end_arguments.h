// The argument records of the year-end commands. Those that name only a
// fiscal year share the first: {"fiscalYearId": "..."} or ["..."].
#pragma once

#include <string>

#include "shared/decode.h"

namespace vt {

struct LocalYearEndFiscalYearCommand {
  std::string fiscal_year_id;

  static constexpr auto decoding() {
    return decode::record<LocalYearEndFiscalYearCommand>(
        "LocalYearEndFiscalYearCommand", decode::UnknownKeys::Reject,
        decode::field("fiscalYearId", &LocalYearEndFiscalYearCommand::fiscal_year_id));
  }
};

}  // namespace vt

namespace vt {

// {"fiscalYearId": ..., "closingAccountId": ...} or the two texts in this order.
struct LocalYearEndClosePreviewCommand {
  std::string fiscal_year_id;
  std::string closing_account_id;

  static constexpr auto decoding() {
    using C = LocalYearEndClosePreviewCommand;
    return decode::record<C>("LocalYearEndClosePreviewCommand", decode::UnknownKeys::Reject,
                             decode::field("fiscalYearId", &C::fiscal_year_id),
                             decode::field("closingAccountId", &C::closing_account_id));
  }
};

struct StartLocalYearEndCloseCommand {
  std::string fiscal_year_id;
  std::string closing_account_id;

  static constexpr auto decoding() {
    using C = StartLocalYearEndCloseCommand;
    return decode::record<C>("StartLocalYearEndCloseCommand", decode::UnknownKeys::Reject,
                             decode::field("fiscalYearId", &C::fiscal_year_id),
                             decode::field("closingAccountId", &C::closing_account_id));
  }
};

struct ReopenLocalYearEndCommand {
  std::string fiscal_year_id;
  std::string reason;

  static constexpr auto decoding() {
    using C = ReopenLocalYearEndCommand;
    return decode::record<C>("ReopenLocalYearEndCommand", decode::UnknownKeys::Reject,
                             decode::field("fiscalYearId", &C::fiscal_year_id), decode::field("reason", &C::reason));
  }
};

}  // namespace vt
