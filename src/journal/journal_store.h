// Reading one journal entry and the row writers every writer of journal
// entries shares, inside the journal and outside it. None of these opens or
// ends a transaction: the writers run inside the caller's, which rolls back
// on any error. Errors are texts: the store error's display text or a German
// sentence.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "journal/journal_records.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

// The tenant's entry with that id, with its lines and derived display values;
// nothing when the tenant has no such entry (another tenant's id included).
Outcome<std::optional<LocalJournalEntry>> load_journal_entry(sql::Connection& db, const std::string& tenant_id,
                                                             const std::string& entry_id);

// The same entry as stored, for a writer that tests it before changing it:
// its columns (the stored description), lines, reversing entry and total;
// no display value, receipt count or correction flag is derived. An entry
// whose total is beyond the 64-bit range fails as in load_journal_entry.
Outcome<std::optional<LocalJournalEntry>> load_stored_journal_entry(sql::Connection& db, const std::string& tenant_id,
                                                                    const std::string& entry_id);

// Writes the lines of one entry with line_index 0, 1, ... in input order and
// a fresh id each. No checks of its own beyond the table's constraints.
Outcome<void> insert_journal_line(sql::Connection& db, const std::string& entry_id,
                                  const std::vector<JournalLineInput>& lines);

Outcome<void> insert_journal_audit_event(sql::Connection& db, const std::string& tenant_id, const std::string& entry_id,
                                         const std::string& actor_id, const std::string& event_type,
                                         const std::optional<std::string>& details, const std::string& occurred_at);

// One entry row as its writers store it: never awaiting a fiscal year
// assignment; a posted entry is posted when it is created, a draft not yet.
enum class JournalEntryStatus { Draft, Posted };

struct JournalEntryRow {
  std::string id;
  std::string tenant_id;
  std::string fiscal_year_id;
  std::optional<std::string> document_number;
  std::string booked_on;
  std::string description;
  std::optional<std::string> reference;
  std::optional<std::string> note;
  JournalEntryStatus status = JournalEntryStatus::Posted;
  std::optional<std::string> reversal_of_id;
  std::string created_at;
};

// The one writer of a journal entry: its row, then its lines as
// insert_journal_line writes them, inside the caller's transaction. The
// values are stored as given (the caller trims them); audit events stay
// with the caller.
Outcome<void> insert_journal_entry(sql::Connection& db, const JournalEntryRow& row,
                                   const std::vector<JournalLineInput>& lines);

// Sum of the debit amounts in line order; "Buchungsbetrag ist zu gross." on overflow.
Outcome<std::int64_t> journal_entry_total_minor(const std::vector<LocalJournalLine>& lines);

// True only for a posted entry without reversal links whose fiscal year is
// the tenant's and open; reads the store only in that case.
Outcome<bool> metadata_correction_allowed(sql::Connection& db, const std::string& tenant_id,
                                          const std::optional<std::string>& fiscal_year_id, const std::string& status,
                                          const std::optional<std::string>& reversal_of_id,
                                          const std::optional<std::string>& reversed_by_id);

}  // namespace vt
