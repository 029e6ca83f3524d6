#include "year_end/preflight.h"

#include <utility>
#include <vector>

#include "shared/text_rules.h"
#include "fiscal_years/fiscal_year.h"
#include "fiscal_years/fiscal_year_management.h"
#include "database/payment_kind.h"
#include "shared/accounting_error.h"
#include "year_end_workpaper/workpaper_view.h"

namespace vt {
namespace {

// Every counted case is one row of a case statement: the row to open, the
// document it belongs to, the reference, the date and the amount shown to
// the user (?1 the tenant, ?2 the year). A check's count is the number of
// rows of its statements, so the list of cases and the counts never differ.

// A payment's source is its reference, or a word the commands store when
// none was given; the words of a direct expense's and of the cash book's own
// payments count as no reference only on such a payment (a user's reference
// may be the same word).
#define VT_PAYMENT_REFERENCE(P)                                                                                \
  "COALESCE(CASE WHEN " P ".source IN ('manual', 'batch') OR (" P ".source IN ('direct_expense', 'cash_book') " \
  "AND NOT " VT_PAYMENT_COMMANDS_PAYMENT(P) ") THEN NULL ELSE " P ".source END, (SELECT document.invoice_number " \
  "FROM local_creditor_documents document WHERE document.tenant_id = " P ".tenant_id AND document.document_id = " \
  P ".external_source_id))"

#define VT_ENTRY_AMOUNT(E) \
  "(SELECT SUM(line.debit_minor) FROM local_accounting_journal_lines line WHERE line.entry_id = " E ".id)"

constexpr const char* kJournalDraftCases =
    "SELECT entry.id, NULL, COALESCE(entry.document_number, entry.reference), entry.booked_on, "
    VT_ENTRY_AMOUNT("entry") " FROM local_accounting_journal_entries entry WHERE entry.tenant_id = ?1 AND "
    "entry.fiscal_year_id = ?2 AND entry.status = 'draft' ORDER BY entry.booked_on, entry.id";

// A draft payment can still be acted on while it belongs to a direct expense
// draft or holds money of an open item or a credit (a start takes back an
// interrupted one). A draft whose allocations are all voided is no payment.
constexpr const char* kSupplierPaymentDraftCases =
    "SELECT payment.payment_id, payment.external_source_id, " VT_PAYMENT_REFERENCE("payment") ", "
    "payment.payment_date, payment.amount_minor FROM local_payments payment WHERE payment.tenant_id = ?1 AND "
    "payment.fiscal_year_id = ?2 AND payment.posting_status = 'draft' AND (" VT_PAYS_DIRECT_EXPENSE("payment") " OR "
    "EXISTS(SELECT 1 FROM local_payment_allocations allocation WHERE allocation.tenant_id = payment.tenant_id AND "
    "allocation.payment_id = payment.payment_id AND allocation.voided_at IS NULL) OR "
    "EXISTS(SELECT 1 FROM local_credit_refund_allocations refund WHERE refund.tenant_id = payment.tenant_id AND "
    "refund.refund_payment_id = payment.payment_id AND refund.voided_at IS NULL)) "
    "ORDER BY payment.payment_date, payment.payment_id";

constexpr const char* kReimbursementDraftCases =
    "SELECT payment.reimbursement_payment_id, (SELECT MIN(allocation.private_expense_document_id) FROM "
    "local_reimbursement_allocations allocation WHERE allocation.tenant_id = payment.tenant_id AND "
    "allocation.reimbursement_payment_id = payment.reimbursement_payment_id AND allocation.voided_at IS NULL), "
    "CASE WHEN payment.source IN ('manual', 'batch') THEN NULL ELSE payment.source END, payment.payment_date, "
    "payment.amount_minor FROM local_reimbursement_payments payment WHERE payment.tenant_id = ?1 AND "
    "payment.fiscal_year_id = ?2 AND payment.posting_status = 'draft' AND EXISTS(SELECT 1 FROM "
    "local_reimbursement_allocations allocation WHERE allocation.tenant_id = payment.tenant_id AND "
    "allocation.reimbursement_payment_id = payment.reimbursement_payment_id AND allocation.voided_at IS NULL) "
    "ORDER BY payment.payment_date, payment.reimbursement_payment_id";

// A revenue draft that waits for its booking. The draft a reversal hands
// back is offered for booking again, but the reversal settled the invoice;
// a draft of a revision WBS has since replaced can never be booked.
constexpr const char* kWbsRevenueDraftCases =
    "SELECT draft.revenue_draft_id, document.wbs_document_id, document.document_number, draft.booking_date, "
    "document.amount_cents FROM local_wbs_revenue_drafts draft JOIN local_wbs_sales_documents document ON "
    "document.tenant_id = draft.tenant_id AND document.sales_document_id = draft.sales_document_id WHERE "
    "document.tenant_id = ?1 AND document.fiscal_year_id = ?2 AND draft.draft_status = 'draft' "
    "AND document.reversed_at IS NULL AND EXISTS (SELECT 1 FROM local_wbs_document_revisions revision WHERE "
    "revision.tenant_id = document.tenant_id AND revision.wbs_document_id = document.wbs_document_id AND "
    "revision.content_sha256 = document.content_sha256 AND revision.is_current = 1) "
    "ORDER BY draft.booking_date, draft.revenue_draft_id";

constexpr const char* kWbsPaymentDraftCases =
    "SELECT draft.payment_draft_id, document.wbs_document_id, COALESCE(draft.reference, "
    "document.document_number), draft.payment_date, draft.amount_cents FROM local_wbs_payment_drafts draft JOIN "
    "local_wbs_sales_documents document ON document.tenant_id = draft.tenant_id AND document.sales_document_id = "
    "draft.sales_document_id WHERE document.tenant_id = ?1 AND document.fiscal_year_id = ?2 AND "
    "draft.draft_status = 'draft' ORDER BY draft.payment_date, draft.payment_draft_id";

// Allocations that were voided no longer pay anything; a reversed document
// is settled by its reversal.
#define VT_ITEM_COVERED                                                                                       \
  "(COALESCE((SELECT SUM(allocation.amount_minor) FROM local_payment_allocations allocation WHERE "           \
  "allocation.tenant_id = item.tenant_id AND allocation.open_item_id = item.open_item_id AND "                \
  "allocation.voided_at IS NULL), 0) + COALESCE((SELECT SUM(credit.amount_minor) FROM "                       \
  "local_credit_allocations credit WHERE credit.tenant_id = item.tenant_id AND credit.open_item_id = "         \
  "item.open_item_id AND credit.voided_at IS NULL), 0))"

constexpr const char* kOpenCreditorCases =
    "SELECT item.document_id, item.document_id, document.invoice_number, item.invoice_date, "
    "item.original_amount_minor - " VT_ITEM_COVERED " FROM local_supplier_open_items item LEFT JOIN "
    "local_creditor_documents document ON document.tenant_id = item.tenant_id AND document.document_id = "
    "item.document_id WHERE item.tenant_id = ?1 AND item.fiscal_year_id = ?2 AND document.document_status IS NOT "
    "'reversed' AND item.original_amount_minor > " VT_ITEM_COVERED " ORDER BY item.invoice_date, item.document_id";

#define VT_DOCUMENT_PAID                                                                                     \
  "COALESCE((SELECT SUM(payment.amount_cents) FROM local_wbs_payments payment WHERE payment.tenant_id = "    \
  "document.tenant_id AND payment.sales_document_id = document.sales_document_id AND "                       \
  "payment.reversal_payment_id IS NULL), 0)"

constexpr const char* kOpenDebtorCases =
    "SELECT document.sales_document_id, document.wbs_document_id, document.document_number, "
    "document.document_date, document.amount_cents - " VT_DOCUMENT_PAID " FROM local_wbs_sales_documents document "
    "WHERE document.tenant_id = ?1 AND document.fiscal_year_id = ?2 AND document.lifecycle_status = 'posted' AND "
    "document.amount_cents > " VT_DOCUMENT_PAID " ORDER BY document.document_date, document.sales_document_id";

constexpr const char* kUnassignedEntryCases =
    "SELECT entry.id, NULL, COALESCE(entry.document_number, entry.reference), entry.booked_on, "
    VT_ENTRY_AMOUNT("entry") " FROM local_accounting_journal_entries entry WHERE entry.tenant_id = ?1 AND "
    "entry.fiscal_year_id = ?2 AND entry.fiscal_year_assignment_required = 1 ORDER BY entry.booked_on, entry.id";

// The count of kUnassignedEntryCases, one row an entry, through the index
// of the entries waiting for their assignment instead of all the year's.
constexpr const char* kUnassignedEntryCount =
    "SELECT COUNT(*) FROM local_accounting_journal_entries entry WHERE entry.tenant_id = ?1 AND "
    "entry.fiscal_year_id = ?2 AND entry.fiscal_year_assignment_required = 1";

// A payment the cash book paid out and took back: the reversal of its cash
// movement voided its allocation and returned the cash, and the payment
// itself stays posted (a cash movement is undone by a counter-movement, not
// by changing its rows). Nothing of it is left to allocate.
#define VT_REVERSED_CASH_MOVEMENT_PAYMENT(ID)                                                                  \
  "EXISTS(SELECT 1 FROM local_cash_book_method_records carrier JOIN local_cash_book_method_records reversal " \
  "ON reversal.tenant_id = carrier.tenant_id AND reversal.reversal_of_movement_id = carrier.movement_id "      \
  "WHERE carrier.tenant_id = payment.tenant_id AND carrier.payment_id = " ID ")"

// A posted payment is allocated when its status says so (the journal's
// rule), when its live allocations to open items and credits cover its
// amount (a refund's allocation to its credit; a payment booked by a record
// of the income/expense method), or when it pays a direct expense, which is
// its own allocation (the direct expense's payment, a cash expense and its
// refund in the cash book).
constexpr const char* kUnallocatedPaymentCases =
    "SELECT payment.payment_id, payment.external_source_id, " VT_PAYMENT_REFERENCE("payment") ", "
    "payment.payment_date, payment.amount_minor FROM local_payments payment WHERE payment.tenant_id = ?1 AND "
    "payment.fiscal_year_id = ?2 AND payment.posting_status = 'posted' AND payment.allocation_status IS NOT "
    "'fully_allocated' AND NOT EXISTS(SELECT 1 FROM local_creditor_documents document WHERE document.tenant_id = "
    "payment.tenant_id AND document.document_id = payment.external_source_id AND document.document_type = "
    "'direct_expense') AND NOT " VT_REVERSED_CASH_MOVEMENT_PAYMENT("payment.payment_id") " AND "
    "COALESCE((SELECT SUM(allocation.amount_minor) FROM local_payment_allocations allocation "
    "WHERE allocation.tenant_id = payment.tenant_id AND allocation.payment_id = payment.payment_id AND "
    "allocation.voided_at IS NULL), 0) + COALESCE((SELECT SUM(refund.amount_minor) FROM "
    "local_credit_refund_allocations refund WHERE refund.tenant_id = payment.tenant_id AND refund.refund_payment_id "
    "= payment.payment_id AND refund.voided_at IS NULL), 0) <> payment.amount_minor "
    "ORDER BY payment.payment_date, payment.payment_id";

constexpr const char* kUnallocatedReimbursementCases =
    "SELECT payment.reimbursement_payment_id, NULL, CASE WHEN payment.source IN ('manual', 'batch') THEN NULL "
    "ELSE payment.source END, payment.payment_date, payment.amount_minor FROM local_reimbursement_payments payment "
    "WHERE payment.tenant_id = ?1 AND payment.fiscal_year_id = ?2 AND payment.posting_status = 'posted' AND NOT "
    VT_REVERSED_CASH_MOVEMENT_PAYMENT("payment.reimbursement_payment_id") " AND NOT "
    "EXISTS (SELECT 1 FROM local_reimbursement_allocations allocation WHERE allocation.tenant_id = "
    "payment.tenant_id AND allocation.reimbursement_payment_id = payment.reimbursement_payment_id AND "
    "allocation.voided_at IS NULL) ORDER BY payment.payment_date, payment.reimbursement_payment_id";

// The searches for an opening refer to the setup row, so that they run only
// for a setup whose openings are pending (a search that refers to no row is
// made whatever the route), in their order: the cash book's opening by its
// key first, then the year's posted entries in date order, where a close
// books its opening on the year's first day.
constexpr const char* kMissingOpeningCases =
    "SELECT setup.tenant_id, NULL, NULL, NULL, NULL FROM local_tenant_setup setup WHERE setup.tenant_id = ?1 AND "
    "setup.opening_route = 'opening_balances_pending' AND NOT EXISTS (SELECT 1 FROM "
    "local_cash_book_opening_balances balance WHERE balance.tenant_id = setup.tenant_id AND "
    "balance.fiscal_year_id = ?2) AND NOT EXISTS (SELECT 1 FROM local_accounting_journal_entries entry WHERE "
    "entry.tenant_id = setup.tenant_id AND entry.fiscal_year_id = ?2 AND entry.status = 'posted' AND "
    "entry.reference LIKE 'ERÖFFNUNG-%')";

constexpr const char* kUnbalancedCases =
    "SELECT entry.id, NULL, COALESCE(entry.document_number, entry.reference), entry.booked_on, "
    "SUM(line.debit_minor) FROM local_accounting_journal_entries entry JOIN local_accounting_journal_lines line ON "
    "line.entry_id = entry.id WHERE entry.tenant_id = ?1 AND entry.fiscal_year_id = ?2 AND entry.status IN "
    "('posted', 'reversed') GROUP BY entry.id HAVING SUM(line.debit_minor) <> SUM(line.credit_minor) "
    "ORDER BY entry.booked_on, entry.id";

// The count of kUnbalancedCases: the same entries (an entry's id is unique,
// one without lines has no sums), each entry's lines summed through the
// lines' entry index instead of all the year's lines sorted by entry. A sum
// leaving int64 fails it as it fails the list.
#define VT_UNBALANCED_COUNT(DATES)                                                                        \
  "SELECT COUNT(*) FROM local_accounting_journal_entries entry WHERE entry.tenant_id = ?1 AND "             \
  "entry.fiscal_year_id = ?2 AND entry.status IN ('posted', 'reversed') " DATES "AND (SELECT "              \
  "SUM(line.debit_minor) <> SUM(line.credit_minor) FROM local_accounting_journal_lines line WHERE "         \
  "line.entry_id = entry.id)"
constexpr const char* kUnbalancedCount = VT_UNBALANCED_COUNT("");
// The same count for the entries booked before the year's start (?3), after
// its end (?4) and not before its start, or from its start to its end: each
// a range of the entries' reporting index, and each entry in one of them.
constexpr const char* kUnbalancedBeforeCount = VT_UNBALANCED_COUNT("AND entry.booked_on < ?3 ");
constexpr const char* kUnbalancedAfterCount =
    VT_UNBALANCED_COUNT("AND entry.booked_on > ?4 AND entry.booked_on >= ?3 ");
constexpr const char* kUnbalancedWithinCount =
    VT_UNBALANCED_COUNT("AND entry.booked_on >= ?3 AND entry.booked_on <= ?4 ");
constexpr std::string_view kImbalanceCode = "journal_imbalance";

#undef VT_PAYMENT_REFERENCE
#undef VT_ENTRY_AMOUNT
#undef VT_ITEM_COVERED
#undef VT_DOCUMENT_PAID
#undef VT_UNBALANCED_COUNT

struct CaseStatement {
  const char* source_kind;
  const char* description;
  const char* statement;
  // The number of the statement's rows, when a statement of its own counts
  // them faster than counting the rows.
  const char* count_statement = nullptr;
};

struct CountedCheck {
  const char* code;
  const char* action_key;
  const char* message;
  std::vector<CaseStatement> cases;
};

const std::vector<CountedCheck>& counted_checks() {
  static const std::vector<CountedCheck> checks{
      {"journal_drafts", "open_journal", "Entwürfe im Journal müssen vor dem Jahresabschluss gebucht oder verworfen werden.",
       {{"journal_entry", "Journalentwurf", kJournalDraftCases}}},
      {"payment_drafts", "open_payments", "Zahlungs- oder WBS-Entwürfe müssen vor dem Jahresabschluss verarbeitet werden.",
       {{"supplier_payment", "Zahlungsentwurf", kSupplierPaymentDraftCases},
        {"reimbursement_payment", "Rückzahlungsentwurf", kReimbursementDraftCases},
        {"wbs_revenue_draft", "WBS-Umsatzentwurf", kWbsRevenueDraftCases},
        {"wbs_payment_draft", "WBS-Zahlungsentwurf", kWbsPaymentDraftCases}}},
      {"open_creditors", "open_expenses", "Offene oder teilbezahlte Kreditoren müssen vor dem Jahresabschluss geklärt werden.",
       {{"creditor_document", "Offene Lieferantenrechnung", kOpenCreditorCases}}},
      {"open_debtors", "open_income", "Offene oder teilbezahlte Debitoren müssen vor dem Jahresabschluss geklärt werden.",
       {{"wbs_sales_document", "Offene Debitorenrechnung", kOpenDebtorCases}}},
      {"missing_allocations", "open_accounting",
       "Buchungen oder Zahlungen ohne vollständige Zuordnung müssen vor dem Abschluss geklärt werden.",
       {{"journal_entry", "Buchung ohne Geschäftsjahreszuordnung", kUnassignedEntryCases, kUnassignedEntryCount},
        {"supplier_payment", "Zahlung ohne vollständige Zuordnung", kUnallocatedPaymentCases},
        {"reimbursement_payment", "Rückzahlung ohne Zuordnung", kUnallocatedReimbursementCases}}},
      {"invalid_opening", "open_setup", "Die erforderliche Eröffnungsbuchung ist für dieses Geschäftsjahr nicht vollständig.",
       {{"tenant_setup", "Eröffnungsbuchung fehlt", kMissingOpeningCases}}},
      {"journal_imbalance", "open_journal", "Mindestens eine definitive Journalbuchung ist nicht ausgeglichen.",
       {{"journal_entry", "Unausgeglichene Journalbuchung", kUnbalancedCases, kUnbalancedCount}}},
  };
  return checks;
}

// The year's unbalanced entries booked outside its dates.
Outcome<std::int64_t> count_unbalanced_outside_dates(sql::Connection& db, std::string_view tenant_id,
                                                     const TenantFiscalYear& year) {
  auto before = sql::query_int64(db, kUnbalancedBeforeCount, tenant_id, year.fiscal_year_id, year.starts_on);
  auto after =
      sql::query_int64(db, kUnbalancedAfterCount, tenant_id, year.fiscal_year_id, year.starts_on, year.ends_on);
  if (!before || !after) return std::unexpected(AccountingError::InvalidDoubleEntry);
  return *before + *after;
}

Outcome<std::int64_t> count_cases(sql::Connection& db, const CountedCheck& check, std::string_view tenant_id,
                                  std::string_view fiscal_year_id) {
  std::int64_t total = 0;
  for (const auto& source : check.cases) {
    auto count = count_year_end_rows(db,
                                     source.count_statement ? std::string(source.count_statement)
                                                            : std::string("SELECT COUNT(*) FROM (") + source.statement + ")",
                                     tenant_id, fiscal_year_id);
    if (!count) return std::unexpected(std::move(count.error()));
    total += *count;
  }
  return total;
}

// The checks before the counted ones: rights, the open year, the closing
// accounts and the workpaper view, as the preflight reads them.
struct PreflightBasis {
  TenantFiscalYear year;
  std::vector<YearEndAccountOption> options;
  bool workpaper_complete = false;
};

Outcome<PreflightBasis> load_preflight_basis(sql::Connection& db, const AccessContext& access,
                                             const std::string& fiscal_year_id) {
  if (auto rights = check_year_end_rights(access); !rights) return std::unexpected(std::move(rights.error()));
  auto year = load_open_fiscal_year_of_tenant(db, access.tenant_id, fiscal_year_id);
  if (!year) return std::unexpected(std::move(year.error()));
  auto options = list_closing_account_options(db, access.tenant_id, year->fiscal_year_id);
  if (!options) return std::unexpected(std::move(options.error()));
  auto workpaper = load_year_end_workpaper_view(db, access, fiscal_year_id);
  if (!workpaper) return std::unexpected(AccountingError::InvalidDoubleEntry);
  return PreflightBasis{std::move(*year), std::move(*options), workpaper->complete};
}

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
  const auto id = trim_unicode_white_space(fiscal_year_id);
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
                                                 const std::string& fiscal_year_id, YearEndImbalanceScope scope) {
  auto basis = load_preflight_basis(db, access, fiscal_year_id);
  if (!basis) return std::unexpected(std::move(basis.error()));
  const auto& year = basis->year;

  YearEndPreflight preflight;
  preflight.imbalance_scope = scope;
  auto& checks = preflight.checks;
  checks.reserve(11);
  checks.push_back(new_readiness_issue(
      "depreciation_workpaper", basis->workpaper_complete ? 0 : 1, kSeverityBlocking,
      "Die Abschreibungs-Arbeitsliste muss geprüft und ihre Positionen gebucht oder als ohne Buchung erledigt "
      "markiert werden.",
      std::nullopt));
  for (const auto& check : counted_checks()) {
    auto count = scope == YearEndImbalanceScope::OutsideTheYearsDates && check.code == kImbalanceCode
                     ? count_unbalanced_outside_dates(db, access.tenant_id, year)
                     : count_cases(db, check, access.tenant_id, year.fiscal_year_id);
    if (!count) return std::unexpected(std::move(count.error()));
    checks.push_back(new_readiness_issue(check.code, *count, kSeverityBlocking, check.message, check.action_key));
  }
  checks.push_back(new_readiness_issue(
      "closing_account_invalid", basis->options.empty() ? 1 : 0, kSeverityBlocking,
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
  preflight.fiscal_year = std::move(basis->year);
  preflight.closing_account_options = std::move(basis->options);
  return preflight;
}

Outcome<std::vector<YearEndPreflightCase>> list_year_end_preflight_cases(sql::Connection& db,
                                                                         const AccessContext& access,
                                                                         const std::string& fiscal_year_id) {
  auto basis = load_preflight_basis(db, access, fiscal_year_id);
  if (!basis) return std::unexpected(std::move(basis.error()));
  std::vector<YearEndPreflightCase> cases;
  for (const auto& check : counted_checks()) {
    for (const auto& source : check.cases) {
      auto st = db.prepare(source.statement);
      if (!st) return std::unexpected(AccountingError::InvalidDoubleEntry);
      st->bind_all(access.tenant_id, basis->year.fiscal_year_id);
      struct Row {
        std::string source_id;
        std::optional<std::string> document_id, reference, date;
        std::optional<std::int64_t> amount_minor;
        static constexpr auto columns() {
          return sql::columns(&Row::source_id, &Row::document_id, &Row::reference, &Row::date, &Row::amount_minor);
        }
      };
      auto done = sql::for_each_row<Row>(*st, [&](Row row) {
        cases.push_back({check.code, source.source_kind, std::move(row.source_id), std::move(row.document_id),
                         std::move(row.reference), std::move(row.date), row.amount_minor, source.description});
      });
      if (!done) return std::unexpected(AccountingError::InvalidDoubleEntry);
    }
  }
  return cases;
}

Outcome<std::int64_t> count_unbalanced_entries_within_dates(sql::Connection& db, std::string_view tenant_id,
                                                            const TenantFiscalYear& year) {
  auto count =
      sql::query_int64(db, kUnbalancedWithinCount, tenant_id, year.fiscal_year_id, year.starts_on, year.ends_on);
  if (!count) return std::unexpected(AccountingError::InvalidDoubleEntry);
  return *count;
}

Outcome<void> complete_imbalance_check(YearEndPreflight& preflight, std::int64_t unbalanced_within_dates) {
  if (preflight.imbalance_scope == YearEndImbalanceScope::AllEntries) return {};
  for (auto& check : preflight.checks) {
    if (check.code != kImbalanceCode) continue;
    if (__builtin_add_overflow(check.count, unbalanced_within_dates, &check.count))
      return std::unexpected(AccountingError::InvalidDoubleEntry);
  }
  preflight.imbalance_scope = YearEndImbalanceScope::AllEntries;
  preflight.can_close = year_end_can_close(preflight.checks);
  return {};
}

YearEndPreflightAnswer preflight_answer(YearEndPreflight preflight) {
  return {fiscal_year_period(preflight.fiscal_year), std::move(preflight.checks),
          std::move(preflight.closing_account_options), preflight.can_close};
}

}  // namespace vt
