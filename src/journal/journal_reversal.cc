#include "journal/journal_reversal.h"

#include "journal/entry_providers.h"
#include "journal/journal_common.h"
#include "journal/journal_posting.h"
#include "journal/journal_store.h"
#include "journal/journal_texts.h"
#include "journal/journal_validation.h"
#include "shared/time.h"
#include "shared/uuid.h"

namespace vt {
namespace {

constexpr const char* kMarkReversed =
    "UPDATE local_accounting_journal_entries SET status = 'reversed' "
    "WHERE id = ?1 AND tenant_id = ?2 AND status = 'posted'";

}  // namespace

std::vector<JournalLineInput> mirror_journal_lines(const std::vector<JournalLineInput>& lines) {
  std::vector<JournalLineInput> out;
  out.reserve(lines.size());
  for (const auto& line : lines) out.push_back({line.account_id, line.credit_minor, line.debit_minor});
  return out;
}

Outcome<std::string> create_reversal_entry(sql::Connection& db, const AccessContext& access,
                                           const LocalJournalEntry& reversed, const std::string& reason,
                                           const std::string& booked_on, const std::string& fiscal_year_id) {
  const std::string entry_id = new_uuid_v4();
  const std::string now = unix_seconds_text();
  const auto lines = mirror_journal_lines(journal_line_inputs_from_entry(reversed.lines));
  const std::string trimmed_reason = journal::trimmed(reason);
  const JournalEntryRow row{.id = entry_id,
                            .tenant_id = access.tenant_id,
                            .fiscal_year_id = fiscal_year_id,
                            .booked_on = booked_on,
                            .description = "Storno: " + trimmed_reason,
                            .reference = reversed.reference,
                            .note = reversed.note,
                            .status = JournalEntryStatus::Posted,
                            .reversal_of_id = reversed.id,
                            .created_at = now};
  if (auto r = insert_journal_entry(db, row, lines); !r) return fail(std::move(r.error()));
  auto changed = sql::execute(db, kMarkReversed, reversed.id, access.tenant_id);
  if (!changed) return std::unexpected(changed.error());
  if (*changed != 1) return fail(journal_text::kReverseStatusChanged);
  if (auto r = insert_journal_audit_event(db, access.tenant_id, reversed.id, access.user_id, "journal.reversed",
                                          trimmed_reason, now);
      !r)
    return fail(std::move(r.error()));
  if (auto r = insert_journal_audit_event(db, access.tenant_id, entry_id, access.user_id, "journal.reversal_created",
                                          reversed.id, now);
      !r)
    return fail(std::move(r.error()));
  return entry_id;
}

Outcome<void> set_counter_entry_description(sql::Connection& db, const std::string& tenant_id,
                                            const std::string& counter_id, const std::string& description) {
  auto changed = sql::execute(db,
                              "UPDATE local_accounting_journal_entries SET description = ?3 "
                              "WHERE tenant_id = ?1 AND id = ?2 AND reversal_of_id IS NOT NULL",
                              tenant_id, counter_id, description);
  if (!changed) return std::unexpected(changed.error());
  if (*changed != 1) return std::unexpected(Failure::refused(journal_text::kReversalNotLoaded));
  return {};
}

Outcome<CounterBookingDay> counter_entry_day(sql::Connection& db, const std::string& tenant_id,
                                             const LocalJournalEntry& reversed, const std::string& today) {
  // The journal books only while the tenant's active year is open; the
  // counter-entry then goes to its own entry's year.
  auto active = load_active_fiscal_year(db, tenant_id);
  if (!active) return std::unexpected(std::move(active.error()));
  if (!*active) return fail(journal_text::kNoFiscalYear);
  if ((*active)->tenant_id != tenant_id || (*active)->status != kFiscalYearOpen)
    return fail(journal_text::kFiscalYearClosedOrInvalid);
  auto day = counter_booking_day(db, tenant_id, reversed.fiscal_year_id.value_or(""), reversed.booked_on, today);
  if (day || !day.error().accounting) return day;
  if (*day.error().accounting == AccountingError::AccountingPeriodClosed) return fail(journal_text::kReversalYearClosed);
  if (*day.error().accounting == AccountingError::FiscalYearAssignmentRequired)
    return fail(journal_text::kReversalYearMissing);
  return day;
}

Outcome<LocalJournalEntry> reverse_journal_entry(const Session& session, const std::string& entry_id,
                                                 const std::string& reason) {
  auto& db = session.db();
  const AccessContext& access = session.access;
  const std::string today = utc_date_text(now());
  if (journal::trimmed(reason).empty()) return fail(journal_text::kReasonRequired);
  auto loaded = load_stored_journal_entry(db, access.tenant_id, entry_id);
  if (!loaded) return fail(std::move(loaded.error()));
  if (!*loaded) return fail(journal_text::kEntryNotFound);
  const LocalJournalEntry& entry = **loaded;
  if (entry.reversal_of_id || entry.reversed_by_id) return fail(journal_text::kAlreadyLinked);
  if (entry.status != "posted") return fail(journal_text::kOnlyPostedReversible);

  auto creditor = sql::query_int64(db,
                                   "SELECT EXISTS(SELECT 1 FROM local_journal_source_references "
                                   "WHERE tenant_id = ?1 AND entry_id = ?2 AND source_kind IN "
                                   "('creditor_document', 'creditor_payment', 'reimbursement_payment'))",
                                   access.tenant_id, entry_id);
  if (!creditor) return std::unexpected(creditor.error());
  if (*creditor != 0) return fail(journal_text::kCreditorProcess);
  auto live_payment = sql::query_int64(db,
                                       "SELECT EXISTS(SELECT 1 FROM local_journal_source_references source "
                                       "JOIN local_wbs_payments payment ON payment.tenant_id = source.tenant_id "
                                       "AND payment.sales_document_id = source.source_reference "
                                       "AND payment.reversal_payment_id IS NULL "
                                       "WHERE source.tenant_id = ?1 AND source.entry_id = ?2 "
                                       "AND source.source_kind = 'wbs_sales_document')",
                                       access.tenant_id, entry_id);
  if (!live_payment) return std::unexpected(live_payment.error());
  if (*live_payment != 0) return fail(journal_text::kWbsPaymentFirst);
  auto day = counter_entry_day(db, access.tenant_id, entry, today);
  if (!day) return fail(std::move(day.error()));

  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return std::unexpected(tx.error());
  auto counter_id = create_reversal_entry(db, access, entry, reason, day->date, day->year.fiscal_year_id);
  if (!counter_id) return fail(std::move(counter_id.error()));
  const std::string stamp = unix_seconds_text();
  for (const auto& follower : journal::reversal_followers())
    if (auto r = follower.follow(db, access, entry_id, *counter_id, stamp); !r) return fail(std::move(r.error()));
  if (auto r = tx->commit(); !r) return std::unexpected(r.error());

  auto counter = load_journal_entry(db, access.tenant_id, *counter_id);
  if (!counter) return fail(std::move(counter.error()));
  if (!*counter) return fail(journal_text::kReversalNotLoaded);
  return std::move(**counter);
}

Outcome<void> reverse_journal_entry_with_event(sql::Connection& db, const LocalJournalEntry& reversed,
                                               const ReversalWithEvent& values) {
  if (reversed.status != "posted" || reversed.reversal_of_id || reversed.reversed_by_id)
    return fail<AccountingError>(AccountingError::AccountingPeriodClosed);
  auto reversible = sql::query_int64(db,
                                     "SELECT EXISTS(SELECT 1 FROM local_accounting_journal_entries entry "
                                     "WHERE entry.id = ?1 AND entry.tenant_id = ?2 AND entry.fiscal_year_id = ?3 "
                                     "AND entry.status = 'posted' AND entry.reversal_of_id IS NULL "
                                     "AND NOT EXISTS(SELECT 1 FROM local_accounting_journal_entries counter "
                                     "WHERE counter.tenant_id = ?2 AND counter.reversal_of_id = ?1))",
                                     reversed.id, values.tenant_id, values.fiscal_year_id);
  if (!reversible) return fail<AccountingError>(AccountingError::InvalidDoubleEntry);
  if (*reversible == 0) return fail<AccountingError>(AccountingError::AccountingPeriodClosed);
  const auto lines = mirror_journal_lines(journal_line_inputs_from_entry(reversed.lines));
  const JournalDraftInput draft{values.booked_on, values.description, values.reference, values.note, lines};
  if (!validate_journal_draft_input(draft)) return fail<AccountingError>(AccountingError::InvalidDoubleEntry);
  const JournalEntryRow row{.id = values.new_entry_id,
                            .tenant_id = values.tenant_id,
                            .fiscal_year_id = values.fiscal_year_id,
                            .booked_on = values.booked_on,
                            .description = values.description,
                            .reference = values.reference,
                            .note = values.note,
                            .status = JournalEntryStatus::Posted,
                            .reversal_of_id = reversed.id,
                            .created_at = values.occurred_at};
  if (!insert_journal_entry(db, row, lines)) return fail<AccountingError>(AccountingError::InvalidDoubleEntry);
  auto changed = sql::execute(db, kMarkReversed, reversed.id, values.tenant_id);
  if (!changed) return fail<AccountingError>(AccountingError::InvalidDoubleEntry);
  if (*changed != 1) return fail<AccountingError>(AccountingError::AccountingPeriodClosed);
  if (!insert_journal_audit_event(db, values.tenant_id, reversed.id, values.actor_id, "journal.reversed", values.note,
                                  values.occurred_at) ||
      !insert_journal_audit_event(db, values.tenant_id, values.new_entry_id, values.actor_id,
                                  "journal.reversal_created", reversed.id, values.occurred_at) ||
      !insert_journal_audit_event(db, values.tenant_id, values.new_entry_id, values.actor_id, values.event_type,
                                  std::nullopt, values.occurred_at))
    return fail<AccountingError>(AccountingError::InvalidDoubleEntry);
  return {};
}

}  // namespace vt
