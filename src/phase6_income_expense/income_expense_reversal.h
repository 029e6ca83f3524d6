// Reversal of method records. A record is undone by a second record with
// the same case and amount, the negated effects and allocation amounts, the
// kind "reversal" and a pointer back to the original; an original is live
// until such a record exists, and a reversal is never reversed itself.
//
// reverse_income_expense_record holds every rule on which records may be
// reversed and runs inside its caller's transaction: the stand-alone
// reversal below and the creditor reversals of documents and payments, which
// also reverse the native rows, call it. The stand-alone reversal changes
// method records only (and voids what a reversed credit or refund had
// allocated); documents and payments stay as they are.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "authorization/access.h"
#include "fiscal_years/accounting_method_guards.h"
#include "phase6_income_expense/income_expense_cases.h"
#include "phase6_income_expense/income_expense_records.h"
#include "shared/sqlite.h"

namespace vt {

// The record of the tenant, whatever its fiscal year. No row:
// CrossTenantReference; any other failure: InvalidDoubleEntry.
MethodOutcome<IncomeExpenseMethodRecord> load_income_expense_record_by_id(sql::Connection& db,
                                                                          std::string_view tenant_id,
                                                                          std::string_view record_id);

// Whether a live IE-06 refund names the record as its origin.
MethodOutcome<bool> has_live_income_expense_refund(sql::Connection& db, std::string_view tenant_id,
                                                   std::string_view record_id);

// Whether money of the credit went out through a refund whose IE-06 record
// is live.
MethodOutcome<bool> has_live_credit_refund_allocation(sql::Connection& db, std::string_view tenant_id,
                                                      std::string_view supplier_credit_id);

// The list in the same order with every amount negated; nothing when an
// amount has no negation in 64 bits.
std::optional<std::vector<IncomeExpenseAllocation>> negate_income_expense_allocations(
    const std::vector<IncomeExpenseAllocation>& allocations);

// Inside the caller's open transaction (neither begun nor committed here):
// the reversal of the tenant's record `record_id`, filed in the method
// context's fiscal year on `reversal_date` with the trimmed reason. Refused
// with DocumentNotReversible for a blank reason, a reversal, a record
// reversed already, and an IE-01 or IE-03 record a live refund names or an
// IE-05 record whose credit a live refund drew on; the insert's kinds pass.
MethodOutcome<IncomeExpenseMethodRecord> reverse_income_expense_record(sql::Connection& db, const AccessContext& access,
                                                                       const AccountingMethodContext& method,
                                                                       std::string_view record_id,
                                                                       std::string_view reason,
                                                                       std::string_view reversal_date);

// Where and when the reversal of the tenant's record `record_id` is filed:
// in the record's own fiscal year, which must be open and keep its books on
// the method (profile version 1, income_expense, CHF, not VAT-liable),
// dated `today` held between the record's date and that year's end
// (counter_booking_day). Refusals: no such record CrossTenantReference; no
// such year FiscalYearAssignmentRequired; a year not open
// AccountingPeriodClosed; another method or profile
// UnsupportedAccountingOperation; failed reads InvalidDoubleEntry.
struct IncomeExpenseReversalDay {
  AccountingMethodContext method;  // of the record's year
  std::string date;                // "YYYY-MM-DD"
};
MethodOutcome<IncomeExpenseReversalDay> income_expense_reversal_day(sql::Connection& db, const AccessContext& access,
                                                                    std::string_view record_id,
                                                                    std::string_view today);

// The stand-alone reversal of the command: book permission, a method
// context of income_expense and of the access context's tenant, a reason,
// then one transaction (begun here, so never inside the caller's) with the
// gate, the record's year and date (income_expense_reversal_day on today's
// UTC date), the reversal and the commit.
MethodOutcome<IncomeExpenseMethodRecord> reverse_native_income_expense_record(
    sql::Connection& db, const AccessContext& access, const AccountingMethodContext& method,
    const IncomeExpenseReversalRequest& request);

}  // namespace vt
