#include "year_end_workpaper/workpaper_view.h"

#include "shared/text_rules.h"
#include "fiscal_years/fiscal_year.h"
#include "shared/json_text.h"
#include "year_end_workpaper/workpaper_calculation.h"

namespace vt {
namespace {

bool is_blank(std::string_view text) { return trim_unicode_white_space(text).empty(); }

}  // namespace

Outcome<void> check_workpaper_close_permission(const AccessContext& access) {
  if (!has_accounting_permission(access, kPermissionRead) || !has_accounting_permission(access, kPermissionClose))
    return std::unexpected(Failure::refused(kWorkpaperPermissionText));
  return {};
}

Outcome<void> check_workpaper_permission(const AccessContext& access) {
  if (auto allowed = check_workpaper_close_permission(access); !allowed) return allowed;
  if (!has_accounting_permission(access, kPermissionBook))
    return std::unexpected(Failure::refused(kWorkpaperBookPermissionText));
  return {};
}

Outcome<TenantFiscalYear> resolve_workpaper_fiscal_year(sql::Connection& db, const AccessContext& access,
                                                        const std::string& fiscal_year_id, bool require_open) {
  if (auto allowed = check_workpaper_close_permission(access); !allowed) return std::unexpected(allowed.error());
  auto years = list_fiscal_years(db, access.tenant_id);
  if (!years) return std::unexpected(years.error());
  for (auto& year : *years) {
    if (year.fiscal_year_id != fiscal_year_id) continue;
    if (require_open && year.status != kFiscalYearOpen) return std::unexpected(Failure::refused(kWorkpaperYearLockedText));
    return std::move(year);
  }
  return std::unexpected(Failure::refused(kWorkpaperYearNotFoundText));
}

Outcome<LoadedWorkpaper> load_stored_workpaper(sql::Connection& db, const std::string& tenant_id,
                                               const std::string& fiscal_year_id) {
  auto st = db.prepare("SELECT revision,body,updated_at FROM local_year_end_workpapers WHERE tenant_id=?1 AND fiscal_year_id=?2");
  if (!st) return std::unexpected(st.error());
  st->bind(1, tenant_id).bind(2, fiscal_year_id);
  auto has = st->step();
  if (!has) return std::unexpected(has.error());
  LoadedWorkpaper loaded;
  if (!*has) return loaded;
  auto revision = sql::integer_column(*st, 0);
  if (!revision) return std::unexpected(revision.error());
  auto updated_at = sql::text_column(*st, 2);
  if (!updated_at) return std::unexpected(updated_at.error());
  // A body that is not text is no workpaper either.
  auto body = sql::text_view_column(*st, 1);
  if (!body) return std::unexpected(Failure::refused(kStoredWorkpaperInvalidText));
  auto stored = parse_stored_workpaper(*body, &loaded.input_json);
  if (!stored) return std::unexpected(Failure::refused(kStoredWorkpaperInvalidText));
  loaded.stored = std::move(*stored);
  loaded.revision = *revision;
  loaded.updated_at = std::move(*updated_at);
  return loaded;
}

Outcome<std::unordered_map<std::string, std::string>> linked_entry_statuses(sql::Connection& db,
                                                                            const std::string& tenant_id,
                                                                            const WorkpaperLinks& links) {
  std::unordered_map<std::string, std::string> statuses;
  if (links.empty()) return statuses;
  // The ids as one bound JSON array (never as SQL text).
  std::string ids = "[";
  for (const auto& [item_id, entry_id] : links) {
    if (ids.size() > 1) ids.push_back(',');
    if (!json_text::append_string(ids, entry_id)) return std::unexpected(Failure::refused(kStoredWorkpaperInvalidText));
  }
  ids.push_back(']');
  // One look-up by primary key per linked id: the ids are the outer loop
  // (CROSS JOIN keeps that order), never a scan of the tenant's entries.
  auto st = db.prepare(
      "SELECT e.id,e.status FROM json_each(?2) AS linked CROSS JOIN local_accounting_journal_entries AS e "
      "ON e.id=linked.value WHERE e.tenant_id=?1");
  if (!st) return std::unexpected(st.error());
  st->bind(1, tenant_id).bind(2, ids);
  statuses.reserve(links.size());
  while (true) {
    auto has = st->step();
    if (!has) return std::unexpected(has.error());
    if (!*has) break;
    auto id = sql::text_column(*st, 0);
    if (!id) return std::unexpected(id.error());
    auto status = sql::text_column(*st, 1);
    if (!status) return std::unexpected(status.error());
    statuses.emplace(std::move(*id), std::move(*status));
  }
  return statuses;
}

Outcome<YearEndWorkpaperView> load_year_end_workpaper_view(sql::Connection& db, const AccessContext& access,
                                                           const std::string& fiscal_year_id) {
  auto year = resolve_workpaper_fiscal_year(db, access, fiscal_year_id, false);
  if (!year) return std::unexpected(year.error());
  auto loaded = load_stored_workpaper(db, access.tenant_id, fiscal_year_id);
  if (!loaded) return std::unexpected(loaded.error());
  auto months = fiscal_year_month_count(*year);
  if (!months) return std::unexpected(months.error());

  const auto& stored = loaded->stored;
  auto statuses = linked_entry_statuses(db, access.tenant_id, stored.links);
  if (!statuses) return std::unexpected(statuses.error());
  YearEndWorkpaperView view;
  view.items.reserve(stored.input.items.size());
  bool complete = stored.input.reviewed;
  for (const auto& item : stored.input.items) {
    WorkpaperItemState state;
    state.item_id = item.id;
    auto calculation = calculate_workpaper_item(item.calculation, item.kind, *months);
    if (calculation) state.calculation = std::move(*calculation);
    else state.calculation_error = std::move(calculation.error().text);

    if (auto link = stored.links.find(item.id); link != stored.links.end()) {
      const auto status = statuses->find(link->second);
      if (status == statuses->end()) return std::unexpected(Failure::refused(kLinkedEntryMissingText));
      state.status = status->second == "reversed" && item.decision == "no_booking" ? "no_booking" : status->second;
      state.journal_entry_id = link->second;
    } else if (item.decision == "no_booking" && !is_blank(item.description) && !is_blank(item.note)) {
      state.status = "no_booking";
    } else if (item.decision == "ready" && state.calculation && is_calculation_accepted(item, *state.calculation)) {
      state.status = "ready";
    } else {
      state.status = "open";
    }
    if (auto notes = stored.notes.find(item.id); notes != stored.notes.end()) state.notes = notes->second;
    complete = complete && (state.status == "no_booking" || state.status == "posted");
    view.items.push_back(std::move(state));
  }

  auto st = db.prepare(
      "SELECT a.id,a.chart_version_id,a.number,a.name,a.kind,a.is_active,a.is_directly_bookable,a.is_standard "
      "FROM local_accounting_accounts a JOIN local_fiscal_year_chart_configurations c "
      "ON c.tenant_id=a.tenant_id AND c.chart_version_id=a.chart_version_id "
      "WHERE a.tenant_id=?1 AND c.fiscal_year_id=?2 AND a.is_active=1 AND a.is_directly_bookable=1 ORDER BY a.number");
  if (!st) return std::unexpected(st.error());
  st->bind(1, access.tenant_id).bind(2, fiscal_year_id);
  auto accounts = read_local_accounts(*st);
  if (!accounts) return std::unexpected(accounts.error());

  view.fiscal_year_id = fiscal_year_id;
  view.ends_on = year->ends_on;
  view.revision = loaded->revision;
  view.input = std::move(loaded->stored.input);
  view.input_json = std::move(loaded->input_json);
  view.accounts = std::move(*accounts);
  view.complete = complete;
  view.read_only = year->status != kFiscalYearOpen;
  view.can_book = check_workpaper_permission(access).has_value();
  view.updated_at = std::move(loaded->updated_at);
  return view;
}

}  // namespace vt
