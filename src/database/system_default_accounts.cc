#include "database/system_default_accounts.h"

#include "shared/time.h"
#include "shared/uuid.h"

namespace vt {
namespace {

struct SystemDefault {
  const char* default_key;
  const char* role_key;
  const char* account_number;
};

constexpr SystemDefault kSystemDefaults[] = {
    {"accounts_payable", "accounts_payable", "2000"},
    {"accounts_receivable", "accounts_receivable", "1100"},
};

}  // namespace

Outcome<bool> year_has_role_or_default(sql::Connection& db, const std::string& tenant_id,
                                       const std::string& fiscal_year_id, std::string_view role_key,
                                       std::string_view default_key) {
  auto role_in_use = sql::query_int64(db,
                                      "SELECT EXISTS(SELECT 1 FROM account_role_assignments assignment "
                                      "INNER JOIN account_roles role ON role.role_id = assignment.role_id "
                                      "WHERE assignment.tenant_id = ?1 AND assignment.fiscal_year_id = ?2 "
                                      "AND role.role_key = ?3)",
                                      tenant_id, fiscal_year_id, role_key);
  if (!role_in_use) return std::unexpected(std::move(role_in_use.error()));
  if (*role_in_use != 0) return true;
  auto default_set = sql::query_int64(db,
                                      "SELECT EXISTS(SELECT 1 FROM local_tenant_fiscal_year_account_defaults "
                                      "WHERE tenant_id = ?1 AND fiscal_year_id = ?2 AND default_key = ?3)",
                                      tenant_id, fiscal_year_id, default_key);
  if (!default_set) return std::unexpected(std::move(default_set.error()));
  return *default_set != 0;
}

Outcome<void> assign_system_default_accounts(sql::Connection& db, const std::string& tenant_id,
                                             const std::string& fiscal_year_id, const std::string& chart_version_id,
                                             const std::string& source) {
  for (const SystemDefault& d : kSystemDefaults) {
    auto present = year_has_role_or_default(db, tenant_id, fiscal_year_id, d.role_key, d.default_key);
    if (!present) return std::unexpected(std::move(present.error()));
    if (*present) continue;

    auto account = sql::query_optional_text(db,
                                            "SELECT id FROM local_accounting_accounts WHERE tenant_id = ?1 "
                                            "AND chart_version_id = ?2 AND number = ?3 "
                                            "AND is_active = 1 AND is_directly_bookable = 1",
                                            tenant_id, chart_version_id, d.account_number);
    if (!account) return std::unexpected(std::move(account.error()));
    if (!*account)
      return std::unexpected(Failure::refused("Die Kontenplanvorlage enthält kein gültiges Standardkonto für " +
                                              std::string(d.default_key) + "."));
    auto role = sql::query_optional_text(db, "SELECT role_id FROM account_roles WHERE role_key = ?1 AND is_active = 1",
                                         d.role_key);
    if (!role) return std::unexpected(std::move(role.error()));
    if (!*role)
      return std::unexpected(
          Failure::refused("Die erforderliche Kontorolle " + std::string(d.role_key) + " ist nicht verfügbar."));

    const std::string now = unix_seconds_text();
    auto assigned = sql::execute(db,
                                 "INSERT INTO account_role_assignments (assignment_id, tenant_id, fiscal_year_id, "
                                 "chart_version_id, account_id, role_id, source, created_by, created_at, updated_by, "
                                 "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'system', ?8, 'system', ?8)",
                                 new_uuid_v4(), tenant_id, fiscal_year_id, chart_version_id, **account, **role, source,
                                 now);
    if (!assigned) return std::unexpected(std::move(assigned.error()));
    auto defaulted = sql::execute(db,
                                  "INSERT INTO local_tenant_fiscal_year_account_defaults (tenant_id, fiscal_year_id, "
                                  "default_key, account_id, created_by, created_at, updated_by, updated_at) "
                                  "VALUES (?1, ?2, ?3, ?4, 'system', ?5, 'system', ?5)",
                                  tenant_id, fiscal_year_id, d.default_key, **account, now);
    if (!defaulted) return std::unexpected(std::move(defaulted.error()));
    auto audited = sql::execute(db,
                                "INSERT INTO local_phase6_configuration_audit_events (configuration_audit_event_id, "
                                "tenant_id, fiscal_year_id, actor_id, action, account_id, subject_key, occurred_at) "
                                "VALUES (?1, ?2, ?3, 'system', ?4, ?5, ?6, ?7)",
                                new_uuid_v4(), tenant_id, fiscal_year_id, source + "_default_initialized", **account,
                                d.default_key, now);
    if (!audited) return std::unexpected(std::move(audited.error()));
  }
  return {};
}

}  // namespace vt
