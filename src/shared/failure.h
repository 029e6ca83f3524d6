// The one error value of the system: what kind of failure it is and the
// German text fixed where it arose. Domain code returns
// `std::expected<T, Failure>` and forwards a failure unchanged; the command
// layer answers with its text.
//
// A failure converts implicitly from each older currency, so that code still
// returning a text, an AccountingError or a sql::Error forwards into a
// `std::expected<T, Failure>` without a local converter:
//
//   std::expected<Entry, Failure> load(...) {
//     auto row = sql::query_row(...);           // std::expected<Row, sql::Error>
//     if (!row) return fail(row.error());                                // kind Store, the engine's text
//     if (!allowed) return fail(AccountingError::CrossTenantReference);  // kind Accounting
//     if (bad) return fail(kTextOfThisRefusal);                          // kind Refused
//     ...
//   }
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "shared/accounting_error.h"
#include "shared/sqlite.h"

namespace vt {

enum class FailureKind : std::uint8_t {
  Refused,     // an expected refusal with its own German text
  Accounting,  // one of the shared accounting kinds (`accounting` names it)
  Store,       // the database could not answer (the engine's text)
};

struct Failure {
  FailureKind kind = FailureKind::Refused;
  std::string text;
  std::optional<AccountingError> accounting;  // set for kind Accounting

  Failure() = default;
  // A refusal with its finished text.
  Failure(std::string refusal) : text(std::move(refusal)) {}  // NOLINT(google-explicit-constructor)
  Failure(std::string_view refusal) : text(refusal) {}        // NOLINT(google-explicit-constructor)
  Failure(const char* refusal) : text(refusal) {}             // NOLINT(google-explicit-constructor)
  // The kind with its sentence (accounting_error_text).
  Failure(AccountingError error)  // NOLINT(google-explicit-constructor)
      : kind(FailureKind::Accounting), text(accounting_error_text(error)), accounting(error) {}
  // A failed database call with its display text (sqlite_error_text).
  Failure(sql::Error error)  // NOLINT(google-explicit-constructor)
      : kind(FailureKind::Store), text(sqlite_error_text(std::move(error))) {}

  static Failure refused(std::string_view text) { return Failure(text); }
  static Failure store(std::string text) {
    Failure f(std::move(text));
    f.kind = FailureKind::Store;
    return f;
  }

  bool operator==(const Failure&) const = default;
};

template <class T>
using Outcome = std::expected<T, Failure>;

// Hands a failure on to the caller: the value is anything a Failure is made
// from (a failure, a finished text, an AccountingError, a sql::Error).
//   if (!row) return fail(row.error());
//   if (bad) return fail(text::kTextOfThisRefusal);
// Code that still returns `std::expected<T, AccountingError>` names the error
// type: `return fail<AccountingError>(AccountingError::InvalidAmount);`.
template <class To = Failure, class E>
[[nodiscard]] std::unexpected<To> fail(E&& error) {
  return std::unexpected<To>(std::in_place, std::forward<E>(error));
}

}  // namespace vt
