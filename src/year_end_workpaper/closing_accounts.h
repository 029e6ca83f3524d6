// The accounts that may take a fiscal year's result when it is closed: the
// active, directly bookable equity accounts of the year's chart version. The
// preflight offers them, the preview and the start of a close check the
// chosen one against them, and the workpaper tests its stored closing
// account with them.
#pragma once

#include <string>
#include <vector>

#include "shared/decode.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

struct YearEndAccountOption {
  std::string account_id;
  std::string number;
  std::string name;

  bool operator==(const YearEndAccountOption&) const = default;

  static constexpr auto decoding() {
    using O = YearEndAccountOption;
    return decode::record<O>("YearEndAccountOption", decode::UnknownKeys::Reject,
                             decode::field("accountId", &O::account_id), decode::field("number", &O::number),
                             decode::field("name", &O::name));
  }
};

// In numeric order of the account number, then the number as text, then
// the name. Any failure of the statement or of a row is InvalidDoubleEntry
// (the engine's text is not passed on).
Outcome<std::vector<YearEndAccountOption>> list_closing_account_options(sql::Connection& db,
                                                                        const std::string& tenant_id,
                                                                        const std::string& fiscal_year_id);

// Whether one of the options has exactly this account id.
bool has_closing_account_option(const std::vector<YearEndAccountOption>& options, const std::string& account_id);

}  // namespace vt
