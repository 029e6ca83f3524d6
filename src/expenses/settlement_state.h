// Whether money is still open on a creditor document's settlement: a
// supplier credit not used up, or a private expense not fully reimbursed.
// Archiving a creditor document is refused while it is. Reads only, on the
// caller's connection and inside its transaction where it has one.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

#include "shared/accounting_error.h"
#include "shared/sqlite.h"
#include "shared/failure.h"

namespace vt {

// A private expense's total minus its realized reimbursements (live
// allocations of posted reimbursement payments booked by a posted AC-08 or
// CA-08 entry, an unreversed IE-08 owner-clearing record or a CB-07
// cash-book movement that is no reversal and that no movement reverses).
// By document id alone; no private expense or a failed read:
// InvalidDoubleEntry; an overflow of the stored amounts: `overflow`. Not
// clamped at 0.
Outcome<std::int64_t> compute_private_expense_outstanding(sql::Connection& db, std::string_view document_id,
                                                         const Failure& overflow = AccountingError::InvalidDoubleEntry);

// True while the tenant's supplier credit with this document has a
// remaining amount above 0, or while the tenant's private expense with this
// id has an outstanding amount above 0; every other document (and an
// unknown id) answers false without computing an amount. A failed read
// InvalidDoubleEntry, or the kind of the amount computation.
Outcome<bool> load_document_settlement_state(sql::Connection& db, std::string_view tenant_id,
                                             std::string_view document_id);

}  // namespace vt
