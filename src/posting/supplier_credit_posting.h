// Supplier credits as posting cases.
//
// Accrual ("AC-05"): payables debited with the credit's total, expense
// credited. A standalone credit credits its own coding line; a credit
// against a posted invoice credits each allocated invoice's coding account
// with the allocation and the credited invoice's account with the rest.
// The follow-up posts the credit's document. Reads only, inside the
// engine's transaction.
//
// Cash ("CA-05"): no entry. The credit and the invoices it touches must be
// administrative records of the cash method (CA-02 invoices, still drafts,
// of the credit's supplier and year); the credit's document becomes posted
// and carries the marker event that realizes it.
#pragma once

#include <expected>
#include <string_view>

#include "posting/posting_cases.h"
#include "shared/failure.h"

namespace vt::posting {

Outcome<PostingCasePlan> build_accrual_supplier_credit_posting(sql::Connection& db, std::string_view tenant_id,
                                                               std::string_view fiscal_year_id,
                                                               std::string_view supplier_credit_id);

inline constexpr std::string_view kCashCreditRecordedEvent = "creditor.cash_administrative_credit_recorded";

// One transaction of its own (the caller has none open). Refusals: a
// tenant not in CHF or VAT liable, any unmet rule on the credit, its
// allocations, its refunds or the credited invoice AccountingReferenceInvalid;
// no such credit of the year in CHF, or a credited document that cannot be
// read or has no supplier CrossTenantReference; the document no longer a
// draft at the update DocumentAlreadyPosted; store failures
// InvalidDoubleEntry.
Outcome<void> record_cash_administrative_credit(sql::Connection& db, const AccessContext& access,
                                                std::string_view fiscal_year_id, std::string_view supplier_credit_id);

}  // namespace vt::posting
