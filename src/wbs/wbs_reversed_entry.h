// What a reversed journal entry had booked in the WBS records. The journal's
// reversal asks through the follower registered here
// (journal/entry_providers.h); the WBS invoice reversal calls it itself.
#pragma once

#include <string>

#include "authorization/access.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

// What a reversed entry had booked in the WBS records, put back inside the
// caller's transaction: the unreversed payments the entry pays get the
// counter-entry's id as `reversal_payment_id`; the posted sales documents it
// books return to "booking_draft" (`posted_at` cleared, `reversed_at` set),
// their posted revenue drafts to "draft", and their open payment drafts are
// given up ("discarded"). An update finding no row is no failure; the links
// themselves stay.
Outcome<void> release_wbs_records_of_reversed_entry(sql::Connection& db, const AccessContext& access,
                                                   const std::string& entry_id, const std::string& counter_id,
                                                   const std::string& stamp);

// Registers release_wbs_records_of_reversed_entry as a follower of the
// journal's reversal.
void register_wbs_reversal_follower();

}  // namespace vt
