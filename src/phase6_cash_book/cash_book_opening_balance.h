// The opening balance of the year's cash account: the cash on hand on the
// first day of the year, from which every running balance is computed. It is
// set (and changed) only while the year holds no movement at all, by a user
// with the review permission; the first movement fixes it. It is always
// dated on the year's first day; the user gives only the amount.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "authorization/access.h"
#include "fiscal_years/accounting_method_guards.h"
#include "phase6_cash_book/cash_book_error.h"
#include "shared/decode.h"
#include "shared/encode.h"
#include "shared/sqlite.h"

namespace vt {

struct CashBookOpeningBalanceSettings {
  std::string cash_account_label;
  std::string fiscal_year_label;  // the start date's year, e.g. "2026"
  std::string opening_date;
  std::optional<std::int64_t> opening_balance_minor;
  bool can_edit = false;
  std::optional<std::string> block_reason;

  static constexpr auto decoding() {
    using decode::field;
    using S = CashBookOpeningBalanceSettings;
    return decode::record<S>("CashBookOpeningBalanceSettings", decode::UnknownKeys::Reject,
                             field("cashAccountLabel", &S::cash_account_label),
                             field("fiscalYearLabel", &S::fiscal_year_label), field("openingDate", &S::opening_date),
                             field("openingBalanceMinor", &S::opening_balance_minor), field("canEdit", &S::can_edit),
                             field("blockReason", &S::block_reason));
  }
};

struct SetLocalCashBookOpeningBalanceCommand {
  std::int64_t amount_minor = 0;
  static constexpr auto decoding() {
    return decode::record<SetLocalCashBookOpeningBalanceCommand>(
        "SetLocalCashBookOpeningBalanceCommand", decode::UnknownKeys::Reject,
        decode::field("amountMinor", &SetLocalCashBookOpeningBalanceCommand::amount_minor));
  }
};

// The settings screen's view: label, year, opening date, the stored amount
// and whether this user may set it now (with the reason when not). Reads in
// one transaction.
CashBookResult<CashBookOpeningBalanceSettings> load_cash_book_opening_balance_settings(
    sql::Connection& db, const AccessContext& access, const AccountingMethodContext& method);

// Inserts or updates the opening balance with its audit row in one
// transaction. Refusals in order: no review permission, not the cash book,
// another tenant's context CrossTenantReference, a negative amount
// AmbiguousCashReference, the lookups' own, any movement of the year
// OpeningBalanceLocked. A tenant set up "with opening balances" that still
// awaits its opening is ready for work with it (in the same transaction).
CashBookResult<void> set_cash_book_opening_balance(sql::Connection& db, const AccessContext& access,
                                                   const AccountingMethodContext& method, std::int64_t amount_minor);

}  // namespace vt
