#include "journal/entry_providers.h"

#include <algorithm>

namespace vt::journal {
namespace {

WorkpaperDraftReader& workpaper_draft_reader() {
  static WorkpaperDraftReader registered = nullptr;
  return registered;
}

std::vector<ReversalFollowerProvider>& followers() {
  static std::vector<ReversalFollowerProvider> registered;
  return registered;
}

}  // namespace

void register_workpaper_draft_reader(WorkpaperDraftReader reader) { workpaper_draft_reader() = reader; }

Outcome<bool> workpaper_links_draft(sql::Connection& db, const std::string& tenant_id, const std::string& entry_id) {
  const WorkpaperDraftReader reader = workpaper_draft_reader();
  if (reader == nullptr) return false;
  return reader(db, tenant_id, entry_id);
}

void register_reversal_follower(const ReversalFollowerProvider& provider) {
  auto& all = followers();
  if (std::ranges::any_of(all, [&](const ReversalFollowerProvider& p) { return p.name == provider.name; })) return;
  all.push_back(provider);
}

const std::vector<ReversalFollowerProvider>& reversal_followers() { return followers(); }

}  // namespace vt::journal
