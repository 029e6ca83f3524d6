#include "fiscal_years/fiscal_year_activation.h"

#include <algorithm>
#include <utility>

#include "shared/text_rules.h"
#include "fiscal_years/chart_template_binding.h"
#include "shared/accounting_error.h"
#include "fiscal_years/fiscal_year.h"
#include "shared/time.h"
#include "fiscal_years/accounting_method.h"

namespace vt {

namespace {

constexpr const char* kActivationActorMissingText = "Der Akteur für den Aktivwechsel fehlt.";
constexpr const char* kClosedYearText =
    "Ein geschlossenes Geschäftsjahr kann nicht als aktives Arbeitsjahr verwendet werden.";
constexpr const char* kSuccessorOfClosingYearText =
    "Das Folgejahr wird erst aktiv, wenn das Jahresarchiv des Vorjahres versiegelt ist.";

void append_once(std::vector<std::string>& reasons, const char* code) {
  if (std::find(reasons.begin(), reasons.end(), code) == reasons.end()) reasons.emplace_back(code);
}

// Required (default key, role key) pairs of a year without stored template.
constexpr std::pair<const char*, const char*> kFallbackPairs[] = {
    {"accounts_payable", "accounts_payable"},
    {"cash", "cash"},
    {"bank", "bank"},
    {"owner_clearing", "owner_clearing"},
};

// A company's private expenses are cleared against its shareholders, not an
// owner: the clearing role its bookings test is "shareholder_clearing", which
// has no default key.
bool shareholder_form(const std::optional<std::string>& form) { return form == "gmbh" || form == "ag"; }

// The fallback pairs as the tenant's bookings need them: the cash book
// records cash movements only and needs nothing but its cash account; a
// company needs its shareholders' clearing role in place of the owner's
// clearing account. Any other tenant (also one without a stored legal form)
// needs the four pairs.
std::vector<std::pair<std::string, std::string>> fallback_pairs(const std::optional<std::string>& method,
                                                                const std::optional<std::string>& form) {
  std::vector<std::pair<std::string, std::string>> pairs;
  if (method == std::optional<std::string>("cash_book")) {
    pairs.emplace_back("cash", "cash");
    return pairs;
  }
  for (const auto& [key, role] : kFallbackPairs) {
    if (std::string_view(key) == "owner_clearing" && shareholder_form(form)) pairs.emplace_back("", "shareholder_clearing");
    else pairs.emplace_back(key, role);
  }
  return pairs;
}

}  // namespace

namespace {

Outcome<FiscalYearConfigurationCheck> check_configuration(sql::Connection& db, std::string_view tenant_id,
                                                          std::string_view fiscal_year_id, bool with_method_needs) {
  auto st = db.prepare("SELECT starts_on, ends_on, status FROM local_tenant_fiscal_years WHERE tenant_id = ?1 AND "
                       "fiscal_year_id = ?2");
  if (!st) return std::unexpected(st.error());
  st->bind_all(tenant_id, fiscal_year_id);
  auto row = st->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected(std::string(kFiscalYearNotOfTenantText));
  struct Year {
    std::string starts_on;
    std::string ends_on;
    std::string status;
    static constexpr auto columns() { return sql::columns(&Year::starts_on, &Year::ends_on, &Year::status); }
  };
  auto year = sql::read_row<Year>(*st);
  if (!year) return std::unexpected(year.error());
  const std::string starts_on = std::move(year->starts_on);
  const std::string ends_on = std::move(year->ends_on);
  const std::string status = std::move(year->status);

  FiscalYearConfigurationCheck check;
  auto& reasons = check.reasons;
  if (!validate_fiscal_year_dates(starts_on, ends_on, status)) reasons.emplace_back(kReasonFiscalYearInvalid);
  if (status != kFiscalYearOpen) reasons.emplace_back(kReasonFiscalYearNotOpen);

  auto overlap = sql::query_int64(db,
                                  "SELECT EXISTS(SELECT 1 FROM local_tenant_fiscal_years WHERE tenant_id = ?1 AND "
                                  "fiscal_year_id != ?2 AND ?3 <= ends_on AND ?4 >= starts_on)",
                                  tenant_id, fiscal_year_id, starts_on, ends_on);
  if (!overlap) return std::unexpected(overlap.error());
  if (*overlap != 0) reasons.emplace_back(kReasonFiscalYearOverlap);

  std::optional<std::string> method;
  {
    auto m = db.prepare("SELECT accounting_method FROM local_accounting_profiles WHERE tenant_id = ?1 AND "
                        "fiscal_year_id = ?2");
    if (!m) return std::unexpected(m.error());
    m->bind_all(tenant_id, fiscal_year_id);
    auto has = m->step();
    if (!has) return std::unexpected(has.error());
    if (*has) {
      auto stored = sql::nullable_text_column(*m, 0);
      if (!stored) return std::unexpected(stored.error());
      method = std::move(*stored);
    }
  }
  if (!method) reasons.emplace_back(kReasonAccountingMethodMissing);
  else if (!validate_accounting_method(*method)) reasons.emplace_back(kReasonAccountingMethodInvalid);

  // The confirmed version counts only when it exists for the tenant.
  auto version = sql::query_optional_text(db,
                                          "SELECT configuration.chart_version_id FROM "
                                          "local_fiscal_year_chart_configurations configuration "
                                          "JOIN local_chart_versions version ON version.tenant_id = "
                                          "configuration.tenant_id AND version.chart_version_id = "
                                          "configuration.chart_version_id "
                                          "WHERE configuration.tenant_id = ?1 AND configuration.fiscal_year_id = ?2",
                                          tenant_id, fiscal_year_id);
  if (!version) return std::unexpected(version.error());
  if (!*version) {
    reasons.emplace_back(kReasonChartContextMissing);
    reasons.emplace_back(kReasonAccountRolesMissing);
    reasons.emplace_back(kReasonStandardAccountsMissing);
    check.is_complete = false;
    return check;
  }
  const std::string& chart_version_id = **version;

  auto chart = load_resolved_chart(db, tenant_id, chart_version_id);
  if (!chart) return std::unexpected(std::move(chart.error()));
  std::vector<std::pair<std::string, std::string>> pairs;  // (default key, role key)
  if (*chart) {
    if (!method || *method != (*chart)->selection.accounting_method) {
      append_once(reasons, kReasonAccountingMethodInvalid);
    }
    for (const auto& entry : (*chart)->defaults) pairs.emplace_back(entry.default_key, entry.role_key);
  } else {
    auto form = sql::query_optional_text(
        db, "SELECT organization_form FROM local_tenant_profiles WHERE tenant_id = ?1 AND organization_form IS NOT NULL",
        tenant_id);
    if (!form) return std::unexpected(form.error());
    pairs = fallback_pairs(method, *form);
  }

  // What the method's own commands test beyond the chart's defaults: the
  // income/expense method books only on accounts with the role "expense"
  // (a role without default key) and pays through the default bank account;
  // the cash book records on the default cash account.
  const auto require = [&pairs](std::string default_key, std::string role_key) {
    const std::pair<std::string, std::string> pair{std::move(default_key), std::move(role_key)};
    if (std::find(pairs.begin(), pairs.end(), pair) == pairs.end()) pairs.push_back(pair);
  };
  if (with_method_needs && method == std::optional<std::string>("income_expense")) {
    require("", "expense");
    require("bank", "bank");
  } else if (with_method_needs && method == std::optional<std::string>("cash_book")) {
    require("cash", "cash");
  }

  for (const auto& [default_key, role_key] : pairs) {
    // A company's clearing need is met by any clearing role its private
    // expenses accept (an account set up as the owner's clearing before
    // still serves); the role named when none is there is the shareholders'.
    const bool any_clearing = default_key.empty() && role_key == "shareholder_clearing";
    auto role = sql::query_int64(db,
                                 any_clearing
                                     ? "SELECT EXISTS(SELECT 1 FROM account_role_assignments assignment JOIN "
                                       "account_roles role ON role.role_id = assignment.role_id WHERE "
                                       "assignment.tenant_id = ?1 AND assignment.fiscal_year_id = ?2 AND "
                                       "assignment.chart_version_id = ?3 AND role.role_key IN ('owner_clearing', "
                                       "'shareholder_clearing', 'employee_clearing') AND role.is_active = 1 AND "
                                       "?4 = ?4)"
                                     : "SELECT EXISTS(SELECT 1 FROM account_role_assignments assignment JOIN "
                                       "account_roles role ON role.role_id = assignment.role_id WHERE "
                                       "assignment.tenant_id = ?1 AND assignment.fiscal_year_id = ?2 AND "
                                       "assignment.chart_version_id = ?3 AND role.role_key = ?4 AND "
                                       "role.is_active = 1)",
                                 tenant_id, fiscal_year_id, chart_version_id, role_key);
    if (!role) return std::unexpected(role.error());
    if (*role == 0) append_once(reasons, kReasonAccountRolesMissing);
    if (default_key.empty()) continue;

    // The default's account must be active, directly bookable, of the
    // confirmed version, and carry the pair's role in this year under its
    // own chart version.
    auto suitable = sql::query_int64(db,
                                     "SELECT EXISTS(SELECT 1 FROM local_tenant_fiscal_year_account_defaults d "
                                     "JOIN local_accounting_accounts account ON account.tenant_id = d.tenant_id AND "
                                     "account.id = d.account_id "
                                     "WHERE d.tenant_id = ?1 AND d.fiscal_year_id = ?2 AND d.default_key = ?4 AND "
                                     "account.is_active = 1 AND account.is_directly_bookable = 1 AND "
                                     "account.chart_version_id = ?3 AND EXISTS(SELECT 1 FROM "
                                     "account_role_assignments assignment JOIN account_roles role ON role.role_id = "
                                     "assignment.role_id WHERE assignment.tenant_id = d.tenant_id AND "
                                     "assignment.fiscal_year_id = d.fiscal_year_id AND assignment.account_id = "
                                     "account.id AND assignment.chart_version_id = account.chart_version_id AND "
                                     "role.is_active = 1 AND role.role_key = ?5))",
                                     tenant_id, fiscal_year_id, chart_version_id, default_key, role_key);
    if (!suitable) return std::unexpected(suitable.error());
    if (*suitable == 0) append_once(reasons, kReasonStandardAccountsMissing);
  }
  check.is_complete = reasons.empty();
  return check;
}

}  // namespace

Outcome<FiscalYearConfigurationCheck> check_fiscal_year_configuration(sql::Connection& db, std::string_view tenant_id,
                                                                      std::string_view fiscal_year_id) {
  return check_configuration(db, tenant_id, fiscal_year_id, false);
}

Outcome<FiscalYearConfigurationCheck> check_fiscal_year_readiness(sql::Connection& db, std::string_view tenant_id,
                                                                  std::string_view fiscal_year_id) {
  return check_configuration(db, tenant_id, fiscal_year_id, true);
}

Outcome<void> activate_fiscal_year(sql::Connection& db, std::string_view tenant_id, std::string_view fiscal_year_id,
                                   std::string_view actor_id) {
  if (trim_unicode_white_space(actor_id).empty()) {
    return std::unexpected(std::string(kActivationActorMissingText));
  }
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return std::unexpected(tx.error());

  auto check = check_fiscal_year_configuration(db, tenant_id, fiscal_year_id);
  if (!check) return std::unexpected(std::move(check.error()));
  if (!check->is_complete) {
    std::string joined;
    for (const auto& reason : check->reasons) {
      if (!joined.empty()) joined += ", ";
      joined += reason;
    }
    return std::unexpected("Das Geschäftsjahr ist nicht vollständig konfiguriert: " + joined + ".");
  }

  auto status = sql::query_optional_text(
      db, "SELECT status FROM local_tenant_fiscal_years WHERE tenant_id = ?1 AND fiscal_year_id = ?2", tenant_id,
      fiscal_year_id);
  if (!status) return std::unexpected(status.error());
  if (!*status || **status != kFiscalYearOpen) return std::unexpected(std::string(kClosedYearText));

  // While the year before waits for its archive, its successor stays
  // inactive: a posting there would keep the archive from ever being sealed,
  // and the closing year could not be made active again. Sealing activates
  // the successor itself.
  auto waiting = sql::query_int64(db,
                                  "SELECT EXISTS(SELECT 1 FROM local_year_end_close_runs run "
                                  "JOIN local_tenant_fiscal_years source ON source.tenant_id = run.tenant_id AND "
                                  "source.fiscal_year_id = run.source_fiscal_year_id "
                                  "WHERE run.tenant_id = ?1 AND run.successor_fiscal_year_id = ?2 AND "
                                  "run.status = 'archive_pending' AND source.status = 'closing')",
                                  tenant_id, fiscal_year_id);
  if (!waiting) return std::unexpected(waiting.error());
  if (*waiting != 0) return std::unexpected(std::string(kSuccessorOfClosingYearText));

  auto previous = sql::query_optional_text(
      db, "SELECT fiscal_year_id FROM local_active_fiscal_years WHERE tenant_id = ?1", tenant_id);
  if (!previous) return std::unexpected(previous.error());

  if (auto upsert = set_active_fiscal_year(db, tenant_id, fiscal_year_id, unix_seconds_text()); !upsert)
    return upsert;
  if (auto audit = insert_fiscal_year_audit_event(
          db, {std::string(tenant_id), std::string(fiscal_year_id), std::string(actor_id),
               "active_fiscal_year_changed", std::nullopt, *previous, std::nullopt, std::nullopt, std::nullopt});
      !audit) {
    return audit;
  }
  if (auto done = tx->commit(); !done) return std::unexpected(done.error());
  return {};
}

}  // namespace vt
