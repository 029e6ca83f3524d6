// The argument record the year-end commands that name only a fiscal year
// share: {"fiscalYearId": "..."} or ["..."].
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
