#include "year_end_workpaper/workpaper_actions.h"

#include <algorithm>

#include "shared/text_rules.h"
#include "fiscal_years/fiscal_year.h"
#include "journal/journal_store.h"
#include "journal/journal_validation.h"
#include "shared/crash_point.h"
#include "shared/encode_text.h"
#include "shared/json_error.h"
#include "shared/time.h"
#include "shared/uuid.h"
#include "year_end_workpaper/workpaper_calculation.h"
#include "year_end_workpaper/workpaper_save.h"
#include "year_end_workpaper/workpaper_view.h"

namespace vt {
namespace {

constexpr const char* kItemNotFoundText = "Arbeitsposition wurde nicht gefunden.";
constexpr const char* kDescriptionMissingText = "Bitte eine Beschreibung eingeben.";
constexpr const char* kNotAcceptedText =
    "Bitte den aktuellen Vorschlag beziehungsweise die begründete Abweichung bestätigen.";
constexpr const char* kSameAccountsText = "Soll- und Habenkonto müssen verschieden sein.";
constexpr const char* kAccountsNotOfferedText = "Bitte aktive, direkt buchbare Konten dieses Geschäftsjahrs wählen.";
constexpr const char* kInvalidNoteText = "Bitte eine gültige Notiz zu einer vorhandenen Position eingeben.";
constexpr const char* kNoLinkText = "Kein verknüpfter Entwurf vorhanden.";
constexpr const char* kDraftMissingText = "Entwurf fehlt.";
constexpr const char* kOnlyDraftsText = "Nur ein ungebuchter Entwurf kann verworfen werden.";
constexpr const char* kReceiptsAttachedText = "Bitte zuerst die Belegverknüpfungen im Entwurf entfernen.";

constexpr std::size_t kMaxNoteBytes = 20000;

bool is_blank(std::string_view text) { return trim_unicode_white_space(text).empty(); }

bool offers_account(const YearEndWorkpaperView& view, const std::string& account_id) {
  return std::any_of(view.accounts.begin(), view.accounts.end(),
                     [&](const LocalAccount& account) { return account.id == account_id; });
}

// The loaded workpaper of an open year, at the revision the user acted on.
struct ActionContext {
  TenantFiscalYear year;
  LoadedWorkpaper loaded;
};

}  // namespace

Outcome<std::int64_t> count_journal_entry_attachments(sql::Connection& db, const std::string& tenant_id,
                                                      const std::string& entry_id) {
  auto count = sql::query_int64(
      db, "SELECT COUNT(*) FROM local_journal_entry_attachments WHERE tenant_id=?1 AND journal_entry_id=?2", tenant_id,
      entry_id);
  if (!count) return std::unexpected(count.error());
  return *count;
}

Outcome<YearEndWorkpaperView> draft_workpaper_item_entry(sql::Connection& db, const AccessContext& access,
                                                         const std::string& fiscal_year_id,
                                                         std::int64_t expected_revision, const std::string& item_id) {
  if (auto allowed = check_workpaper_permission(access); !allowed) return fail(allowed.error());
  auto year = resolve_workpaper_fiscal_year(db, access, fiscal_year_id, true);
  if (!year) return fail(year.error());
  auto loaded = load_stored_workpaper(db, access.tenant_id, fiscal_year_id);
  if (!loaded) return fail(loaded.error());
  StoredWorkpaper& stored = loaded->stored;
  if (stored.links.contains(item_id)) return load_year_end_workpaper_view(db, access, fiscal_year_id);
  if (expected_revision != loaded->revision) return fail(kWorkpaperRevisionChangedText);

  const WorkItemInput* item = find_work_item(stored.input.items, item_id);
  if (!item) return fail(kItemNotFoundText);
  if (is_blank(item->description)) return fail(kDescriptionMissingText);
  auto months = fiscal_year_month_count(*year);
  if (!months) return fail(months.error());
  auto calculation = calculate_workpaper_item(item->calculation, item->kind, *months);
  if (!calculation) return fail(calculation.error());
  if (item->decision != "ready" || !is_calculation_accepted(*item, *calculation)) return fail(kNotAcceptedText);
  if (item->debit_account_id == item->credit_account_id) return fail(kSameAccountsText);
  auto view = load_year_end_workpaper_view(db, access, fiscal_year_id);
  if (!view) return fail(view.error());
  if (!offers_account(*view, item->debit_account_id) || !offers_account(*view, item->credit_account_id))
    return fail(kAccountsNotOfferedText);

  const std::int64_t amount = *item->confirmed_minor;
  JournalDraftInput draft;
  draft.booked_on = item->booked_on;
  draft.description = std::string(item->kind == "impairment" ? "Wertberichtigung" : "Abschreibung") + ": " +
                      std::string(trim_unicode_white_space(item->description));
  draft.reference = item->reference;
  draft.note = item->note + "\n" + calculation->formula + "\n" + item->override_reason;
  draft.lines = {{item->debit_account_id, amount, 0}, {item->credit_account_id, 0, amount}};
  if (auto r = validate_journal_draft_input(draft); !r) return fail(r.error());
  if (auto r = check_journal_accounts_bookable(db, access.tenant_id, draft.lines); !r) return fail(r.error());
  if (auto r = resolve_booking_fiscal_year(db, access.tenant_id, draft.booked_on, fiscal_year_id); !r)
    return fail(r.error());

  const std::string entry_id = new_uuid_v4();
  stored.links.emplace(item_id, entry_id);
  stored.input.reviewed = false;
  const std::string now = unix_seconds_text();
  {
    auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
    if (!tx) return fail(tx.error());
    const JournalEntryRow row{.id = entry_id,
                              .tenant_id = access.tenant_id,
                              .fiscal_year_id = fiscal_year_id,
                              .booked_on = draft.booked_on,
                              .description = draft.description,
                              .reference = *draft.reference,
                              .note = *draft.note,
                              .status = JournalEntryStatus::Draft,
                              .created_at = now};
    if (auto r = insert_journal_entry(db, row, draft.lines); !r) return fail(r.error());
    if (auto r = insert_journal_audit_event(db, access.tenant_id, entry_id, access.user_id, "journal.drafted",
                                            std::string("year_end_workpaper"), now);
        !r)
      return fail(r.error());
    if (auto r = store_workpaper_revision(db, *tx, access, fiscal_year_id, expected_revision, stored,
                                          "year_end.workpaper.drafted");
        !r)
      return fail(r.error());
    crash_point(kWorkpaperDraftCrashPoint);
    if (auto r = tx->commit(); !r) return fail(r.error());
  }
  return load_year_end_workpaper_view(db, access, fiscal_year_id);
}

Outcome<YearEndWorkpaperView> add_workpaper_note(sql::Connection& db, const AccessContext& access,
                                                 const std::string& fiscal_year_id, std::int64_t expected_revision,
                                                 const std::string& item_id, const std::string& note) {
  auto year = resolve_workpaper_fiscal_year(db, access, fiscal_year_id, true);
  if (!year) return fail(year.error());
  auto loaded = load_stored_workpaper(db, access.tenant_id, fiscal_year_id);
  if (!loaded) return fail(loaded.error());
  if (expected_revision != loaded->revision) return fail(kWorkpaperRevisionChangedText);
  if (note.size() > kMaxNoteBytes || is_blank(note) || !find_work_item(loaded->stored.input.items, item_id))
    return fail(kInvalidNoteText);

  loaded->stored.notes[item_id].push_back(
      WorkpaperNote{std::string(trim_unicode_white_space(note)), access.user_id, unix_seconds_text()});
  {
    auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
    if (!tx) return fail(tx.error());
    if (auto r = store_workpaper_revision(db, *tx, access, fiscal_year_id, expected_revision, loaded->stored,
                                          "year_end.workpaper.note_added");
        !r)
      return fail(r.error());
    if (auto r = tx->commit(); !r) return fail(r.error());
  }
  return load_year_end_workpaper_view(db, access, fiscal_year_id);
}

Outcome<YearEndWorkpaperView> discard_workpaper_item_draft(sql::Connection& db, const AccessContext& access,
                                                           const std::string& fiscal_year_id,
                                                           std::int64_t expected_revision, const std::string& item_id) {
  if (auto allowed = check_workpaper_permission(access); !allowed) return fail(allowed.error());
  auto year = resolve_workpaper_fiscal_year(db, access, fiscal_year_id, true);
  if (!year) return fail(year.error());
  auto loaded = load_stored_workpaper(db, access.tenant_id, fiscal_year_id);
  if (!loaded) return fail(loaded.error());
  if (expected_revision != loaded->revision) return fail(kWorkpaperRevisionChangedText);
  StoredWorkpaper& stored = loaded->stored;
  const auto link = stored.links.find(item_id);
  if (link == stored.links.end()) return fail(kNoLinkText);
  const std::string entry_id = link->second;
  auto entry = load_journal_entry(db, access.tenant_id, entry_id);
  if (!entry) return fail(entry.error());
  if (!*entry) return fail(kDraftMissingText);
  if ((*entry)->status != "draft") return fail(kOnlyDraftsText);
  auto receipts = count_journal_entry_attachments(db, access.tenant_id, entry_id);
  if (!receipts) return fail(receipts.error());
  if (*receipts > 0) return fail(kReceiptsAttachedText);

  stored.links.erase(link);
  stored.input.reviewed = false;
  const std::string now = unix_seconds_text();
  stored.notes[item_id].push_back(WorkpaperNote{"Entwurf " + entry_id + " ausdrücklich verworfen.", access.user_id, now});
  {
    auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
    if (!tx) return fail(tx.error());
    std::string snapshot;
    if (!decode::TextEncoder<LocalJournalEntry>::write(snapshot, **entry))
      return fail(Failure::refused(json_error_text(JsonError{"invalid UTF-8 in a text of the journal entry"})));
    FiscalYearAuditEvent event;
    event.tenant_id = access.tenant_id;
    event.fiscal_year_id = fiscal_year_id;
    event.actor_id = access.user_id;
    event.action = "year_end.workpaper.draft_discarded_snapshot";
    event.detail = std::move(snapshot);
    if (auto r = insert_fiscal_year_audit_event(db, event); !r) return fail(r.error());
    if (auto r = sql::execute(db, "DELETE FROM local_accounting_audit_events WHERE entry_id=?1 AND tenant_id=?2",
                              entry_id, access.tenant_id);
        !r)
      return fail(r.error());
    if (auto r = sql::execute(db, "DELETE FROM local_accounting_journal_lines WHERE entry_id=?1", entry_id); !r)
      return fail(r.error());
    if (auto r = sql::execute(db,
                              "DELETE FROM local_accounting_journal_entries WHERE id=?1 AND tenant_id=?2 AND "
                              "status='draft'",
                              entry_id, access.tenant_id);
        !r)
      return fail(r.error());
    if (auto r = store_workpaper_revision(db, *tx, access, fiscal_year_id, expected_revision, stored,
                                          "year_end.workpaper.draft_discarded");
        !r)
      return fail(r.error());
    crash_point(kWorkpaperDiscardCrashPoint);
    if (auto r = tx->commit(); !r) return fail(r.error());
  }
  return load_year_end_workpaper_view(db, access, fiscal_year_id);
}

}  // namespace vt
