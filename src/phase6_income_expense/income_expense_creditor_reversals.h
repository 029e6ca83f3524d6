// The creditor reversals under the income/expense method: a creditor
// document, a supplier refund, a supplier payment (single or batch) and a
// reimbursement payment. Each owns one transaction: the common opening
// (book permission, method context, a reason, then the method gate on the
// context's year, the original's own: check_income_expense_reversal_gate),
// its own checks, the reversal of the one live method record through
// reverse_income_expense_record, filed in that record's own open year on
// today's UTC date held within it (income_expense_reversal_day), the native
// rows set back (status updates carry the old state and must change exactly
// one row) and one audit event, then the commit. Nothing is posted to a
// journal.
//
// The routings of reverse_local_creditor_document, reverse_local_supplier_
// payment and reverse_local_reimbursement_payment decide the method and
// build the method context; they call these only for income_expense.
#pragma once

#include <string>
#include <string_view>

#include "authorization/access.h"
#include "fiscal_years/accounting_method_guards.h"
#include "phase6_income_expense/income_expense_records.h"
#include "shared/sqlite.h"

namespace vt {

// What the document reversal expects of a document type: its case, the
// document_type and document_status texts it must carry, and whether its
// payment (a direct expense's) is reversed with it.
struct IncomeExpenseDocumentReversalTarget {
  std::string_view reference_case_id;
  std::string_view document_type;
  std::string_view document_status;
  bool reverses_payment = false;
};

// By the stored document_type text: direct_expense IE-01 ("posted", with
// its payment), supplier_invoice IE-02 ("draft"), supplier_credit IE-05
// ("posted"), private_expense IE-07 ("posted"); any other type nothing
// (the routing answers UnsupportedAccountingOperation).
std::optional<IncomeExpenseDocumentReversalTarget> income_expense_document_reversal_target(
    std::string_view document_type);

MethodOutcome<void> reverse_income_expense_creditor_document(sql::Connection& db, const AccessContext& access,
                                                             const AccountingMethodContext& method,
                                                             std::string_view document_id, std::string_view reason,
                                                             const IncomeExpenseDocumentReversalTarget& target);

// The checks of the document reversal up to the record it would reverse
// (document, type and status, its live record, no live settlement, and the
// record's own reversal rules and its open year), in a transaction that is
// rolled back: whether the reversal would be accepted now, with nothing
// written.
MethodOutcome<void> check_income_expense_creditor_document_reversible(sql::Connection& db,
                                                                      const AccessContext& access,
                                                                      const AccountingMethodContext& method,
                                                                      std::string_view document_id,
                                                                      const IncomeExpenseDocumentReversalTarget& target);

MethodOutcome<void> reverse_income_expense_supplier_refund(sql::Connection& db, const AccessContext& access,
                                                           const AccountingMethodContext& method,
                                                           std::string_view payment_id, std::string_view reason);

// IE-03 and IE-04 alike. A batch's invoices that its recording posted
// return to "draft" with it, so that they can be paid or reversed again.
MethodOutcome<void> reverse_income_expense_supplier_payment(sql::Connection& db, const AccessContext& access,
                                                            const AccountingMethodContext& method,
                                                            std::string_view payment_id, std::string_view reason);

MethodOutcome<void> reverse_income_expense_reimbursement_payment(sql::Connection& db, const AccessContext& access,
                                                                 const AccountingMethodContext& method,
                                                                 std::string_view reimbursement_payment_id,
                                                                 std::string_view reason);

}  // namespace vt
