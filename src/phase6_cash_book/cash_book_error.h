// The error of every cash-book operation and its German text.
//
// Kind 0 carries one of the shared accounting kinds and answers with its
// sentence; kind 5 carries the three numbers of its template. A failed
// statement anywhere in the cash book is kind 8 and answers its own
// sentence only: the engine's message never reaches the user.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <utility>

#include "shared/accounting_error.h"
#include "shared/failure.h"

namespace vt {

enum class CashBookErrorKind : std::uint8_t {
  Accounting = 0,
  CashAccountNotConfigured = 1,
  OpeningBalanceLocked = 2,
  AmbiguousCashReference = 4,
  NegativeCashBalance = 5,
  ReversalNotAllowed = 6,
  DependentAllocations = 7,
  StorageInvalid = 8,
  // A refusal that names the dates or amounts at hand in its own sentence
  // (`text`): a movement dated before the cash book's latest one, a refund
  // above its remainder or before its expense, a category the cash expense
  // cannot carry, an expense whose refund still stands.
  Refused = 9,
};

struct CashBookError {
  CashBookErrorKind kind = CashBookErrorKind::StorageInvalid;
  AccountingError accounting = AccountingError::InvalidDoubleEntry;  // kind Accounting only
  // Kind NegativeCashBalance only.
  std::int64_t balance_minor = 0;
  std::int64_t amount_minor = 0;
  std::int64_t resulting_balance_minor = 0;
  std::string text;  // kind Refused only

  CashBookError() = default;
  CashBookError(CashBookErrorKind k) : kind(k) {}  // NOLINT(google-explicit-constructor)
  CashBookError(AccountingError error)   // NOLINT(google-explicit-constructor)
      : kind(CashBookErrorKind::Accounting), accounting(error) {}

  static CashBookError refused(std::string sentence) {
    CashBookError e(CashBookErrorKind::Refused);
    e.text = std::move(sentence);
    return e;
  }

  static CashBookError negative_balance(std::int64_t balance, std::int64_t amount, std::int64_t resulting) {
    CashBookError e(CashBookErrorKind::NegativeCashBalance);
    e.balance_minor = balance;
    e.amount_minor = amount;
    e.resulting_balance_minor = resulting;
    return e;
  }

  bool operator==(const CashBookError&) const = default;
};

template <class T>
using CashBookResult = std::expected<T, CashBookError>;

inline const CashBookError kCashAccountNotConfigured{CashBookErrorKind::CashAccountNotConfigured};
inline const CashBookError kAmbiguousCashReference{CashBookErrorKind::AmbiguousCashReference};
inline const CashBookError kCashBookStorageInvalid{CashBookErrorKind::StorageInvalid};

inline constexpr const char* kCashAccountNotConfiguredText =
    "Ein aktives, direkt buchbares Kassenkonto mit Rolle und Eröffnungssaldo muss konfiguriert sein.";
inline constexpr const char* kOpeningBalanceLockedText =
    "Der Eröffnungsbestand kann nicht mehr geändert werden, da bereits definitive Kassenbewegungen vorhanden sind.";
inline constexpr const char* kAmbiguousCashReferenceText =
    "Kassenkonto, Zahlungsnachweis oder Belegbezug ist nicht eindeutig und vollständig.";
inline constexpr const char* kReversalNotAllowedText =
    "Die Kassenbewegung kann nur einmal mit einem begründeten Gegenbeleg storniert werden.";
inline constexpr const char* kDependentAllocationsText =
    "Die Kassenbewegung hat bereits abhängige Zuordnungen und kann nicht sicher storniert werden.";
inline constexpr const char* kCashBookStorageInvalidText =
    "Das Kassenbuch befindet sich in einem ungültigen Speicherzustand.";

// The German text of the error; kind 0 gives its accounting kind's sentence.
std::string cash_book_error_text(const CashBookError& error);

// The error as the command answers it: kind 0 as its accounting kind, kind 8
// as a store failure with the cash book's sentence, the others as refusals
// with their sentence.
Failure cash_book_failure(const CashBookError& error);

}  // namespace vt
