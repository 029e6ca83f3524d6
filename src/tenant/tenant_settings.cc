#include "tenant/tenant_settings.h"

#include <algorithm>

#include "shared/text_rules.h"
#include "shared/accounting_error.h"
#include <nlohmann/json.hpp>

#include "shared/encode.h"
#include "authorization/requirements.h"
#include "fiscal_years/accounting_method_guards.h"
#include "chart_catalog_data/legal_form_methods.h"
#include "chart_catalog_persistence/chart_adoption.h"
#include "fiscal_years/accounting_method.h"
#include "fiscal_years/fiscal_year.h"
#include "shared/time.h"
#include "tenant/tenant_setup.h"

namespace vt {
namespace {

using Json = nlohmann::ordered_json;

bool may_review(const Session& session) {
  const auto& granted = session.workspace.tenant().accounting_permissions;
  return std::ranges::find(granted, kPermissionReview) != granted.end();
}

std::optional<std::string> trimmed_or_null(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto t = trim_unicode_white_space(*text);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

// The active year, which must be the tenant's and open.
Outcome<TenantFiscalYear> open_active_year(sql::Connection& db, std::string_view tenant_id) {
  if (auto r = require_open_active_fiscal_year(db, tenant_id); !r) return fail(std::move(r.error()));
  auto year = load_active_fiscal_year(db, tenant_id);
  if (!year) return fail(std::move(year.error()));
  if (!*year) return fail(AccountingError::FiscalYearAssignmentRequired);
  return std::move(**year);
}

Outcome<bool> profile_exists(sql::Connection& db, std::string_view tenant_id) {
  auto found = sql::query_int64(db, "SELECT EXISTS(SELECT 1 FROM local_tenant_profiles WHERE tenant_id = ?1)",
                                tenant_id);
  if (!found) return std::unexpected(found.error());
  return *found != 0;
}

}  // namespace

Outcome<Json> load_tenant_settings(const Session& session) {
  auto& db = session.db();
  Json out;
  out["tenantId"] = session.tenant_id();
  out["displayName"] = session.workspace.tenant().display_name.empty() ? session.tenant_id() : session.workspace.tenant().display_name;
  for (const char* key : {"organizationForm", "address", "postalCode", "locality", "country", "baseCurrency",
                          "vatStatus", "chartTemplateId", "openingRoute"})
    out[key] = nullptr;
  out["setupStatus"] = std::string(tenant::kSetupNotStarted);
  out["fiscalYearId"] = nullptr;
  out["accountingMethod"] = nullptr;
  out["canEdit"] = may_review(session);

  auto st = db.prepare(
      "SELECT p.display_name, p.organization_form, p.address, p.postal_code, p.locality, p.country, "
      "p.base_currency, s.vat_status, s.chart_template_id, s.opening_route "
      "FROM local_tenant_profiles p LEFT JOIN local_tenant_setup s ON s.tenant_id = p.tenant_id "
      "WHERE p.tenant_id = ?1");
  if (!st) return std::unexpected(st.error());
  st->bind_all(session.tenant_id());
  auto has = st->step();
  if (!has) return std::unexpected(has.error());
  if (*has) {
    auto name = sql::text_column(*st, 0);
    if (!name) return std::unexpected(name.error());
    out["displayName"] = std::move(*name);
    const char* keys[] = {"organizationForm", "address",   "postalCode",      "locality",    "country",
                          "baseCurrency",     "vatStatus", "chartTemplateId", "openingRoute"};
    for (int i = 0; i < 9; ++i) {
      auto value = sql::nullable_text_column(*st, i + 1);
      if (!value) return std::unexpected(value.error());
      out[keys[i]] = decode::Encoder<std::optional<std::string>>::write(*value);
    }
  }
  auto status = tenant::load_tenant_setup_status(db, session.tenant_id());
  if (!status) return fail(std::move(status.error()));
  out["setupStatus"] = status->setup_status;
  out["accountingMethod"] = decode::Encoder<std::optional<std::string>>::write(status->accounting_method);
  auto year = load_active_fiscal_year(db, session.tenant_id());
  if (!year) return fail(std::move(year.error()));
  if (*year) out["fiscalYearId"] = (*year)->fiscal_year_id;
  // Keep the key order of the record: the year comes before the method.
  Json ordered;
  for (const char* key : {"tenantId", "displayName", "organizationForm", "address", "postalCode", "locality",
                          "country", "baseCurrency", "vatStatus", "chartTemplateId", "openingRoute", "setupStatus",
                          "fiscalYearId", "accountingMethod", "canEdit"})
    ordered[key] = out[key];
  return ordered;
}

Outcome<Json> update_tenant_profile(const Session& session, const UpdateLocalTenantProfileInput& input) {
  auto& db = session.db();
  if (!may_review(session)) return fail(kReviewPermissionRequiredText);
  const std::string display_name(trim_unicode_white_space(input.display_name));
  if (display_name.empty()) return fail(kTenantNameRequiredText);
  auto exists = profile_exists(db, session.tenant_id());
  if (!exists) return fail(std::move(exists.error()));
  if (!*exists) return fail(kTenantNotSetUpText);
  auto year = load_active_fiscal_year(db, session.tenant_id());
  if (!year) return fail(std::move(year.error()));
  if (!*year) return fail(kNoValidFiscalYearText);

  const std::string now = unix_seconds_text();
  auto tx = sql::Transaction::begin(db);
  if (!tx) return std::unexpected(tx.error());
  if (auto r = sql::execute(db,
                            "UPDATE local_tenant_profiles SET display_name = ?2, address = ?3, postal_code = ?4, "
                            "locality = ?5, country = ?6, updated_at = ?7 WHERE tenant_id = ?1",
                            session.tenant_id(), display_name, trimmed_or_null(input.address),
                            trimmed_or_null(input.postal_code), trimmed_or_null(input.locality),
                            trimmed_or_null(input.country), now);
      !r)
    return std::unexpected(r.error());
  FiscalYearAuditEvent event;
  event.tenant_id = session.tenant_id();
  event.fiscal_year_id = (*year)->fiscal_year_id;
  event.actor_id = session.user_id();
  event.action = "tenant_profile_updated";
  if (auto r = insert_fiscal_year_audit_event(db, event); !r) return fail(std::move(r.error()));
  if (auto r = tx->commit(); !r) return std::unexpected(r.error());
  return load_tenant_settings(session);
}

Outcome<bool> fiscal_year_holds_bookings(sql::Connection& db, std::string_view tenant_id,
                                         std::string_view fiscal_year_id) {
  auto found = sql::query_int64(
      db,
      "SELECT EXISTS(SELECT 1 FROM local_accounting_journal_entries WHERE tenant_id = ?1 AND fiscal_year_id = ?2 "
      "AND status IN ('posted', 'reversed')) "
      "OR EXISTS(SELECT 1 FROM local_income_expense_method_records WHERE tenant_id = ?1 AND fiscal_year_id = ?2) "
      "OR EXISTS(SELECT 1 FROM local_cash_book_method_records WHERE tenant_id = ?1 AND fiscal_year_id = ?2) "
      "OR EXISTS(SELECT 1 FROM local_supplier_open_items WHERE tenant_id = ?1 AND fiscal_year_id = ?2)",
      tenant_id, fiscal_year_id);
  if (!found) return std::unexpected(found.error());
  return *found != 0;
}

Outcome<Json> update_tenant_accounting_setup(const Session& session,
                                             const UpdateLocalTenantAccountingSetupInput& input) {
  auto& db = session.db();
  if (!may_review(session)) return fail(kReviewPermissionRequiredText);
  if (auto r = validate_accounting_method(input.accounting_method); !r) return fail(r.error());
  auto year = open_active_year(db, session.tenant_id());
  if (!year) return fail(std::move(year.error()));
  auto current = tenant::load_tenant_setup_status(db, session.tenant_id());
  if (!current) return fail(std::move(current.error()));
  if (current->accounting_method == input.accounting_method) return load_tenant_settings(session);
  auto form = sql::query_optional_text(db, "SELECT organization_form FROM local_tenant_profiles WHERE tenant_id = ?1",
                                       session.tenant_id());
  if (!form) return std::unexpected(form.error());
  if (*form && !chart::method_allowed_for_organization_form(**form, input.accounting_method))
    return fail(chart::kCorporationNeedsFullBookkeepingText);
  if (auto r = ensure_method_matches_chart_template(db, session.tenant_id(), year->fiscal_year_id,
                                                            input.accounting_method);
      !r)
    return fail(r.error());
  auto booked = fiscal_year_holds_bookings(db, session.tenant_id(), year->fiscal_year_id);
  if (!booked) return fail(std::move(booked.error()));
  if (*booked) return fail(kMethodFixedByBookingsText);

  const std::string now = unix_seconds_text();
  auto tx = sql::Transaction::begin(db);
  if (!tx) return std::unexpected(tx.error());
  auto changed = sql::execute(db,
                              "UPDATE local_accounting_profiles SET accounting_method = ?4, updated_at = ?5 "
                              "WHERE tenant_id = ?1 AND fiscal_year_id = ?2 AND profile_version = ?3",
                              session.tenant_id(), year->fiscal_year_id, 1, input.accounting_method, now);
  if (!changed) return std::unexpected(changed.error());
  if (*changed != 1) return fail(AccountingError::AccountingProfileConfigurationRequired);
  FiscalYearAuditEvent event;
  event.tenant_id = session.tenant_id();
  event.fiscal_year_id = year->fiscal_year_id;
  event.actor_id = session.user_id();
  event.action = "tenant_accounting_setup_updated";
  event.detail = input.accounting_method;
  if (auto r = insert_fiscal_year_audit_event(db, event); !r) return fail(std::move(r.error()));
  if (auto r = tx->commit(); !r) return std::unexpected(r.error());
  return load_tenant_settings(session);
}

}  // namespace vt
