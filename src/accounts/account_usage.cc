#include "accounts/account_usage.h"

#include "accounts/account_editing.h"
#include "accounts/account_roles.h"
#include "shared/text_rules.h"
#include "fiscal_years/fiscal_year.h"
#include "shared/time.h"

namespace vt {
namespace {

std::unexpected<Failure> refuse(std::string text) { return std::unexpected(Failure(std::move(text))); }

std::expected<std::vector<std::string>, sql::Error> texts(sql::Connection& db, std::string_view sql,
                                                          std::string_view tenant_id, std::string_view fiscal_year_id,
                                                          std::string_view account_id) {
  auto st = db.prepare(sql);
  if (!st) return std::unexpected(st.error());
  st->bind_all(tenant_id, fiscal_year_id, account_id);
  return sql::read_column<std::string>(*st);
}

constexpr const char* kPostedCount =
    "(SELECT COUNT(DISTINCT entry.id) FROM local_accounting_journal_entries entry JOIN local_accounting_journal_lines "
    "line ON line.entry_id = entry.id WHERE entry.tenant_id = ?1 AND entry.fiscal_year_id = ?2 AND entry.status IN "
    "('posted', 'reversed') AND line.account_id = ?3)";
constexpr const char* kDraftCount =
    "(SELECT COUNT(DISTINCT entry.id) FROM local_accounting_journal_entries entry JOIN local_accounting_journal_lines "
    "line ON line.entry_id = entry.id WHERE entry.tenant_id = ?1 AND entry.fiscal_year_id = ?2 AND entry.status = "
    "'draft' AND line.account_id = ?3)";
constexpr const char* kOpenDocumentCount =
    "(SELECT COUNT(DISTINCT document.document_id) FROM local_creditor_documents document JOIN "
    "local_creditor_document_lines line ON line.document_id = document.document_id WHERE document.tenant_id = ?1 AND "
    "document.fiscal_year_id = ?2 AND document.document_status = 'draft' AND line.account_id = ?3)";
constexpr const char* kDefaultKeys =
    "SELECT default_key FROM local_tenant_fiscal_year_account_defaults WHERE tenant_id = ?1 AND fiscal_year_id = ?2 "
    "AND account_id = ?3 ORDER BY default_key ASC";
constexpr const char* kRoleKeys =
    "SELECT role.role_key FROM account_role_assignments assignment JOIN account_roles role ON role.role_id = "
    "assignment.role_id WHERE assignment.tenant_id = ?1 AND assignment.fiscal_year_id = ?2 AND "
    "assignment.account_id = ?3 ORDER BY role.role_key ASC";

std::expected<void, sql::Error> read_key_lists(sql::Connection& db, std::string_view tenant_id,
                                               std::string_view fiscal_year_id, std::string_view account_id,
                                               LocalAccountUsage& usage) {
  auto defaults = texts(db, kDefaultKeys, tenant_id, fiscal_year_id, account_id);
  if (!defaults) return std::unexpected(defaults.error());
  auto roles = texts(db, kRoleKeys, tenant_id, fiscal_year_id, account_id);
  if (!roles) return std::unexpected(roles.error());
  usage.default_keys = std::move(*defaults);
  usage.assigned_role_keys = std::move(*roles);
  return {};
}

std::vector<std::string> trimmed_keys(const std::vector<std::string>& keys) {
  std::vector<std::string> out;
  for (const auto& key : keys) {
    std::string_view t = trim_unicode_white_space(key);
    if (!t.empty()) out.emplace_back(t);
  }
  return out;
}

}  // namespace

void to_json(nlohmann::ordered_json& out, const LocalAccountUsage& usage) {
  out = nlohmann::ordered_json::object();
  out["postedEntryCount"] = usage.posted_entry_count;
  out["draftEntryCount"] = usage.draft_entry_count;
  out["openDocumentCount"] = usage.open_document_count;
  out["defaultKeys"] = usage.default_keys;
  out["assignedRoleKeys"] = usage.assigned_role_keys;
}

bool find_key_not_in_list(const std::vector<std::string>& keys, const std::vector<std::string>& list) {
  for (const auto& key : keys) {
    bool found = false;
    for (const auto& entry : list) {
      if (entry == key) {
        found = true;
        break;
      }
    }
    if (!found) return true;
  }
  return false;
}

Outcome<LocalAccountUsage> get_account_usage(const Session& session, std::string_view fiscal_year_id,
                                             std::string_view account_id) {
  sql::Connection& db = session.db();
  const AccessContext& actor = session.access;
  auto member = sql::query_int64(
      db,
      "SELECT EXISTS(SELECT 1 FROM local_accounting_accounts account JOIN local_fiscal_year_chart_configurations c "
      "ON c.tenant_id = account.tenant_id AND c.chart_version_id = account.chart_version_id JOIN "
      "local_tenant_fiscal_years year ON year.tenant_id = c.tenant_id AND year.fiscal_year_id = c.fiscal_year_id "
      "WHERE account.tenant_id = ?1 AND c.fiscal_year_id = ?2 AND account.id = ?3 AND year.status = 'open')",
      actor.tenant_id, fiscal_year_id, account_id);
  if (!member) return std::unexpected(member.error());
  if (*member == 0) return refuse(kAccountNotInChartText);
  LocalAccountUsage usage;
  std::int64_t* counts[] = {&usage.posted_entry_count, &usage.draft_entry_count, &usage.open_document_count};
  const char* sqls[] = {kPostedCount, kDraftCount, kOpenDocumentCount};
  for (int i = 0; i < 3; ++i) {
    auto n = sql::query_int64(db, std::string("SELECT ") + sqls[i], actor.tenant_id, fiscal_year_id, account_id);
    if (!n) return std::unexpected(n.error());
    *counts[i] = *n;
  }
  if (auto r = read_key_lists(db, actor.tenant_id, fiscal_year_id, account_id, usage); !r)
    return std::unexpected(r.error());
  return usage;
}

Outcome<void> delete_or_replace_account(const Session& session, std::string_view fiscal_year_id,
                                        std::string_view account_id,
                                        const std::optional<std::string>& replacement_account_id,
                                        const std::vector<std::string>& default_keys_to_replace,
                                        const std::vector<std::string>& role_keys_to_remove) {
  sql::Connection& db = session.db();
  const AccessContext& actor = session.access;
  const std::string& tenant = actor.tenant_id;
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return std::unexpected(tx.error());
  auto version = sql::query_optional_text(
      db,
      "SELECT c.chart_version_id FROM local_fiscal_year_chart_configurations c JOIN local_tenant_fiscal_years year "
      "ON year.tenant_id = c.tenant_id AND year.fiscal_year_id = c.fiscal_year_id WHERE c.tenant_id = ?1 AND "
      "c.fiscal_year_id = ?2 AND year.status = 'open'",
      tenant, fiscal_year_id);
  if (!version) return std::unexpected(version.error());
  if (!*version) return refuse(kOpenYearChartRequiredText);
  const std::string& chart_version = **version;
  auto member = sql::query_int64(db,
                                 "SELECT EXISTS(SELECT 1 FROM local_accounting_accounts WHERE tenant_id = ?1 AND "
                                 "chart_version_id = ?2 AND id = ?3)",
                                 tenant, chart_version, account_id);
  if (!member) return std::unexpected(member.error());
  if (*member == 0) return refuse(kAccountNotInChartText);

  std::optional<std::string> replacement;
  if (replacement_account_id) {
    std::string_view t = trim_unicode_white_space(*replacement_account_id);
    if (!t.empty()) replacement = std::string(t);
  }
  if (replacement) {
    if (*replacement == account_id) return refuse("Das Ersatzkonto muss sich vom ursprünglichen Konto unterscheiden.");
    auto ok = sql::query_int64(db,
                               "SELECT EXISTS(SELECT 1 FROM local_accounting_accounts WHERE tenant_id = ?1 AND "
                               "chart_version_id = ?2 AND id = ?3 AND is_active = 1 AND is_directly_bookable = 1)",
                               tenant, chart_version, *replacement);
    if (!ok) return std::unexpected(ok.error());
    if (*ok == 0) return refuse("Das Ersatzkonto muss im aktuellen Kontenplan aktiv und direkt buchbar sein.");
  }

  LocalAccountUsage usage;
  {
    auto st = db.prepare(std::string("SELECT ") + kPostedCount + ", " + kDraftCount + ", " + kOpenDocumentCount);
    if (!st) return std::unexpected(st.error());
    st->bind_all(tenant, fiscal_year_id, account_id);
    struct Counts {
      std::int64_t posted = 0;
      std::int64_t drafts = 0;
      std::int64_t open_documents = 0;
      static constexpr auto columns() {
        return sql::columns(&Counts::posted, &Counts::drafts, &Counts::open_documents);
      }
    };
    auto counts = sql::read_rows<Counts>(*st);
    if (!counts) return std::unexpected(counts.error());
    if (!counts->empty()) {
      usage.posted_entry_count = counts->front().posted;
      usage.draft_entry_count = counts->front().drafts;
      usage.open_document_count = counts->front().open_documents;
    }
  }
  if (auto r = read_key_lists(db, tenant, fiscal_year_id, account_id, usage); !r) return std::unexpected(r.error());

  if (!usage.used()) {
    // Roles and defaults of the tenant's other years name accounts without a
    // foreign key; deleting such an account would leave that year's
    // configuration pointing at nothing.
    auto elsewhere = sql::query_int64(
        db,
        "SELECT EXISTS(SELECT 1 FROM account_role_assignments WHERE tenant_id = ?1 AND account_id = ?2 UNION ALL "
        "SELECT 1 FROM local_tenant_fiscal_year_account_defaults WHERE tenant_id = ?1 AND account_id = ?2)",
        tenant, account_id);
    if (!elsewhere) return std::unexpected(elsewhere.error());
    if (*elsewhere != 0) return refuse("Das Konto konnte nicht gelöscht werden.");
    auto deleted =
        sql::execute(db, "DELETE FROM local_accounting_accounts WHERE tenant_id = ?1 AND id = ?2", tenant, account_id);
    if (!deleted) return std::unexpected(deleted.error());
    if (*deleted != 1) return refuse("Das Konto konnte nicht gelöscht werden.");
    if (!insert_configuration_audit_event(db, tenant, fiscal_year_id, actor.user_id, "account_deleted", account_id,
                                          std::nullopt)) {
      return refuse("Das Löschen des Kontos konnte nicht protokolliert werden.");
    }
    if (auto r = tx->commit(); !r) return std::unexpected(r.error());
    return {};
  }

  if (!replacement) return refuse("Verwendete Konten benötigen ein Ersatzkonto.");
  const std::vector<std::string> named_defaults = trimmed_keys(default_keys_to_replace);
  const std::vector<std::string> named_roles = trimmed_keys(role_keys_to_remove);
  if (find_key_not_in_list(named_defaults, usage.default_keys) ||
      find_key_not_in_list(named_roles, usage.assigned_role_keys)) {
    return refuse("Die ausgewählten Standardkonten oder Rollen gehören nicht zum abzulösenden Konto.");
  }
  if (find_key_not_in_list(usage.default_keys, named_defaults)) {
    return refuse("Jede Standardkonto-Zuordnung muss ausdrücklich auf das Ersatzkonto übertragen werden.");
  }
  if (find_key_not_in_list(usage.assigned_role_keys, named_roles)) {
    return refuse("Jede Kontorolle muss vor dem Ersetzen ausdrücklich entfernt werden.");
  }
  for (const auto& key : named_defaults) {
    auto role = required_role_for_default_key(key);
    if (!role) return refuse("Die Standardkonto-Zuordnung ist ungültig.");
    auto carries = sql::query_int64(
        db,
        "SELECT EXISTS(SELECT 1 FROM account_role_assignments assignment JOIN account_roles role ON role.role_id = "
        "assignment.role_id WHERE assignment.tenant_id = ?1 AND assignment.fiscal_year_id = ?2 AND "
        "assignment.chart_version_id = ?3 AND assignment.account_id = ?4 AND role.role_key = ?5 AND "
        "role.is_active = 1)",
        tenant, fiscal_year_id, chart_version, *replacement, *role);
    if (!carries) return std::unexpected(carries.error());
    if (*carries == 0) return refuse("Das Ersatzkonto braucht zuerst die Kontorolle " + std::string(*role) + ".");
  }
  auto moved = sql::execute(db,
                            "UPDATE local_accounting_journal_lines SET account_id = ?1 WHERE account_id = ?2 AND "
                            "entry_id IN (SELECT id FROM local_accounting_journal_entries WHERE tenant_id = ?3 AND "
                            "fiscal_year_id = ?4 AND status = 'draft')",
                            *replacement, account_id, tenant, fiscal_year_id);
  if (!moved) return std::unexpected(moved.error());
  auto moved_documents = sql::execute(
      db,
      "UPDATE local_creditor_document_lines SET account_id = ?1, updated_at = ?2 WHERE account_id = ?3 AND "
      "document_id IN (SELECT document_id FROM local_creditor_documents WHERE tenant_id = ?4 AND fiscal_year_id = ?5 "
      "AND document_status = 'draft')",
      *replacement, unix_seconds_text(), account_id, tenant, fiscal_year_id);
  if (!moved_documents) return std::unexpected(moved_documents.error());
  for (const auto& key : named_defaults) {
    auto r = sql::execute(db,
                          "UPDATE local_tenant_fiscal_year_account_defaults SET account_id = ?1, updated_by = ?2, "
                          "updated_at = ?3 WHERE tenant_id = ?4 AND fiscal_year_id = ?5 AND default_key = ?6 AND "
                          "account_id = ?7",
                          *replacement, actor.user_id, unix_seconds_text(), tenant, fiscal_year_id, key, account_id);
    if (!r) return std::unexpected(r.error());
  }
  for (const auto& key : named_roles) {
    auto r = sql::execute(db,
                          "DELETE FROM account_role_assignments WHERE tenant_id = ?1 AND fiscal_year_id = ?2 AND "
                          "account_id = ?3 AND role_id = (SELECT role_id FROM account_roles WHERE role_key = ?4)",
                          tenant, fiscal_year_id, account_id, key);
    if (!r) return std::unexpected(r.error());
  }
  auto retired = sql::execute(db,
                              "UPDATE local_accounting_accounts SET is_active = 0, is_directly_bookable = 0, "
                              "updated_at = ?1 WHERE tenant_id = ?2 AND id = ?3",
                              unix_seconds_text(), tenant, account_id);
  if (!retired) return std::unexpected(retired.error());
  if (!insert_configuration_audit_event(db, tenant, fiscal_year_id, actor.user_id, "account_replaced", account_id,
                                        *replacement)) {
    return refuse("Das Ersetzen des Kontos konnte nicht protokolliert werden.");
  }
  if (!insert_configuration_audit_event(db, tenant, fiscal_year_id, actor.user_id, "account_deactivated", account_id,
                                        std::nullopt)) {
    return refuse("Das Deaktivieren des Kontos konnte nicht protokolliert werden.");
  }
  if (auto r = tx->commit(); !r) return std::unexpected(r.error());
  return {};
}

Outcome<std::optional<std::string>> first_default_key_of_account(sql::Connection& db, std::string_view tenant_id,
                                                                 std::string_view fiscal_year_id,
                                                                 std::string_view account_id) {
  auto key = sql::query_optional_text(db,
                                      "SELECT default_key FROM local_tenant_fiscal_year_account_defaults WHERE "
                                      "tenant_id = ?1 AND fiscal_year_id = ?2 AND account_id = ?3 ORDER BY "
                                      "default_key ASC LIMIT 1",
                                      tenant_id, fiscal_year_id, account_id);
  if (!key) return std::unexpected(AccountingError::DefaultAccountWouldBecomeInvalid);
  return *key;
}

Outcome<LocalAccount> set_account_direct_bookability(sql::Connection& db, std::string_view tenant_id,
                                                     std::string_view fiscal_year_id, std::string_view account_id,
                                                     bool directly_bookable, std::string_view actor_id) {
  constexpr auto kCross = AccountingError::CrossTenantReference;
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return std::unexpected(kCross);
  auto exists = fiscal_year_exists(db, tenant_id, fiscal_year_id);
  if (!exists) return std::unexpected(exists.error());
  if (!*exists) return std::unexpected(kCross);
  auto state = load_account_state(db, tenant_id, account_id);
  if (!state) return std::unexpected(state.error());
  if (!*state) return std::unexpected(kCross);
  if (directly_bookable) {
    if (!(*state)->is_active) return std::unexpected(AccountingError::AccountNotDirectlyBookable);
  } else {
    auto is_default = sql::query_int64(db,
                                       "SELECT EXISTS(SELECT 1 FROM local_tenant_fiscal_year_account_defaults WHERE "
                                       "tenant_id = ?1 AND fiscal_year_id = ?2 AND account_id = ?3)",
                                       tenant_id, fiscal_year_id, account_id);
    if (!is_default || *is_default != 0) return std::unexpected(AccountingError::DefaultAccountWouldBecomeInvalid);
  }
  auto updated = sql::execute(db,
                              "UPDATE local_accounting_accounts SET is_directly_bookable = ?1, updated_at = ?2 "
                              "WHERE tenant_id = ?3 AND id = ?4",
                              directly_bookable ? 1 : 0, unix_seconds_text(), tenant_id, account_id);
  if (!updated || *updated != 1) return std::unexpected(kCross);
  if (auto r = insert_configuration_audit_event(db, tenant_id, fiscal_year_id, actor_id,
                                                directly_bookable ? "account_direct_bookability_enabled"
                                                                  : "account_direct_bookability_disabled",
                                                account_id, std::nullopt);
      !r) {
    return std::unexpected(r.error());
  }
  auto st = db.prepare(
      "SELECT id, chart_version_id, number, name, kind, is_active, is_directly_bookable, is_standard FROM "
      "local_accounting_accounts WHERE tenant_id = ?1 AND id = ?2");
  if (!st) return std::unexpected(kCross);
  st->bind_all(tenant_id, account_id);
  auto has = st->step();
  if (!has || !*has) return std::unexpected(kCross);
  auto account = read_local_account(*st);
  if (!account) return std::unexpected(kCross);
  if (!tx->commit()) return std::unexpected(kCross);
  return std::move(*account);
}

}  // namespace vt
