// Set-based loading of journal entries: a handful of statements for any
// number of entries, giving exactly the records that loading each entry on
// its own gives. The single-entry load is the same code with every statement
// narrowed to one entry.
#pragma once

#include <expected>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "journal/journal_records.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt::journal {

// Conditions on stored columns that narrow which entries are loaded; an
// absent field sets none. Texts compare byte by byte, bounds inclusive.
struct EntrySelection {
  std::optional<std::string> fiscal_year_id;
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::optional<std::string> status;
  // Only entries with a line on this account (of the tenant's chart), read
  // through the lines' account index.
  std::optional<std::string> account_id;
  // With a fiscal year, the year's entries are read through the year's index
  // rather than the whole tenant in storage order (for one year of many).
  bool through_year_index = false;

  bool keeps(std::string_view fiscal_year, bool has_fiscal_year, std::string_view booked_on,
             std::string_view status) const;
};

// The tenant's entries that the selection keeps, newest booking date first,
// then the greatest created_at text, then the greatest id (so that ties have
// a fixed order). Read through an index (account or year), an entry the
// selection keeps whose total leaves the 64-bit range fails the list; read
// over the whole tenant, any entry of the tenant does.
Outcome<std::vector<LocalJournalEntry>> load_all_tenant_entries(sql::Connection& db, const std::string& tenant_id,
                                                                const EntrySelection& selection = {});

// What a loaded entry shows differently from its stored rows, for a caller
// that needs both (the ledger lists the stored text, in line order): the
// stored description and the line index of each loaded line.
struct StoredEntryRows {
  std::string description;
  std::vector<std::int64_t> line_indexes;
};

// The tenant's entries with these ids, in the order of the ids, each exactly
// as load_one_entry gives it; an id the tenant has no entry with is left
// out, a repeated id is loaded at its first place only. Up to 16 ids are
// loaded as each alone is; more read the entries and their lines with one
// statement each, reused, and the derived fields over the whole tenant (as
// the list does: a failure reading any of those rows fails the load).
// `stored`, when given, gets the StoredEntryRows of each loaded entry, at
// its position.
Outcome<std::vector<LocalJournalEntry>> load_journal_entries(sql::Connection& db, const std::string& tenant_id,
                                                             std::span<const std::string> ids,
                                                             std::vector<StoredEntryRows>* stored = nullptr);

// The one entry as stored, for the writers' tests: its columns (the stored
// description, no display reference), its lines with account number and
// name, the entry that reverses it and its total. No receipt count, no
// correction flag, nothing read from source links. Empty when the tenant has
// none with this id; a total beyond the 64-bit range fails as in load_one_entry.
Outcome<std::vector<LocalJournalEntry>> load_one_stored_entry(sql::Connection& db, const std::string& tenant_id,
                                                              const std::string& entry_id);

// The one entry (empty vector when the tenant has none with this id).
Outcome<std::vector<LocalJournalEntry>> load_one_entry(sql::Connection& db, const std::string& tenant_id,
                                                       const std::string& entry_id);

// The derived fields of an entry whose rows its writer has just inserted and
// which nothing else can refer to yet (no links of its own, no reversing
// entry), as load_one_entry derives them: the registered source displays
// for an entry that no record refers to, the total of its lines, and
// `journal_receipts` of its own.
// `e` holds the stored columns and the lines with their accounts; its
// correction flag is left to the writer, which knows its year.
Outcome<void> finish_new_entry(sql::Connection& db, const std::string& tenant_id, LocalJournalEntry& e,
                               std::int64_t journal_receipts);

}  // namespace vt::journal
