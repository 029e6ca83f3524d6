#include "tenant/opening_booking.h"

#include "shared/accounting_error.h"
#include "journal/journal_store.h"
#include "journal/journal_texts.h"
#include "journal/journal_validation.h"
#include "accounts/starter_chart.h"
#include "shared/time.h"
#include "shared/uuid.h"
#include "tenant/tenant_setup.h"

namespace vt {
namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string opening_booking_label(std::string_view starts_on) {
  if (starts_on.size() >= 4 && is_ascii_digit(starts_on[0]) && is_ascii_digit(starts_on[1]) &&
      is_ascii_digit(starts_on[2]) && is_ascii_digit(starts_on[3]))
    return std::string(starts_on.substr(0, 4));
  return std::string(starts_on);
}

Outcome<LocalJournalEntry> complete_opening_booking(Session& session,
                                                    const CompleteLocalOpeningBookingSetupInput& input) {
  LocalStore& store = session.store;
  sql::Connection& db = store.db;
  const AccessContext& access = session.access;
  auto status = tenant::load_tenant_setup_status(db, access.tenant_id);
  if (!status) return fail(std::move(status.error()));
  if (status->setup_status != tenant::kSetupOpeningBookingRequired) return fail(kNoOpeningBookingPendingText);
  if (auto r = ensure_starter_chart(store, access.tenant_id); !r) return fail(std::move(r.error()));

  auto active = load_active_fiscal_year(db, access.tenant_id);
  if (!active) return fail(std::move(active.error()));
  if (!*active) return fail(std::string(journal_text::kNoFiscalYear));
  const std::string label = opening_booking_label((*active)->starts_on);
  const JournalDraftInput draft{(*active)->starts_on, "Eröffnungsbuchung " + label, "ERÖFFNUNG-" + label,
                                std::nullopt, input.lines};
  if (auto r = validate_journal_draft_input(draft); !r) return fail(std::move(r.error()));
  if (auto r = check_journal_accounts_bookable(db, access.tenant_id, draft.lines); !r)
    return fail(std::move(r.error()));
  auto year = resolve_booking_fiscal_year(db, access.tenant_id, draft.booked_on, std::nullopt);
  if (!year) return fail(std::move(year.error()));

  const std::string entry_id = new_uuid_v4();
  const std::string now = unix_seconds_text();
  auto tx = sql::Transaction::begin(db);
  if (!tx) return std::unexpected(tx.error());
  const JournalEntryRow row{.id = entry_id,
                            .tenant_id = access.tenant_id,
                            .fiscal_year_id = year->fiscal_year_id,
                            .booked_on = draft.booked_on,
                            .description = draft.description,
                            .reference = draft.reference,
                            .status = JournalEntryStatus::Posted,
                            .created_at = now};
  if (auto r = insert_journal_entry(db, row, draft.lines); !r) return fail(std::move(r.error()));
  if (auto r = insert_journal_audit_event(db, access.tenant_id, entry_id, access.user_id, "journal.posted",
                                          std::nullopt, now);
      !r)
    return fail(std::move(r.error()));
  // Only a tenant still awaiting its booking moves on, so two bookings never
  // both count as the opening.
  auto profile = sql::execute(db,
                              "UPDATE local_tenant_profiles SET setup_status = 'ready', updated_at = ?2 "
                              "WHERE tenant_id = ?1",
                              access.tenant_id, now);
  if (!profile) return std::unexpected(profile.error());
  auto setup = sql::execute(db,
                            "UPDATE local_tenant_setup SET setup_status = 'ready', updated_at = ?2 "
                            "WHERE tenant_id = ?1 AND setup_status = 'opening_booking_required'",
                            access.tenant_id, now);
  if (!setup) return std::unexpected(setup.error());
  if (*setup != 1) return fail(kNoOpeningBookingPendingText);
  if (auto r = tx->commit(); !r) return std::unexpected(r.error());

  auto loaded = load_journal_entry(db, access.tenant_id, entry_id);
  if (!loaded) return fail(std::move(loaded.error()));
  if (!*loaded) return fail(std::string(journal_text::kEntryNotFound));
  return std::move(**loaded);
}

Outcome<bool> complete_cash_book_opening_setup(sql::Connection& db, std::string_view tenant_id) {
  const std::string now = unix_seconds_text();
  auto setup = sql::execute(db,
                            "UPDATE local_tenant_setup SET setup_status = 'ready', updated_at = ?2 "
                            "WHERE tenant_id = ?1 AND setup_status = 'opening_booking_required'",
                            tenant_id, now);
  if (!setup) return std::unexpected(setup.error());
  if (*setup == 0) return false;
  auto profile = sql::execute(db,
                              "UPDATE local_tenant_profiles SET setup_status = 'ready', updated_at = ?2 "
                              "WHERE tenant_id = ?1",
                              tenant_id, now);
  if (!profile) return std::unexpected(profile.error());
  return true;
}

}  // namespace vt
