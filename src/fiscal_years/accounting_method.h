// The accounting method recorded in a fiscal year's accounting profile, and
// the rule for method texts.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

inline constexpr const char* kAccountingMethodNotSupportedText =
    "Die ausgewählte Buchhaltungsart wird lokal nicht unterstützt.";

// Exactly "accrual", "cash", "income_expense" or "cash_book", byte for byte
// (no trimming, no case folding); else kAccountingMethodNotSupportedText.
Outcome<void> validate_accounting_method(std::string_view method);

// What the profile row of a year says about its method. Callers disagree on
// what a missing row or a missing method means, so both stay visible here
// and each caller maps them itself.
struct StoredAccountingMethod {
  enum class Kind { Method, NotSet, NoRow };
  Kind kind = Kind::NoRow;
  std::string method;  // the stored text unchanged (not validated), for Kind::Method only

  static StoredAccountingMethod of(std::string text) { return {Kind::Method, std::move(text)}; }
  static StoredAccountingMethod not_set() { return {Kind::NotSet, {}}; }
  static StoredAccountingMethod no_row() { return {Kind::NoRow, {}}; }
  bool is_method() const { return kind == Kind::Method; }
  // The text when a method is stored; nothing for NotSet and NoRow.
  std::optional<std::string> text() const;
  bool operator==(const StoredAccountingMethod&) const = default;
};

// The `accounting_method` of the tenant's profile row for the year with
// profile version 1. One single-row query, no transaction, writes nothing.
// Error: the database text.
Outcome<StoredAccountingMethod> read_fiscal_year_accounting_method(sql::Connection& db, std::string_view tenant_id,
                                                                   std::string_view fiscal_year_id);

// The same as the guards use it: the stored text, or nothing when the column
// is NULL; a missing row fails with the binding's text ("Query returned no
// rows"), like any failed read.
Outcome<std::optional<std::string>> load_fiscal_year_accounting_method(sql::Connection& db, std::string_view tenant_id,
                                                                       std::string_view fiscal_year_id);

}  // namespace vt
