// The posting of a single supplier payment: a draft payment with exactly one
// live allocation to the open item of a supplier invoice becomes one posted
// entry, in one transaction together with the payment's status.
//
//   AC-03 (accrual): the invoice was posted as AC-02; debit the year's
//         default accounts payable, credit the default bank account.
//   CA-03 (cash):    the invoice is an administrative draft (CA-02); the
//         expense is booked now: debit its single coding line's account,
//         credit the default bank account.
//
// Both lines carry the payment's amount; the entry links the payment
// (`creditor_payment`) and its allocation (`payment_allocation`). Payments
// with several allocations are batch payments and post elsewhere.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "authorization/access.h"
#include "shared/accounting_error.h"
#include "fiscal_years/accounting_method_guards.h"
#include "journal/double_entry.h"
#include "shared/sqlite.h"
#include "shared/failure.h"

namespace vt::posting {

// The invoice's document id and the entry to post; writes nothing.
struct SupplierPaymentPosting {
  std::string document_id;
  DoubleEntryPosting posting;
};

Outcome<SupplierPaymentPosting> build_supplier_payment_posting(sql::Connection& db, const AccessContext& access,
                                                               const AccountingMethodContext& method,
                                                               std::string_view payment_id);

// The caller has tested the book permission, holds the store lock and has
// no transaction open. Before the transaction (nothing written on refusal):
// the context must be the access tenant's (CrossTenantReference), the
// payment must have exactly one live allocation
// (UnsupportedAccountingOperation) and its date must lie in the context's
// open active year (FiscalYearAssignmentRequired). Then, in one
// transaction: the tenant gate, the builder, the entry, the payment
// 'posted' with its entry and its allocation status refreshed, the audit
// event creditor.supplier_payment_posted on the invoice; any failure rolls
// everything back.
Outcome<void> post_supplier_payment(sql::Connection& db, const AccessContext& access,
                                    const AccountingMethodContext& method, std::string_view payment_id);

}  // namespace vt::posting
