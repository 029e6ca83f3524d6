#include "phase6_cash_book/cash_book_error.h"


namespace vt {

std::string cash_book_error_text(const CashBookError& error) {
  switch (error.kind) {
    case CashBookErrorKind::Accounting: return accounting_error_text(error.accounting);
    case CashBookErrorKind::CashAccountNotConfigured: return kCashAccountNotConfiguredText;
    case CashBookErrorKind::OpeningBalanceLocked: return kOpeningBalanceLockedText;
    case CashBookErrorKind::AmbiguousCashReference: return kAmbiguousCashReferenceText;
    case CashBookErrorKind::NegativeCashBalance:
      return "Die Barausgabe über " + std::to_string(error.amount_minor) + " Rappen würde den Kassensaldo von " +
             std::to_string(error.balance_minor) + " auf " + std::to_string(error.resulting_balance_minor) +
             " Rappen senken. Die definitive Bewegung wurde blockiert.";
    case CashBookErrorKind::ReversalNotAllowed: return kReversalNotAllowedText;
    case CashBookErrorKind::DependentAllocations: return kDependentAllocationsText;
    case CashBookErrorKind::StorageInvalid: return kCashBookStorageInvalidText;
    case CashBookErrorKind::Refused: return error.text;
  }
  return kCashBookStorageInvalidText;
}

Failure cash_book_failure(const CashBookError& error) {
  if (error.kind == CashBookErrorKind::Accounting) return Failure(error.accounting);
  if (error.kind == CashBookErrorKind::StorageInvalid) return Failure::store(kCashBookStorageInvalidText);
  return Failure::refused(cash_book_error_text(error));
}

}  // namespace vt
