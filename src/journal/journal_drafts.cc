#include "journal/journal_drafts.h"

#include "shared/accounting_error.h"
#include "journal/journal_common.h"
#include "journal/journal_store.h"
#include "journal/journal_texts.h"
#include "journal/journal_validation.h"
#include "accounts/starter_chart.h"
#include "journal/entry_providers.h"
#include "shared/time.h"
#include "shared/uuid.h"

namespace vt {
namespace {

}  // namespace

Outcome<LocalJournalEntry> create_journal_draft(const Session& session, const JournalDraftInput& input) {
  auto& db = session.db();
  const AccessContext& access = session.access;
  if (auto r = validate_journal_draft_input(input); !r) return fail(std::move(r.error()));
  if (auto r = ensure_starter_chart(session.store, access.tenant_id); !r) return fail(std::move(r.error()));
  if (auto r = check_journal_accounts_bookable(db, access.tenant_id, input.lines); !r)
    return fail(std::move(r.error()));
  auto year = resolve_booking_fiscal_year(db, access.tenant_id, input.booked_on, std::nullopt);
  if (!year) return fail(std::move(year.error()));

  const std::string entry_id = new_uuid_v4();
  const std::string now = unix_seconds_text();
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return std::unexpected(tx.error());
  const auto row =
      journal::manual_entry_row(entry_id, access.tenant_id, year->fiscal_year_id, input, JournalEntryStatus::Draft, now);
  if (auto r = insert_journal_entry(db, row, input.lines); !r) return fail(std::move(r.error()));
  if (auto r = insert_journal_audit_event(db, access.tenant_id, entry_id, access.user_id, "journal.drafted",
                                          std::nullopt, now);
      !r)
    return fail(std::move(r.error()));
  if (auto r = tx->commit(); !r) return std::unexpected(r.error());

  auto loaded = load_journal_entry(db, access.tenant_id, entry_id);
  if (!loaded) return fail(std::move(loaded.error()));
  if (!*loaded) return fail(journal_text::kDraftNotLoaded);
  return std::move(**loaded);
}

Outcome<LocalJournalEntry> update_journal_draft(const Session& session, const std::string& entry_id,
                                                const JournalDraftInput& input) {
  auto& db = session.db();
  const AccessContext& access = session.access;
  auto linked = journal::workpaper_links_draft(db, access.tenant_id, entry_id);
  if (!linked) return fail(std::move(linked.error()));
  if (*linked) return fail(journal_text::kWorkpaperDraft);
  auto current = load_stored_journal_entry(db, access.tenant_id, entry_id);
  if (!current) return fail(std::move(current.error()));
  if (!*current) return fail(journal_text::kEntryNotFound);
  if ((*current)->status != "draft") return fail(journal_text::kOnlyDraftsEditable);
  if (auto r = validate_journal_draft_input(input); !r) return fail(std::move(r.error()));
  if (auto r = ensure_starter_chart(session.store, access.tenant_id); !r) return fail(std::move(r.error()));
  if (auto r = check_journal_accounts_bookable(db, access.tenant_id, input.lines); !r)
    return fail(std::move(r.error()));
  if (auto r = resolve_booking_fiscal_year(db, access.tenant_id, input.booked_on, (*current)->fiscal_year_id); !r)
    return fail(std::move(r.error()));

  const std::string now = unix_seconds_text();
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return std::unexpected(tx.error());
  auto changed = sql::execute(db,
                              "UPDATE local_accounting_journal_entries SET booked_on = ?1, description = ?2, "
                              "reference = ?3, note = ?4 WHERE id = ?5 AND tenant_id = ?6 AND status = 'draft'",
                              input.booked_on, journal::trimmed(input.description),
                              journal::trimmed_or_null(input.reference), journal::trimmed_or_null(input.note),
                              entry_id, access.tenant_id);
  if (!changed) return std::unexpected(changed.error());
  if (*changed != 1) return fail(journal_text::kDraftStatusChanged);
  if (auto r = sql::execute(db, "DELETE FROM local_accounting_journal_lines WHERE entry_id = ?1", entry_id); !r)
    return std::unexpected(r.error());
  if (auto r = insert_journal_line(db, entry_id, input.lines); !r) return fail(std::move(r.error()));
  if (auto r = insert_journal_audit_event(db, access.tenant_id, entry_id, access.user_id, "journal.draft_updated",
                                          std::nullopt, now);
      !r)
    return fail(std::move(r.error()));
  if (auto r = tx->commit(); !r) return std::unexpected(r.error());

  auto loaded = load_journal_entry(db, access.tenant_id, entry_id);
  if (!loaded) return fail(std::move(loaded.error()));
  if (!*loaded) return fail(journal_text::kUpdatedDraftNotLoaded);
  return std::move(**loaded);
}

}  // namespace vt
