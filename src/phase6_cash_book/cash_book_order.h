// The rule that keeps a cash book sound beyond its balance and its dates: a
// cash expense lands on an account that can carry it; and the texts in which
// the cash book's own refusals name amounts and dates.
//
// A movement may take any date of its open year, also one before movements
// already stored: receipts are entered late. The cash book is listed by
// date (cash_book_view.h), so no rule on the order of entry is needed.
//
// Refusals are `CashBookErrorKind::Refused` with their German sentence; a
// failed statement is StorageInvalid. Everything runs inside the caller's
// transaction and reads only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "authorization/access.h"
#include "fiscal_years/accounting_method_guards.h"
#include "phase6_cash_book/cash_book_error.h"
#include "shared/sqlite.h"

namespace vt {

// "CHF 1’234.50" (de-CH, the grouping mark U+2019 as the screens write it);
// a negative amount carries "-" before its digits.
std::string cash_book_chf_text(std::int64_t minor);

// "2026-05-15" as "15.05.2026"; any other text unchanged.
std::string cash_book_date_text(std::string_view iso_date);

// The category of a cash expense: not the year's cash account (nor any
// account carrying the cash role in the year) and not a revenue account.
// An account that does not exist passes here; the caller's own test of an
// active, directly bookable account refuses it.
CashBookResult<void> check_cash_expense_category(sql::Connection& db, const AccessContext& access,
                                                 const AccountingMethodContext& method,
                                                 std::string_view category_account_id);

inline constexpr const char* kCashExpenseCategoryText =
    "Eine Kassenausgabe kann weder auf das Kassenkonto noch auf ein Ertragskonto gebucht werden. Bitte wählen Sie "
    "ein Aufwandskonto oder ein anderes passendes Konto als Kategorie.";

}  // namespace vt
