#include "accounts/account_roles.h"

#include "accounts/local_account.h"
#include "fiscal_years/fiscal_year.h"
#include "shared/time.h"
#include "shared/uuid.h"

namespace vt {

using Json = nlohmann::ordered_json;

void to_json(Json& out, const AccountRoleAssignment& r) {
  out = Json::object();
  out["assignment_id"] = r.assignment_id;
  out["tenant_id"] = r.tenant_id;
  out["fiscal_year_id"] = r.fiscal_year_id;
  out["chart_version_id"] = r.chart_version_id;
  out["account_id"] = r.account_id;
  out["role_id"] = r.role_id;
  out["role_key"] = r.role_key;
  out["source"] = r.source;
  out["created_by"] = r.created_by;
  out["created_at"] = r.created_at;
  out["updated_by"] = r.updated_by;
  out["updated_at"] = r.updated_at;
}

void to_json(Json& out, const FiscalYearAccountDefault& r) {
  out = Json::object();
  out["tenant_id"] = r.tenant_id;
  out["fiscal_year_id"] = r.fiscal_year_id;
  out["default_key"] = r.default_key;
  out["account_id"] = r.account_id;
  out["created_by"] = r.created_by;
  out["created_at"] = r.created_at;
  out["updated_by"] = r.updated_by;
  out["updated_at"] = r.updated_at;
}

void to_json(Json& out, const LocalAccountConfigurationItem& item) {
  out = Json::object();
  out["id"] = item.id;
  out["number"] = item.number;
  out["name"] = item.name;
  out["kind"] = item.kind;
  out["isActive"] = item.is_active;
  out["isDirectlyBookable"] = item.is_directly_bookable;
  out["assignedRoleKeys"] = item.assigned_role_keys;
  out["defaultKeys"] = item.default_keys;
}

void to_json(Json& out, const AccountChangeResult& result) {
  out = Json::object();
  out["applied"] = result.applied;
  out["warningDefaultKey"] = result.warning_default_key ? Json(*result.warning_default_key) : Json(nullptr);
}

Outcome<std::optional<std::string>> find_active_role_id(sql::Connection& db, std::string_view role_key) {
  auto id = sql::query_optional_text(db, "SELECT role_id FROM account_roles WHERE role_key = ?1 AND is_active = 1",
                                     role_key);
  if (!id) return std::unexpected(AccountingError::DefaultAccountWouldBecomeInvalid);
  return *id;
}

Outcome<std::optional<AccountState>> load_account_state(sql::Connection& db, std::string_view tenant_id,
                                                        std::string_view account_id) {
  constexpr auto kFailure = AccountingError::CrossTenantReference;
  auto st = db.prepare(
      "SELECT chart_version_id, is_active, is_directly_bookable FROM local_accounting_accounts "
      "WHERE tenant_id = ?1 AND id = ?2");
  if (!st) return std::unexpected(kFailure);
  st->bind_all(tenant_id, account_id);
  auto has = st->step();
  if (!has) return std::unexpected(kFailure);
  if (!*has) return std::optional<AccountState>{};
  struct Row {
    std::string chart_version_id;
    std::int64_t is_active = 0;
    std::int64_t is_directly_bookable = 0;
    static constexpr auto columns() {
      return sql::columns(&Row::chart_version_id, &Row::is_active, &Row::is_directly_bookable);
    }
  };
  auto row = sql::read_row<Row>(*st);
  if (!row) return std::unexpected(kFailure);
  return AccountState{std::move(row->chart_version_id), flag_is_set(row->is_active),
                      flag_is_set(row->is_directly_bookable)};
}

Outcome<std::optional<AccountRoleAssignment>> load_role_assignment(sql::Connection& db, std::string_view tenant_id,
                                                                   std::string_view fiscal_year_id,
                                                                   std::string_view account_id,
                                                                   std::string_view role_key) {
  constexpr auto kFailure = AccountingError::CrossTenantReference;
  auto st = db.prepare(
      "SELECT assignment.assignment_id, assignment.tenant_id, assignment.fiscal_year_id, assignment.chart_version_id, "
      "assignment.account_id, assignment.role_id, role.role_key, assignment.source, assignment.created_by, "
      "assignment.created_at, assignment.updated_by, assignment.updated_at FROM account_role_assignments assignment "
      "INNER JOIN account_roles role ON role.role_id = assignment.role_id WHERE assignment.tenant_id = ?1 AND "
      "assignment.fiscal_year_id = ?2 AND assignment.account_id = ?3 AND role.role_key = ?4 LIMIT 1");
  if (!st) return std::unexpected(kFailure);
  st->bind_all(tenant_id, fiscal_year_id, account_id, role_key);
  auto has = st->step();
  if (!has) return std::unexpected(kFailure);
  if (!*has) return std::optional<AccountRoleAssignment>{};
  auto row = sql::read_row<AccountRoleAssignment>(*st);
  if (!row) return std::unexpected(kFailure);
  return std::move(*row);
}

Outcome<std::optional<FiscalYearAccountDefault>> load_fiscal_year_account_default(sql::Connection& db,
                                                                                  std::string_view tenant_id,
                                                                                  std::string_view fiscal_year_id,
                                                                                  std::string_view default_key) {
  constexpr auto kFailure = AccountingError::DefaultAccountWouldBecomeInvalid;
  auto st = db.prepare(
      "SELECT tenant_id, fiscal_year_id, default_key, account_id, created_by, created_at, updated_by, updated_at "
      "FROM local_tenant_fiscal_year_account_defaults WHERE tenant_id = ?1 AND fiscal_year_id = ?2 AND "
      "default_key = ?3");
  if (!st) return std::unexpected(kFailure);
  st->bind_all(tenant_id, fiscal_year_id, default_key);
  auto has = st->step();
  if (!has) return std::unexpected(kFailure);
  if (!*has) return std::optional<FiscalYearAccountDefault>{};
  auto row = sql::read_row<FiscalYearAccountDefault>(*st);
  if (!row) return std::unexpected(kFailure);
  return std::move(*row);
}

Outcome<std::optional<std::string>> default_key_requiring_role(sql::Connection& db, std::string_view tenant_id,
                                                               std::string_view fiscal_year_id,
                                                               std::string_view account_id, std::string_view role_key) {
  auto key = required_role_for_default_key(role_key);
  if (!key) return std::optional<std::string>{};
  auto found = sql::query_int64(db,
                                "SELECT EXISTS(SELECT 1 FROM local_tenant_fiscal_year_account_defaults WHERE "
                                "tenant_id = ?1 AND fiscal_year_id = ?2 AND default_key = ?3 AND account_id = ?4)",
                                tenant_id, fiscal_year_id, *key, account_id);
  if (!found) return std::unexpected(AccountingError::DefaultAccountWouldBecomeInvalid);
  if (*found == 0) return std::optional<std::string>{};
  return std::optional<std::string>{std::string(*key)};
}

Outcome<std::vector<LocalAccountConfigurationItem>> load_account_configuration(sql::Connection& db,
                                                                               std::string_view tenant_id,
                                                                               std::string_view fiscal_year_id) {
  static const std::string accounts = "SELECT " + std::string(kLocalAccountColumns) +
                                      " FROM local_accounting_accounts WHERE tenant_id = ?1 ORDER BY number";
  auto st = db.prepare(accounts);
  if (!st) return std::unexpected(st.error());
  st->bind_all(tenant_id);
  auto rows = read_local_accounts(*st);
  if (!rows) return std::unexpected(rows.error());
  auto roles = db.prepare(
      "SELECT role.role_key FROM account_role_assignments assignment JOIN account_roles role ON role.role_id = "
      "assignment.role_id WHERE assignment.tenant_id = ?1 AND assignment.fiscal_year_id = ?2 AND "
      "assignment.account_id = ?3 AND assignment.chart_version_id = ?4 AND role.is_active = 1 ORDER BY role.role_key");
  if (!roles) return std::unexpected(roles.error());
  auto defaults = db.prepare(
      "SELECT default_key FROM local_tenant_fiscal_year_account_defaults WHERE tenant_id = ?1 AND "
      "fiscal_year_id = ?2 AND account_id = ?3 ORDER BY default_key");
  if (!defaults) return std::unexpected(defaults.error());
  std::vector<LocalAccountConfigurationItem> out;
  for (auto& row : *rows) {
    LocalAccountConfigurationItem item;
    item.id = std::move(row.id);
    item.number = std::move(row.number);
    item.name = std::move(row.name);
    item.is_active = row.is_active;
    item.is_directly_bookable = row.is_directly_bookable;
    item.kind = std::move(row.kind);
    if (auto r = roles->reset(); !r) return std::unexpected(r.error());
    roles->bind_all(tenant_id, fiscal_year_id, item.id, row.chart_version_id);
    auto role_keys = sql::read_column<std::string>(*roles);
    if (!role_keys) return std::unexpected(role_keys.error());
    item.assigned_role_keys = std::move(*role_keys);
    if (auto r = defaults->reset(); !r) return std::unexpected(r.error());
    defaults->bind_all(tenant_id, fiscal_year_id, item.id);
    auto default_keys = sql::read_column<std::string>(*defaults);
    if (!default_keys) return std::unexpected(default_keys.error());
    item.default_keys = std::move(*default_keys);
    out.push_back(std::move(item));
  }
  return out;
}

namespace {

Outcome<void> year_exists(sql::Connection& db, std::string_view tenant_id, std::string_view fiscal_year_id) {
  auto exists = fiscal_year_exists(db, tenant_id, fiscal_year_id);
  if (!exists || !*exists) return std::unexpected(AccountingError::CrossTenantReference);
  return {};
}

}  // namespace

Outcome<AccountRoleAssignment> assign_role_to_account(sql::Connection& db, std::string_view tenant_id,
                                                      std::string_view fiscal_year_id,
                                                      std::string_view chart_version_id, std::string_view account_id,
                                                      std::string_view role_key, std::string_view source,
                                                      std::string_view actor_id) {
  constexpr auto kCross = AccountingError::CrossTenantReference;
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return std::unexpected(kCross);
  if (auto r = year_exists(db, tenant_id, fiscal_year_id); !r) return std::unexpected(r.error());
  auto account = sql::query_int64(db,
                                  "SELECT EXISTS(SELECT 1 FROM local_accounting_accounts WHERE tenant_id = ?1 AND "
                                  "id = ?2 AND chart_version_id = ?3)",
                                  tenant_id, account_id, chart_version_id);
  if (!account || *account == 0) return std::unexpected(kCross);
  auto version = sql::query_int64(
      db, "SELECT EXISTS(SELECT 1 FROM local_chart_versions WHERE tenant_id = ?1 AND chart_version_id = ?2)",
      tenant_id, chart_version_id);
  if (!version || *version == 0) return std::unexpected(kCross);
  auto role_id = find_active_role_id(db, role_key);
  if (!role_id || !*role_id) return std::unexpected(AccountingError::DefaultAccountWouldBecomeInvalid);
  const std::string now = unix_seconds_text();
  auto inserted = sql::execute(
      db,
      "INSERT INTO account_role_assignments (assignment_id, tenant_id, fiscal_year_id, chart_version_id, account_id, "
      "role_id, source, created_by, created_at, updated_by, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
      "?8, ?9) ON CONFLICT(tenant_id, fiscal_year_id, account_id, role_id) DO UPDATE SET chart_version_id = "
      "excluded.chart_version_id, source = excluded.source, updated_by = excluded.updated_by, updated_at = "
      "excluded.updated_at",
      new_uuid_v4(), tenant_id, fiscal_year_id, chart_version_id, account_id, **role_id, source, actor_id, now);
  if (!inserted) return std::unexpected(kCross);
  auto row = load_role_assignment(db, tenant_id, fiscal_year_id, account_id, role_key);
  if (!row || !*row) return std::unexpected(kCross);
  if (auto r = insert_configuration_audit_event(db, tenant_id, fiscal_year_id, actor_id, "account_role_assigned",
                                                account_id, role_key);
      !r) {
    return std::unexpected(r.error());
  }
  if (!tx->commit()) return std::unexpected(kCross);
  return std::move(**row);
}

Outcome<void> remove_role_from_account(sql::Connection& db, std::string_view tenant_id, std::string_view fiscal_year_id,
                                       std::string_view account_id, std::string_view role_key,
                                       std::string_view actor_id) {
  constexpr auto kCross = AccountingError::CrossTenantReference;
  constexpr auto kInvalid = AccountingError::DefaultAccountWouldBecomeInvalid;
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return std::unexpected(kCross);
  if (auto r = year_exists(db, tenant_id, fiscal_year_id); !r) return r;
  auto state = load_account_state(db, tenant_id, account_id);
  if (!state || !*state) return std::unexpected(kCross);
  auto role_id = find_active_role_id(db, role_key);
  if (!role_id || !*role_id) return std::unexpected(kInvalid);
  auto needed = default_key_requiring_role(db, tenant_id, fiscal_year_id, account_id, role_key);
  if (!needed || *needed) return std::unexpected(kInvalid);
  auto deleted = sql::execute(db,
                              "DELETE FROM account_role_assignments WHERE tenant_id = ?1 AND fiscal_year_id = ?2 AND "
                              "chart_version_id = ?3 AND account_id = ?4 AND role_id = ?5",
                              tenant_id, fiscal_year_id, (*state)->chart_version_id, account_id, **role_id);
  if (!deleted) return std::unexpected(kCross);
  if (*deleted > 0) {
    if (auto r = insert_configuration_audit_event(db, tenant_id, fiscal_year_id, actor_id, "account_role_removed",
                                                  account_id, role_key);
        !r) {
      return r;
    }
  }
  if (!tx->commit()) return std::unexpected(kCross);
  return {};
}

Outcome<FiscalYearAccountDefault> set_fiscal_year_account_default(sql::Connection& db, std::string_view tenant_id,
                                                                  std::string_view fiscal_year_id,
                                                                  std::string_view default_key,
                                                                  std::string_view account_id,
                                                                  std::string_view actor_id) {
  constexpr auto kCross = AccountingError::CrossTenantReference;
  constexpr auto kInvalid = AccountingError::DefaultAccountWouldBecomeInvalid;
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return std::unexpected(kInvalid);
  if (auto r = year_exists(db, tenant_id, fiscal_year_id); !r) return std::unexpected(r.error());
  auto state = load_account_state(db, tenant_id, account_id);
  if (!state || !*state) return std::unexpected(kCross);
  if (!(*state)->is_active || !(*state)->is_directly_bookable) return std::unexpected(kInvalid);
  auto role_key = required_role_for_default_key(default_key);
  if (!role_key) return std::unexpected(kInvalid);
  auto role_id = find_active_role_id(db, *role_key);
  if (!role_id || !*role_id) return std::unexpected(kInvalid);
  auto carries = sql::query_int64(db,
                                  "SELECT EXISTS(SELECT 1 FROM account_role_assignments WHERE tenant_id = ?1 AND "
                                  "fiscal_year_id = ?2 AND chart_version_id = ?3 AND account_id = ?4 AND role_id = ?5)",
                                  tenant_id, fiscal_year_id, (*state)->chart_version_id, account_id, **role_id);
  if (!carries || *carries == 0) return std::unexpected(kInvalid);
  const std::string now = unix_seconds_text();
  auto written = sql::execute(
      db,
      "INSERT INTO local_tenant_fiscal_year_account_defaults (tenant_id, fiscal_year_id, default_key, account_id, "
      "created_by, created_at, updated_by, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?5, ?6) "
      "ON CONFLICT(tenant_id, fiscal_year_id, default_key) DO UPDATE SET account_id = excluded.account_id, "
      "updated_by = excluded.updated_by, updated_at = excluded.updated_at",
      tenant_id, fiscal_year_id, default_key, account_id, actor_id, now);
  if (!written) return std::unexpected(kInvalid);
  auto row = load_fiscal_year_account_default(db, tenant_id, fiscal_year_id, default_key);
  if (!row || !*row) return std::unexpected(kInvalid);
  if (auto r = insert_configuration_audit_event(db, tenant_id, fiscal_year_id, actor_id,
                                                "tenant_fiscal_year_default_set", account_id, default_key);
      !r) {
    return std::unexpected(r.error());
  }
  if (!tx->commit()) return std::unexpected(kInvalid);
  return std::move(**row);
}

}  // namespace vt
