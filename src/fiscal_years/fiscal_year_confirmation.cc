#include "fiscal_years/fiscal_year_confirmation.h"

#include "chart_catalog_data/legal_form_methods.h"
#include "shared/text_rules.h"
#include "fiscal_years/chart_template_binding.h"
#include "shared/accounting_error.h"
#include "fiscal_years/fiscal_year.h"
#include "shared/time.h"
#include "fiscal_years/accounting_method.h"

namespace vt {

namespace {

constexpr const char* kMethodActorMissingText = "Der Akteur für die Buchhaltungsart fehlt.";
constexpr const char* kChartActorMissingText = "Der Akteur für den Kontenplan fehlt.";
constexpr const char* kActiveMethodText =
    "Die Buchhaltungsart eines aktiven Geschäftsjahres kann nicht über den Einrichtungsentwurf geändert werden.";
constexpr const char* kActiveChartText =
    "Der Kontenplankontext eines aktiven Geschäftsjahres kann nicht über den Einrichtungsentwurf geändert werden.";
constexpr const char* kForeignChartVersionText = "Die Kontenplanversion gehört nicht zum aktiven Mandanten.";
constexpr const char* kTemplateMethodMismatchText =
    "Kontenplanvorlage und Buchhaltungsart des Geschäftsjahres passen nicht zusammen.";

// The year must be the tenant's, exactly "open" and not the active year.
Outcome<void> require_draft(sql::Connection& db, std::string_view tenant_id, std::string_view fiscal_year_id,
                            const char* active_text) {
  auto status = sql::query_optional_text(
      db, "SELECT status FROM local_tenant_fiscal_years WHERE tenant_id = ?1 AND fiscal_year_id = ?2", tenant_id,
      fiscal_year_id);
  if (!status) return std::unexpected(status.error());
  if (!*status || **status != kFiscalYearOpen) return std::unexpected(std::string(kNotOpenDraftText));
  auto active = sql::query_int64(
      db, "SELECT EXISTS(SELECT 1 FROM local_active_fiscal_years WHERE tenant_id = ?1 AND fiscal_year_id = ?2)",
      tenant_id, fiscal_year_id);
  if (!active) return std::unexpected(active.error());
  if (*active != 0) return std::unexpected(std::string(active_text));
  return {};
}

}  // namespace

Outcome<void> confirm_fiscal_year_accounting_method(sql::Connection& db, std::string_view tenant_id,
                                                    std::string_view fiscal_year_id, std::string_view accounting_method,
                                                    std::string_view actor_id) {
  if (auto valid = validate_accounting_method(accounting_method); !valid) return valid;
  if (auto bound = ensure_method_matches_chart_template(db, tenant_id, fiscal_year_id, accounting_method);
      !bound) {
    return bound;
  }
  if (trim_unicode_white_space(actor_id).empty()) return std::unexpected(std::string(kMethodActorMissingText));

  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return std::unexpected(tx.error());
  if (auto draft = require_draft(db, tenant_id, fiscal_year_id, kActiveMethodText); !draft) return draft;
  // A company's later year keeps double-entry books as its first did.
  auto form = sql::query_optional_text(db, "SELECT organization_form FROM local_tenant_profiles WHERE tenant_id = ?1",
                                       tenant_id);
  if (!form) return std::unexpected(form.error());
  if (*form && !chart::method_allowed_for_organization_form(**form, accounting_method))
    return std::unexpected(std::string(chart::kCorporationNeedsFullBookkeepingText));

  const std::string now = unix_seconds_text();
  auto upsert = sql::execute(db,
                             "INSERT INTO local_accounting_profiles (tenant_id, fiscal_year_id, accounting_method, "
                             "profile_version, approval_state, created_at, updated_at) "
                             "VALUES (?1, ?2, ?3, 1, 'approved', ?4, ?4) "
                             "ON CONFLICT(tenant_id, fiscal_year_id) DO UPDATE SET "
                             "accounting_method = excluded.accounting_method, updated_at = excluded.updated_at",
                             tenant_id, fiscal_year_id, accounting_method, now);
  if (!upsert) return std::unexpected(upsert.error());
  if (auto audit = insert_fiscal_year_audit_event(
          db, {std::string(tenant_id), std::string(fiscal_year_id), std::string(actor_id),
               "accounting_method_confirmed", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
               std::string(accounting_method)});
      !audit) {
    return audit;
  }
  if (auto done = tx->commit(); !done) return std::unexpected(done.error());
  return {};
}

Outcome<void> confirm_fiscal_year_chart_context(sql::Connection& db, std::string_view tenant_id,
                                                std::string_view fiscal_year_id, std::string_view chart_version_id,
                                                std::string_view actor_id) {
  const auto trimmed_actor = trim_unicode_white_space(actor_id);
  if (trimmed_actor.empty()) return std::unexpected(std::string(kChartActorMissingText));

  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return std::unexpected(tx.error());
  if (auto draft = require_draft(db, tenant_id, fiscal_year_id, kActiveChartText); !draft) return draft;

  auto owned = sql::query_int64(
      db, "SELECT EXISTS(SELECT 1 FROM local_chart_versions WHERE tenant_id = ?1 AND chart_version_id = ?2)",
      tenant_id, chart_version_id);
  if (!owned) return std::unexpected(owned.error());
  if (*owned == 0) return std::unexpected(std::string(kForeignChartVersionText));

  auto chart = load_resolved_chart(db, tenant_id, chart_version_id);
  if (!chart) return std::unexpected(std::move(chart.error()));
  if (*chart) {
    auto st = db.prepare("SELECT accounting_method FROM local_accounting_profiles WHERE tenant_id=?1 AND fiscal_year_id=?2");
    if (!st) return std::unexpected(st.error());
    st->bind_all(tenant_id, fiscal_year_id);
    auto row = st->step();
    if (!row) return std::unexpected(row.error());
    if (*row) {
      auto method = sql::nullable_text_column(*st, 0);
      if (!method) return std::unexpected(method.error());
      if (*method && **method != (*chart)->selection.accounting_method)
        return std::unexpected(std::string(kTemplateMethodMismatchText));
    }
  }

  const std::string now = unix_seconds_text();
  auto upsert = sql::execute(db,
                             "INSERT INTO local_fiscal_year_chart_configurations (tenant_id, fiscal_year_id, "
                             "chart_version_id, confirmed_by, confirmed_at, updated_by, updated_at) "
                             "VALUES (?1, ?2, ?3, ?4, ?5, ?4, ?5) "
                             "ON CONFLICT(tenant_id, fiscal_year_id) DO UPDATE SET "
                             "chart_version_id = excluded.chart_version_id, confirmed_by = excluded.confirmed_by, "
                             "confirmed_at = excluded.confirmed_at, updated_by = excluded.updated_by, "
                             "updated_at = excluded.updated_at",
                             tenant_id, fiscal_year_id, chart_version_id, trimmed_actor, now);
  if (!upsert) return std::unexpected(upsert.error());
  if (auto audit = insert_fiscal_year_audit_event(
          db, {std::string(tenant_id), std::string(fiscal_year_id), std::string(actor_id), "chart_context_confirmed",
               std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::string(chart_version_id)});
      !audit) {
    return audit;
  }
  if (auto done = tx->commit(); !done) return std::unexpected(done.error());
  return {};
}

}  // namespace vt
