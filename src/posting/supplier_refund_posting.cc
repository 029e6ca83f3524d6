#include "posting/supplier_refund_posting.h"

#include <optional>
#include <utility>
#include <vector>

#include "accounts/posting_account_tests.h"
#include "creditor_records/creditor_documents.h"
#include "journal/double_entry.h"
#include "creditor_records/open_balances.h"
#include "shared/money.h"

namespace vt::posting {
namespace {

using Kind = AccountingError;

std::unexpected<AccountingError> fail(Kind kind) { return std::unexpected(kind); }

// The posted cash expense and payment entries of the fiscal year (?2) that
// reach the document (?3) of the tenant (?1), each once.
constexpr const char* kRealizedEntriesSql =
    "FROM local_accounting_journal_entries AS entry "
    "WHERE entry.tenant_id = ?1 AND entry.fiscal_year_id = ?2 AND entry.status = 'posted' "
    "AND entry.reference IN ('CA-01', 'CA-03', 'CA-04') AND entry.id IN ("
    "SELECT source.entry_id FROM local_journal_source_references AS source "
    "WHERE source.tenant_id = ?1 AND source.source_reference = ?3 "
    "AND source.source_kind IN ('creditor_document', 'payment_origin_document') "
    "UNION SELECT source.entry_id FROM local_supplier_open_items AS item "
    "JOIN local_payment_allocations AS allocation ON allocation.tenant_id = item.tenant_id "
    "AND allocation.open_item_id = item.open_item_id AND allocation.voided_at IS NULL "
    "JOIN local_journal_source_references AS source ON source.tenant_id = allocation.tenant_id "
    "AND source.source_kind = 'payment_allocation' AND source.source_reference = allocation.payment_allocation_id "
    "JOIN local_accounting_journal_entries AS single ON single.id = source.entry_id AND single.reference = 'CA-03' "
    "WHERE item.tenant_id = ?1 AND item.document_id = ?3)";

// What one entry realizes of the document `document` (an SQL expression):
// its total for a CA-01 entry, else the live allocations on its open item of
// the payment that the entry books. Needs the tenant as ?1 and the entry as
// `entry`.
std::string realized_by_entry_sql(std::string_view document) {
  const std::string d(document);
  return "CASE entry.reference WHEN 'CA-01' THEN ("
         "SELECT document.total_minor FROM local_creditor_documents AS document "
         "WHERE document.tenant_id = ?1 AND document.document_id = " + d + ") ELSE ("
         "SELECT COALESCE(SUM(allocation.amount_minor), 0) FROM local_payments AS payment "
         "JOIN local_payment_allocations AS allocation ON allocation.tenant_id = payment.tenant_id "
         "AND allocation.payment_id = payment.payment_id AND allocation.voided_at IS NULL "
         "JOIN local_supplier_open_items AS item ON item.tenant_id = allocation.tenant_id "
         "AND item.open_item_id = allocation.open_item_id "
         "WHERE payment.tenant_id = ?1 AND payment.journal_entry_id = entry.id AND item.document_id = " + d +
         ") END";
}

struct RefundRow {
  std::string fiscal_year_id;
  std::string payment_date;
  std::int64_t amount_minor = 0;
  std::string payment_account_id;
  std::string supplier_contact_id;
  std::string posting_status;
  std::optional<std::string> external_source_id;
  std::string credit_refund_allocation_id;
  std::string supplier_credit_id;
  std::int64_t allocation_amount_minor = 0;
  std::string credit_document_id;
  std::int64_t credit_total_minor = 0;
  static constexpr auto columns() {
    using R = RefundRow;
    return sql::columns(&R::fiscal_year_id, &R::payment_date, &R::amount_minor, &R::payment_account_id,
                        &R::supplier_contact_id, &R::posting_status, &R::external_source_id,
                        &R::credit_refund_allocation_id, &R::supplier_credit_id, &R::allocation_amount_minor,
                        &R::credit_document_id, &R::credit_total_minor);
  }
};

struct CashRefundRow {
  std::string fiscal_year_id;
  std::string payment_date;
  std::int64_t amount_minor = 0;
  std::string payment_account_id;
  std::string supplier_contact_id;
  std::string posting_status;
  std::string credit_refund_allocation_id;
  std::int64_t allocation_amount_minor = 0;
  std::string supplier_credit_id;
  std::int64_t credit_total_minor = 0;
  std::optional<std::string> original_document_id;
  std::string credit_document_id;
  std::string credit_document_status;
  std::string origin_document_id;
  static constexpr auto columns() {
    using R = CashRefundRow;
    return sql::columns(&R::fiscal_year_id, &R::payment_date, &R::amount_minor, &R::payment_account_id,
                        &R::supplier_contact_id, &R::posting_status, &R::credit_refund_allocation_id,
                        &R::allocation_amount_minor, &R::supplier_credit_id, &R::credit_total_minor,
                        &R::original_document_id, &R::credit_document_id, &R::credit_document_status,
                        &R::origin_document_id);
  }
};

// The first row of the statement; no row, a failed statement or a column
// of another type: nothing.
template <class Row, class... A>
std::optional<Row> first_row(sql::Connection& db, std::string_view sql, A&&... args) {
  auto st = db.prepare(sql);
  if (!st) return std::nullopt;
  st->bind_all(std::forward<A>(args)...);
  auto has = st->step();
  if (!has || !*has) return std::nullopt;
  auto row = sql::read_row<Row>(*st);
  if (!row) return std::nullopt;
  return std::move(*row);
}

// Whether an entry of the tenant already carries the link; a link can name
// one entry only. A failed statement: InvalidDoubleEntry.
Outcome<bool> source_link_taken(sql::Connection& db, std::string_view tenant_id, std::string_view kind,
                                std::string_view reference) {
  auto taken = sql::query_int64(db,
                                "SELECT EXISTS(SELECT 1 FROM local_journal_source_references WHERE tenant_id = ?1 "
                                "AND source_kind = ?2 AND source_reference = ?3)",
                                tenant_id, kind, reference);
  if (!taken) return fail(Kind::InvalidDoubleEntry);
  return *taken != 0;
}

// The refund entry names its payment and its refund allocation, which are
// its own, and the credit and the origin document, which several refunds of
// one credit share: those two links go to the first refund entry that names
// them; a later refund reaches them through its refund allocation.
Outcome<PostingCasePlan> refund_plan(sql::Connection& db, std::string_view tenant_id, std::string booked_on,
                                     std::string_view description, std::string bank, std::string counter_account,
                                     std::int64_t amount, std::string_view payment_id, std::string supplier_credit_id,
                                     std::string origin_document_id, std::string credit_refund_allocation_id) {
  auto credit_taken = source_link_taken(db, tenant_id, "refund_origin_credit", supplier_credit_id);
  if (!credit_taken) return std::unexpected(credit_taken.error());
  auto origin_taken = source_link_taken(db, tenant_id, "refund_origin_document", origin_document_id);
  if (!origin_taken) return std::unexpected(origin_taken.error());
  DoubleEntryPosting posting{std::move(booked_on), std::string(description), {}, {}};
  posting.lines = {{std::move(bank), amount, 0}, {std::move(counter_account), 0, amount}};
  posting.source_references.push_back({"creditor_payment", std::string(payment_id)});
  if (!*credit_taken) posting.source_references.push_back({"refund_origin_credit", std::move(supplier_credit_id)});
  if (!*origin_taken) posting.source_references.push_back({"refund_origin_document", std::move(origin_document_id)});
  posting.source_references.push_back({"credit_refund_allocation", std::move(credit_refund_allocation_id)});
  return PostingCasePlan{std::move(posting), MarkPaymentPosted{std::string(payment_id)}};
}

}  // namespace

Outcome<PostingCasePlan> build_accrual_supplier_refund_posting(sql::Connection& db, std::string_view tenant_id,
                                                               std::string_view fiscal_year_id,
                                                               std::string_view payment_id) {
  auto row = first_row<RefundRow>(
      db,
      "SELECT payment.fiscal_year_id, payment.payment_date, payment.amount_minor, "
      "payment.payment_account_id, payment.supplier_contact_id, payment.posting_status, "
      "payment.external_source_id, allocation.credit_refund_allocation_id, "
      "credit.supplier_credit_id, allocation.amount_minor, credit.document_id, "
      "credit.total_minor "
      "FROM local_payments AS payment "
      "JOIN local_credit_refund_allocations AS allocation "
      "ON allocation.refund_payment_id = payment.payment_id AND allocation.voided_at IS NULL "
      "JOIN local_supplier_credits AS credit "
      "ON credit.supplier_credit_id = allocation.supplier_credit_id "
      "JOIN local_creditor_documents AS document ON document.document_id = credit.document_id "
      "WHERE payment.tenant_id = ?1 AND payment.payment_id = ?2 "
      "AND payment.direction = 'supplier_refund' AND payment.currency = 'CHF' "
      "AND TRIM(payment.source) != '' AND document.document_status = 'posted' "
      "AND payment.supplier_contact_id = credit.supplier_id",
      tenant_id, payment_id);
  if (!row) return fail(Kind::CrossTenantReference);
  if (row->fiscal_year_id != fiscal_year_id || row->amount_minor < 1 || row->posting_status != "draft" ||
      row->allocation_amount_minor != row->amount_minor || row->credit_total_minor < 1 ||
      !row->external_source_id || *row->external_source_id != row->credit_document_id)
    return fail(Kind::AccountingReferenceInvalid);
  if (auto booked = posted_source_reference_exists(db, std::string(tenant_id), std::string(fiscal_year_id), "AC-05",
                                                   "supplier_credit", row->supplier_credit_id);
      !booked)
    return std::unexpected(std::move(booked.error()));
  auto bank = find_fiscal_year_default_account(db, tenant_id, fiscal_year_id, "bank", "bank");
  if (!bank) return std::unexpected(std::move(bank.error()));
  auto payable = find_fiscal_year_default_account(db, tenant_id, fiscal_year_id, "accounts_payable", "accounts_payable");
  if (!payable) return std::unexpected(std::move(payable.error()));
  if (row->payment_account_id != *bank) return fail(Kind::DefaultAccountWouldBecomeInvalid);

  auto allocated = sql::query_int64(db,
                                    "SELECT COALESCE(SUM(amount_minor), 0) FROM local_credit_allocations "
                                    "WHERE supplier_credit_id = ?1 AND voided_at IS NULL",
                                    row->supplier_credit_id);
  if (!allocated) return fail(Kind::InvalidDoubleEntry);
  auto refunded = sql::query_int64(db,
                                   "SELECT COALESCE(SUM(amount_minor), 0) FROM local_credit_refund_allocations "
                                   "WHERE supplier_credit_id = ?1 AND voided_at IS NULL",
                                   row->supplier_credit_id);
  if (!refunded) return fail(Kind::InvalidDoubleEntry);
  auto of_payment = sql::query_int64(db,
                                     "SELECT COALESCE(SUM(amount_minor), 0) FROM local_credit_refund_allocations "
                                     "WHERE tenant_id=?1 AND refund_payment_id=?2 AND voided_at IS NULL",
                                     tenant_id, payment_id);
  if (!of_payment) return fail(Kind::InvalidDoubleEntry);
  auto used = checked_add(*allocated, *refunded);
  if (!used) return fail(Kind::InvalidDoubleEntry);
  if (*used > row->credit_total_minor || *of_payment != row->amount_minor)
    return fail(Kind::AllocationExceedsAvailableAmount);

  return refund_plan(db, tenant_id, std::move(row->payment_date), kAccrualRefundDescription, std::move(*bank), std::move(*payable),
                     row->amount_minor, payment_id, std::move(row->supplier_credit_id),
                     std::move(row->credit_document_id), std::move(row->credit_refund_allocation_id));
}

Outcome<PostingCasePlan> build_cash_supplier_refund_posting(sql::Connection& db, std::string_view tenant_id,
                                                            std::string_view fiscal_year_id,
                                                            std::string_view payment_id) {
  auto row = first_row<CashRefundRow>(
      db,
      "SELECT payment.fiscal_year_id, payment.payment_date, payment.amount_minor, "
      "payment.payment_account_id, payment.supplier_contact_id, payment.posting_status, "
      "allocation.credit_refund_allocation_id, allocation.amount_minor, "
      "credit.supplier_credit_id, credit.total_minor, credit.original_document_id, "
      "credit.document_id, credit_document.document_status, "
      "COALESCE(allocation.realized_origin_document_id, credit.original_document_id) "
      "FROM local_payments AS payment "
      "JOIN local_credit_refund_allocations AS allocation "
      "ON allocation.refund_payment_id = payment.payment_id AND allocation.voided_at IS NULL "
      "JOIN local_supplier_credits AS credit ON credit.supplier_credit_id = allocation.supplier_credit_id "
      "JOIN local_creditor_documents AS credit_document ON credit_document.document_id = credit.document_id "
      "WHERE payment.tenant_id = ?1 AND payment.payment_id = ?2 "
      "AND payment.direction = 'supplier_refund' AND payment.currency = 'CHF' "
      "AND TRIM(payment.source) != '' AND payment.supplier_contact_id = credit.supplier_id",
      tenant_id, payment_id);
  if (!row) return fail(Kind::CrossTenantReference);
  const std::string& origin = row->origin_document_id;
  auto realizing = has_realized_cash_expense_entry(db, tenant_id, fiscal_year_id, origin);
  if (!realizing) return fail(Kind::AccountingReferenceInvalid);
  auto allocated = sql::query_int64(db,
                                    "SELECT COALESCE(SUM(amount_minor),0) FROM local_credit_allocations "
                                    "WHERE tenant_id=?1 AND supplier_credit_id=?2 AND voided_at IS NULL",
                                    tenant_id, row->supplier_credit_id);
  if (!allocated) return fail(Kind::InvalidDoubleEntry);
  auto refunded_on_credit = sql::query_int64(db,
                                             "SELECT COALESCE(SUM(amount_minor),0) FROM local_credit_refund_allocations "
                                             "WHERE tenant_id=?1 AND supplier_credit_id=?2 AND voided_at IS NULL",
                                             tenant_id, row->supplier_credit_id);
  if (!refunded_on_credit) return fail(Kind::InvalidDoubleEntry);
  auto of_payment = sql::query_int64(db,
                                     "SELECT COALESCE(SUM(amount_minor),0) FROM local_credit_refund_allocations "
                                     "WHERE tenant_id=?1 AND refund_payment_id=?2 AND voided_at IS NULL",
                                     tenant_id, payment_id);
  if (!of_payment) return fail(Kind::InvalidDoubleEntry);
  auto realized = sum_realized_cash_expense(db, tenant_id, fiscal_year_id, origin);
  if (!realized) return std::unexpected(realized.error());
  auto refunded = sum_credit_refunds_for_origin(db, tenant_id, fiscal_year_id, origin);
  if (!refunded) return std::unexpected(refunded.error());
  auto recorded = sql::query_int64(db,
                                   "SELECT EXISTS(SELECT 1 FROM local_creditor_document_audit_events "
                                   "WHERE tenant_id=?1 AND document_id=?2 AND "
                                   "event_type='creditor.cash_administrative_credit_recorded' AND details='CA-05')",
                                   tenant_id, row->credit_document_id);
  if (!recorded) return fail(Kind::InvalidDoubleEntry);

  if (row->fiscal_year_id != fiscal_year_id || row->amount_minor < 1 || row->posting_status != "draft" ||
      row->allocation_amount_minor != row->amount_minor)
    return fail(Kind::AccountingReferenceInvalid);
  auto used = checked_add(*allocated, *refunded_on_credit);
  if (!used) return fail(Kind::InvalidDoubleEntry);
  if (*used > row->credit_total_minor || *refunded > *realized || *of_payment != row->amount_minor ||
      row->credit_document_status != "posted" || *recorded == 0 || !*realizing)
    return fail(Kind::AccountingReferenceInvalid);

  auto lines = load_creditor_document_lines(db, tenant_id, origin);
  if (!lines) return std::unexpected(lines.error());
  if (lines->size() != 1 || lines->front().amount_minor < row->amount_minor)
    return fail(Kind::AccountingReferenceInvalid);
  auto expense = load_single_expense_coding_line(db, tenant_id, fiscal_year_id, origin, lines->front().amount_minor);
  if (!expense) return std::unexpected(expense.error());
  auto bank = find_fiscal_year_default_account(db, tenant_id, fiscal_year_id, "bank", "bank");
  if (!bank) return std::unexpected(std::move(bank.error()));
  if (row->payment_account_id != *bank) return fail(Kind::DefaultAccountWouldBecomeInvalid);

  return refund_plan(db, tenant_id, std::move(row->payment_date), kCashRefundDescription, std::move(*bank), std::move(*expense),
                     row->amount_minor, payment_id, std::move(row->supplier_credit_id), origin,
                     std::move(row->credit_refund_allocation_id));
}

Outcome<std::int64_t> sum_realized_cash_expense(sql::Connection& db, std::string_view tenant_id,
                                                std::string_view fiscal_year_id, std::string_view document_id) {
  auto sum = sql::query_int64(db,
                              "SELECT COALESCE(SUM(" + realized_by_entry_sql("?3") + "), 0) " + kRealizedEntriesSql,
                              tenant_id, fiscal_year_id, document_id);
  if (!sum) return std::unexpected(AccountingError::AccountingReferenceInvalid);
  return *sum;
}

Outcome<bool> has_realized_cash_expense_entry(sql::Connection& db, std::string_view tenant_id,
                                              std::string_view fiscal_year_id, std::string_view document_id) {
  auto found = sql::query_int64(db, std::string("SELECT EXISTS(SELECT 1 ") + kRealizedEntriesSql + ")", tenant_id,
                                fiscal_year_id, document_id);
  if (!found) return std::unexpected(AccountingError::AccountingReferenceInvalid);
  return *found != 0;
}

Outcome<std::map<std::string, std::int64_t>> realized_cash_expenses_of_year(sql::Connection& db,
                                                                            std::string_view tenant_id,
                                                                            std::string_view fiscal_year_id) {
  // The same entries as kRealizedEntriesSql, for every document at once:
  // distinct (document, entry) pairs, so that each entry counts once.
  auto st = db.prepare(
      std::string("WITH reached_entries(document_id, entry_id) AS ("
                  "SELECT source.source_reference, source.entry_id FROM local_journal_source_references AS source "
                  "WHERE source.tenant_id = ?1 AND source.source_kind IN ('creditor_document', 'payment_origin_document') "
                  "UNION SELECT item.document_id, source.entry_id FROM local_supplier_open_items AS item "
                  "JOIN local_payment_allocations AS allocation ON allocation.tenant_id = item.tenant_id "
                  "AND allocation.open_item_id = item.open_item_id AND allocation.voided_at IS NULL "
                  "JOIN local_journal_source_references AS source ON source.tenant_id = allocation.tenant_id "
                  "AND source.source_kind = 'payment_allocation' "
                  "AND source.source_reference = allocation.payment_allocation_id "
                  "JOIN local_accounting_journal_entries AS single ON single.id = source.entry_id "
                  "AND single.reference = 'CA-03' WHERE item.tenant_id = ?1) "
                  "SELECT reached.document_id, COALESCE(SUM(") +
      realized_by_entry_sql("reached.document_id") +
      "), 0) FROM reached_entries AS reached JOIN local_accounting_journal_entries AS entry "
      "ON entry.id = reached.entry_id WHERE entry.tenant_id = ?1 AND entry.fiscal_year_id = ?2 "
      "AND entry.status = 'posted' AND entry.reference IN ('CA-01', 'CA-03', 'CA-04') "
      "GROUP BY reached.document_id");
  if (!st) return fail(Kind::AccountingReferenceInvalid);
  st->bind_all(tenant_id, fiscal_year_id);
  std::map<std::string, std::int64_t> realized;
  while (true) {
    auto has = st->step();
    if (!has) return fail(Kind::AccountingReferenceInvalid);
    if (!*has) break;
    auto document_id = sql::text_column(*st, 0);
    auto amount = sql::integer_column(*st, 1);
    if (!document_id || !amount) return fail(Kind::AccountingReferenceInvalid);
    realized.emplace(std::move(*document_id), *amount);
  }
  return realized;
}

}  // namespace vt::posting
