#include "year_end_workpaper/workpaper_save.h"

#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "fiscal_years/fiscal_year.h"
#include "shared/time.h"
#include "year_end_workpaper/closing_accounts.h"
#include "year_end_workpaper/workpaper_view.h"

namespace vt {
namespace {

constexpr const char* kInvalidWorkpaperText = "Ungültiger Arbeitsstand.";
constexpr const char* kInvalidItemText = "Eine Arbeitsposition enthält ungültige Angaben.";
constexpr const char* kClosingAccountsUnreadableText = "Abschlusskonten konnten nicht geprüft werden.";
constexpr const char* kClosingAccountGoneText = "Das gewählte Abschlusskonto ist nicht mehr verfügbar.";
constexpr const char* kStoredItemMissingText = "Arbeitsposition fehlt.";
constexpr const char* kLinkedItemRemovedText = "Verknüpfte Arbeitspositionen können nicht entfernt werden.";
constexpr const char* kLinkedEntryGoneText = "Verknüpfte Buchung fehlt.";
constexpr const char* kLinkedItemChangedText =
    "Diese Position ist bereits mit einer Buchung verknüpft. Einen Entwurf zuerst ausdrücklich verwerfen; gebuchte "
    "Werte bleiben erhalten. Ergänzende Notizen sind weiterhin möglich.";
constexpr const char* kBodyTooLargeText = "Die Arbeitsliste ist zu gross.";
constexpr const char* kRowChangedText =
    "Der Arbeitsstand wurde inzwischen geändert. Bitte neu laden; Ihre Eingaben bleiben sichtbar.";

bool item_within_limits(const WorkItemInput& item, std::unordered_set<std::string_view>& seen) {
  if (item.id.empty() || item.id.size() > 100) return false;
  if (!seen.insert(item.id).second) return false;
  if (item.description.size() > 500 || item.note.size() > 20000 || item.reference.size() > 500 ||
      item.override_reason.size() > 5000)
    return false;
  if (item.kind != "scheduled" && item.kind != "impairment") return false;
  return item.decision == "open" || item.decision == "ready" || item.decision == "no_booking";
}

}  // namespace

const WorkItemInput* find_work_item(const std::vector<WorkItemInput>& items, std::string_view id) {
  for (const auto& item : items) {
    if (item.id == id) return &item;
  }
  return nullptr;
}

Outcome<void> store_workpaper_revision(sql::Connection& db, const sql::Transaction& open, const AccessContext& access,
                                       const std::string& fiscal_year_id, std::int64_t expected_revision,
                                       const StoredWorkpaper& stored, std::string_view action) {
  (void)open;  // the writes below belong to the caller's transaction
  auto body = write_stored_workpaper(stored);
  if (!body) return std::unexpected(body.error());
  if (body->size() > kMaxWorkpaperBodyBytes) return std::unexpected(Failure::refused(kBodyTooLargeText));
  // A stored revision never reaches the end of the range; one named there
  // cannot be the stored one.
  if (expected_revision < 0 || expected_revision == std::numeric_limits<std::int64_t>::max())
    return std::unexpected(Failure::refused(kRowChangedText));
  const std::string now = unix_seconds_text();

  auto st = expected_revision == 0
                ? db.prepare("INSERT INTO local_year_end_workpapers(tenant_id,fiscal_year_id,revision,body,updated_at,updated_by)\n"
                             "  VALUES(?1,?2,1,?3,?4,?5) ON CONFLICT DO NOTHING")
                : db.prepare("UPDATE local_year_end_workpapers SET revision=revision+1,body=?3,updated_at=?4,updated_by=?5\n"
                             "  WHERE tenant_id=?1 AND fiscal_year_id=?2 AND revision=?6");
  if (!st) return std::unexpected(st.error());
  st->bind(1, access.tenant_id).bind(2, fiscal_year_id).bind(3, *body).bind(4, now).bind(5, access.user_id);
  if (expected_revision != 0) st->bind(6, expected_revision);
  if (auto r = st->run(); !r) return std::unexpected(r.error());
  if (db.changes() != 1) return std::unexpected(Failure::refused(kRowChangedText));

  FiscalYearAuditEvent event;
  event.tenant_id = access.tenant_id;
  event.fiscal_year_id = fiscal_year_id;
  event.actor_id = access.user_id;
  event.action = std::string(action);
  event.detail = "revision=" + std::to_string(expected_revision + 1);
  return insert_fiscal_year_audit_event(db, event);
}

Outcome<YearEndWorkpaperView> save_year_end_workpaper(sql::Connection& db, const AccessContext& access,
                                                      const std::string& fiscal_year_id,
                                                      std::int64_t expected_revision, WorkpaperInput input) {
  auto year = resolve_workpaper_fiscal_year(db, access, fiscal_year_id, true);
  if (!year) return std::unexpected(year.error());
  auto loaded = load_stored_workpaper(db, access.tenant_id, fiscal_year_id);
  if (!loaded) return std::unexpected(loaded.error());
  if (expected_revision != loaded->revision) return std::unexpected(Failure::refused(kWorkpaperRevisionChangedText));

  if ((input.step != "review" && input.step != "workpaper") || input.items.size() > kMaxWorkpaperItems)
    return std::unexpected(Failure::refused(kInvalidWorkpaperText));
  std::unordered_set<std::string_view> seen;
  seen.reserve(input.items.size());
  for (const auto& item : input.items) {
    if (!item_within_limits(item, seen)) return std::unexpected(Failure::refused(kInvalidItemText));
  }

  if (input.closing_account_id && !input.closing_account_id->empty()) {
    auto options = list_closing_account_options(db, access.tenant_id, year->fiscal_year_id);
    if (!options) return std::unexpected(Failure::refused(kClosingAccountsUnreadableText));
    if (!has_closing_account_option(*options, *input.closing_account_id))
      return std::unexpected(Failure::refused(kClosingAccountGoneText));
  }

  if (!loaded->stored.links.empty()) {
    // Items by id (the first of an id, as find_work_item finds it).
    std::unordered_map<std::string_view, const WorkItemInput*> stored_items, new_items;
    stored_items.reserve(loaded->stored.input.items.size());
    for (const auto& item : loaded->stored.input.items) stored_items.emplace(item.id, &item);
    new_items.reserve(input.items.size());
    for (const auto& item : input.items) new_items.emplace(item.id, &item);
    std::optional<std::unordered_map<std::string, std::string>> statuses;
    for (const auto& [item_id, entry_id] : loaded->stored.links) {
      const auto stored_item = stored_items.find(item_id);
      if (stored_item == stored_items.end()) return std::unexpected(Failure::refused(kStoredItemMissingText));
      const auto new_item = new_items.find(item_id);
      if (new_item == new_items.end()) return std::unexpected(Failure::refused(kLinkedItemRemovedText));
      if (!statuses) {
        auto read = linked_entry_statuses(db, access.tenant_id, loaded->stored.links);
        if (!read) return std::unexpected(read.error());
        statuses = std::move(*read);
      }
      const auto status = statuses->find(entry_id);
      if (status == statuses->end()) return std::unexpected(Failure::refused(kLinkedEntryGoneText));
      const WorkItemInput& before = *stored_item->second;
      const WorkItemInput& next = *new_item->second;
      bool same = false;
      if (status->second == "reversed") {
        // Only the decision of an item whose entry was reversed may change.
        WorkItemInput frozen = before;
        frozen.decision = next.decision;
        same = frozen == next;
      } else {
        same = before == next;
      }
      if (!same) return std::unexpected(Failure::refused(kLinkedItemChangedText));
    }
  }

  {
    auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
    if (!tx) return std::unexpected(tx.error());
    const StoredWorkpaper next{std::move(input), std::move(loaded->stored.links), std::move(loaded->stored.notes)};
    if (auto r = store_workpaper_revision(db, *tx, access, fiscal_year_id, expected_revision, next,
                                          "year_end.workpaper.saved");
        !r)
      return std::unexpected(r.error());
    if (auto r = tx->commit(); !r) return std::unexpected(r.error());
  }
  return load_year_end_workpaper_view(db, access, fiscal_year_id);
}

}  // namespace vt
