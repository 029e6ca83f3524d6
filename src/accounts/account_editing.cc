#include "accounts/account_editing.h"

#include "shared/text_rules.h"
#include "shared/accounting_error.h"
#include "fiscal_years/fiscal_year.h"
#include "shared/time.h"
#include "shared/uuid.h"

namespace vt {
namespace {

std::unexpected<Failure> refuse(const char* text) { return std::unexpected(Failure::refused(text)); }

struct Normalized {
  std::string number;
  std::string name;
};

Outcome<Normalized> validate(std::string_view number, std::string_view name, std::string_view kind) {
  auto n = normalized_account_number(number);
  if (!n) return std::unexpected(std::move(n.error()));
  auto m = normalized_account_name(name);
  if (!m) return std::unexpected(std::move(m.error()));
  if (!is_account_kind(kind)) return refuse(kAccountKindInvalidText);
  return Normalized{std::move(*n), std::move(*m)};
}

}  // namespace

Outcome<std::string> normalized_account_number(std::string_view number) {
  const std::string_view trimmed = trim_unicode_white_space(number);
  const std::size_t length = unicode_length(trimmed);
  if (length < 1 || length > 32 || contains_unicode_white_space(trimmed) ||
      contains_control_character(trimmed)) {
    return refuse(kAccountNumberInvalidText);
  }
  return std::string(trimmed);
}

Outcome<std::string> normalized_account_name(std::string_view name) {
  const std::string_view trimmed = trim_unicode_white_space(name);
  const std::size_t length = unicode_length(trimmed);
  if (length < 1 || length > 200 || contains_control_character(trimmed)) return refuse(kAccountNameInvalidText);
  return std::string(trimmed);
}

Outcome<std::string> create_account(const Session& session, const std::string& fiscal_year_id, std::string_view number,
                                    std::string_view name, std::string_view kind) {
  const AccessContext& actor = session.access;
  auto input = validate(number, name, kind);
  if (!input) return std::unexpected(std::move(input.error()));
  sql::Connection& db = session.db();
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return std::unexpected(tx.error());
  auto version = sql::query_optional_text(
      db,
      "SELECT configuration.chart_version_id FROM local_fiscal_year_chart_configurations configuration "
      "JOIN local_tenant_fiscal_years year ON year.tenant_id=configuration.tenant_id AND "
      "year.fiscal_year_id=configuration.fiscal_year_id JOIN local_chart_versions chart ON "
      "chart.tenant_id=configuration.tenant_id AND chart.chart_version_id=configuration.chart_version_id "
      "WHERE configuration.tenant_id=?1 AND configuration.fiscal_year_id=?2 AND year.status='open'",
      actor.tenant_id, fiscal_year_id);
  if (!version) return std::unexpected(version.error());
  if (!*version) return refuse(kOpenYearChartRequiredText);
  auto taken = sql::query_int64(
      db, "SELECT EXISTS(SELECT 1 FROM local_accounting_accounts WHERE tenant_id=?1 AND number=?2)", actor.tenant_id,
      input->number);
  if (!taken) return std::unexpected(taken.error());
  if (*taken != 0) return refuse(kAccountNumberTakenText);
  const std::string id = new_uuid_v4();
  const std::string now = unix_seconds_text();
  auto inserted = sql::execute(
      db,
      "INSERT INTO local_accounting_accounts (id, tenant_id, chart_version_id, number, name, kind, is_active, "
      "is_directly_bookable, is_standard, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1, 1, 0, ?7, ?7)",
      id, actor.tenant_id, **version, input->number, input->name, std::string(kind), now);
  if (!inserted) return std::unexpected(inserted.error());
  if (!insert_configuration_audit_event(db, actor.tenant_id, fiscal_year_id, actor.user_id, "account_created", id,
                                        input->number)) {
    return refuse("Das Anlegen des Kontos konnte nicht protokolliert werden.");
  }
  if (auto r = tx->commit(); !r) return std::unexpected(r.error());
  return id;
}

Outcome<void> update_account(const Session& session, const std::string& fiscal_year_id, const std::string& account_id,
                             std::string_view number, std::string_view name, std::string_view kind,
                             bool directly_bookable) {
  const AccessContext& actor = session.access;
  auto input = validate(number, name, kind);
  if (!input) return std::unexpected(std::move(input.error()));
  sql::Connection& db = session.db();
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return std::unexpected(tx.error());
  auto version = sql::query_optional_text(
      db,
      "SELECT configuration.chart_version_id FROM local_fiscal_year_chart_configurations configuration "
      "JOIN local_tenant_fiscal_years year ON year.tenant_id = configuration.tenant_id AND "
      "year.fiscal_year_id = configuration.fiscal_year_id WHERE configuration.tenant_id = ?1 AND "
      "configuration.fiscal_year_id = ?2 AND year.status = 'open'",
      actor.tenant_id, fiscal_year_id);
  if (!version) return std::unexpected(version.error());
  if (!*version) return refuse(kOpenYearChartRequiredText);

  auto st = db.prepare(
      "SELECT number, kind, is_active FROM local_accounting_accounts WHERE tenant_id = ?1 AND "
      "chart_version_id = ?2 AND id = ?3");
  if (!st) return std::unexpected(st.error());
  st->bind_all(actor.tenant_id, **version, account_id);
  auto has = st->step();
  if (!has) return std::unexpected(has.error());
  if (!*has) return refuse(kAccountNotInChartText);
  struct Stored {
    std::string number;
    std::string kind;
    std::int64_t is_active = 0;
    static constexpr auto columns() { return sql::columns(&Stored::number, &Stored::kind, &Stored::is_active); }
  };
  auto stored = sql::read_row<Stored>(*st);
  if (!stored) return std::unexpected(stored.error());
  const std::string stored_number = std::move(stored->number);
  const std::string stored_kind = std::move(stored->kind);
  const bool active = flag_is_set(stored->is_active);

  auto used = sql::query_int64(
      db,
      "SELECT EXISTS(SELECT 1 FROM local_accounting_journal_lines line JOIN local_accounting_journal_entries entry "
      "ON entry.id = line.entry_id WHERE entry.tenant_id = ?1 AND entry.fiscal_year_id = ?2 AND line.account_id = "
      "?3 UNION ALL SELECT 1 FROM local_creditor_document_lines line JOIN local_creditor_documents document ON "
      "document.document_id = line.document_id WHERE document.tenant_id = ?1 AND document.fiscal_year_id = ?2 AND "
      "line.account_id = ?3)",
      actor.tenant_id, fiscal_year_id, account_id);
  if (!used) return std::unexpected(used.error());
  if (*used != 0 && (input->number != stored_number || kind != stored_kind)) {
    return refuse("Kontonummer und Kontenart können nach einer Verwendung nicht mehr geändert werden.");
  }
  if (directly_bookable && !active) return refuse("Ein inaktives Konto kann nicht direkt buchbar sein.");
  if (!directly_bookable) {
    auto is_default = sql::query_int64(
        db,
        "SELECT EXISTS(SELECT 1 FROM local_tenant_fiscal_year_account_defaults WHERE tenant_id = ?1 AND "
        "fiscal_year_id = ?2 AND account_id = ?3)",
        actor.tenant_id, fiscal_year_id, account_id);
    if (!is_default) return std::unexpected(is_default.error());
    if (*is_default != 0) return refuse("Ein Standardkonto muss aktiv und direkt buchbar bleiben.");
  }
  auto taken = sql::query_int64(
      db, "SELECT EXISTS(SELECT 1 FROM local_accounting_accounts WHERE tenant_id = ?1 AND number = ?2 AND id <> ?3)",
      actor.tenant_id, input->number, account_id);
  if (!taken) return std::unexpected(taken.error());
  if (*taken != 0) return refuse(kAccountNumberTakenText);
  auto updated = sql::execute(
      db,
      "UPDATE local_accounting_accounts SET number = ?1, name = ?2, kind = ?3, is_directly_bookable = ?4, "
      "updated_at = ?5 WHERE tenant_id = ?6 AND chart_version_id = ?7 AND id = ?8",
      input->number, input->name, std::string(kind), directly_bookable ? 1 : 0, unix_seconds_text(),
      actor.tenant_id, **version, account_id);
  if (!updated) return std::unexpected(updated.error());
  if (!insert_configuration_audit_event(db, actor.tenant_id, fiscal_year_id, actor.user_id, "account_updated",
                                        account_id, input->number)) {
    return refuse("Das Bearbeiten des Kontos konnte nicht protokolliert werden.");
  }
  if (auto r = tx->commit(); !r) return std::unexpected(r.error());
  return {};
}

}  // namespace vt
