// Supplier refunds as posting cases: money a supplier pays back on a
// supplier credit. Under the accrual method ("AC-06") the bank is debited
// and accounts payable credited (the credit was a claim held there); under
// the cash method ("CA-06") the bank is debited and the expense of the
// refund's origin document credited, bounded by what that document has
// realized. Both book on the refund's date, name the refund, the credit,
// the origin document and the refund allocation (the credit and the origin
// only on the first refund entry that names them: a link names one entry),
// and post the refund payment. The builders read only, inside the engine's
// transaction.
//
// The realized cash-method expense of a creditor document bounds what
// refunds may be attributed to it: over every posted CA-01, CA-03 or CA-04
// entry of the fiscal year that reaches the document, the document's total
// for CA-01, otherwise the live allocations on the document's open item of
// the payment booked by that entry. An entry reaches the document when it
// links it as `creditor_document` or `payment_origin_document`, or (a
// single payment, CA-03) when it links a live allocation on the document's
// open item as `payment_allocation`. Each entry counts once.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>

#include "posting/posting_cases.h"
#include "shared/accounting_error.h"
#include "shared/sqlite.h"
#include "shared/failure.h"

namespace vt::posting {

inline constexpr std::string_view kAccrualRefundDescription = "AC-06 Lieferantenrückerstattung";
inline constexpr std::string_view kCashRefundDescription = "CA-06 Lieferantenrückerstattung";

// The refund payment must be a draft 'supplier_refund' of the fiscal year
// with one live refund allocation of its whole amount on a posted credit of
// its supplier that has its posted AC-05 entry, and name the credit's
// document as its external source. Refusals: no such refund
// CrossTenantReference; the payment's or the credit's state
// AccountingReferenceInvalid; no default bank or payables account, or a
// payment account other than the bank DefaultAccountWouldBecomeInvalid;
// allocations and refunds above the credit AllocationExceedsAvailableAmount.
Outcome<PostingCasePlan> build_accrual_supplier_refund_posting(sql::Connection& db, std::string_view tenant_id,
                                                               std::string_view fiscal_year_id,
                                                               std::string_view payment_id);

// The same refund under the cash method: the credit recorded by CA-05, the
// origin (the allocation's realized origin, else the credited invoice) with
// a realizing entry of the year, all refunds attributed to it within its
// realized expense, and one coding line of at least the refund. Every
// unmet condition AccountingReferenceInvalid; no refund or no origin
// CrossTenantReference.
Outcome<PostingCasePlan> build_cash_supplier_refund_posting(sql::Connection& db, std::string_view tenant_id,
                                                            std::string_view fiscal_year_id,
                                                            std::string_view payment_id);

// 0 when nothing is realized; a failed statement AccountingReferenceInvalid.
Outcome<std::int64_t> sum_realized_cash_expense(sql::Connection& db, std::string_view tenant_id,
                                                std::string_view fiscal_year_id, std::string_view document_id);

// Whether such an entry exists; a failed statement AccountingReferenceInvalid.
Outcome<bool> has_realized_cash_expense_entry(sql::Connection& db, std::string_view tenant_id,
                                              std::string_view fiscal_year_id, std::string_view document_id);

// The realized cash expense of every supplier invoice and direct expense of
// the tenant's year with any, by document id, in one statement: the same
// amounts as sum_realized_cash_expense for each (documents without a
// realizing entry are left out). A failed statement, an overflow included:
// AccountingReferenceInvalid.
Outcome<std::map<std::string, std::int64_t>> realized_cash_expenses_of_year(sql::Connection& db,
                                                                            std::string_view tenant_id,
                                                                            std::string_view fiscal_year_id);

}  // namespace vt::posting
