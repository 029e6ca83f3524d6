// Reimbursement payments whose command was interrupted between its
// transactions: a draft with live allocations that no booking stands behind,
// holding part of its private expenses' outstanding amounts for good. The
// start voids them as the command's compensation would have (the single
// reimbursement's allocation voiding, or the batch's voiding before
// posting), with the user who made the call as actor.
#pragma once

#include <cstdint>

#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

struct InterruptedReimbursementRecovery {
  std::int64_t payments = 0;
  std::int64_t skipped = 0;  // refused by their voiding; tried again at the next start
};

// Every tenant, one transaction per voiding. Failure: only when the
// candidates cannot be read.
Outcome<InterruptedReimbursementRecovery> recover_interrupted_reimbursements(sql::Connection& db);

}  // namespace vt
