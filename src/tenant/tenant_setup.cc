#include "tenant/tenant_setup.h"

#include <algorithm>
#include <array>

#include "database/chart_versions.h"
#include "accounts/method_accounts.h"
#include "accounts/starter_chart.h"
#include "database/system_default_accounts.h"
#include "chart_catalog_data/chart_account_validation.h"
#include "chart_catalog_data/chart_records_json.h"
#include "chart_catalog_data/chart_resolution.h"
#include "shared/text_rules.h"
#include "shared/accounting_error.h"
#include "accounts/account_roles.h"
#include "chart_catalog_data/legal_form_methods.h"
#include "fiscal_years/accounting_method.h"
#include "fiscal_years/fiscal_year.h"
#include "shared/time.h"
#include "shared/uuid.h"

namespace vt {
namespace {

constexpr std::array<std::string_view, 7> kOrganizationForms{
    "sole_proprietorship", "individual", "partnership", "gmbh", "ag", "association", "household"};

std::string trimmed(std::string_view text) { return std::string(trim_unicode_white_space(text)); }

std::optional<std::string> trimmed_or_null(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string t = trimmed(*text);
  if (t.empty()) return std::nullopt;
  return t;
}

// Everything the transaction writes, settled before it begins.
struct SetupPlan {
  std::string tenant_id;
  std::string user_id;
  std::string display_name;
  std::string organization_form;
  std::optional<std::string> address, postal_code, locality, country;
  std::string starts_on, ends_on;
  std::string opening_route;
  std::string accounting_method;
  std::string setup_status;
  std::optional<chart::ResolvedChart> chart;  // absent: the starter chart
  std::vector<chart::ChartAccount> accounts;  // the validated list of the template path
};

Outcome<SetupPlan> plan_setup(const Session& session, const InitializeLocalTenantSetupInput& request) {
  auto& db = session.db();
  const LocalTenantSetupInput& in = request.input;
  SetupPlan plan;
  plan.tenant_id = session.tenant_id();
  plan.user_id = session.user_id();
  plan.display_name = trimmed(in.display_name.value_or(session.workspace.tenant().display_name));
  if (plan.display_name.empty()) return fail(kTenantNameRequiredText);
  if (!is_organization_form(in.organization_form)) return fail(kOrganizationFormUnsupportedText);
  plan.organization_form = in.organization_form;
  if (auto r = validate_accounting_method(request.accounting_method); !r) return fail(r.error());
  plan.accounting_method = request.accounting_method;
  if (auto r = validate_fiscal_year_dates(in.starts_on, in.ends_on, kFiscalYearOpen); !r)
    return fail(std::move(r.error()));
  plan.starts_on = in.starts_on;
  plan.ends_on = in.ends_on;
  if (in.opening_route == kOpeningBalancesPending) plan.setup_status = tenant::kSetupOpeningBookingRequired;
  else if (in.opening_route == kNoOpeningBalances) plan.setup_status = tenant::kSetupReady;
  else return fail(kOpeningRouteUnsupportedText);
  plan.opening_route = in.opening_route;
  plan.address = trimmed_or_null(in.address);
  plan.postal_code = trimmed_or_null(in.postal_code);
  plan.locality = trimmed_or_null(in.locality);
  plan.country = trimmed_or_null(in.country);

  auto status = tenant::load_tenant_setup_status(db, session.tenant_id());
  if (!status) return fail(std::move(status.error()));
  if (status->setup_status != tenant::kSetupNotStarted && status->setup_status != tenant::kSetupInProgress)
    return fail(kTenantAlreadySetUpText);
  auto years = sql::query_int64(db, "SELECT COUNT(*) FROM local_tenant_fiscal_years WHERE tenant_id = ?1",
                                session.tenant_id());
  if (!years) return std::unexpected(years.error());
  if (*years != 0) return fail(kTenantHasFiscalYearsText);

  if (request.chart_selection) {
    const chart::ChartSelection& selection = *request.chart_selection;
    auto resolved = chart::resolve_chart_template(selection);
    if (!resolved) return fail(std::move(resolved.error()));
    if (!resolved->activation_blockers.empty()) {
      std::string joined;
      for (const auto& blocker : resolved->activation_blockers) {
        if (!joined.empty()) joined += ' ';
        joined += blocker;
      }
      return fail(std::move(joined));
    }
    if (selection.accounting_method != plan.accounting_method ||
        normalized_organization_form(selection.organization_form) !=
            normalized_organization_form(plan.organization_form) ||
        (in.chart_template_id && *in.chart_template_id != selection.template_id))
      return fail(kTemplateDoesNotFitText);
    auto accounts = chart::validate_chart_accounts(request.chart_accounts.value_or(std::vector<chart::ChartAccount>{}));
    if (!accounts) return fail(std::move(accounts.error()));
    auto stored = sql::query_int64(
        db, "SELECT EXISTS(SELECT 1 FROM local_chart_template_selections WHERE tenant_id = ?1)", session.tenant_id());
    if (!stored) return std::unexpected(stored.error());
    if (*stored != 0) return fail(kTemplateAlreadyStoredText);
    plan.chart = std::move(*resolved);
    plan.accounts = std::move(*accounts);
  }
  // A template says so among its blockers above; the starter chart here.
  if (!chart::method_allowed_for_organization_form(plan.organization_form, plan.accounting_method))
    return fail(chart::kCorporationNeedsFullBookkeepingText);
  return plan;
}

Outcome<void> write_profile_and_year(sql::Connection& db, const SetupPlan& plan, const std::string& fiscal_year_id,
                                     const std::string& now) {
  const std::string template_id = plan.chart ? plan.chart->selection.template_id : std::string(kStarterChartTemplateId);
  if (auto r = sql::execute(db,
                            "INSERT INTO local_tenant_profiles (tenant_id, display_name, organization_form, address, "
                            "postal_code, locality, country, base_currency, setup_status, created_at, updated_at) "
                            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'CHF', ?8, ?9, ?9) "
                            "ON CONFLICT(tenant_id) DO UPDATE SET display_name = excluded.display_name, "
                            "organization_form = excluded.organization_form, address = excluded.address, "
                            "postal_code = excluded.postal_code, locality = excluded.locality, "
                            "country = excluded.country, base_currency = excluded.base_currency, "
                            "setup_status = excluded.setup_status, updated_at = excluded.updated_at",
                            plan.tenant_id, plan.display_name, plan.organization_form, plan.address, plan.postal_code,
                            plan.locality, plan.country, plan.setup_status, now);
      !r)
    return std::unexpected(r.error());
  if (auto r = sql::execute(db,
                            "INSERT INTO local_tenant_setup (tenant_id, chart_template_id, vat_status, opening_route, "
                            "setup_status, created_at, updated_at) VALUES (?1, ?2, 'not_liable', ?3, ?4, ?5, ?5) "
                            "ON CONFLICT(tenant_id) DO UPDATE SET chart_template_id = excluded.chart_template_id, "
                            "vat_status = excluded.vat_status, opening_route = excluded.opening_route, "
                            "setup_status = excluded.setup_status, updated_at = excluded.updated_at",
                            plan.tenant_id, template_id, plan.opening_route, plan.setup_status, now);
      !r)
    return std::unexpected(r.error());
  if (auto r = sql::execute(db,
                            "INSERT INTO local_tenant_fiscal_years (fiscal_year_id, tenant_id, starts_on, ends_on, "
                            "status, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, 'open', ?5, ?5)",
                            fiscal_year_id, plan.tenant_id, plan.starts_on, plan.ends_on, now);
      !r)
    return std::unexpected(r.error());
  if (auto r = set_active_fiscal_year(db, plan.tenant_id, fiscal_year_id, now); !r) return std::unexpected(r.error());
  if (auto r = sql::execute(db,
                            "INSERT INTO local_accounting_profiles (tenant_id, fiscal_year_id, accounting_method, "
                            "profile_version, approval_state, created_at, updated_at) "
                            "VALUES (?1, ?2, ?3, 1, 'approved', ?4, ?4)",
                            plan.tenant_id, fiscal_year_id, plan.accounting_method, now);
      !r)
    return std::unexpected(r.error());
  return {};
}

Outcome<void> write_chart_context(sql::Connection& db, const SetupPlan& plan, const std::string& fiscal_year_id,
                                  const std::string& chart_version_id, const std::string& now) {
  if (auto r = sql::execute(db,
                            "INSERT INTO local_fiscal_year_chart_configurations (tenant_id, fiscal_year_id, "
                            "chart_version_id, confirmed_by, confirmed_at, updated_by, updated_at) "
                            "VALUES (?1, ?2, ?3, 'system', ?4, 'system', ?4)",
                            plan.tenant_id, fiscal_year_id, chart_version_id, now);
      !r)
    return std::unexpected(r.error());
  return {};
}

bool is_constraint_failure(const sql::Error& e) { return (e.code & 0xff) == SQLITE_CONSTRAINT; }

// The first text column of every row, in the query's order.
template <class... A>
Outcome<std::vector<std::string>> query_texts(sql::Connection& db, std::string_view text, A&&... args) {
  auto st = db.prepare(text);
  if (!st) return std::unexpected(st.error());
  st->bind_all(std::forward<A>(args)...);
  auto out = sql::read_column<std::string>(*st);
  if (!out) return std::unexpected(out.error());
  return std::move(*out);
}

// A chart listing before set-up gives the tenant the starter accounts in a
// chart version of its own. The template path replaces them: inside the
// set-up transaction, every such account and version that nothing refers to
// is removed; one that is referenced refuses set-up. Accounts the tenant has
// in any other version refuse it too, since the template's numbers would
// collide with them.
Outcome<void> remove_unreferenced_starter_chart(sql::Connection& db, const SetupPlan& plan) {
  auto version_ids = query_texts(db,
                                 "SELECT chart_version_id FROM local_chart_versions WHERE tenant_id = ?1 "
                                 "AND source = 'local_starter_chart' ORDER BY chart_version_id",
                                 plan.tenant_id);
  if (!version_ids) return fail(std::move(version_ids.error()));
  for (const std::string& version_id : *version_ids) {
    // Row by row, so that a referenced account stops at once with its own
    // constraint failure instead of a raw database text.
    auto account_ids = query_texts(
        db, "SELECT id FROM local_accounting_accounts WHERE tenant_id = ?1 AND chart_version_id = ?2 ORDER BY id",
        plan.tenant_id, version_id);
    if (!account_ids) return fail(std::move(account_ids.error()));
    for (const std::string& account_id : *account_ids) {
      auto removed = sql::execute(db, "DELETE FROM local_accounting_accounts WHERE tenant_id = ?1 AND id = ?2",
                                  plan.tenant_id, account_id);
      if (!removed) {
        if (is_constraint_failure(removed.error())) return fail(kStarterChartInUseText);
        return std::unexpected(removed.error());
      }
    }
    auto removed = sql::execute(db, "DELETE FROM local_chart_versions WHERE tenant_id = ?1 AND chart_version_id = ?2",
                                plan.tenant_id, version_id);
    if (!removed) {
      if (is_constraint_failure(removed.error())) return fail(kStarterChartInUseText);
      return std::unexpected(removed.error());
    }
  }
  auto remaining =
      sql::query_int64(db, "SELECT EXISTS(SELECT 1 FROM local_accounting_accounts WHERE tenant_id = ?1)", plan.tenant_id);
  if (!remaining) return std::unexpected(remaining.error());
  if (*remaining != 0) return fail(kStarterChartInUseText);
  return {};
}

// The template path's chart: its own version, the validated accounts, the
// year's defaults for the chart's default accounts and the stored selection.
Outcome<void> write_template_chart(sql::Connection& db, const SetupPlan& plan, const std::string& fiscal_year_id,
                                   const std::string& now) {
  const chart::ResolvedChart& resolved = *plan.chart;
  const std::string version_id = new_uuid_v4();
  if (auto r = sql::execute(db,
                            "INSERT INTO local_chart_versions (chart_version_id, tenant_id, source, created_by, "
                            "created_at, updated_by, updated_at, variant_id, source_version) "
                            "VALUES (?1, ?2, 'desktop_catalog', ?3, ?4, ?3, ?4, ?5, ?6)",
                            version_id, plan.tenant_id, plan.user_id, now, resolved.selection.template_id,
                            resolved.selection.template_version);
      !r)
    return std::unexpected(r.error());
  auto insert = db.prepare(
      "INSERT INTO local_accounting_accounts (id, tenant_id, chart_version_id, number, name, kind, is_active, "
      "is_directly_bookable, is_standard, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1, ?7, 1, ?8, ?8)");
  if (!insert) return std::unexpected(insert.error());
  for (const chart::ChartAccount& account : plan.accounts) {
    if (auto r = insert->reset(); !r) return std::unexpected(r.error());
    insert->bind_all(new_uuid_v4(), plan.tenant_id, version_id, account.number, account.name, account.kind,
                     account.directly_bookable ? 1 : 0, now);
    if (auto r = insert->run(); !r) return std::unexpected(r.error());
  }
  if (auto r = write_chart_context(db, plan, fiscal_year_id, version_id, now); !r) return r;

  for (const chart::ChartDefault& d : resolved.defaults) {
    const std::string missing_account =
        "Die Kontenplanvorlage enthält kein gültiges Standardkonto für " + d.default_key + ".";
    auto role_key = required_role_for_default_key(d.default_key);
    if (!role_key || *role_key != d.role_key) return fail(missing_account);
    auto account = sql::query_optional_text(db,
                                            "SELECT id FROM local_accounting_accounts WHERE tenant_id = ?1 "
                                            "AND chart_version_id = ?2 AND number = ?3 "
                                            "AND is_active = 1 AND is_directly_bookable = 1",
                                            plan.tenant_id, version_id, d.account_number);
    if (!account) return std::unexpected(account.error());
    if (!*account) return fail(missing_account);
    auto role = sql::query_optional_text(db, "SELECT role_id FROM account_roles WHERE role_key = ?1 AND is_active = 1",
                                         d.role_key);
    if (!role) return std::unexpected(role.error());
    if (!*role) return fail("Die erforderliche Kontorolle " + d.role_key + " ist nicht verfügbar.");
    if (auto r = sql::execute(db,
                              "INSERT INTO account_role_assignments (assignment_id, tenant_id, fiscal_year_id, "
                              "chart_version_id, account_id, role_id, source, created_by, created_at, updated_by, "
                              "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'desktop_catalog', ?7, ?8, ?7, ?8)",
                              new_uuid_v4(), plan.tenant_id, fiscal_year_id, version_id, **account, **role,
                              plan.user_id, now);
        !r)
      return std::unexpected(r.error());
    if (auto r = sql::execute(db,
                              "INSERT INTO local_tenant_fiscal_year_account_defaults (tenant_id, fiscal_year_id, "
                              "default_key, account_id, created_by, created_at, updated_by, updated_at) "
                              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?5, ?6)",
                              plan.tenant_id, fiscal_year_id, d.default_key, **account, plan.user_id, now);
        !r)
      return std::unexpected(r.error());
  }

  if (auto r = assign_method_accounts(db, plan.tenant_id, fiscal_year_id, version_id, plan.accounting_method,
                                     plan.organization_form, false, "desktop_catalog");
      !r)
    return fail(std::move(r.error()));

  if (auto r = sql::execute(db,
                            "INSERT INTO local_chart_template_selections (chart_version_id,tenant_id,template_id,"
                            "template_version,selection_json,resolved_json,created_by,created_at) "
                            "VALUES (?1,?2,?3,?4,?5,?6,?7,?8)",
                            version_id, plan.tenant_id, resolved.selection.template_id,
                            resolved.selection.template_version, chart::write_json(resolved.selection),
                            chart::write_json(resolved), plan.user_id, now);
      !r)
    return std::unexpected(r.error());
  return {};
}

Outcome<void> write_starter_chart(sql::Connection& db, const SetupPlan& plan, const std::string& fiscal_year_id,
                                  const std::string& now) {
  auto version = ensure_chart_version(db, plan.tenant_id, "local_setup", "system");
  if (!version) return fail(std::move(version.error()));
  if (auto r = insert_starter_chart_accounts(db, plan.tenant_id, *version, now); !r)
    return fail(std::move(r.error()));
  // The year needs its chart context, or neither its configuration check nor
  // the account commands find the chart the year books on.
  if (auto r = write_chart_context(db, plan, fiscal_year_id, *version, now); !r) return r;
  if (auto r = assign_system_default_accounts(db, plan.tenant_id, fiscal_year_id, *version, "starter_template"); !r)
    return r;
  return assign_method_accounts(db, plan.tenant_id, fiscal_year_id, *version, plan.accounting_method,
                                plan.organization_form, true, "starter_template");
}

Outcome<void> write_audit(sql::Connection& db, const SetupPlan& plan, const std::string& fiscal_year_id) {
  const std::string chart_detail = plan.chart ? plan.chart->selection.template_id + "@" +
                                                    plan.chart->selection.template_version
                                              : std::string("starter_template");
  const std::array<std::pair<const char*, std::optional<std::string>>, 3> events{{
      {"tenant_profile_updated", std::nullopt},
      {"tenant_accounting_setup_updated", plan.accounting_method},
      {"chart_catalog_initialized", chart_detail},
  }};
  for (const auto& [action, detail] : events) {
    FiscalYearAuditEvent event;
    event.tenant_id = plan.tenant_id;
    event.fiscal_year_id = fiscal_year_id;
    event.actor_id = plan.user_id;
    event.action = action;
    event.detail = detail;
    if (action == std::string_view("tenant_profile_updated")) {
      event.starts_on = plan.starts_on;
      event.ends_on = plan.ends_on;
    }
    if (auto r = insert_fiscal_year_audit_event(db, event); !r) return fail(std::move(r.error()));
  }
  return {};
}

}  // namespace

bool is_organization_form(std::string_view form) {
  return std::ranges::find(kOrganizationForms, form) != kOrganizationForms.end();
}

std::string_view normalized_organization_form(std::string_view form) {
  return form == "individual" ? std::string_view("sole_proprietorship") : form;
}

Outcome<TenantSetupStatus> initialize_tenant_setup(const Session& session,
                                                   const InitializeLocalTenantSetupInput& request) {
  auto& db = session.db();
  if (std::ranges::find(session.workspace.tenant().accounting_permissions, kPermissionReview) ==
      session.workspace.tenant().accounting_permissions.end())
    return fail(kReviewPermissionRequiredText);
  auto plan = plan_setup(session, request);
  if (!plan) return fail(std::move(plan.error()));

  const std::string now = unix_seconds_text();
  const std::string fiscal_year_id = new_uuid_v4();
  auto tx = sql::Transaction::begin(db);
  if (!tx) return std::unexpected(tx.error());
  if (plan->chart) {
    if (auto r = remove_unreferenced_starter_chart(db, *plan); !r) return fail(std::move(r.error()));
  }
  if (auto r = write_profile_and_year(db, *plan, fiscal_year_id, now); !r) return fail(std::move(r.error()));
  auto chart = plan->chart ? write_template_chart(db, *plan, fiscal_year_id, now)
                           : write_starter_chart(db, *plan, fiscal_year_id, now);
  if (!chart) return fail(std::move(chart.error()));
  if (auto r = write_audit(db, *plan, fiscal_year_id); !r) return fail(std::move(r.error()));
  if (auto r = tx->commit(); !r) return std::unexpected(r.error());
  return tenant::load_tenant_setup_status(db, session.tenant_id());
}

}  // namespace vt
