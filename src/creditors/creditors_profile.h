// The creditors profile of the active workspace: the accounting method of the
// active fiscal year, by which the interface decides what the accounting and
// expenses modules show.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "shared/decode.h"

namespace vt {

struct LocalCreditorsProfile {
  std::string tenant_id;
  std::string fiscal_year_id;
  // "accrual", "cash", "income_expense" or "cash_book"; nothing while the
  // year's profile has no method.
  std::optional<std::string> method;

  static constexpr auto decoding() {
    using decode::field;
    using P = LocalCreditorsProfile;
    return decode::record<P>("LocalCreditorsProfile", decode::UnknownKeys::Reject, field("tenantId", &P::tenant_id),
                             field("fiscalYearId", &P::fiscal_year_id), field("method", &P::method));
  }
};

}  // namespace vt
