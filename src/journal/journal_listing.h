// The journal list: the tenant's entries of the active fiscal year (all
// entries when there is none), newest booking date first, narrowed by the
// optional filter. Drafts are part of it whenever no status is asked for.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "database/store.h"
#include "journal/journal_records.h"
#include "shared/decode.h"
#include "shared/failure.h"

namespace vt {

// Every present field is used exactly as received: bounds inclusive and
// compared as texts byte by byte.
struct JournalFilter {
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::optional<std::string> account_id;
  std::optional<std::string> status;

  static constexpr auto decoding() {
    return decode::record<JournalFilter>("JournalFilter", decode::UnknownKeys::Ignore,
                                         decode::field("from", &JournalFilter::from),
                                         decode::field("to", &JournalFilter::to),
                                         decode::field("accountId", &JournalFilter::account_id),
                                         decode::field("status", &JournalFilter::status));
  }
};

Outcome<std::vector<LocalJournalEntry>> list_journal_entries(LocalStore& store, const std::string& tenant_id,
                                                             const JournalFilter& filter);

// Whether a loaded entry passes the filter and the fiscal-year condition.
bool journal_entry_matches(const LocalJournalEntry& entry, const JournalFilter& filter,
                           const std::optional<std::string>& active_fiscal_year_id);

}  // namespace vt
