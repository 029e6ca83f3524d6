// The amounts a close would book, tested against the bound of an amount
// (10^15 minor units) before the preview builds the year's figures: the
// closing entry takes back every revenue and expense balance and carries the
// year's result, the opening entry carries every balance-sheet balance. An
// account whose balance lies beyond the bound, or a result beyond it, can be
// neither closed nor opened; the preflight lists them so that the check says
// so before the preview and the close refuse ("Buchungsbetrag ist zu
// gross."). The closing account's own opening (its balance with the result
// on it) depends on the account chosen and is left to the preview.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/fiscal_year_row.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

struct YearEndAmountBeyondBound {
  std::string source_kind;  // "account", or "year_result" for the result
  std::string source_id;    // the account's id, or the year's
  std::string reference;    // the account's number and name
  std::optional<std::int64_t> amount_minor;  // the balance; none when it leaves int64
};

// The year's posted and reversed entries, and the records of a method that
// keeps its own, summed per account (the preview's figures, wherever the
// entries are dated). In the accounts' number order, the result last.
// Statement failures: InvalidDoubleEntry.
Outcome<std::vector<YearEndAmountBeyondBound>> list_close_amounts_beyond_bound(sql::Connection& db,
                                                                               const std::string& tenant_id,
                                                                               const TenantFiscalYear& year);

}  // namespace vt
