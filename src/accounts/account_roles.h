// Account roles per fiscal year and the fiscal year's five default accounts:
// the lookups the other chart functions build on, the configuration list of
// the chart screen and the three writers (one transaction each).
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal_years/account_default_keys.h"
#include "shared/accounting_error.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

struct AccountRoleAssignment {
  std::string assignment_id;
  std::string tenant_id;
  std::string fiscal_year_id;
  std::string chart_version_id;
  std::string account_id;
  std::string role_id;
  std::string role_key;
  std::string source;
  std::string created_by;
  std::string created_at;
  std::string updated_by;
  std::string updated_at;
  static constexpr auto columns() {
    using R = AccountRoleAssignment;
    return sql::columns(&R::assignment_id, &R::tenant_id, &R::fiscal_year_id, &R::chart_version_id, &R::account_id,
                        &R::role_id, &R::role_key, &R::source, &R::created_by, &R::created_at, &R::updated_by,
                        &R::updated_at);
  }
};

struct FiscalYearAccountDefault {
  std::string tenant_id;
  std::string fiscal_year_id;
  std::string default_key;
  std::string account_id;
  std::string created_by;
  std::string created_at;
  std::string updated_by;
  std::string updated_at;
  static constexpr auto columns() {
    using R = FiscalYearAccountDefault;
    return sql::columns(&R::tenant_id, &R::fiscal_year_id, &R::default_key, &R::account_id, &R::created_by,
                        &R::created_at, &R::updated_by, &R::updated_at);
  }
};

struct LocalAccountConfigurationItem {
  std::string id;
  std::string number;
  std::string name;
  std::string kind;
  bool is_active = false;
  bool is_directly_bookable = false;
  std::vector<std::string> assigned_role_keys;
  std::vector<std::string> default_keys;
};

struct AccountChangeResult {
  bool applied = false;
  std::optional<std::string> warning_default_key;
};

// Snake-case keys, as stored.
void to_json(nlohmann::ordered_json& out, const AccountRoleAssignment& row);
void to_json(nlohmann::ordered_json& out, const FiscalYearAccountDefault& row);
// camelCase keys.
void to_json(nlohmann::ordered_json& out, const LocalAccountConfigurationItem& item);
void to_json(nlohmann::ordered_json& out, const AccountChangeResult& result);

inline constexpr const char* kChartLoadFailedText = "Der lokale Kontenplan konnte nicht geladen werden.";


Outcome<std::optional<std::string>> find_active_role_id(sql::Connection& db, std::string_view role_key);

struct AccountState {
  std::string chart_version_id;
  bool is_active = false;
  bool is_directly_bookable = false;
};
// The tenant's account; failure or an account without chart version:
// CrossTenantReference.
Outcome<std::optional<AccountState>> load_account_state(sql::Connection& db, std::string_view tenant_id,
                                                        std::string_view account_id);

Outcome<std::optional<AccountRoleAssignment>> load_role_assignment(sql::Connection& db, std::string_view tenant_id,
                                                                   std::string_view fiscal_year_id,
                                                                   std::string_view account_id,
                                                                   std::string_view role_key);

Outcome<std::optional<FiscalYearAccountDefault>> load_fiscal_year_account_default(sql::Connection& db,
                                                                                  std::string_view tenant_id,
                                                                                  std::string_view fiscal_year_id,
                                                                                  std::string_view default_key);

// The default key that needs this role on this account in the year, if any.
Outcome<std::optional<std::string>> default_key_requiring_role(sql::Connection& db, std::string_view tenant_id,
                                                               std::string_view fiscal_year_id,
                                                               std::string_view account_id, std::string_view role_key);

// Every account of the tenant with its roles (own chart version, active
// roles) and default keys of the year. Error: the database text.
Outcome<std::vector<LocalAccountConfigurationItem>> load_account_configuration(sql::Connection& db,
                                                                               std::string_view tenant_id,
                                                                               std::string_view fiscal_year_id);

Outcome<AccountRoleAssignment> assign_role_to_account(sql::Connection& db, std::string_view tenant_id,
                                                      std::string_view fiscal_year_id,
                                                      std::string_view chart_version_id, std::string_view account_id,
                                                      std::string_view role_key, std::string_view source,
                                                      std::string_view actor_id);

Outcome<void> remove_role_from_account(sql::Connection& db, std::string_view tenant_id, std::string_view fiscal_year_id,
                                       std::string_view account_id, std::string_view role_key,
                                       std::string_view actor_id);

Outcome<FiscalYearAccountDefault> set_fiscal_year_account_default(sql::Connection& db, std::string_view tenant_id,
                                                                  std::string_view fiscal_year_id,
                                                                  std::string_view default_key,
                                                                  std::string_view account_id,
                                                                  std::string_view actor_id);

}  // namespace vt
