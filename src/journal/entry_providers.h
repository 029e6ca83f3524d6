// What the journal asks of subsystems above it about their own records,
// without knowing their tables (as journal/source_display.h does for the
// displays): each of them registers a provider at start-up, before any
// command.
//
// - Whether a draft belongs to the year-end work list: the draft update
//   refuses such a draft. Without a registered reader no draft does.
// - What a reversal puts back in the records that booked the reversed entry:
//   every registered follower runs inside the reversal's transaction, in
//   registration order; one that fails rolls the reversal back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "authorization/access.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt::journal {

// Whether `entry_id` is a draft of the tenant's year-end work list. A body
// the reader refuses fails the update with the reader's text.
using WorkpaperDraftReader = Outcome<bool> (*)(sql::Connection& db, const std::string& tenant_id,
                                               const std::string& entry_id);

// Registers the reader; a later registration replaces it.
void register_workpaper_draft_reader(WorkpaperDraftReader reader);

// Asks the registered reader; false without one.
Outcome<bool> workpaper_links_draft(sql::Connection& db, const std::string& tenant_id, const std::string& entry_id);

// Puts back what `entry_id` had booked, now that `counter_id` reverses it;
// `stamp` is the reversal's time (unix seconds as text).
using ReversalFollower = Outcome<void> (*)(sql::Connection& db, const AccessContext& access,
                                           const std::string& entry_id, const std::string& counter_id,
                                           const std::string& stamp);

struct ReversalFollowerProvider {
  std::string_view name;
  ReversalFollower follow = nullptr;
};

// Adds a follower after those registered before; a name registered before
// is kept as it was.
void register_reversal_follower(const ReversalFollowerProvider& provider);

const std::vector<ReversalFollowerProvider>& reversal_followers();

}  // namespace vt::journal
