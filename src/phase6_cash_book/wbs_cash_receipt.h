// The cash receipt of a WBS sales document for a tenant on the cash book.
//
// The WBS payment booking calls `record_wbs_cash_receipt` instead of posting
// a journal entry when the active year keeps a cash book. It runs inside the
// caller's open transaction, under the caller's store lock, and issues no
// BEGIN, COMMIT or ROLLBACK: the caller commits its own rows with it, or
// rolls back and nothing of the receipt remains.
//
//   auto receipt = record_wbs_cash_receipt(db, access, method, draft.payment_account_id, sales_document_id,
//                                          new_payment_id, draft.payment_date, draft.amount_cents);
//   if (!receipt) return std::unexpected(wbs_cash_receipt_accounting_error(receipt.error()));  // then roll back
//   // ... store the local_wbs_payments row with `new_payment_id`, post the draft, audit, commit.
//
// The movement is WBS-CB-01, "in", with the receipt text "WBS Barzahlung",
// the reference version "phase7-wbs-v1.0" and the key
// "wbs-receipt:<cash account>:<sales document>:<payment>" (untrimmed ids);
// its audit row "wbs_cash_receipt_recorded" goes to
// local_wbs_sales_audit_events. It counts as a definitive movement (the
// opening balance is fixed from then on); the cash book cannot reverse it.
#pragma once

#include <cstdint>
#include <string_view>

#include "authorization/access.h"
#include "fiscal_years/accounting_method_guards.h"
#include "phase6_cash_book/cash_book_error.h"
#include "phase6_cash_book/cash_book_records.h"
#include "shared/accounting_error.h"
#include "shared/sqlite.h"

namespace vt {

// Refusals in order: the book permission (Accounting); not the cash book
// (UnsupportedAccountingOperation); the year's profile not on the cash book;
// a blank sales document or payment id, or an amount not above 0
// (AmbiguousCashReference); the year and a payment date outside it
// (FiscalYearAssignmentRequired); a payment account that is not the year's
// cash account, or no opening balance (CashAccountNotConfigured); a balance
// that would overflow (StorageInvalid); a second receipt of the same key
// (StorageInvalid, at the insert).
CashBookResult<CashBookMovementRecord> record_wbs_cash_receipt(sql::Connection& db, const AccessContext& access,
                                                               const AccountingMethodContext& method,
                                                               std::string_view payment_account_id,
                                                               std::string_view sales_document_id,
                                                               std::string_view payment_id,
                                                               std::string_view payment_date, std::int64_t amount_minor);

// How the WBS booking answers a refused receipt: CashAccountNotConfigured as
// AccountingProfileConfigurationRequired, kind 0 as its own kind, every
// other kind as InvalidDoubleEntry.
AccountingError wbs_cash_receipt_accounting_error(const CashBookError& error);

}  // namespace vt
