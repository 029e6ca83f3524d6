#include "creditor_records/open_balances.h"

#include <array>
#include <utility>

#include "shared/money.h"

namespace vt {

namespace {

constexpr std::array<std::pair<PostingStatus, std::string_view>, 3> kPostingStatuses{{
    {PostingStatus::Draft, "draft"},
    {PostingStatus::Posted, "posted"},
    {PostingStatus::Reversed, "reversed"},
}};

// The journal branch, shared by the realized rule and the allocation status.
const std::string kJournalBookedPayment = R"sql(EXISTS (
    SELECT 1 FROM local_journal_source_references AS payment_source
    JOIN local_accounting_journal_entries AS payment_entry ON payment_entry.id = payment_source.entry_id
    WHERE payment_source.tenant_id = allocation.tenant_id
      AND payment_source.source_kind = 'creditor_payment'
      AND payment_source.source_reference = payment.payment_id
      AND payment_source.entry_id = payment.journal_entry_id
      AND payment_entry.status = 'posted'
      AND payment_entry.reference IN ('AC-03', 'AC-04', 'CA-03', 'CA-04')))sql";

const std::string kJournalConfirmedPayment = "payment.posting_status = 'posted' AND " + kJournalBookedPayment;

// The method-record branches read the tenant's records once per statement
// (uncorrelated IN lists bound to ?1), so a whole worklist costs one pass
// over them instead of one per allocation.
const std::string kRealizedPaymentAllocation =
    "allocation.voided_at IS NULL AND payment.posting_status = 'posted' AND (" + kJournalBookedPayment + R"sql(
  OR payment.payment_id IN (
    SELECT method_record.payment_id FROM local_income_expense_method_records AS method_record
    WHERE method_record.tenant_id = ?1 AND method_record.payment_id IS NOT NULL
      AND method_record.reversal_of_record_id IS NULL
      AND ((method_record.reference_case_id = 'IE-03' AND method_record.record_kind = 'expense_flow')
        OR (method_record.reference_case_id = 'IE-04' AND method_record.record_kind = 'batch_expense_flow')))
  OR (payment.fiscal_year_id, payment.payment_id) IN (
    SELECT movement.fiscal_year_id, movement.payment_id FROM local_cash_book_method_records AS movement
    WHERE movement.tenant_id = ?1 AND movement.reference_case_id = 'CB-05' AND movement.direction = 'out'
      AND movement.payment_id IS NOT NULL AND movement.reversal_of_movement_id IS NULL
      AND NOT EXISTS (
        SELECT 1 FROM local_cash_book_method_records AS undo
        WHERE undo.tenant_id = movement.tenant_id AND undo.fiscal_year_id = movement.fiscal_year_id
          AND undo.reversal_of_movement_id = movement.movement_id))))sql";

const std::string kRealizedCreditAllocation = R"sql(credit_allocation.voided_at IS NULL AND credit_document.document_status = 'posted' AND (
  EXISTS (
    SELECT 1 FROM local_journal_source_references AS credit_source
    JOIN local_accounting_journal_entries AS credit_entry ON credit_entry.id = credit_source.entry_id
    WHERE credit_source.tenant_id = credit_allocation.tenant_id
      AND credit_source.source_kind = 'supplier_credit'
      AND credit_source.source_reference = credit.supplier_credit_id
      AND credit_entry.status = 'posted' AND credit_entry.reference = 'AC-05')
  OR EXISTS (
    SELECT 1 FROM local_creditor_document_audit_events AS marker
    WHERE marker.tenant_id = credit_allocation.tenant_id AND marker.document_id = credit.document_id
      AND marker.event_type = 'creditor.cash_administrative_credit_recorded' AND marker.details = 'CA-05')
  OR credit.supplier_credit_id IN (
    SELECT method_record.source_record_id FROM local_income_expense_method_records AS method_record
    WHERE method_record.tenant_id = ?1 AND method_record.reference_case_id = 'IE-05'
      AND method_record.reversal_of_record_id IS NULL
      AND NOT EXISTS (
        SELECT 1 FROM local_income_expense_method_records AS undo
        WHERE undo.tenant_id = method_record.tenant_id AND undo.fiscal_year_id = method_record.fiscal_year_id
          AND undo.reversal_of_record_id = method_record.record_id))))sql";

const std::string kRealizedSums =
    "(SELECT COALESCE(SUM(allocation.amount_minor), 0) FROM local_payment_allocations AS allocation "
    "JOIN local_payments AS payment ON payment.payment_id = allocation.payment_id "
    "AND payment.tenant_id = allocation.tenant_id "
    "WHERE allocation.tenant_id = item.tenant_id AND allocation.open_item_id = item.open_item_id AND " +
    kRealizedPaymentAllocation +
    "), (SELECT COALESCE(SUM(credit_allocation.amount_minor), 0) FROM local_credit_allocations AS credit_allocation "
    "JOIN local_supplier_credits AS credit ON credit.supplier_credit_id = credit_allocation.supplier_credit_id "
    "AND credit.tenant_id = credit_allocation.tenant_id "
    "JOIN local_creditor_documents AS credit_document ON credit_document.document_id = credit.document_id "
    "AND credit_document.tenant_id = credit.tenant_id "
    "WHERE credit_allocation.tenant_id = item.tenant_id AND credit_allocation.open_item_id = item.open_item_id AND " +
    kRealizedCreditAllocation + ")";

}  // namespace

std::string_view posting_status_text(PostingStatus status) {
  for (const auto& [s, text] : kPostingStatuses)
    if (s == status) return text;
  return "draft";
}

std::optional<PostingStatus> posting_status_from_text(std::string_view text) {
  for (const auto& [s, t] : kPostingStatuses)
    if (t == text) return s;
  return std::nullopt;
}

std::string_view allocation_status_text(AllocationStatus status) {
  switch (status) {
    case AllocationStatus::Unallocated: return "unallocated";
    case AllocationStatus::Partial: return "partial";
    case AllocationStatus::FullyAllocated: return "fully_allocated";
  }
  return "unallocated";
}

AllocationStatus allocation_status_of(std::int64_t allocated_minor, std::int64_t amount_minor) {
  if (allocated_minor == 0) return AllocationStatus::Unallocated;
  if (allocated_minor == amount_minor) return AllocationStatus::FullyAllocated;
  return AllocationStatus::Partial;
}

const std::string& realized_allocation_sums_sql() { return kRealizedSums; }
const std::string& journal_confirmed_payment_sql() { return kJournalConfirmedPayment; }

Outcome<std::int64_t> open_amount_after(std::int64_t original_amount_minor, std::int64_t realized_payments_minor,
                                        std::int64_t realized_credits_minor) {
  auto after_payments = checked_sub(original_amount_minor, realized_payments_minor);
  if (!after_payments) return std::unexpected(AccountingError::InvalidDoubleEntry);
  auto open = checked_sub(*after_payments, realized_credits_minor);
  if (!open) return std::unexpected(AccountingError::InvalidDoubleEntry);
  return *open;
}

namespace {

// The item with its document of the same tenant; with a tenant given, only
// that tenant's item. No row or any failure: `failure`.
Outcome<SupplierOpenItemRecord> read_open_item(sql::Connection& db, std::optional<std::string_view> tenant_id,
                                               std::string_view open_item_id, AccountingError failure) {
  auto st = db.prepare(
      "SELECT item.document_id, item.supplier_contact_id, item.fiscal_year_id, item.currency, "
      "item.original_amount_minor, document.document_status "
      "FROM local_supplier_open_items AS item "
      "JOIN local_creditor_documents AS document ON document.document_id = item.document_id "
      "WHERE item.open_item_id = ?1 AND document.tenant_id = item.tenant_id AND (?2 IS NULL OR item.tenant_id = ?2)");
  if (!st) return std::unexpected(failure);
  st->bind_all(open_item_id, tenant_id);
  auto has = st->step();
  if (!has || !*has) return std::unexpected(failure);
  auto document_id = sql::text_column(*st, 0);
  auto supplier = sql::text_column(*st, 1);
  auto year = sql::text_column(*st, 2);
  auto currency = sql::text_column(*st, 3);
  auto original = sql::integer_column(*st, 4);
  auto status_text = sql::text_column(*st, 5);
  if (!document_id || !supplier || !year || !currency || !original || !status_text) return std::unexpected(failure);
  auto status = posting_status_from_text(*status_text);
  if (!status) return std::unexpected(failure);
  return SupplierOpenItemRecord{std::move(*document_id), std::move(*supplier), std::move(*year),
                                std::move(*currency),    *original,           *status};
}

}  // namespace

Outcome<SupplierOpenItemRecord> load_open_item(sql::Connection& db, std::string_view open_item_id) {
  return read_open_item(db, std::nullopt, open_item_id, AccountingError::InvalidDoubleEntry);
}

Outcome<SupplierOpenItemRecord> load_open_item_for_allocation(sql::Connection& db, std::string_view tenant_id,
                                                              std::string_view open_item_id) {
  return read_open_item(db, tenant_id, open_item_id, AccountingError::CrossTenantReference);
}

Outcome<void> refresh_payment_allocation_status(sql::Connection& db, std::string_view payment_id,
                                                std::string_view updated_at) {
  auto payment = db.prepare(
      "SELECT amount_minor, direction, supplier_contact_id, currency, posting_status FROM local_payments "
      "WHERE payment_id = ?1");
  if (!payment) return std::unexpected(AccountingError::InvalidDoubleEntry);
  payment->bind_all(payment_id);
  auto has = payment->step();
  if (!has || !*has) return std::unexpected(AccountingError::InvalidDoubleEntry);
  auto amount = sql::integer_column(*payment, 0);
  auto direction = sql::text_column(*payment, 1);
  auto supplier = sql::text_column(*payment, 2);
  auto currency = sql::text_column(*payment, 3);
  auto status = sql::text_column(*payment, 4);
  if (!amount || !direction || !supplier || !currency || !status ||
      (*direction != "supplier_payment" && *direction != "supplier_refund") || !posting_status_from_text(*status))
    return std::unexpected(AccountingError::InvalidDoubleEntry);

  auto counted = sql::query_int64(db,
                                  "SELECT COALESCE(SUM(allocation.amount_minor), 0) "
                                  "FROM local_payment_allocations AS allocation "
                                  "JOIN local_payments AS payment ON payment.payment_id = allocation.payment_id "
                                  "WHERE allocation.payment_id = ?1 AND allocation.voided_at IS NULL AND " +
                                      kJournalConfirmedPayment,
                                  payment_id);
  if (!counted) return std::unexpected(AccountingError::InvalidDoubleEntry);
  const auto next = allocation_status_of(*counted, *amount);
  auto updated = sql::execute(db, "UPDATE local_payments SET allocation_status = ?1, updated_at = ?2 WHERE payment_id = ?3",
                              allocation_status_text(next), updated_at, payment_id);
  if (!updated) return std::unexpected(AccountingError::InvalidDoubleEntry);
  return {};
}

Outcome<bool> compute_document_open_balance(sql::Connection& db, std::string_view tenant_id,
                                            std::string_view document_id) {
  auto item_id = sql::query_optional_text(
      db, "SELECT open_item_id FROM local_supplier_open_items WHERE tenant_id = ?1 AND document_id = ?2", tenant_id,
      document_id);
  if (!item_id) return std::unexpected(AccountingError::InvalidDoubleEntry);
  if (!*item_id) return false;
  auto item = load_open_item(db, **item_id);
  if (!item) return std::unexpected(item.error());
  auto sums = db.prepare("SELECT " + kRealizedSums +
                         " FROM local_supplier_open_items AS item WHERE item.tenant_id = ?1 AND item.open_item_id = ?2");
  if (!sums) return std::unexpected(AccountingError::InvalidDoubleEntry);
  sums->bind_all(tenant_id, **item_id);
  auto has = sums->step();
  if (!has || !*has) return std::unexpected(AccountingError::InvalidDoubleEntry);
  auto payments = sql::integer_column(*sums, 0);
  auto credits = sql::integer_column(*sums, 1);
  if (!payments || !credits) return std::unexpected(AccountingError::InvalidDoubleEntry);
  auto open = open_amount_after(item->original_amount_minor, *payments, *credits);
  if (!open) return std::unexpected(open.error());
  return *open > 0;
}

namespace {

// The live refund allocations of credits whose own document lies in the
// year ?2 of the tenant ?1, with the origin each is attributed to.
constexpr const char* kRefundsByOriginSql =
    "FROM local_credit_refund_allocations AS allocation "
    "JOIN local_supplier_credits AS credit ON credit.tenant_id = allocation.tenant_id "
    "AND credit.supplier_credit_id = allocation.supplier_credit_id "
    "JOIN local_creditor_documents AS credit_document ON credit_document.tenant_id = credit.tenant_id "
    "AND credit_document.document_id = credit.document_id "
    "WHERE allocation.tenant_id = ?1 AND allocation.voided_at IS NULL AND credit_document.fiscal_year_id = ?2 ";

}  // namespace

Outcome<std::int64_t> sum_credit_refunds_for_origin(sql::Connection& db, std::string_view tenant_id,
                                                    std::string_view fiscal_year_id,
                                                    std::string_view origin_document_id) {
  auto sum = sql::query_int64(db,
                              std::string("SELECT COALESCE(SUM(allocation.amount_minor), 0) ") + kRefundsByOriginSql +
                                  "AND COALESCE(allocation.realized_origin_document_id, credit.original_document_id) "
                                  "= ?3",
                              tenant_id, fiscal_year_id, origin_document_id);
  if (!sum) return std::unexpected(AccountingError::AccountingReferenceInvalid);
  return *sum;
}

Outcome<std::map<std::string, std::int64_t>> credit_refunds_by_origin(sql::Connection& db, std::string_view tenant_id,
                                                                      std::string_view fiscal_year_id) {
  auto st = db.prepare(
      std::string("SELECT COALESCE(allocation.realized_origin_document_id, credit.original_document_id) AS origin, "
                  "SUM(allocation.amount_minor) ") +
      kRefundsByOriginSql + "AND origin IS NOT NULL GROUP BY origin");
  if (!st) return std::unexpected(AccountingError::AccountingReferenceInvalid);
  st->bind_all(tenant_id, fiscal_year_id);
  std::map<std::string, std::int64_t> sums;
  while (true) {
    auto has = st->step();
    if (!has) return std::unexpected(AccountingError::AccountingReferenceInvalid);
    if (!*has) break;
    auto origin = sql::text_column(*st, 0);
    auto sum = sql::integer_column(*st, 1);
    if (!origin || !sum) return std::unexpected(AccountingError::AccountingReferenceInvalid);
    sums.emplace(std::move(*origin), *sum);
  }
  return sums;
}

std::string invalid_booking_data_error(std::string_view) {
  return accounting_error_text(AccountingError::AccountingReferenceInvalid);
}

}  // namespace vt
