#include "authorization/desktop_session.h"

#include <algorithm>

#include "shared/time.h"

namespace vt {

Outcome<void> store_desktop_session(sql::Connection& db, const std::string& user_id,
                                    const std::string& active_tenant_id, const std::string& authorization,
                                    const std::vector<std::string>& granted_tenant_ids) {
  if (std::find(granted_tenant_ids.begin(), granted_tenant_ids.end(), active_tenant_id) == granted_tenant_ids.end()) {
    return std::unexpected(Failure::refused(kActiveTenantNotGrantedText));
  }
  auto tx = sql::Transaction::begin(db);
  if (!tx) return std::unexpected(std::move(tx.error()));
  if (auto r = sql::execute(db, "DELETE FROM local_active_workspace"); !r) {
    return std::unexpected(std::move(r.error()));
  }
  if (auto r = sql::execute(db, "DELETE FROM desktop_authorization"); !r) {
    return std::unexpected(std::move(r.error()));
  }
  for (const auto& tenant_id : granted_tenant_ids) {
    if (auto r = sql::execute(db, "INSERT INTO desktop_authorization (tenant_id, entitlement) VALUES (?1, ?2)",
                              tenant_id, authorization);
        !r) {
      return std::unexpected(std::move(r.error()));
    }
  }
  if (auto r = sql::execute(db,
                            "INSERT INTO local_active_workspace (user_id, tenant_id, updated_at) VALUES (?1, ?2, ?3)",
                            user_id, active_tenant_id, unix_seconds_text());
      !r) {
    return std::unexpected(std::move(r.error()));
  }
  if (auto r = tx->commit(); !r) return std::unexpected(std::move(r.error()));
  return {};
}

Outcome<void> clear_desktop_session(sql::Connection& db) {
  auto tx = sql::Transaction::begin(db);
  if (!tx) return std::unexpected(std::move(tx.error()));
  if (auto r = sql::execute(db, "DELETE FROM local_active_workspace"); !r) {
    return std::unexpected(std::move(r.error()));
  }
  if (auto r = sql::execute(db, "DELETE FROM desktop_authorization"); !r) {
    return std::unexpected(std::move(r.error()));
  }
  if (auto r = tx->commit(); !r) return std::unexpected(std::move(r.error()));
  return {};
}

Outcome<std::optional<ActiveWorkspaceAuthorization>> load_active_workspace_authorization(sql::Connection& db) {
  // The current workspace first, then its tenant's authorization: an older
  // workspace never stands in for a current one without authorization.
  // `updated_at` holds whole seconds as decimal text, compared as numbers so
  // that a shorter text is not taken for a later time. The store's index on
  // that number gives the current row without a sort (every command asks).
  auto st = db.prepare(
      "SELECT w.user_id, w.tenant_id, a.entitlement FROM local_active_workspace AS w "
      "JOIN desktop_authorization AS a ON a.tenant_id = w.tenant_id "
      "WHERE w.rowid = (SELECT rowid FROM local_active_workspace "
      "ORDER BY CAST(updated_at AS INTEGER) DESC, rowid DESC LIMIT 1)");
  if (!st) return std::unexpected(std::move(st.error()));
  auto row = st->step();
  if (!row) return std::unexpected(std::move(row.error()));
  if (!*row) return std::optional<ActiveWorkspaceAuthorization>{};
  auto stored = sql::read_row<ActiveWorkspaceAuthorization>(*st);
  if (!stored) return std::unexpected(std::move(stored.error()));
  return std::optional<ActiveWorkspaceAuthorization>{std::move(*stored)};
}

}  // namespace vt
