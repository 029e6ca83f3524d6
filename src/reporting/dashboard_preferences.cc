#include "reporting/dashboard_preferences.h"

#include "shared/text_rules.h"
#include "journal/journal_texts.h"
#include "reporting/dashboard_texts.h"
#include "shared/crash_point.h"
#include "shared/time.h"

namespace vt::reporting {
namespace {

constexpr std::size_t kMaxWidgetIdBytes = 120;

constexpr const char* kLoadPreferences =
    "SELECT widget_id, visible, position, size, period FROM local_dashboard_widget_preferences "
    "WHERE tenant_id = ?1 AND user_id = ?2 ORDER BY position ASC, widget_id ASC";
constexpr const char* kDeletePreferences =
    "DELETE FROM local_dashboard_widget_preferences WHERE tenant_id = ?1 AND user_id = ?2";
constexpr const char* kInsertPreference =
    "INSERT INTO local_dashboard_widget_preferences (tenant_id, user_id, widget_id, visible, position, size, period, "
    "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";

struct PreferenceRow {
  std::string widget_id;
  std::int64_t visible = 0;
  std::int64_t position = 0;
  std::string size;
  std::optional<std::string> period;
  static constexpr auto columns() {
    return sql::columns(&PreferenceRow::widget_id, &PreferenceRow::visible, &PreferenceRow::position,
                        &PreferenceRow::size, &PreferenceRow::period);
  }
};

bool valid(const LocalDashboardWidgetPreference& p) {
  return !trim_unicode_white_space(p.widget_id).empty() && p.widget_id.size() <= kMaxWidgetIdBytes &&
         p.position >= 0 && (p.size == "small" || p.size == "medium" || p.size == "wide");
}

}  // namespace

Outcome<std::vector<LocalDashboardWidgetPreference>> load_dashboard_preferences(sql::Connection& db,
                                                                                std::string_view tenant_id,
                                                                                std::string_view user_id) {
  auto st = db.prepare(kLoadPreferences);
  if (!st) return fail(st.error());
  st->bind_all(tenant_id, user_id);
  std::vector<LocalDashboardWidgetPreference> out;
  auto read = sql::for_each_row<PreferenceRow>(*st, [&](PreferenceRow row) {
    out.push_back(LocalDashboardWidgetPreference{std::move(row.widget_id), row.visible == 1, row.position,
                                                 std::move(row.size), std::move(row.period)});
  });
  if (!read) return fail(read.error());
  return out;
}

Outcome<void> replace_dashboard_preferences(sql::Connection& db, const AccessContext& access,
                                            const std::vector<LocalDashboardWidgetPreference>& preferences) {
  if (!has_accounting_permission(access, kPermissionRead)) return fail(Failure(journal_text::kPermissionMissing));
  for (const auto& p : preferences)
    if (!valid(p)) return fail(Failure(dashboard_text::kPreferencesInvalid));
  // The guard rolls back on every way out before the commit, a failed commit
  // included, so the previous set stays whole.
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return fail(tx.error());
  if (auto deleted = sql::execute(db, kDeletePreferences, access.tenant_id, access.user_id); !deleted)
    return fail(deleted.error());
  crash_point("dashboard-preferences-deleted");
  for (const auto& p : preferences) {
    auto inserted = sql::execute(db, kInsertPreference, access.tenant_id, access.user_id, p.widget_id,
                                 static_cast<std::int64_t>(p.visible ? 1 : 0), p.position, p.size, p.period,
                                 unix_seconds_text());
    if (!inserted) return fail(inserted.error());
  }
  if (auto committed = tx->commit(); !committed) return fail(committed.error());
  return {};
}

}  // namespace vt::reporting
