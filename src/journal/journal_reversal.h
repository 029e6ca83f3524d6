// Reversal by counter-booking: a new posted entry with the reversed entry's
// lines, debit and credit exchanged, linked through reversal_of_id; the
// reversed entry becomes "reversed". Chains have length one: an entry with a
// reversal link in either direction is never reversed.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "authorization/session.h"
#include "database/store.h"
#include "fiscal_years/counter_booking_day.h"
#include "journal/journal_records.h"
#include "shared/accounting_error.h"
#include "shared/failure.h"

namespace vt {

// The year and date of the counter-entry of `reversed`: the tenant's active
// year must be open, as for every booking of the journal (its sentences as
// resolve_booking_fiscal_year gives them), then the entry's own fiscal year,
// which must still be open, and today (the caller's) held between its
// booking date and that year's end (counter_booking_day). Refusals as the
// journal's sentences; a failed read as the store's.
Outcome<CounterBookingDay> counter_entry_day(sql::Connection& db, const std::string& tenant_id,
                                             const LocalJournalEntry& reversed, const std::string& today);

// The manual reversal, dated today (UTC) within the entry's year
// (counter_entry_day), in its own transaction. Refuses
// creditor processes and WBS invoices that still have a live local payment;
// puts the WBS records the entry had booked back to their unbooked states.
// Gives the counter-entry.
Outcome<LocalJournalEntry> reverse_journal_entry(const Session& session, const std::string& entry_id,
                                                 const std::string& reason);

// Writes the counter-entry inside the caller's transaction (never begins,
// commits or rolls back). The caller has settled that the entry is the
// access tenant's, the reason is not blank and the date lies in that open
// fiscal year. Gives the counter-entry's id; on failure the caller rolls back.
Outcome<std::string> create_reversal_entry(sql::Connection& db, const AccessContext& access,
                                           const LocalJournalEntry& reversed, const std::string& reason,
                                           const std::string& booked_on, const std::string& fiscal_year_id);

// Replaces the description of a counter-entry (an entry with a reversal
// link) inside the caller's transaction; no such entry of the tenant is a
// refusal.
Outcome<void> set_counter_entry_description(sql::Connection& db, const std::string& tenant_id,
                                            const std::string& counter_id, const std::string& description);

// The reopening of a closed year reverses its closing and opening entries
// with every value given by the caller, and a third audit event.
struct ReversalWithEvent {
  std::string new_entry_id;
  std::string tenant_id;
  std::string fiscal_year_id;
  std::string booked_on;
  std::string description;
  std::optional<std::string> reference;
  std::optional<std::string> note;
  std::string actor_id;
  std::string event_type;  // "year_end.closing_reversed", "year_end.opening_reversed"
  std::string occurred_at;
};

// AccountingPeriodClosed when the entry is not in a reversible state;
// InvalidDoubleEntry for every validation or store failure.
Outcome<void> reverse_journal_entry_with_event(sql::Connection& db, const LocalJournalEntry& reversed,
                                               const ReversalWithEvent& values);

std::vector<JournalLineInput> mirror_journal_lines(const std::vector<JournalLineInput>& lines);

}  // namespace vt
