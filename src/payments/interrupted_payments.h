// Payments, refunds and credits whose command was interrupted between its
// transactions. Paying, refunding and finalizing a credit commit the draft,
// then the allocations, then the booking, each on its own; a process that
// ends in between leaves a draft whose live allocations hold the money of
// their open item or credit for good, since no command posts a draft later.
// The start takes them back as the command's own compensation would have:
// the same voiding, the same reason, the same audit event, with the user who
// made the call as actor. A draft that holds nothing any more (taken back
// now, refused before, or ended before its allocation) is then removed, as
// the command removes it after its own compensation. Afterwards the store
// looks as after a refused booking, and the full open amount can be paid
// again.
#pragma once

#include <cstdint>

#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

struct InterruptedPaymentRecovery {
  std::int64_t payments = 0;  // single and batch payments, refunds
  std::int64_t credits = 0;   // credits whose allocations were voided
  std::int64_t discarded = 0; // drafts holding nothing any more, removed
  std::int64_t skipped = 0;   // refused by their voiding; tried again at the next start
};

// Every tenant. Per item the voiding, and the removal, runs in its own transaction; an item
// the voiding refuses (a booked allocation, a failed statement) stays as it
// is. Failure: only when the candidates cannot be read.
Outcome<InterruptedPaymentRecovery> recover_interrupted_supplier_payments(sql::Connection& db);

}  // namespace vt
