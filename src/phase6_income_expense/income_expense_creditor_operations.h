// The glue between the creditor, payment and expense flows and the
// recording of a reference case. Three cases name something recorded
// before: the adapters turn a stored draft payment (single or batch) or a
// batch reimbursement into its case, the finders name the earlier record a
// refund, a credit or a single reimbursement refers to.
//
// Adapters and finders only read, on the connection and outside any
// transaction of their own, before record_income_expense_case opens its
// one; whatever they hand on is checked again by the case engine there. A
// finder skips only rows that are reversals: a record a later reversal
// cancelled is still found, and the engine refuses it.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "authorization/access.h"
#include "fiscal_years/accounting_method_guards.h"
#include "phase6_income_expense/income_expense_lookups.h"
#include "phase6_income_expense/income_expense_records.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

// Each adapter: book permission, a valid method context on income_expense
// (else UnsupportedAccountingOperation) of the access context's tenant (else
// CrossTenantReference); then its query and the recording, whose answer is
// returned unchanged. Its own query's failure is InvalidDoubleEntry.

// IE-03 against the live IE-02 record that the payment's first live
// allocation (as the database returns it) leads to; none:
// CrossTenantReference.
MethodOutcome<IncomeExpenseMethodRecord> submit_income_expense_supplier_payment(sql::Connection& db,
                                                                                 const AccessContext& access,
                                                                                 const AccountingMethodContext& method,
                                                                                 std::string_view payment_id);

// IE-04 with one share per live allocation of the payment, ordered by the
// allocated document, then the allocation; no live allocation:
// CrossTenantReference.
MethodOutcome<IncomeExpenseMethodRecord> submit_income_expense_batch_payment(sql::Connection& db,
                                                                              const AccessContext& access,
                                                                              const AccountingMethodContext& method,
                                                                              std::string_view payment_id);

// IE-08 naming the IE-07 record of the lowest live allocation whose private
// expense has one in the method's year; none: CrossTenantReference.
MethodOutcome<IncomeExpenseMethodRecord> submit_income_expense_batch_reimbursement(
    sql::Connection& db, const AccessContext& access, const AccountingMethodContext& method,
    std::string_view reimbursement_payment_id);

// The finders: the latest record (by occurred_on, created_at, record_id,
// all descending) of the document in the tenant's fiscal year that is not
// itself a reversal, IE-01 or IE-03 respectively IE-07 (the IE-02 finder,
// find_open_income_expense_administrative_record, sits with the engine's
// lookups); nothing when none matches; a failed statement carries the
// database's text and is never nothing.
Outcome<std::optional<std::string>> find_open_income_expense_expense_record(sql::Connection& db,
                                                                            std::string_view tenant_id,
                                                                            std::string_view fiscal_year_id,
                                                                            std::string_view document_id);
Outcome<std::optional<std::string>> find_open_income_expense_private_expense_record(sql::Connection& db,
                                                                                    std::string_view tenant_id,
                                                                                    std::string_view fiscal_year_id,
                                                                                    std::string_view document_id);

}  // namespace vt
