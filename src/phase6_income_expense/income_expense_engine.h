// The case engine of the income/expense method: checks one reference case
// against the store and builds the method record it becomes. It reads only,
// inside the transaction record_income_expense_case opened after the book
// permission, the method gate and the key lookup; the first failing test
// decides the kind. It never builds a reversal.
//
// In new mode (no record carries the case's key) a linked draft the
// recording will post must be 'draft'; in replay mode (the key has a record)
// it must be 'posted' instead. Tests fixed to one status say so. A replay of
// IE-05 or IE-05-standalone therefore never passes: their credit document
// is tested for 'draft' in both modes, and the first recording posted it.
#pragma once

#include <cstdint>
#include <string_view>

#include "authorization/access.h"
#include "fiscal_years/accounting_method_guards.h"
#include "phase6_income_expense/income_expense_cases.h"
#include "phase6_income_expense/income_expense_records.h"
#include "shared/sqlite.h"

namespace vt {

enum class IncomeExpenseMode : bool { New = false, Replay = true };

// The record the case becomes, or the kind of the first failing test.
MethodOutcome<NewIncomeExpenseRecord> evaluate_income_expense_case(sql::Connection& db, const AccessContext& access,
                                                                   const AccountingMethodContext& method,
                                                                   const IncomeExpenseReferenceCase& reference_case,
                                                                   IncomeExpenseMode mode);

// The open item of the document in the method's fiscal year and what is
// left of it after every live payment and credit allocation (whatever their
// bookings): no item CrossTenantReference; more allocated than the item's
// amount AllocationExceedsAvailableAmount; a failure InvalidDoubleEntry.
struct IncomeExpenseOpenItemBalance {
  std::string open_item_id;
  std::int64_t remaining_minor = 0;
};
MethodOutcome<IncomeExpenseOpenItemBalance> load_open_item_balance(sql::Connection& db, const AccessContext& access,
                                                                   const AccountingMethodContext& method,
                                                                   std::string_view document_id);

}  // namespace vt
