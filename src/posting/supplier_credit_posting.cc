#include "posting/supplier_credit_posting.h"

#include <optional>
#include <utility>
#include <vector>

#include "accounts/posting_account_tests.h"
#include "creditor_records/creditor_documents.h"
#include "shared/money.h"
#include "shared/time.h"
#include "tenant/chf_without_vat.h"

namespace vt::posting {
namespace {

using Kind = AccountingError;

std::unexpected<AccountingError> fail(Kind kind) { return std::unexpected(kind); }

struct CreditRow {
  std::string document_id;
  std::optional<std::string> original_document_id;
  std::string supplier_id;
  std::int64_t total_minor = 0;
  std::string fiscal_year_id;
  std::string invoice_date;
  std::string document_status;
  static constexpr auto columns() {
    return sql::columns(&CreditRow::document_id, &CreditRow::original_document_id, &CreditRow::supplier_id,
                        &CreditRow::total_minor, &CreditRow::fiscal_year_id, &CreditRow::invoice_date,
                        &CreditRow::document_status);
  }
};

struct AllocationRow {
  std::string credit_allocation_id;
  std::int64_t amount_minor = 0;
  std::string document_id;
  static constexpr auto columns() {
    return sql::columns(&AllocationRow::credit_allocation_id, &AllocationRow::amount_minor, &AllocationRow::document_id);
  }
};

template <class Row, class... A>
Outcome<std::vector<Row>> rows_of(sql::Connection& db, std::string_view sql, A&&... args) {
  auto st = db.prepare(sql);
  if (!st) return fail(Kind::InvalidDoubleEntry);
  st->bind_all(std::forward<A>(args)...);
  auto rows = sql::read_rows<Row>(*st);
  if (!rows) return fail(Kind::InvalidDoubleEntry);
  return std::move(*rows);
}

// A posted supplier invoice of the credit's supplier with its AC-02 entry in
// the year: its coding account.
Outcome<std::string> credited_coding_account(sql::Connection& db, std::string_view tenant_id,
                                             std::string_view fiscal_year_id, const std::string& document_id,
                                             std::string_view supplier_id, bool same_year) {
  auto header = load_creditor_posting_header(db, tenant_id, document_id);
  if (!header) return fail(Kind::AccountingReferenceInvalid);
  if ((same_year && header->fiscal_year_id != fiscal_year_id) || header->document_type != "supplier_invoice" ||
      header->document_status != "posted" || header->supplier_id.empty() || header->supplier_id != supplier_id)
    return fail(Kind::AccountingReferenceInvalid);
  if (!posted_source_reference_exists(db, std::string(tenant_id), std::string(fiscal_year_id), "AC-02",
                                      "creditor_document", document_id))
    return fail(Kind::AccountingReferenceInvalid);
  auto account = load_single_expense_coding_line(db, tenant_id, fiscal_year_id, document_id, header->total_minor);
  if (!account) return fail(Kind::AccountingReferenceInvalid);
  return std::move(*account);
}

// The credit as the cash case reads it: of the tenant and the context year,
// both in CHF.
struct CashCreditRow {
  std::string document_id;
  std::optional<std::string> original_document_id;
  std::string supplier_id;
  std::int64_t total_minor = 0;
  std::string document_status;
  static constexpr auto columns() {
    return sql::columns(&CashCreditRow::document_id, &CashCreditRow::original_document_id,
                        &CashCreditRow::supplier_id, &CashCreditRow::total_minor, &CashCreditRow::document_status);
  }
};

struct CashAllocationRow {
  std::int64_t amount_minor = 0;
  std::string document_id;
  static constexpr auto columns() {
    return sql::columns(&CashAllocationRow::amount_minor, &CashAllocationRow::document_id);
  }
};

// Whether the document carries the CA-02 marker of an administrative invoice.
std::expected<std::int64_t, sql::Error> has_cash_administrative_invoice_marker(sql::Connection& db,
                                                                             std::string_view tenant_id,
                                                                             std::string_view document_id) {
  return sql::query_int64(db,
                          "SELECT EXISTS(SELECT 1 FROM local_creditor_document_audit_events WHERE tenant_id = ?1 "
                          "AND document_id = ?2 AND event_type = 'creditor.cash_administrative_invoice_recorded' "
                          "AND details = 'CA-02')",
                          tenant_id, document_id);
}

// Every allocation on a draft CA-02 invoice of the credit's supplier and the
// year, with a positive amount; their sum, or nothing.
std::optional<std::int64_t> check_cash_credit_origin(const std::vector<CashAllocationRow>& allocations,
                                                     sql::Connection& db, std::string_view tenant_id,
                                                     std::string_view supplier_id, std::string_view fiscal_year_id) {
  auto st = db.prepare(
      "SELECT supplier_id, document_type, document_status, fiscal_year_id FROM local_creditor_documents "
      "WHERE tenant_id = ?1 AND document_id = ?2 AND currency = 'CHF'");
  if (!st) return std::nullopt;
  std::int64_t sum = 0;
  for (const auto& allocation : allocations) {
    if (allocation.amount_minor <= 0) return std::nullopt;
    auto invoice = check_cash_credit_origin_row(*st, tenant_id, allocation.document_id);
    if (!invoice || invoice->supplier_id != supplier_id || invoice->document_type != "supplier_invoice" ||
        invoice->document_status != "draft" || invoice->fiscal_year_id != fiscal_year_id)
      return std::nullopt;
    auto marked = has_cash_administrative_invoice_marker(db, tenant_id, allocation.document_id);
    if (!marked || *marked == 0) return std::nullopt;
    auto next = checked_add(sum, allocation.amount_minor);
    if (!next) return std::nullopt;
    sum = *next;
  }
  return sum;
}

}  // namespace

Outcome<PostingCasePlan> build_accrual_supplier_credit_posting(sql::Connection& db, std::string_view tenant_id,
                                                               std::string_view fiscal_year_id,
                                                               std::string_view supplier_credit_id) {
  auto credits = rows_of<CreditRow>(
      db,
      "SELECT credit.document_id, credit.original_document_id, credit.supplier_id, credit.total_minor, "
      "credit_document.fiscal_year_id, credit_document.invoice_date, credit_document.document_status "
      "FROM local_supplier_credits AS credit JOIN local_creditor_documents AS credit_document "
      "ON credit_document.document_id = credit.document_id "
      "WHERE credit.tenant_id = ?1 AND credit.supplier_credit_id = ?2 AND credit.currency = 'CHF'",
      tenant_id, supplier_credit_id);
  if (!credits || credits->empty()) return fail(Kind::CrossTenantReference);
  CreditRow credit = std::move(credits->front());
  if (credit.total_minor < 1 || credit.fiscal_year_id != fiscal_year_id || credit.document_status != "draft")
    return fail(Kind::AccountingReferenceInvalid);
  const std::int64_t total = credit.total_minor;
  DoubleEntryPosting posting{credit.invoice_date, {}, {}, {}};
  posting.source_references = {{"supplier_credit", std::string(supplier_credit_id)},
                               {"creditor_document", credit.document_id}};

  if (!credit.original_document_id || credit.original_document_id->empty()) {
    auto own = load_single_expense_coding_line(db, tenant_id, fiscal_year_id, credit.document_id, total);
    if (!own) return std::unexpected(own.error());
    auto live = sql::query_int64(db,
                                 "SELECT COUNT(*) FROM local_credit_allocations WHERE tenant_id = ?1 "
                                 "AND supplier_credit_id = ?2 AND voided_at IS NULL",
                                 tenant_id, supplier_credit_id);
    auto qualifying = sql::query_int64(
        db,
        "SELECT COUNT(*) FROM local_credit_allocations AS allocation JOIN local_supplier_open_items AS item "
        "ON item.tenant_id = allocation.tenant_id AND item.open_item_id = allocation.open_item_id "
        "JOIN local_creditor_documents AS item_document ON item_document.document_id = item.document_id "
        "WHERE allocation.tenant_id = ?1 AND allocation.supplier_credit_id = ?2 AND allocation.voided_at IS NULL "
        "AND allocation.amount_minor > 0 AND item.supplier_contact_id = ?3 AND item_document.fiscal_year_id = ?4 "
        "AND item_document.document_type = 'supplier_invoice' AND item_document.document_status = 'posted' "
        "AND EXISTS (SELECT 1 FROM local_journal_source_references AS source "
        "JOIN local_accounting_journal_entries AS entry ON entry.id = source.entry_id "
        "WHERE source.tenant_id = allocation.tenant_id AND source.source_kind = 'creditor_document' "
        "AND source.source_reference = item.document_id AND entry.status = 'posted' AND entry.reference = 'AC-02')",
        tenant_id, supplier_credit_id, credit.supplier_id, fiscal_year_id);
    auto allocated = sql::query_int64(db,
                                      "SELECT COALESCE(SUM(amount_minor), 0) FROM local_credit_allocations "
                                      "WHERE tenant_id = ?1 AND supplier_credit_id = ?2 AND voided_at IS NULL",
                                      tenant_id, supplier_credit_id);
    if (!live || !qualifying || !allocated) return fail(Kind::InvalidDoubleEntry);
    if (*live != *qualifying || *allocated > total) return fail(Kind::AccountingReferenceInvalid);
    auto payable =
        find_fiscal_year_default_account(db, tenant_id, fiscal_year_id, "accounts_payable", "accounts_payable");
    if (!payable) return fail(Kind::DefaultAccountWouldBecomeInvalid);
    posting.description = "AC-05 Eigenständige Lieferantengutschrift";
    posting.lines = {{std::move(*payable), total, 0}, {std::move(*own), 0, total}};
    return PostingCasePlan{std::move(posting), MarkDocumentPosted{credit.document_id, false}};
  }

  const std::string& original = *credit.original_document_id;
  auto header = load_creditor_posting_header(db, tenant_id, original);
  if (!header) return fail(Kind::CrossTenantReference);
  if (header->document_type != "supplier_invoice" || header->document_status != "posted" ||
      header->supplier_id.empty() || header->supplier_id != credit.supplier_id)
    return fail(Kind::AccountingReferenceInvalid);
  if (auto ok = posted_source_reference_exists(db, std::string(tenant_id), std::string(fiscal_year_id), "AC-02",
                                               "creditor_document", original);
      !ok)
    return fail(Kind::AccountingReferenceInvalid);
  auto allocations = rows_of<AllocationRow>(
      db,
      "SELECT allocation.credit_allocation_id, allocation.amount_minor, item.document_id "
      "FROM local_credit_allocations AS allocation JOIN local_supplier_open_items AS item "
      "ON item.tenant_id = allocation.tenant_id AND item.open_item_id = allocation.open_item_id "
      "WHERE allocation.tenant_id = ?1 AND allocation.supplier_credit_id = ?2 AND allocation.voided_at IS NULL",
      tenant_id, supplier_credit_id);
  if (!allocations) return std::unexpected(allocations.error());
  std::vector<JournalLineInput> credit_lines;
  std::int64_t allocated = 0;
  for (const auto& allocation : *allocations) {
    if (allocation.amount_minor <= 0) return fail(Kind::AccountingReferenceInvalid);
    auto account =
        credited_coding_account(db, tenant_id, fiscal_year_id, allocation.document_id, credit.supplier_id, true);
    if (!account) return fail(Kind::AccountingReferenceInvalid);
    auto next = checked_add(allocated, allocation.amount_minor);
    if (!next) return fail(Kind::AccountingReferenceInvalid);
    allocated = *next;
    credit_lines.push_back({std::move(*account), 0, allocation.amount_minor});
  }
  auto refunds = sql::query_int64(db,
                                  "SELECT COALESCE(SUM(amount_minor), 0) FROM local_credit_refund_allocations "
                                  "WHERE tenant_id = ?1 AND supplier_credit_id = ?2 AND voided_at IS NULL",
                                  tenant_id, supplier_credit_id);
  if (!refunds) return fail(Kind::InvalidDoubleEntry);
  if (*refunds != 0 || allocated > total) return fail(Kind::AllocationExceedsAvailableAmount);
  auto origin_account = load_single_expense_coding_line(db, tenant_id, fiscal_year_id, original, header->total_minor);
  if (!origin_account) return std::unexpected(origin_account.error());
  auto payable = find_fiscal_year_default_account(db, tenant_id, fiscal_year_id, "accounts_payable", "accounts_payable");
  if (!payable) return fail(Kind::DefaultAccountWouldBecomeInvalid);

  posting.description = "AC-05 Lieferantengutschrift mit Rechnungsbezug";
  posting.lines.push_back({std::move(*payable), total, 0});
  for (auto& line : credit_lines) posting.lines.push_back(std::move(line));
  if (total - allocated > 0) posting.lines.push_back({std::move(*origin_account), 0, total - allocated});
  posting.source_references.push_back({"credit_origin_document", original});
  for (const auto& allocation : *allocations)
    posting.source_references.push_back({"credit_allocation", allocation.credit_allocation_id});
  for (const auto& allocation : *allocations)
    posting.source_references.push_back({"credit_allocation_document", allocation.document_id});
  return PostingCasePlan{std::move(posting), MarkDocumentPosted{credit.document_id, false}};
}

Outcome<void> record_cash_administrative_credit(sql::Connection& db, const AccessContext& access,
                                                std::string_view fiscal_year_id, std::string_view supplier_credit_id) {
  const std::string& tenant_id = access.tenant_id;
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return fail(Kind::InvalidDoubleEntry);
  if (!tenant_is_chf_not_vat_liable(db, tenant_id)) return fail(Kind::AccountingReferenceInvalid);
  auto credits = rows_of<CashCreditRow>(
      db,
      "SELECT credit.document_id, credit.original_document_id, credit.supplier_id, credit.total_minor, "
      "credit_document.document_status FROM local_supplier_credits AS credit "
      "JOIN local_creditor_documents AS credit_document ON credit_document.document_id = credit.document_id "
      "AND credit_document.tenant_id = credit.tenant_id "
      "WHERE credit.tenant_id = ?1 AND credit.supplier_credit_id = ?2 AND credit_document.fiscal_year_id = ?3 "
      "AND credit.currency = 'CHF' AND credit_document.currency = 'CHF'",
      tenant_id, supplier_credit_id, fiscal_year_id);
  if (!credits || credits->empty()) return fail(Kind::CrossTenantReference);
  const CashCreditRow& credit = credits->front();
  constexpr const char* kLiveRefundsSql =
      "SELECT COALESCE(SUM(amount_minor), 0) FROM local_credit_refund_allocations "
      "WHERE tenant_id = ?1 AND supplier_credit_id = ?2 AND voided_at IS NULL";

  if (!credit.original_document_id || credit.original_document_id->empty()) {
    auto own = load_single_expense_coding_line(db, tenant_id, fiscal_year_id, credit.document_id, credit.total_minor);
    if (!own) return std::unexpected(own.error());
    auto allocated = sql::query_int64(db,
                                      "SELECT COALESCE(SUM(amount_minor), 0) FROM local_credit_allocations "
                                      "WHERE tenant_id = ?1 AND supplier_credit_id = ?2 AND voided_at IS NULL",
                                      tenant_id, supplier_credit_id);
    if (!allocated) return fail(Kind::InvalidDoubleEntry);
    auto invalid = sql::query_int64(
        db,
        "SELECT EXISTS(SELECT 1 FROM local_credit_allocations AS allocation "
        "LEFT JOIN local_supplier_open_items AS item ON item.tenant_id = allocation.tenant_id "
        "AND item.open_item_id = allocation.open_item_id "
        "LEFT JOIN local_creditor_documents AS invoice ON invoice.tenant_id = item.tenant_id "
        "AND invoice.document_id = item.document_id "
        "WHERE allocation.tenant_id = ?1 AND allocation.supplier_credit_id = ?2 AND allocation.voided_at IS NULL "
        "AND (allocation.amount_minor <= 0 OR item.open_item_id IS NULL OR item.supplier_contact_id IS NOT ?3 "
        "OR invoice.document_id IS NULL OR invoice.fiscal_year_id IS NOT ?4 "
        "OR invoice.document_type IS NOT 'supplier_invoice' OR invoice.document_status IS NOT 'draft' "
        "OR NOT EXISTS (SELECT 1 FROM local_creditor_document_audit_events AS marker "
        "WHERE marker.tenant_id = invoice.tenant_id AND marker.document_id = invoice.document_id "
        "AND marker.event_type = 'creditor.cash_administrative_invoice_recorded' AND marker.details = 'CA-02')))",
        tenant_id, supplier_credit_id, credit.supplier_id, fiscal_year_id);
    if (!invalid) return fail(Kind::InvalidDoubleEntry);
    auto refunded = sql::query_int64(db, kLiveRefundsSql, tenant_id, supplier_credit_id);
    if (!refunded) return fail(Kind::InvalidDoubleEntry);
    if (credit.total_minor <= 0 || credit.document_status != "draft" || *allocated > credit.total_minor ||
        *refunded != 0 || *invalid != 0)
      return fail(Kind::AccountingReferenceInvalid);
  } else {
    const std::string& original = *credit.original_document_id;
    auto credited_st = db.prepare(
        "SELECT supplier_id, document_type, document_status FROM local_creditor_documents "
        "WHERE tenant_id = ?1 AND document_id = ?2");
    if (!credited_st) return fail(Kind::CrossTenantReference);
    credited_st->bind_all(tenant_id, original);
    auto has = credited_st->step();
    if (!has || !*has) return fail(Kind::CrossTenantReference);
    auto credited_supplier = sql::text_column(*credited_st, 0);
    auto credited_type = sql::text_column(*credited_st, 1);
    auto credited_status = sql::text_column(*credited_st, 2);
    if (!credited_supplier || !credited_type || !credited_status) return fail(Kind::CrossTenantReference);
    auto allocations = rows_of<CashAllocationRow>(
        db,
        "SELECT allocation.amount_minor, item.document_id FROM local_credit_allocations AS allocation "
        "JOIN local_supplier_open_items AS item ON item.tenant_id = allocation.tenant_id "
        "AND item.open_item_id = allocation.open_item_id "
        "WHERE allocation.tenant_id = ?1 AND allocation.supplier_credit_id = ?2 AND allocation.voided_at IS NULL",
        tenant_id, supplier_credit_id);
    if (!allocations) return std::unexpected(allocations.error());
    auto allocated = check_cash_credit_origin(*allocations, db, tenant_id, credit.supplier_id, fiscal_year_id);
    if (!allocated) return fail(Kind::AccountingReferenceInvalid);
    auto refunded = sql::query_int64(db, kLiveRefundsSql, tenant_id, supplier_credit_id);
    if (!refunded) return fail(Kind::InvalidDoubleEntry);
    auto marked = has_cash_administrative_invoice_marker(db, tenant_id, original);
    if (!marked) return fail(Kind::InvalidDoubleEntry);
    if (credit.total_minor <= 0 || credit.document_status != "draft" || *credited_supplier != credit.supplier_id ||
        *credited_type != "supplier_invoice" || *credited_status != "draft" || *refunded != 0 || *marked == 0 ||
        *allocated > credit.total_minor)
      return fail(Kind::AccountingReferenceInvalid);
  }

  const std::string now = unix_seconds_text();
  auto changed = sql::execute(db,
                              "UPDATE local_creditor_documents SET document_status = 'posted', updated_by = ?1, "
                              "updated_at = ?2 WHERE tenant_id = ?3 AND document_id = ?4 AND document_status = 'draft'",
                              access.user_id, now, tenant_id, credit.document_id);
  if (!changed) return fail(Kind::InvalidDoubleEntry);
  if (*changed != 1) return fail(Kind::DocumentAlreadyPosted);
  if (auto audit = insert_creditor_audit_event(db, tenant_id, credit.document_id, access.user_id,
                                               kCashCreditRecordedEvent, std::string_view("CA-05"), now);
      !audit)
    return std::unexpected(audit.error());
  if (!tx->commit()) return fail(Kind::InvalidDoubleEntry);
  return {};
}

}  // namespace vt::posting
