#include "phase6_income_expense/income_expense_creditor_reversals.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "shared/text_rules.h"
#include "creditor_records/creditor_documents.h"
#include "phase6_income_expense/income_expense_lookups.h"
#include "phase6_income_expense/income_expense_reversal.h"
#include "shared/time.h"

namespace vt {
namespace {

constexpr AccountingError kStore = AccountingError::InvalidDoubleEntry;
constexpr AccountingError kNotReversible = AccountingError::DocumentNotReversible;

template <class T>
using Result = MethodOutcome<T>;

// The common opening of the four reversals: the right, the method, the
// reason and today's UTC date, then inside the transaction it begins the
// method gate on the context's year, the original's own (the routing has
// required an open active year). The reversal is filed in the reversed
// record's own year, dated today held within it (dated_reversal).
struct OpenedReversal {
  sql::Transaction transaction;
  std::string reason;  // trimmed
  std::string today;   // UTC
};

Result<OpenedReversal> open_reversal(sql::Connection& db, const AccessContext& access,
                                     const AccountingMethodContext& method, std::string_view reason) {
  if (auto allowed = check_accounting_permission(access, kPermissionBook); !allowed)
    return std::unexpected(allowed.error());
  if (!names_income_expense_method(method)) return std::unexpected(AccountingError::UnsupportedAccountingOperation);
  if (method.tenant_id != access.tenant_id) return std::unexpected(kNotReversible);
  std::string trimmed(trim_unicode_white_space(reason));
  if (trimmed.empty()) return std::unexpected(kNotReversible);
  std::string today = utc_date_text(now());
  auto transaction = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!transaction) return std::unexpected(kStore);
  if (auto gate = check_income_expense_reversal_gate(db, access, method); !gate) return std::unexpected(gate.error());
  return OpenedReversal{std::move(*transaction), std::move(trimmed), std::move(today)};
}

// The reversal of the record in its own year on its day
// (income_expense_reversal_day), with the opened reason.
Result<IncomeExpenseMethodRecord> dated_reversal(sql::Connection& db, const AccessContext& access,
                                                 const OpenedReversal& opened, std::string_view record_id) {
  auto day = income_expense_reversal_day(db, access, record_id, opened.today);
  if (!day) return std::unexpected(day.error());
  return reverse_income_expense_record(db, access, day->method, record_id, opened.reason, day->date);
}

template <class... A>
Result<std::optional<std::string>> optional_text(sql::Connection& db, std::string_view sql_text, A&&... args) {
  auto st = db.prepare(sql_text);
  if (!st) return std::unexpected(kStore);
  st->bind_all(std::forward<A>(args)...);
  auto has = st->step();
  if (!has) return std::unexpected(kStore);
  if (!*has) return std::optional<std::string>{};
  auto value = sql::text_column(*st, 0);
  if (!value) return std::unexpected(kStore);
  return std::optional<std::string>{std::move(*value)};
}

template <class... A>
Result<bool> exists(sql::Connection& db, std::string_view sql_text, A&&... args) {
  auto value = sql::query_int64(db, sql_text, std::forward<A>(args)...);
  if (!value) return std::unexpected(kStore);
  return *value != 0;
}

// An update that must change exactly one row, else DocumentNotReversible.
template <class... A>
Result<void> update_one(sql::Connection& db, std::string_view sql_text, A&&... args) {
  auto changed = sql::execute(db, sql_text, std::forward<A>(args)...);
  if (!changed) return std::unexpected(kStore);
  if (*changed != 1) return std::unexpected(kNotReversible);
  return {};
}

Result<std::vector<std::string>> live_ids(sql::Connection& db, std::string_view sql_text, std::string_view tenant_id,
                                          std::string_view payment_id) {
  auto st = db.prepare(sql_text);
  if (!st) return std::unexpected(kStore);
  st->bind_all(tenant_id, payment_id);
  std::vector<std::string> ids;
  for (;;) {
    auto has = st->step();
    if (!has) return std::unexpected(kStore);
    if (!*has) break;
    auto id = sql::text_column(*st, 0);
    if (!id) return std::unexpected(kStore);
    ids.push_back(std::move(*id));
  }
  return ids;
}

// created_by, posting_status and (where selected) amount_minor of a payment row.
struct PaymentReversalRow {
  std::string created_by;
  std::string posting_status;
  std::int64_t amount_minor = 0;
};

template <class... A>
Result<std::optional<PaymentReversalRow>> load_payment_row(sql::Connection& db, std::string_view sql_text,
                                                           bool with_amount, A&&... args) {
  auto st = db.prepare(sql_text);
  if (!st) return std::unexpected(kStore);
  st->bind_all(std::forward<A>(args)...);
  auto has = st->step();
  if (!has) return std::unexpected(kStore);
  if (!*has) return std::optional<PaymentReversalRow>{};
  auto creator = sql::text_column(*st, 0);
  auto status = sql::text_column(*st, 1);
  if (!creator || !status) return std::unexpected(kStore);
  PaymentReversalRow row{std::move(*creator), std::move(*status), 0};
  if (with_amount) {
    auto amount = sql::integer_column(*st, 2);
    if (!amount) return std::unexpected(kStore);
    row.amount_minor = *amount;
  }
  return std::optional<PaymentReversalRow>{std::move(row)};
}

bool has_review(const AccessContext& access) { return access.accounting_permissions.contains(kPermissionReview); }

Result<void> audit(sql::Connection& db, const AccessContext& access, std::optional<std::string_view> document_id,
                   std::string_view event_type, const std::string& details, std::string_view at) {
  if (!insert_creditor_audit_event(db, access.tenant_id, document_id, access.user_id, event_type, details, at))
    return std::unexpected(kStore);
  return {};
}

Result<void> commit(OpenedReversal& opened) {
  if (!opened.transaction.commit()) return std::unexpected(kStore);
  return {};
}

// Steps shared by the document reversal and its read-only check: the
// document and its expected state, the one live record of its case, and no
// posted payment or reimbursement still settling it. Answers the record id.
Result<std::string> check_document(sql::Connection& db, const AccessContext& access, std::string_view document_id,
                                   const IncomeExpenseDocumentReversalTarget& target) {
  auto document = load_income_expense_creditor_document(db, access.tenant_id, document_id);
  if (!document) return std::unexpected(document.error());
  if (document->document_type != target.document_type || document->document_status != target.document_status)
    return std::unexpected(kNotReversible);
  std::string source(document_id);
  if (target.reference_case_id == "IE-05") {
    auto credit = optional_text(db, "SELECT supplier_credit_id FROM local_supplier_credits WHERE tenant_id = ?1 AND "
                                    "document_id = ?2",
                                access.tenant_id, document_id);
    if (!credit) return std::unexpected(credit.error());
    if (!*credit) return std::unexpected(kNotReversible);
    source = std::move(**credit);
  }
  auto record = optional_text(db,
                              "SELECT record_id FROM local_income_expense_method_records WHERE tenant_id = ?1 AND "
                              "reference_case_id = ?2 AND source_record_id = ?3 AND reversal_of_record_id IS NULL "
                              "ORDER BY created_at DESC, record_id DESC LIMIT 1",
                              access.tenant_id, target.reference_case_id, source);
  if (!record) return std::unexpected(record.error());
  if (!*record) return std::unexpected(kNotReversible);
  auto settled = exists(db,
                        "SELECT EXISTS(SELECT 1 FROM local_supplier_open_items AS item "
                        "JOIN local_payment_allocations AS allocation ON allocation.tenant_id = item.tenant_id "
                        "AND allocation.open_item_id = item.open_item_id AND allocation.voided_at IS NULL "
                        "JOIN local_payments AS payment ON payment.tenant_id = allocation.tenant_id "
                        "AND payment.payment_id = allocation.payment_id AND payment.posting_status = 'posted' "
                        "WHERE item.tenant_id = ?1 AND item.document_id = ?2 "
                        "UNION ALL SELECT 1 FROM local_reimbursement_allocations AS allocation "
                        "JOIN local_reimbursement_payments AS payment ON payment.tenant_id = allocation.tenant_id "
                        "AND payment.reimbursement_payment_id = allocation.reimbursement_payment_id "
                        "AND payment.posting_status = 'posted' "
                        "WHERE allocation.tenant_id = ?1 AND allocation.private_expense_document_id = ?2 "
                        "AND allocation.voided_at IS NULL)",
                        access.tenant_id, document_id);
  if (!settled) return std::unexpected(settled.error());
  if (*settled) return std::unexpected(kNotReversible);
  return std::move(**record);
}

}  // namespace

std::optional<IncomeExpenseDocumentReversalTarget> income_expense_document_reversal_target(
    std::string_view document_type) {
  if (document_type == "direct_expense") return IncomeExpenseDocumentReversalTarget{"IE-01", "direct_expense", "posted", true};
  if (document_type == "supplier_invoice")
    return IncomeExpenseDocumentReversalTarget{"IE-02", "supplier_invoice", "draft", false};
  if (document_type == "supplier_credit")
    return IncomeExpenseDocumentReversalTarget{"IE-05", "supplier_credit", "posted", false};
  if (document_type == "private_expense")
    return IncomeExpenseDocumentReversalTarget{"IE-07", "private_expense", "posted", false};
  return std::nullopt;
}

MethodOutcome<void> reverse_income_expense_creditor_document(sql::Connection& db, const AccessContext& access,
                                                             const AccountingMethodContext& method,
                                                             std::string_view document_id, std::string_view reason,
                                                             const IncomeExpenseDocumentReversalTarget& target) {
  auto opened = open_reversal(db, access, method, reason);
  if (!opened) return std::unexpected(opened.error());
  auto record_id = check_document(db, access, document_id, target);
  if (!record_id) return std::unexpected(record_id.error());
  auto reversal = dated_reversal(db, access, *opened, *record_id);
  if (!reversal) return std::unexpected(reversal.error());
  const std::string at = rfc3339_millis_utc();
  if (target.reverses_payment) {
    if (!reversal->payment_id) return std::unexpected(kNotReversible);
    if (auto done = update_one(db,
                               "UPDATE local_payments SET posting_status = 'reversed', updated_by = ?1, updated_at = ?2 "
                               "WHERE tenant_id = ?3 AND payment_id = ?4 AND posting_status = 'posted'",
                               access.user_id, at, access.tenant_id, *reversal->payment_id);
        !done)
      return std::unexpected(done.error());
  }
  if (auto done = update_one(db,
                             "UPDATE local_creditor_documents SET document_status = 'reversed', reversal_reason = ?1, "
                             "reversal_requested_at = ?2, reversal_requested_by = ?3, updated_by = ?3, "
                             "updated_at = ?2 WHERE tenant_id = ?4 AND document_id = ?5 AND document_status = ?6",
                             opened->reason, at, access.user_id, access.tenant_id, document_id, target.document_status);
      !done)
    return std::unexpected(done.error());
  if (auto done = audit(db, access, document_id, "creditor.income_expense_document_reversed",
                        reversal->record_id + ":" + opened->reason, at);
      !done)
    return done;
  return commit(*opened);
}

MethodOutcome<void> check_income_expense_creditor_document_reversible(
    sql::Connection& db, const AccessContext& access, const AccountingMethodContext& method,
    std::string_view document_id, const IncomeExpenseDocumentReversalTarget& target) {
  if (auto allowed = check_accounting_permission(access, kPermissionBook); !allowed)
    return std::unexpected(allowed.error());
  if (!names_income_expense_method(method)) return std::unexpected(AccountingError::UnsupportedAccountingOperation);
  if (method.tenant_id != access.tenant_id) return std::unexpected(kNotReversible);
  auto transaction = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!transaction) return std::unexpected(kStore);
  if (auto gate = check_income_expense_reversal_gate(db, access, method); !gate) return std::unexpected(gate.error());
  auto record_id = check_document(db, access, document_id, target);
  if (!record_id) return std::unexpected(record_id.error());
  if (auto day = income_expense_reversal_day(db, access, *record_id, utc_date_text(now())); !day)
    return std::unexpected(day.error());
  // The record's own rules that reading can decide: not reversed already,
  // no live refund drawing on the expense or on the credit.
  auto record = load_income_expense_record_by_id(db, access.tenant_id, *record_id);
  if (!record) return std::unexpected(record.error());
  auto reversed = exists(db,
                         "SELECT EXISTS(SELECT 1 FROM local_income_expense_method_records WHERE tenant_id = ?1 AND "
                         "reversal_of_record_id = ?2)",
                         access.tenant_id, *record_id);
  if (!reversed) return std::unexpected(reversed.error());
  if (*reversed) return std::unexpected(kNotReversible);
  if (record->reference_case_id == "IE-01") {
    auto refunded = has_live_income_expense_refund(db, access.tenant_id, *record_id);
    if (!refunded) return std::unexpected(refunded.error());
    if (*refunded) return std::unexpected(kNotReversible);
  }
  if (record->reference_case_id == "IE-05") {
    auto refunded = has_live_credit_refund_allocation(db, access.tenant_id, record->source_record_id);
    if (!refunded) return std::unexpected(refunded.error());
    if (*refunded) return std::unexpected(kNotReversible);
  }
  transaction->rollback();
  return {};
}

MethodOutcome<void> reverse_income_expense_supplier_refund(sql::Connection& db, const AccessContext& access,
                                                           const AccountingMethodContext& method,
                                                           std::string_view payment_id, std::string_view reason) {
  auto opened = open_reversal(db, access, method, reason);
  if (!opened) return std::unexpected(opened.error());
  auto row = load_payment_row(db,
                              "SELECT created_by, posting_status, amount_minor FROM local_payments WHERE tenant_id = ?1 "
                              "AND payment_id = ?2 AND direction = 'supplier_refund' AND currency = 'CHF'",
                              true, access.tenant_id, payment_id);
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected(AccountingError::CrossTenantReference);
  if ((*row)->posting_status != "posted" || (*row)->amount_minor < 1) return std::unexpected(kNotReversible);
  auto record_id = optional_text(db,
                                 "SELECT record_id FROM local_income_expense_method_records WHERE tenant_id = ?1 AND "
                                 "payment_id = ?2 AND reference_case_id = 'IE-06' AND reversal_of_record_id IS NULL "
                                 "ORDER BY created_at DESC, record_id DESC LIMIT 1",
                                 access.tenant_id, payment_id);
  if (!record_id) return std::unexpected(record_id.error());
  if (!*record_id) return std::unexpected(kNotReversible);
  auto st = db.prepare(
      "SELECT COUNT(*), COALESCE(SUM(amount_minor), 0) FROM local_credit_refund_allocations WHERE tenant_id = ?1 "
      "AND refund_payment_id = ?2 AND voided_at IS NULL");
  if (!st) return std::unexpected(kStore);
  st->bind_all(access.tenant_id, payment_id);
  auto has = st->step();
  if (!has || !*has) return std::unexpected(kStore);
  const std::int64_t count = st->int64(0);
  const std::int64_t sum = st->int64(1);
  st->reset();
  if (count != 1 || sum != (*row)->amount_minor) return std::unexpected(AccountingError::AccountingReferenceInvalid);
  if ((*row)->created_by != access.user_id && !has_review(access))
    return std::unexpected(AccountingError::PermissionReviewRequired);
  auto reversal = dated_reversal(db, access, *opened, **record_id);
  if (!reversal) return std::unexpected(reversal.error());
  const std::string at = rfc3339_millis_utc();
  if (auto done = update_one(db,
                             "UPDATE local_payments SET posting_status = 'reversed', allocation_status = 'unallocated', "
                             "updated_by = ?1, updated_at = ?2 WHERE tenant_id = ?3 AND payment_id = ?4 AND "
                             "posting_status = 'posted'",
                             access.user_id, at, access.tenant_id, payment_id);
      !done)
    return std::unexpected(done.error());
  if (auto done = audit(db, access, std::nullopt, "creditor.income_expense_supplier_refund_reversed",
                        std::string(payment_id) + ":" + reversal->record_id + ":" + opened->reason, at);
      !done)
    return done;
  return commit(*opened);
}

MethodOutcome<void> reverse_income_expense_supplier_payment(sql::Connection& db, const AccessContext& access,
                                                            const AccountingMethodContext& method,
                                                            std::string_view payment_id, std::string_view reason) {
  auto opened = open_reversal(db, access, method, reason);
  if (!opened) return std::unexpected(opened.error());
  auto row = load_payment_row(db,
                              "SELECT created_by, posting_status FROM local_payments WHERE tenant_id = ?1 AND "
                              "payment_id = ?2 AND direction = 'supplier_payment'",
                              false, access.tenant_id, payment_id);
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected(AccountingError::CrossTenantReference);
  if ((*row)->posting_status != "posted") return std::unexpected(kNotReversible);
  auto record_id = optional_text(db,
                                 "SELECT record_id FROM local_income_expense_method_records WHERE tenant_id = ?1 AND "
                                 "payment_id = ?2 AND reference_case_id IN ('IE-03', 'IE-04') AND "
                                 "reversal_of_record_id IS NULL ORDER BY created_at DESC, record_id DESC LIMIT 1",
                                 access.tenant_id, payment_id);
  if (!record_id) return std::unexpected(record_id.error());
  if (!*record_id) return std::unexpected(kNotReversible);
  auto allocations = live_ids(db,
                              "SELECT payment_allocation_id FROM local_payment_allocations WHERE tenant_id = ?1 AND "
                              "payment_id = ?2 AND voided_at IS NULL ORDER BY payment_allocation_id",
                              access.tenant_id, payment_id);
  if (!allocations) return std::unexpected(allocations.error());
  if (allocations->empty()) return std::unexpected(kNotReversible);
  const bool own_single = (*row)->created_by == access.user_id && allocations->size() == 1;
  if (!own_single && !has_review(access)) return std::unexpected(AccountingError::PermissionReviewRequired);
  auto credited = exists(db,
                         "SELECT EXISTS(SELECT 1 FROM local_payment_allocations AS allocation "
                         "JOIN local_supplier_open_items AS paid ON paid.tenant_id = allocation.tenant_id "
                         "AND paid.open_item_id = allocation.open_item_id "
                         "JOIN local_supplier_open_items AS credited ON credited.tenant_id = paid.tenant_id "
                         "AND credited.document_id = paid.document_id "
                         "JOIN local_credit_allocations AS credit ON credit.tenant_id = credited.tenant_id "
                         "AND credit.open_item_id = credited.open_item_id AND credit.voided_at IS NULL "
                         "WHERE allocation.tenant_id = ?1 AND allocation.payment_id = ?2 "
                         "AND allocation.voided_at IS NULL)",
                         access.tenant_id, payment_id);
  if (!credited) return std::unexpected(credited.error());
  if (*credited) return std::unexpected(kNotReversible);
  auto reversal = dated_reversal(db, access, *opened, **record_id);
  if (!reversal) return std::unexpected(reversal.error());
  const std::string at = rfc3339_millis_utc();
  for (const auto& id : *allocations) {
    if (auto done = update_one(db,
                               "UPDATE local_payment_allocations SET voided_at = ?1, voided_by = ?2, void_reason = ?3 "
                               "WHERE tenant_id = ?4 AND payment_allocation_id = ?5 AND voided_at IS NULL",
                               at, access.user_id, opened->reason, access.tenant_id, id);
        !done)
      return std::unexpected(done.error());
  }
  auto amount = sql::query_int64(db, "SELECT amount_minor FROM local_payments WHERE tenant_id = ?1 AND payment_id = ?2",
                                 access.tenant_id, payment_id);
  auto allocated = sql::query_int64(db,
                                    "SELECT COALESCE(SUM(amount_minor), 0) FROM local_payment_allocations WHERE "
                                    "tenant_id = ?1 AND payment_id = ?2 AND voided_at IS NULL",
                                    access.tenant_id, payment_id);
  if (!amount || !allocated) return std::unexpected(kStore);
  const char* status = *allocated == 0 ? "unallocated" : (*allocated == *amount ? "fully_allocated" : "partial");
  if (auto done = update_one(db,
                             "UPDATE local_payments SET posting_status = 'reversed', allocation_status = ?1, "
                             "updated_by = ?2, updated_at = ?3 WHERE tenant_id = ?4 AND payment_id = ?5 AND "
                             "posting_status = 'posted'",
                             status, access.user_id, at, access.tenant_id, payment_id);
      !done)
    return std::unexpected(done.error());
  // The invoices a batch's recording posted go back to "draft" with it:
  // otherwise each would keep an open item that no payment and no reversal
  // (both want "draft") could reach again.
  if (reversal->reference_case_id == "IE-04") {
    for (const auto& share : reversal->allocations) {
      if (!share.document_id) continue;
      if (auto done = update_one(db,
                                 "UPDATE local_creditor_documents SET document_status = 'draft', updated_by = ?1, "
                                 "updated_at = ?2 WHERE tenant_id = ?3 AND document_id = ?4 AND "
                                 "document_type = 'supplier_invoice' AND document_status = 'posted'",
                                 access.user_id, at, access.tenant_id, *share.document_id);
          !done)
        return std::unexpected(done.error());
      if (auto done = audit(db, access, *share.document_id, "creditor.income_expense_batch_invoice_reopened",
                            std::string(payment_id) + ":" + reversal->record_id, at);
          !done)
        return done;
    }
  }
  if (auto done = audit(db, access, std::nullopt, "creditor.income_expense_supplier_payment_reversed",
                        std::string(payment_id) + ":" + reversal->record_id + ":" + opened->reason, at);
      !done)
    return done;
  return commit(*opened);
}

MethodOutcome<void> reverse_income_expense_reimbursement_payment(sql::Connection& db, const AccessContext& access,
                                                                 const AccountingMethodContext& method,
                                                                 std::string_view reimbursement_payment_id,
                                                                 std::string_view reason) {
  auto opened = open_reversal(db, access, method, reason);
  if (!opened) return std::unexpected(opened.error());
  auto row = load_payment_row(db,
                              "SELECT created_by, posting_status, amount_minor FROM local_reimbursement_payments WHERE "
                              "tenant_id = ?1 AND reimbursement_payment_id = ?2 AND currency = 'CHF'",
                              true, access.tenant_id, reimbursement_payment_id);
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected(AccountingError::CrossTenantReference);
  if ((*row)->posting_status != "posted" || (*row)->amount_minor < 1) return std::unexpected(kNotReversible);
  auto record_id = optional_text(db,
                                 "SELECT record_id FROM local_income_expense_method_records WHERE tenant_id = ?1 AND "
                                 "payment_id = ?2 AND reference_case_id = 'IE-08' AND reversal_of_record_id IS NULL "
                                 "ORDER BY created_at DESC, record_id DESC LIMIT 1",
                                 access.tenant_id, reimbursement_payment_id);
  if (!record_id) return std::unexpected(record_id.error());
  if (!*record_id) return std::unexpected(kNotReversible);
  auto allocations = live_ids(db,
                              "SELECT reimbursement_allocation_id FROM local_reimbursement_allocations WHERE "
                              "tenant_id = ?1 AND reimbursement_payment_id = ?2 AND voided_at IS NULL "
                              "ORDER BY reimbursement_allocation_id",
                              access.tenant_id, reimbursement_payment_id);
  if (!allocations) return std::unexpected(allocations.error());
  if (allocations->empty()) return std::unexpected(kNotReversible);
  auto st = db.prepare(
      "SELECT COUNT(*), COALESCE(SUM(allocation.amount_minor), 0) FROM local_reimbursement_allocations AS allocation "
      "JOIN local_creditor_documents AS expense ON expense.tenant_id = allocation.tenant_id "
      "AND expense.document_id = allocation.private_expense_document_id "
      "WHERE allocation.tenant_id = ?1 AND allocation.reimbursement_payment_id = ?2 AND allocation.voided_at IS NULL "
      "AND expense.document_type = 'private_expense' AND expense.document_status = 'posted' "
      "AND expense.clearing_account_id = allocation.clearing_account_id");
  if (!st) return std::unexpected(kStore);
  st->bind_all(access.tenant_id, reimbursement_payment_id);
  auto has = st->step();
  if (!has || !*has) return std::unexpected(kStore);
  const std::int64_t count = st->int64(0);
  const std::int64_t sum = st->int64(1);
  st->reset();
  if (count != static_cast<std::int64_t>(allocations->size()) || sum != (*row)->amount_minor)
    return std::unexpected(AccountingError::AccountingReferenceInvalid);
  const bool own_single = (*row)->created_by == access.user_id && allocations->size() == 1;
  if (!own_single && !has_review(access)) return std::unexpected(AccountingError::PermissionReviewRequired);
  auto reversal = dated_reversal(db, access, *opened, **record_id);
  if (!reversal) return std::unexpected(reversal.error());
  const std::string at = rfc3339_millis_utc();
  for (const auto& id : *allocations) {
    if (auto done = update_one(db,
                               "UPDATE local_reimbursement_allocations SET voided_at = ?1, voided_by = ?2, "
                               "void_reason = ?3 WHERE tenant_id = ?4 AND reimbursement_allocation_id = ?5 AND "
                               "voided_at IS NULL",
                               at, access.user_id, opened->reason, access.tenant_id, id);
        !done)
      return std::unexpected(done.error());
  }
  if (auto done = update_one(db,
                             "UPDATE local_reimbursement_payments SET posting_status = 'reversed', updated_by = ?1, "
                             "updated_at = ?2 WHERE tenant_id = ?3 AND reimbursement_payment_id = ?4 AND "
                             "posting_status = 'posted'",
                             access.user_id, at, access.tenant_id, reimbursement_payment_id);
      !done)
    return std::unexpected(done.error());
  if (auto done = audit(db, access, std::nullopt, "creditor.income_expense_reimbursement_reversed",
                        std::string(reimbursement_payment_id) + ":" + reversal->record_id + ":" + opened->reason, at);
      !done)
    return done;
  return commit(*opened);
}

}  // namespace vt
