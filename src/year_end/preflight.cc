#include "year_end/preflight.h"

#include <utility>

#include "chart_catalog_data/text_rules.h"
#include "fiscal_years/fiscal_year.h"
#include "fiscal_years/fiscal_year_management.h"
#include "shared/accounting_error.h"
#include "year_end_workpaper/workpaper_view.h"

namespace vt {
namespace {

constexpr const char* kJournalDrafts =
    "SELECT COUNT(*) FROM local_accounting_journal_entries WHERE tenant_id = ?1 AND fiscal_year_id = ?2 AND "
    "status = 'draft'";

constexpr const char* kPaymentDrafts =
    "SELECT (SELECT COUNT(*) FROM local_payments WHERE tenant_id = ?1 AND fiscal_year_id = ?2 AND "
    "posting_status = 'draft') "
    "+ (SELECT COUNT(*) FROM local_reimbursement_payments WHERE tenant_id = ?1 AND fiscal_year_id = ?2 AND "
    "posting_status = 'draft') "
    "+ (SELECT COUNT(*) FROM local_wbs_revenue_drafts draft JOIN local_wbs_sales_documents document ON "
    "document.tenant_id = draft.tenant_id AND document.sales_document_id = draft.sales_document_id WHERE "
    "document.tenant_id = ?1 AND document.fiscal_year_id = ?2 AND draft.draft_status = 'draft') "
    "+ (SELECT COUNT(*) FROM local_wbs_payment_drafts draft JOIN local_wbs_sales_documents document ON "
    "document.tenant_id = draft.tenant_id AND document.sales_document_id = draft.sales_document_id WHERE "
    "document.tenant_id = ?1 AND document.fiscal_year_id = ?2 AND draft.draft_status = 'draft')";

// Allocations that were voided no longer pay anything.
constexpr const char* kOpenCreditors =
    "SELECT COUNT(*) FROM local_supplier_open_items item WHERE item.tenant_id = ?1 AND item.fiscal_year_id = ?2 "
    "AND item.original_amount_minor > "
    "COALESCE((SELECT SUM(allocation.amount_minor) FROM local_payment_allocations allocation WHERE "
    "allocation.tenant_id = item.tenant_id AND allocation.open_item_id = item.open_item_id AND "
    "allocation.voided_at IS NULL), 0) "
    "+ COALESCE((SELECT SUM(credit.amount_minor) FROM local_credit_allocations credit WHERE "
    "credit.tenant_id = item.tenant_id AND credit.open_item_id = item.open_item_id AND credit.voided_at IS NULL), "
    "0)";

constexpr const char* kOpenDebtors =
    "SELECT COUNT(*) FROM local_wbs_sales_documents document WHERE document.tenant_id = ?1 AND "
    "document.fiscal_year_id = ?2 AND document.lifecycle_status = 'posted' AND document.amount_cents > "
    "COALESCE((SELECT SUM(payment.amount_cents) FROM local_wbs_payments payment WHERE payment.tenant_id = "
    "document.tenant_id AND payment.sales_document_id = document.sales_document_id AND "
    "payment.reversal_payment_id IS NULL), 0)";

constexpr const char* kMissingAllocations =
    "SELECT (SELECT COUNT(*) FROM local_accounting_journal_entries WHERE tenant_id = ?1 AND fiscal_year_id = ?2 "
    "AND fiscal_year_assignment_required = 1) "
    "+ (SELECT COUNT(*) FROM local_payments WHERE tenant_id = ?1 AND fiscal_year_id = ?2 AND "
    "posting_status = 'posted' AND allocation_status IS NOT 'fully_allocated') "
    "+ (SELECT COUNT(*) FROM local_reimbursement_payments payment WHERE payment.tenant_id = ?1 AND "
    "payment.fiscal_year_id = ?2 AND payment.posting_status = 'posted' AND NOT EXISTS (SELECT 1 FROM "
    "local_reimbursement_allocations allocation WHERE allocation.tenant_id = payment.tenant_id AND "
    "allocation.reimbursement_payment_id = payment.reimbursement_payment_id AND allocation.voided_at IS NULL))";

constexpr const char* kMissingOpening =
    "SELECT COUNT(*) FROM local_tenant_setup setup WHERE setup.tenant_id = ?1 AND "
    "setup.opening_route = 'opening_balances_pending' AND NOT EXISTS (SELECT 1 FROM "
    "local_accounting_journal_entries entry WHERE entry.tenant_id = ?1 AND entry.fiscal_year_id = ?2 AND "
    "entry.status = 'posted' AND entry.reference LIKE 'ERÖFFNUNG-%') AND NOT EXISTS (SELECT 1 FROM "
    "local_cash_book_opening_balances balance WHERE balance.tenant_id = ?1 AND balance.fiscal_year_id = ?2)";

constexpr const char* kUnbalanced =
    "SELECT COUNT(*) FROM (SELECT entry.id FROM local_accounting_journal_entries entry JOIN "
    "local_accounting_journal_lines line ON line.entry_id = entry.id WHERE entry.tenant_id = ?1 AND "
    "entry.fiscal_year_id = ?2 AND entry.status IN ('posted', 'reversed') GROUP BY entry.id "
    "HAVING SUM(line.debit_minor) <> SUM(line.credit_minor))";

struct CountedCheck {
  const char* code;
  const char* statement;
  const char* action_key;
  const char* message;
};

constexpr CountedCheck kCountedChecks[] = {
    {"journal_drafts", kJournalDrafts, "open_journal",
     "Entwürfe im Journal müssen vor dem Jahresabschluss gebucht oder verworfen werden."},
    {"payment_drafts", kPaymentDrafts, "open_payments",
     "Zahlungs- oder WBS-Entwürfe müssen vor dem Jahresabschluss verarbeitet werden."},
    {"open_creditors", kOpenCreditors, "open_expenses",
     "Offene oder teilbezahlte Kreditoren müssen vor dem Jahresabschluss geklärt werden."},
    {"open_debtors", kOpenDebtors, "open_income",
     "Offene oder teilbezahlte Debitoren müssen vor dem Jahresabschluss geklärt werden."},
    {"missing_allocations", kMissingAllocations, "open_accounting",
     "Buchungen oder Zahlungen ohne vollständige Zuordnung müssen vor dem Abschluss geklärt werden."},
    {"invalid_opening", kMissingOpening, "open_setup",
     "Die erforderliche Eröffnungsbuchung ist für dieses Geschäftsjahr nicht vollständig."},
    {"journal_imbalance", kUnbalanced, "open_journal",
     "Mindestens eine definitive Journalbuchung ist nicht ausgeglichen."},
};

}  // namespace

YearEndReadinessIssue new_readiness_issue(std::string_view code, std::int64_t count, std::string_view severity,
                                          std::string_view message, std::optional<std::string_view> action_key) {
  YearEndReadinessIssue issue{std::string(code), std::string(severity), std::string(message), std::nullopt, count};
  if (action_key) issue.action_key = std::string(*action_key);
  return issue;
}

bool year_end_can_close(const std::vector<YearEndReadinessIssue>& checks) {
  for (const auto& check : checks)
    if (check.severity == kSeverityBlocking && check.count != 0) return false;
  return true;
}

Outcome<void> check_year_end_rights(const AccessContext& access) {
  if (auto read = check_accounting_permission(access, kPermissionRead); !read)
    return std::unexpected(read.error());
  if (!has_accounting_permission(access, kPermissionClose))
    return std::unexpected(AccountingError::PermissionCloseRequired);
  return {};
}

Outcome<TenantFiscalYear> load_open_fiscal_year_of_tenant(sql::Connection& db, std::string_view tenant_id,
                                                          std::string_view fiscal_year_id) {
  const auto id = chart::trim_unicode_white_space(fiscal_year_id);
  if (id.empty()) return std::unexpected(AccountingError::CrossTenantReference);
  auto years = list_fiscal_years(db, tenant_id);
  if (!years) return std::unexpected(AccountingError::InvalidDoubleEntry);
  for (auto& year : *years) {
    if (year.fiscal_year_id != id) continue;
    if (year.status != kFiscalYearOpen) return std::unexpected(AccountingError::AccountingPeriodClosed);
    return std::move(year);
  }
  return std::unexpected(AccountingError::CrossTenantReference);
}

Outcome<std::int64_t> count_year_end_rows(sql::Connection& db, std::string_view sql, std::string_view tenant_id,
                                          std::string_view fiscal_year_id) {
  auto count = sql::query_int64(db, sql, tenant_id, fiscal_year_id);
  if (!count) return std::unexpected(AccountingError::InvalidDoubleEntry);
  return *count;
}

Outcome<std::optional<std::string>> load_tenant_vat_status(sql::Connection& db, std::string_view tenant_id) {
  auto st = db.prepare("SELECT vat_status FROM local_tenant_setup WHERE tenant_id = ?1");
  if (!st) return std::unexpected(st.error());
  st->bind(1, tenant_id);
  auto has = st->step();
  if (!has) return std::unexpected(has.error());
  if (!*has) return std::optional<std::string>{};
  auto status = sql::text_column(*st, 0);
  if (!status) return std::unexpected(status.error());
  return std::optional<std::string>{std::move(*status)};
}

Outcome<YearEndPreflight> get_year_end_preflight(sql::Connection& db, const AccessContext& access,
                                                 const std::string& fiscal_year_id) {
  if (auto rights = check_year_end_rights(access); !rights) return std::unexpected(std::move(rights.error()));
  auto year = load_open_fiscal_year_of_tenant(db, access.tenant_id, fiscal_year_id);
  if (!year) return std::unexpected(std::move(year.error()));
  auto options = list_closing_account_options(db, access.tenant_id, year->fiscal_year_id);
  if (!options) return std::unexpected(std::move(options.error()));
  auto workpaper = load_year_end_workpaper_view(db, access, fiscal_year_id);
  if (!workpaper) return std::unexpected(AccountingError::InvalidDoubleEntry);

  YearEndPreflight preflight;
  auto& checks = preflight.checks;
  checks.reserve(11);
  checks.push_back(new_readiness_issue(
      "depreciation_workpaper", workpaper->complete ? 0 : 1, kSeverityBlocking,
      "Die Abschreibungs-Arbeitsliste muss geprüft und ihre Positionen gebucht oder als ohne Buchung erledigt "
      "markiert werden.",
      std::nullopt));
  for (const auto& check : kCountedChecks) {
    auto count = count_year_end_rows(db, check.statement, access.tenant_id, year->fiscal_year_id);
    if (!count) return std::unexpected(std::move(count.error()));
    checks.push_back(new_readiness_issue(check.code, *count, kSeverityBlocking, check.message, check.action_key));
  }
  checks.push_back(new_readiness_issue(
      "closing_account_invalid", options->empty() ? 1 : 0, kSeverityBlocking,
      "Es ist kein aktives, direkt buchbares Eigenkapital- oder Kapitalkonto im Kontenplan vorhanden.",
      "open_accounts"));
  auto vat = load_tenant_vat_status(db, access.tenant_id);
  if (!vat) return std::unexpected(AccountingError::InvalidDoubleEntry);
  if (*vat && **vat == "not_liable") {
    checks.push_back(new_readiness_issue(
        "vat_not_relevant", 0, kSeverityWarning,
        "Der Mandant ist nicht MWST-pflichtig; es wird keine MWST-Abrechnung berechnet.", std::nullopt));
  } else {
    checks.push_back(new_readiness_issue(
        "vat_review_required", 0, kSeverityWarning,
        "MWST-Abrechnung und steuerliche Prüfung gehören nicht zu dieser technischen Abschlussprüfung.",
        "open_vat"));
  }
  checks.push_back(new_readiness_issue(
      "technical_scope_notice", 0, kSeverityWarning,
      "Abschreibungen, Abgrenzungen, Bankabstimmung und Treuhandprüfung werden nicht automatisch beurteilt.",
      std::nullopt));
  preflight.can_close = year_end_can_close(checks);
  preflight.fiscal_year = std::move(*year);
  preflight.closing_account_options = std::move(*options);
  return preflight;
}

nlohmann::ordered_json to_json(const YearEndReadinessIssue& issue) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["code"] = issue.code;
  j["severity"] = issue.severity;
  j["message"] = issue.message;
  j["actionKey"] = issue.action_key ? nlohmann::ordered_json(*issue.action_key) : nlohmann::ordered_json(nullptr);
  j["count"] = issue.count;
  return j;
}

nlohmann::ordered_json to_json(const YearEndAccountOption& option) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["accountId"] = option.account_id;
  j["number"] = option.number;
  j["name"] = option.name;
  return j;
}

nlohmann::ordered_json to_json(const YearEndPreflight& preflight) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["fiscalYear"] = to_json(fiscal_year_period(preflight.fiscal_year));
  auto& checks = j["checks"] = nlohmann::ordered_json::array();
  for (const auto& check : preflight.checks) checks.push_back(to_json(check));
  auto& options = j["closingAccountOptions"] = nlohmann::ordered_json::array();
  for (const auto& option : preflight.closing_account_options) options.push_back(to_json(option));
  j["canClose"] = preflight.can_close;
  return j;
}

}  // namespace vt
