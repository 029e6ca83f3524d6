// The first set-up of a tenant: profile, accounting setup, first fiscal year
// and chart, either the built-in starter chart or a chart template, all in
// one transaction. A tenant is set up exactly once; books are never
// overwritten.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "authorization/session.h"
#include "chart_catalog_data/chart_records.h"
#include "shared/decode.h"
#include "shared/failure.h"
#include "shared/sqlite.h"
#include "tenant/setup_status.h"

namespace vt {

inline constexpr const char* kReviewPermissionRequiredText = "Für diese Aktion fehlt die Prüfberechtigung.";
inline constexpr const char* kTenantNameRequiredText = "Der Name des Mandanten ist erforderlich.";
inline constexpr const char* kOrganizationFormUnsupportedText =
    "Die ausgewählte Organisationsform wird lokal nicht unterstützt.";
inline constexpr const char* kOpeningRouteUnsupportedText = "Der gewählte Eröffnungsweg wird lokal nicht unterstützt.";
inline constexpr const char* kTenantAlreadySetUpText = "Der Mandant ist bereits eingerichtet.";
inline constexpr const char* kTenantHasFiscalYearsText =
    "Der Mandant hat bereits Geschäftsjahre; die Einrichtung kann nicht neu gestartet werden.";
inline constexpr const char* kTemplateDoesNotFitText =
    "Die Vorlage muss zur Rechtsform und Buchhaltungsart des bestehenden Mandanten passen.";
inline constexpr const char* kTemplateAlreadyStoredText = "Dieser Kontenplan hat bereits eine gespeicherte Vorlage.";
inline constexpr const char* kStarterChartInUseText =
    "Die Kontenplanvorlage kann nicht übernommen werden, weil bereits Daten auf Konten des Startkontenplans "
    "verweisen.";

// The two opening routes.
inline constexpr std::string_view kOpeningBalancesPending = "opening_balances_pending";
inline constexpr std::string_view kNoOpeningBalances = "no_opening_balances";

// The template id recorded for tenants set up with the built-in starter chart.
inline constexpr std::string_view kStarterChartTemplateId = "swiss_kmu_standard_v1";

// "sole_proprietorship", "individual", "partnership", "gmbh", "ag",
// "association", "household" (exact).
bool is_organization_form(std::string_view form);
// "individual" counts as "sole_proprietorship"; every other text unchanged.
std::string_view normalized_organization_form(std::string_view form);

// The wizard's profile, fiscal-year and chart choices.
struct LocalTenantSetupInput {
  std::optional<std::string> display_name;  // absent or null: the tenant's name in the authorization
  std::string organization_form;
  std::optional<std::string> address;
  std::optional<std::string> postal_code;
  std::optional<std::string> locality;
  std::optional<std::string> country;
  std::string starts_on;
  std::string ends_on;
  std::string opening_route;
  std::optional<std::string> chart_template_id;  // informational; must match a selection's template

  static constexpr auto decoding() {
    using decode::field;
    return decode::record<LocalTenantSetupInput>(
        "LocalTenantSetupInput", decode::UnknownKeys::Ignore, field("displayName", &LocalTenantSetupInput::display_name),
        field("organizationForm", &LocalTenantSetupInput::organization_form),
        field("address", &LocalTenantSetupInput::address), field("postalCode", &LocalTenantSetupInput::postal_code),
        field("locality", &LocalTenantSetupInput::locality), field("country", &LocalTenantSetupInput::country),
        field("startsOn", &LocalTenantSetupInput::starts_on), field("endsOn", &LocalTenantSetupInput::ends_on),
        field("openingRoute", &LocalTenantSetupInput::opening_route),
        field("chartTemplateId", &LocalTenantSetupInput::chart_template_id));
  }
};

struct InitializeLocalTenantSetupInput {
  LocalTenantSetupInput input;
  std::string accounting_method;
  std::optional<chart::ChartSelection> chart_selection;  // absent or null: the starter chart
  std::optional<std::vector<chart::ChartAccount>> chart_accounts;  // used only with a selection

  static constexpr auto decoding() {
    using decode::field;
    return decode::record<InitializeLocalTenantSetupInput>(
        "InitializeLocalTenantSetupInput", decode::UnknownKeys::Ignore,
        field("input", &InitializeLocalTenantSetupInput::input),
        field("accountingMethod", &InitializeLocalTenantSetupInput::accounting_method),
        field("chartSelection", &InitializeLocalTenantSetupInput::chart_selection),
        field("chartAccounts", &InitializeLocalTenantSetupInput::chart_accounts));
  }
};

// The set-up state and saved wizard fields (see tenant/setup_status.h).
using tenant::TenantSetupStatus;

// The whole set-up for the verified user (who must hold review). Every input
// check runs before the transaction; on any failure nothing stays written.
// Beside the chart's own defaults the first year gets the roles and defaults
// its method's commands test (accounts/method_accounts.h).
Outcome<TenantSetupStatus> initialize_tenant_setup(const Session& session,
                                                   const InitializeLocalTenantSetupInput& request);

}  // namespace vt
