#include "fiscal_years/fiscal_year_configuration_copy.h"

#include <optional>
#include <utility>
#include <vector>

#include "fiscal_years/account_default_keys.h"
#include "shared/text_rules.h"
#include "fiscal_years/fiscal_year_activation.h"
#include "fiscal_years/fiscal_year.h"
#include "shared/time.h"
#include "shared/uuid.h"

namespace vt {

namespace {

constexpr const char* kCopyActorMissingText = "Der Akteur für die Konfigurationsübernahme fehlt.";
constexpr const char* kSameYearsText = "Die Quell- und Zielgeschäftsjahre müssen verschieden sein.";
constexpr const char* kTargetNotDraftText =
    "Das Zielgeschäftsjahr ist kein offener Konfigurationsentwurf dieses Mandanten.";
constexpr const char* kTargetActiveText =
    "Die Konfiguration eines aktiven Geschäftsjahres kann nicht durch eine Übernahme ersetzt werden.";
constexpr const char* kSourceChartMissingText = "Für das Quellgeschäftsjahr fehlt ein bestätigter Kontenplankontext.";
constexpr const char* kChartsIncompatibleText = "Die Kontenplanversionen von Quelle und Ziel sind nicht kompatibel.";
constexpr const char* kTargetConfiguredText =
    "Das Zielgeschäftsjahr enthält bereits eine Rollen- oder Standardkontenkonfiguration.";
constexpr const char* kSourceRolesInvalidText = "Die Rollen des Quellgeschäftsjahres sind nicht vollständig gültig.";
constexpr const char* kRoleAccountInvalidText =
    "Eine Rollenreferenz des Quellgeschäftsjahres zeigt auf kein aktives, direkt buchbares Konto des bestätigten "
    "Kontenplans.";
constexpr const char* kDefaultWithoutRoleText = "Ein Standardkonto des Quellgeschäftsjahres hat keine zulässige Rolle.";
constexpr const char* kSourceIncompleteText =
    "Das Quellgeschäftsjahr ist selbst nicht vollständig konfiguriert (es fehlen Kontorollen oder Standardkonten); "
    "seine Konfiguration kann nicht übernommen werden.";
constexpr const char* kDefaultInvalidText = "Ein Standardkonto des Quellgeschäftsjahres ist nicht gültig.";

using Pairs = std::vector<std::pair<std::string, std::string>>;

sql::Result<Pairs> read_pairs(sql::Connection& db, std::string_view query, std::string_view a, std::string_view b,
                              std::optional<std::string_view> c = std::nullopt) {
  auto st = db.prepare(query);
  if (!st) return std::unexpected(st.error());
  st->bind(1, a);
  st->bind(2, b);
  if (c) st->bind(3, *c);
  struct Pair {
    std::string first;
    std::string second;
    static constexpr auto columns() { return sql::columns(&Pair::first, &Pair::second); }
  };
  Pairs out;
  auto done = sql::for_each_row<Pair>(*st, [&](Pair row) {
    out.emplace_back(std::move(row.first), std::move(row.second));
  });
  if (!done) return std::unexpected(std::move(done.error()));
  return out;
}

// Whether the tenant's account is active, directly bookable and of `version`.
sql::Result<bool> account_bookable_in(sql::Connection& db, std::string_view tenant_id, std::string_view account_id,
                                      std::string_view version) {
  auto ok = sql::query_int64(db,
                             "SELECT EXISTS(SELECT 1 FROM local_accounting_accounts WHERE tenant_id = ?1 AND id = ?2 "
                             "AND chart_version_id = ?3 AND is_active = 1 AND is_directly_bookable = 1)",
                             tenant_id, account_id, version);
  if (!ok) return std::unexpected(ok.error());
  return *ok != 0;
}

constexpr const char* kInsertAssignment =
    "INSERT INTO account_role_assignments (assignment_id, tenant_id, fiscal_year_id, chart_version_id, account_id, "
    "role_id, source, created_by, created_at, updated_by, updated_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?8, ?9)";
constexpr const char* kInsertDefault =
    "INSERT INTO local_tenant_fiscal_year_account_defaults (tenant_id, fiscal_year_id, default_key, account_id, "
    "created_by, created_at, updated_by, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?5, ?6)";

}  // namespace

Outcome<void> copy_fiscal_year_configuration(sql::Connection& db, std::string_view tenant_id,
                                             std::string_view source_fiscal_year_id,
                                             std::string_view target_fiscal_year_id, std::string_view actor_id) {
  const auto actor = trim_unicode_white_space(actor_id);
  if (actor.empty()) return std::unexpected(std::string(kCopyActorMissingText));
  if (source_fiscal_year_id == target_fiscal_year_id) return std::unexpected(std::string(kSameYearsText));

  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return std::unexpected(tx.error());

  auto status = sql::query_optional_text(
      db, "SELECT status FROM local_tenant_fiscal_years WHERE tenant_id = ?1 AND fiscal_year_id = ?2", tenant_id,
      target_fiscal_year_id);
  if (!status) return std::unexpected(status.error());
  if (!*status || **status != kFiscalYearOpen) return std::unexpected(std::string(kTargetNotDraftText));
  auto active = sql::query_int64(
      db, "SELECT EXISTS(SELECT 1 FROM local_active_fiscal_years WHERE tenant_id = ?1 AND fiscal_year_id = ?2)",
      tenant_id, target_fiscal_year_id);
  if (!active) return std::unexpected(active.error());
  if (*active != 0) return std::unexpected(std::string(kTargetActiveText));

  constexpr const char* kVersionOf =
      "SELECT chart_version_id FROM local_fiscal_year_chart_configurations WHERE tenant_id = ?1 AND fiscal_year_id = ?2";
  auto source_version = sql::query_optional_text(db, kVersionOf, tenant_id, source_fiscal_year_id);
  if (!source_version) return std::unexpected(source_version.error());
  if (!*source_version) return std::unexpected(std::string(kSourceChartMissingText));
  auto target_version = sql::query_optional_text(db, kVersionOf, tenant_id, target_fiscal_year_id);
  if (!target_version) return std::unexpected(target_version.error());
  if (!*target_version || **target_version != **source_version) {
    return std::unexpected(std::string(kChartsIncompatibleText));
  }
  const std::string version = **source_version;

  auto configured = sql::query_int64(db,
                                     "SELECT EXISTS(SELECT 1 FROM account_role_assignments WHERE tenant_id = ?1 AND "
                                     "fiscal_year_id = ?2) OR EXISTS(SELECT 1 FROM "
                                     "local_tenant_fiscal_year_account_defaults WHERE tenant_id = ?1 AND "
                                     "fiscal_year_id = ?2)",
                                     tenant_id, target_fiscal_year_id);
  if (!configured) return std::unexpected(configured.error());
  if (*configured != 0) return std::unexpected(std::string(kTargetConfiguredText));

  auto assignments = read_pairs(db,
                                "SELECT assignment.account_id, assignment.role_id FROM account_role_assignments "
                                "assignment JOIN account_roles role ON role.role_id = assignment.role_id "
                                "WHERE assignment.tenant_id = ?1 AND assignment.fiscal_year_id = ?2 AND "
                                "assignment.chart_version_id = ?3 AND role.is_active = 1 "
                                "ORDER BY assignment.assignment_id",
                                tenant_id, source_fiscal_year_id, version);
  if (!assignments) return std::unexpected(assignments.error());
  auto all = sql::query_int64(
      db, "SELECT COUNT(*) FROM account_role_assignments WHERE tenant_id = ?1 AND fiscal_year_id = ?2", tenant_id,
      source_fiscal_year_id);
  if (!all) return std::unexpected(all.error());
  if (*all != static_cast<std::int64_t>(assignments->size())) {
    return std::unexpected(std::string(kSourceRolesInvalidText));
  }
  for (const auto& [account_id, role_id] : *assignments) {
    auto ok = account_bookable_in(db, tenant_id, account_id, version);
    if (!ok) return std::unexpected(ok.error());
    if (!*ok) return std::unexpected(std::string(kRoleAccountInvalidText));
  }

  auto defaults = read_pairs(db,
                             "SELECT default_key, account_id FROM local_tenant_fiscal_year_account_defaults "
                             "WHERE tenant_id = ?1 AND fiscal_year_id = ?2 ORDER BY default_key",
                             tenant_id, source_fiscal_year_id);
  if (!defaults) return std::unexpected(defaults.error());
  for (const auto& [default_key, account_id] : *defaults) {
    const auto role_key = required_role_for_default_key(default_key);
    if (!role_key) return std::unexpected(std::string(kDefaultWithoutRoleText));
    auto ok = sql::query_int64(db,
                               "SELECT EXISTS(SELECT 1 FROM local_accounting_accounts account WHERE "
                               "account.tenant_id = ?1 AND account.id = ?3 AND account.chart_version_id = ?4 AND "
                               "account.is_active = 1 AND account.is_directly_bookable = 1 AND EXISTS(SELECT 1 FROM "
                               "account_role_assignments assignment JOIN account_roles role ON role.role_id = "
                               "assignment.role_id WHERE assignment.tenant_id = ?1 AND assignment.fiscal_year_id = "
                               "?2 AND assignment.account_id = account.id AND assignment.chart_version_id = "
                               "account.chart_version_id AND role.is_active = 1 AND role.role_key = ?5))",
                               tenant_id, source_fiscal_year_id, account_id, version, *role_key);
    if (!ok) return std::unexpected(ok.error());
    if (*ok == 0) return std::unexpected(std::string(kDefaultInvalidText));
  }

  // A copy of an incomplete configuration would leave the target partly
  // configured, and a second copy is refused on a configured target: the
  // target could then never be completed. The source's open or closed state
  // does not matter here, only its roles and default accounts.
  auto source_check = check_fiscal_year_configuration(db, tenant_id, source_fiscal_year_id);
  if (!source_check) return std::unexpected(std::move(source_check.error()));
  for (const std::string& reason : source_check->reasons) {
    if (reason == kReasonAccountRolesMissing || reason == kReasonStandardAccountsMissing)
      return std::unexpected(std::string(kSourceIncompleteText));
  }

  const std::string now = unix_seconds_text();
  for (const auto& [account_id, role_id] : *assignments) {
    auto r = sql::execute(db, kInsertAssignment, new_uuid_v4(), tenant_id, target_fiscal_year_id, version, account_id,
                          role_id, "fiscal_year_configuration_copy", actor, now);
    if (!r) return std::unexpected(r.error());
  }
  for (const auto& [default_key, account_id] : *defaults) {
    auto r = sql::execute(db, kInsertDefault, tenant_id, target_fiscal_year_id, default_key, account_id, actor, now);
    if (!r) return std::unexpected(r.error());
  }
  if (auto audit = insert_fiscal_year_audit_event(
          db, {std::string(tenant_id), std::string(target_fiscal_year_id), std::string(actor_id),
               "fiscal_year_configuration_copied", std::string(source_fiscal_year_id), std::nullopt, std::nullopt,
               std::nullopt, std::nullopt});
      !audit) {
    return audit;
  }
  if (auto done = tx->commit(); !done) return std::unexpected(done.error());
  return {};
}

namespace {

Outcome<void> copy_setup_parts(sql::Connection& db, std::string_view tenant_id, std::string_view source_fiscal_year_id,
                               std::string_view target_fiscal_year_id, std::string_view actor_id,
                               std::string_view time_stamp, bool copy_chart, bool copy_profile, bool copy_roles) {
  const auto invalid = std::unexpected(AccountingError::InvalidDoubleEntry);
  auto version = sql::query_optional_text(
      db, "SELECT chart_version_id FROM local_fiscal_year_chart_configurations WHERE tenant_id = ?1 AND fiscal_year_id = ?2",
      tenant_id, source_fiscal_year_id);
  if (!version || !*version) return std::unexpected(AccountingError::AccountingProfileConfigurationRequired);
  const std::string chart_version = **version;

  struct Profile {
    std::optional<std::string> method;
    std::int64_t version = 1;
    std::string approval_state;
    static constexpr auto columns() {
      return sql::columns(&Profile::method, &Profile::version, &Profile::approval_state);
    }
  };
  std::optional<Profile> profile;
  {
    auto st = db.prepare("SELECT accounting_method, profile_version, approval_state FROM local_accounting_profiles "
                         "WHERE tenant_id = ?1 AND fiscal_year_id = ?2");
    if (!st) return invalid;
    st->bind_all(tenant_id, source_fiscal_year_id);
    auto row = st->step();
    if (!row) return invalid;
    if (*row) {
      auto stored = sql::read_row<Profile>(*st);
      if (!stored) return invalid;
      profile = std::move(*stored);
    }
  }
  auto assignments = read_pairs(db,
                                "SELECT account_id, role_id FROM account_role_assignments WHERE tenant_id = ?1 AND "
                                "fiscal_year_id = ?2 ORDER BY assignment_id",
                                tenant_id, source_fiscal_year_id);
  if (!assignments) return invalid;
  auto defaults = read_pairs(db,
                             "SELECT default_key, account_id FROM local_tenant_fiscal_year_account_defaults "
                             "WHERE tenant_id = ?1 AND fiscal_year_id = ?2 ORDER BY default_key",
                             tenant_id, source_fiscal_year_id);
  if (!defaults) return invalid;
  for (const auto& [account_id, role_id] : *assignments) {
    auto ok = account_bookable_in(db, tenant_id, account_id, chart_version);
    if (!ok) return invalid;
    if (!*ok) return std::unexpected(AccountingError::AccountingProfileConfigurationRequired);
  }

  if (copy_chart && !sql::execute(db,
                                  "INSERT INTO local_fiscal_year_chart_configurations (tenant_id, fiscal_year_id, "
                                  "chart_version_id, confirmed_by, confirmed_at, updated_by, updated_at) VALUES "
                                  "(?1, ?2, ?3, ?4, ?5, ?4, ?5)",
                                  tenant_id, target_fiscal_year_id, chart_version, actor_id, time_stamp)) {
    return invalid;
  }
  if (copy_profile && profile && !sql::execute(db,
                               "INSERT INTO local_accounting_profiles (tenant_id, fiscal_year_id, accounting_method, "
                               "profile_version, approval_state, created_at, updated_at) "
                               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)",
                               tenant_id, target_fiscal_year_id, profile->method, profile->version,
                               profile->approval_state, time_stamp)) {
    return invalid;
  }
  if (!copy_roles) return {};
  for (const auto& [account_id, role_id] : *assignments) {
    if (!sql::execute(db, kInsertAssignment, new_uuid_v4(), tenant_id, target_fiscal_year_id, chart_version,
                      account_id, role_id, "year_end_close", actor_id, time_stamp)) {
      return invalid;
    }
  }
  for (const auto& [default_key, account_id] : *defaults) {
    if (!sql::execute(db, kInsertDefault, tenant_id, target_fiscal_year_id, default_key, account_id, actor_id,
                      time_stamp)) {
      return invalid;
    }
  }
  return {};
}

}  // namespace

Outcome<void> copy_fiscal_year_setup_to_successor(sql::Connection& db, std::string_view tenant_id,
                                                  std::string_view source_fiscal_year_id,
                                                  std::string_view target_fiscal_year_id, std::string_view actor_id,
                                                  std::string_view time_stamp) {
  return copy_setup_parts(db, tenant_id, source_fiscal_year_id, target_fiscal_year_id, actor_id, time_stamp, true,
                          true, true);
}

Outcome<void> copy_fiscal_year_setup_gaps_to_successor(sql::Connection& db, std::string_view tenant_id,
                                                       std::string_view source_fiscal_year_id,
                                                       std::string_view target_fiscal_year_id,
                                                       std::string_view actor_id, std::string_view time_stamp,
                                                       bool chart, bool profile, bool roles) {
  return copy_setup_parts(db, tenant_id, source_fiscal_year_id, target_fiscal_year_id, actor_id, time_stamp, chart,
                          profile, roles);
}

}  // namespace vt
