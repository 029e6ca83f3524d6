#include "tenant/workspace.h"

#include <optional>
#include <vector>

#include "authorization/access.h"
#include "authorization/base64url.h"
#include "shared/accounting_error.h"
#include "database/startup_migrations.h"
#include "shared/json_strict.h"
#include "shared/time.h"

namespace vt {

namespace {

bool is_blank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// The `sub` of a compact token's payload, read without any check of the
// signature; nothing for anything that is not a token with a non-blank
// subject (a repeated key counts as no subject).
std::optional<std::string> unverified_subject(std::string_view token) {
  const auto first = token.find('.');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = token.find('.', first + 1);
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos) return std::nullopt;
  auto payload = base64url_decode(token.substr(first + 1, second - first - 1));
  if (!payload) return std::nullopt;
  auto parsed = json::parse(std::string_view(reinterpret_cast<const char*>(payload->data()), payload->size()));
  if (!parsed || !parsed->is_object() || json::first_duplicate_key(*parsed)) return std::nullopt;
  const auto* sub = parsed->object()->find("sub");
  if (sub == nullptr || !sub->is_string() || is_blank(*sub->string())) return std::nullopt;
  return *sub->string();
}

struct Candidate {
  std::string tenant_id;
  std::string user_id;
};

// A store failure while preparing the workspace, named as such.
Failure preparation_failed(const sql::Error& error) {
  return Failure::store(std::string(kWorkspacePreparationFailedText) + sqlite_error_text(error));
}

}  // namespace

Outcome<void> set_active_workspace(sql::Connection& db, std::string_view user_id, std::string_view tenant_id) {
  if (is_blank(user_id) || is_blank(tenant_id)) return std::unexpected(std::string(kWorkspaceInvalidText));
  auto r = sql::execute(db,
                        "INSERT INTO local_active_workspace (user_id, tenant_id, updated_at) VALUES (?1, ?2, ?3) "
                        "ON CONFLICT(user_id) DO UPDATE SET tenant_id=excluded.tenant_id, "
                        "updated_at=excluded.updated_at",
                        user_id, tenant_id, unix_seconds_text());
  if (!r) return std::unexpected(r.error());
  return {};
}

Outcome<void> set_active_workspace(LocalStore& store, std::string_view user_id, std::string_view tenant_id) {
  return set_active_workspace(store.db, user_id, tenant_id);
}

Outcome<void> normalize_legacy_workspace(LocalStore& store) {
  auto done = is_legacy_workspace_normalized(store);
  if (!done) return std::unexpected(std::move(done.error()));
  if (*done) return {};

  auto tx = sql::Transaction::begin(store.db);
  if (!tx) return std::unexpected(preparation_failed(tx.error()));

  auto workspace_exists = sql::query_int64(store.db, "SELECT EXISTS(SELECT 1 FROM local_active_workspace)");
  if (!workspace_exists) return std::unexpected(preparation_failed(workspace_exists.error()));
  if (*workspace_exists == 0) {
    auto st = store.db.prepare("SELECT tenant_id, entitlement FROM desktop_authorization ORDER BY tenant_id");
    if (!st) return std::unexpected(preparation_failed(st.error()));
    struct Row {
      std::string tenant_id;
      std::string entitlement;
      static constexpr auto columns() { return sql::columns(&Row::tenant_id, &Row::entitlement); }
    };
    std::vector<Candidate> candidates;
    auto done = sql::for_each_row<Row>(*st, [&](Row row) {
      if (auto user = unverified_subject(row.entitlement))
        candidates.push_back({std::move(row.tenant_id), std::move(*user)});
    });
    if (!done) return std::unexpected(preparation_failed(done.error()));
    if (candidates.size() == 1 && !is_blank(candidates.front().tenant_id)) {
      auto set = set_active_workspace(store.db, candidates.front().user_id, candidates.front().tenant_id);
      if (!set) return std::unexpected(Failure::store(std::string(kWorkspacePreparationFailedText) + set.error().text));
    }
  }

  if (auto marked = mark_legacy_workspace_normalized(store); !marked) return std::unexpected(std::move(marked.error()));
  if (auto committed = tx->commit(); !committed) return std::unexpected(preparation_failed(committed.error()));
  return {};
}

}  // namespace vt
