#include "journal/journal_listing.h"

#include <algorithm>

#include "fiscal_years/fiscal_year.h"
#include "journal/journal_loader.h"

namespace vt {

bool journal_entry_matches(const LocalJournalEntry& entry, const JournalFilter& filter,
                           const std::optional<std::string>& active_fiscal_year_id) {
  if (filter.from && entry.booked_on < *filter.from) return false;
  if (filter.to && entry.booked_on > *filter.to) return false;
  if (filter.status && entry.status != *filter.status) return false;
  if (filter.account_id &&
      std::ranges::none_of(entry.lines, [&](const LocalJournalLine& l) { return l.account_id == *filter.account_id; }))
    return false;
  if (active_fiscal_year_id && entry.fiscal_year_id != active_fiscal_year_id) return false;
  return true;
}

Outcome<std::vector<LocalJournalEntry>> list_journal_entries(LocalStore& store, const std::string& tenant_id,
                                                             const JournalFilter& filter) {
  auto year = load_active_fiscal_year(store.db, tenant_id);
  if (!year) return std::unexpected(std::move(year.error()));
  std::optional<std::string> active_id;
  if (*year) active_id = (*year)->fiscal_year_id;

  // The loading itself leaves out what the year, the dates, the status and
  // the account exclude (it still fails the list on an entry that cannot be
  // loaded).
  const journal::EntrySelection selection{active_id, filter.from, filter.to, filter.status, filter.account_id};
  auto all = journal::load_all_tenant_entries(store.db, tenant_id, selection);
  if (!all) return std::unexpected(std::move(all.error()));
  std::vector<LocalJournalEntry> kept;
  for (auto& entry : *all)
    if (journal_entry_matches(entry, filter, active_id)) kept.push_back(std::move(entry));
  return kept;
}

}  // namespace vt
