#include "accounts/method_accounts.h"

#include <optional>
#include <vector>

#include "database/system_default_accounts.h"
#include "shared/time.h"
#include "shared/uuid.h"

namespace vt {
namespace {

struct MethodDefault {
  std::string_view default_key;  // also the role key
  std::vector<std::string_view> account_numbers;  // the first the chart holds
};

bool owner_forms(std::string_view form) {
  return form == "sole_proprietorship" || form == "individual" || form == "partnership";
}

bool corporation_forms(std::string_view form) { return form == "gmbh" || form == "ag"; }

// The short-term liability that both the starter chart and the corporation
// templates hold; it carries the shareholders' current account.
constexpr std::string_view kShareholderClearingNumber = "2210";

Outcome<std::optional<std::string>> role_id_of(sql::Connection& db, std::string_view role_key) {
  auto role = sql::query_optional_text(db, "SELECT role_id FROM account_roles WHERE role_key = ?1 AND is_active = 1",
                                       role_key);
  if (!role) return std::unexpected(std::move(role.error()));
  return std::move(*role);
}

Outcome<void> write_audit(sql::Connection& db, const std::string& tenant_id, const std::string& fiscal_year_id,
                          const std::string& action, const std::string& account_id, std::string_view subject_key,
                          const std::string& now) {
  auto audited = sql::execute(db,
                              "INSERT INTO local_phase6_configuration_audit_events (configuration_audit_event_id, "
                              "tenant_id, fiscal_year_id, actor_id, action, account_id, subject_key, occurred_at) "
                              "VALUES (?1, ?2, ?3, 'system', ?4, ?5, ?6, ?7)",
                              new_uuid_v4(), tenant_id, fiscal_year_id, action, account_id, subject_key, now);
  if (!audited) return std::unexpected(std::move(audited.error()));
  return {};
}

Outcome<void> assign_role(sql::Connection& db, const std::string& tenant_id, const std::string& fiscal_year_id,
                          const std::string& chart_version_id, const std::string& account_id,
                          const std::string& role_id, const std::string& source, const std::string& now) {
  auto assigned = sql::execute(db,
                               "INSERT INTO account_role_assignments (assignment_id, tenant_id, fiscal_year_id, "
                               "chart_version_id, account_id, role_id, source, created_by, created_at, updated_by, "
                               "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'system', ?8, 'system', ?8) "
                               "ON CONFLICT(tenant_id, fiscal_year_id, account_id, role_id) DO NOTHING",
                               new_uuid_v4(), tenant_id, fiscal_year_id, chart_version_id, account_id, role_id, source,
                               now);
  if (!assigned) return std::unexpected(std::move(assigned.error()));
  return {};
}

Outcome<void> assign_default(sql::Connection& db, const std::string& tenant_id, const std::string& fiscal_year_id,
                             const std::string& chart_version_id, const MethodDefault& d, const std::string& source) {
  auto present = year_has_role_or_default(db, tenant_id, fiscal_year_id, d.default_key, d.default_key);
  if (!present) return std::unexpected(std::move(present.error()));
  if (*present) return {};

  std::optional<std::string> account;
  for (std::string_view number : d.account_numbers) {
    auto found = sql::query_optional_text(db,
                                          "SELECT id FROM local_accounting_accounts WHERE tenant_id = ?1 "
                                          "AND chart_version_id = ?2 AND number = ?3 "
                                          "AND is_active = 1 AND is_directly_bookable = 1",
                                          tenant_id, chart_version_id, number);
    if (!found) return std::unexpected(std::move(found.error()));
    if (*found) {
      account = std::move(*found);
      break;
    }
  }
  if (!account) return {};
  auto role = role_id_of(db, d.default_key);
  if (!role) return std::unexpected(std::move(role.error()));
  if (!*role) return {};

  const std::string now = unix_seconds_text();
  if (auto r = assign_role(db, tenant_id, fiscal_year_id, chart_version_id, *account, **role, source, now); !r) return r;
  auto defaulted = sql::execute(db,
                                "INSERT INTO local_tenant_fiscal_year_account_defaults (tenant_id, fiscal_year_id, "
                                "default_key, account_id, created_by, created_at, updated_by, updated_at) "
                                "VALUES (?1, ?2, ?3, ?4, 'system', ?5, 'system', ?5)",
                                tenant_id, fiscal_year_id, d.default_key, *account, now);
  if (!defaulted) return std::unexpected(std::move(defaulted.error()));
  return write_audit(db, tenant_id, fiscal_year_id, source + "_default_initialized", *account, d.default_key, now);
}

// A role without default key on the account of that number, when the year
// has the role on no account yet and the version holds the account.
Outcome<void> assign_role_once(sql::Connection& db, const std::string& tenant_id, const std::string& fiscal_year_id,
                               const std::string& chart_version_id, std::string_view role_key,
                               std::string_view number, const std::string& source) {
  auto present = year_has_role_or_default(db, tenant_id, fiscal_year_id, role_key, role_key);
  if (!present) return std::unexpected(std::move(present.error()));
  if (*present) return {};
  auto account = sql::query_optional_text(db,
                                          "SELECT id FROM local_accounting_accounts WHERE tenant_id = ?1 "
                                          "AND chart_version_id = ?2 AND number = ?3 "
                                          "AND is_active = 1 AND is_directly_bookable = 1",
                                          tenant_id, chart_version_id, number);
  if (!account) return std::unexpected(std::move(account.error()));
  if (!*account) return {};
  auto role = role_id_of(db, role_key);
  if (!role) return std::unexpected(std::move(role.error()));
  if (!*role) return {};
  const std::string now = unix_seconds_text();
  if (auto r = assign_role(db, tenant_id, fiscal_year_id, chart_version_id, **account, **role, source, now); !r)
    return r;
  return write_audit(db, tenant_id, fiscal_year_id, "account_role_assigned", **account, role_key, now);
}

// The role "expense" on every bookable expense account of the version.
Outcome<void> assign_expense_roles(sql::Connection& db, const std::string& tenant_id,
                                   const std::string& fiscal_year_id, const std::string& chart_version_id,
                                   const std::string& source) {
  auto role = role_id_of(db, "expense");
  if (!role) return std::unexpected(std::move(role.error()));
  if (!*role) return {};
  auto st = db.prepare(
      "SELECT id FROM local_accounting_accounts WHERE tenant_id = ?1 AND chart_version_id = ?2 AND kind = 'expense' "
      "AND is_active = 1 AND is_directly_bookable = 1 ORDER BY number, id");
  if (!st) return std::unexpected(std::move(st.error()));
  st->bind_all(tenant_id, chart_version_id);
  auto ids = sql::read_column<std::string>(*st);
  if (!ids) return std::unexpected(std::move(ids.error()));
  const std::string now = unix_seconds_text();
  for (const std::string& account_id : *ids) {
    if (auto r = assign_role(db, tenant_id, fiscal_year_id, chart_version_id, account_id, **role, source, now); !r)
      return r;
    if (auto r = write_audit(db, tenant_id, fiscal_year_id, "account_role_assigned", account_id, "expense", now); !r)
      return r;
  }
  return {};
}

}  // namespace

Outcome<void> assign_method_accounts(sql::Connection& db, const std::string& tenant_id,
                                     const std::string& fiscal_year_id, const std::string& chart_version_id,
                                     std::string_view accounting_method, std::string_view organization_form,
                                     bool starter_chart, const std::string& source) {
  // The owner's private account; the starter chart has none, and its year's
  // check asks for an owner clearing default, so its equity account serves.
  const MethodDefault owner{"owner_clearing", owner_forms(organization_form) || starter_chart
                                                  ? std::vector<std::string_view>{"2850", "2800"}
                                                  : std::vector<std::string_view>{"2850"}};
  const bool corporation = corporation_forms(organization_form);
  std::vector<MethodDefault> defaults;
  if (accounting_method == "income_expense") {
    if (auto r = assign_expense_roles(db, tenant_id, fiscal_year_id, chart_version_id, source); !r) return r;
    defaults = {{"accounts_payable", {"2000"}}, {"cash", {"1000"}}, {"bank", {"1020"}}, owner};
  } else if (accounting_method == "cash_book") {
    defaults = {{"cash", {"1000"}}};
    if (starter_chart) {
      defaults.push_back({"bank", {"1020"}});
      defaults.push_back(owner);
    }
  } else if (accounting_method == "accrual" || accounting_method == "cash") {
    // Supplier invoices are paid over the default bank, cash expenses over
    // the default cash; a corporation's private expenses are cleared with
    // its shareholders (below), everyone else's with the owner. The cash
    // method records a supplier invoice only on an account with the role
    // "expense", as the income/expense method does.
    if (accounting_method == "cash") {
      if (auto r = assign_expense_roles(db, tenant_id, fiscal_year_id, chart_version_id, source); !r) return r;
    }
    defaults = {{"accounts_payable", {"2000"}}, {"cash", {"1000"}}, {"bank", {"1020"}}};
    if (!corporation) defaults.push_back(owner);
  }
  for (const MethodDefault& d : defaults) {
    if (auto r = assign_default(db, tenant_id, fiscal_year_id, chart_version_id, d, source); !r) return r;
  }
  if (corporation) {
    if (auto r = assign_role_once(db, tenant_id, fiscal_year_id, chart_version_id, "shareholder_clearing",
                                  kShareholderClearingNumber, source);
        !r)
      return r;
  }
  return {};
}

}  // namespace vt
