#include "phase6_cash_book/cash_book_movements.h"

#include <utility>

#include "shared/text_rules.h"
#include "creditor_records/creditor_documents.h"
#include "phase6_cash_book/cash_book_lookups.h"
#include "phase6_cash_book/cash_book_transaction.h"
#include "shared/time.h"
#include "shared/uuid.h"

namespace vt {
namespace {

struct LiveAllocationSums {
  std::int64_t on_document = 0;
  std::int64_t total = 0;
  std::int64_t count = 0;
  static constexpr auto columns() {
    return sql::columns(&LiveAllocationSums::on_document, &LiveAllocationSums::total, &LiveAllocationSums::count);
  }
};

struct ReimbursementPaymentRow {
  std::string tenant_id;
  std::string fiscal_year_id;
  std::string payment_date;
  std::int64_t amount_minor = 0;
  std::string payment_account_id;
  std::string posting_status;
  static constexpr auto columns() {
    using R = ReimbursementPaymentRow;
    return sql::columns(&R::tenant_id, &R::fiscal_year_id, &R::payment_date, &R::amount_minor,
                        &R::payment_account_id, &R::posting_status);
  }
};

struct ReimbursementAllocationSummary {
  std::optional<std::string> tenant_id;
  std::optional<std::string> private_expense_document_id;
  std::optional<std::string> clearing_account_id;
  std::int64_t sum = 0;
  std::int64_t count = 0;
  static constexpr auto columns() {
    using R = ReimbursementAllocationSummary;
    return sql::columns(&R::tenant_id, &R::private_expense_document_id, &R::clearing_account_id, &R::sum, &R::count);
  }
};

struct DocumentReimbursements {
  std::int64_t reimbursed = 0;
  std::int64_t irregular = 0;
  static constexpr auto columns() {
    return sql::columns(&DocumentReimbursements::reimbursed, &DocumentReimbursements::irregular);
  }
};

// The new balance of an out-movement: below zero is NegativeCashBalance
// with the balance, the amount and the would-be balance.
CashBookResult<std::int64_t> balance_after_out(std::int64_t balance, std::int64_t amount) {
  auto after = cash_book_subtract(balance, amount);
  if (!after) return std::unexpected(after.error());
  if (*after < 0) return std::unexpected(CashBookError::negative_balance(balance, amount, *after));
  return *after;
}

CashBookResult<NewCashBookMovement> build_refund(sql::Connection& db, const AccessContext& access,
                                                 const AccountingMethodContext& method, const CashRefundSource& s) {
  auto account = require_cash_book_account(db, access, method, s.cash_account_id);
  if (!account) return std::unexpected(account.error());
  auto refunded = load_cash_book_movement(db, access, method, s.refunded_movement_id);
  if (!refunded) return std::unexpected(refunded.error());
  auto payment = load_cash_book_payment(db, access, s.payment_id);
  if (!payment) return std::unexpected(payment.error());
  if (refunded->direction != "out" || refunded->reversal_of_movement_id || payment->fiscal_year_id != method.fiscal_year_id ||
      payment->direction != "supplier_refund" || payment->payment_account_id != s.cash_account_id ||
      payment->amount_minor > refunded->amount_minor || !payment->external_source_id ||
      *payment->external_source_id != refunded->source_record_id || payment->posting_status != "draft")
    return std::unexpected(kAmbiguousCashReference);
  // Every refund of the expense counts, also one reversed later.
  auto already = cash_book_integer(db,
                                   "SELECT COALESCE(SUM(amount_minor), 0) FROM local_cash_book_method_records WHERE "
                                   "tenant_id=?1 AND fiscal_year_id=?2 AND reference_case_id='CB-02' AND "
                                   "origin_movement_id=?3 AND direction='in'",
                                   access.tenant_id, method.fiscal_year_id, s.refunded_movement_id);
  if (!already) return std::unexpected(already.error());
  auto remainder = cash_book_subtract(refunded->amount_minor, *already);
  if (!remainder) return std::unexpected(remainder.error());
  if (*remainder < 0 || payment->amount_minor > *remainder) return std::unexpected(kAmbiguousCashReference);
  auto balance = compute_cash_book_balance(db, access, method, s.cash_account_id);
  if (!balance) return std::unexpected(balance.error());
  auto after = cash_book_add(*balance, payment->amount_minor);
  if (!after) return std::unexpected(after.error());
  auto receipt = trimmed_receipt_reference(s.receipt_reference);
  if (!receipt) return std::unexpected(receipt.error());
  return NewCashBookMovement{kCashRefundCase,
                             s.cash_account_id,
                             "in",
                             payment->amount_minor,
                             *after,
                             payment->payment_date,
                             "payment",
                             refunded->source_record_id,
                             s.payment_id,
                             std::move(*receipt),
                             s.refunded_movement_id,
                             std::nullopt,
                             std::nullopt};
}

CashBookResult<NewCashBookMovement> build_supplier_payment(sql::Connection& db, const AccessContext& access,
                                                           const AccountingMethodContext& method,
                                                           const SupplierPaymentInCashSource& s) {
  auto account = require_cash_book_account(db, access, method, s.cash_account_id);
  if (!account) return std::unexpected(account.error());
  auto document = load_cash_book_document(db, access, s.document_id);
  if (!document) return std::unexpected(document.error());
  auto payment = load_cash_book_payment(db, access, s.payment_id);
  if (!payment) return std::unexpected(payment.error());
  auto sums = cash_book_row<LiveAllocationSums>(
      db,
      "SELECT COALESCE(SUM(CASE WHEN item.document_id=?3 THEN allocation.amount_minor ELSE 0 END),0),"
      "COALESCE(SUM(allocation.amount_minor),0),COUNT(*) FROM local_payment_allocations allocation JOIN "
      "local_supplier_open_items item ON item.tenant_id=allocation.tenant_id AND "
      "item.open_item_id=allocation.open_item_id WHERE allocation.tenant_id=?1 AND allocation.payment_id=?2 AND "
      "allocation.voided_at IS NULL",
      access.tenant_id, s.payment_id, s.document_id);
  if (!sums) return std::unexpected(sums.error());
  if (!*sums) return std::unexpected(kCashBookStorageInvalid);
  const LiveAllocationSums& live = **sums;
  if (document->fiscal_year_id != method.fiscal_year_id || document->document_type != "supplier_invoice" ||
      payment->fiscal_year_id != method.fiscal_year_id || payment->direction != "supplier_payment" ||
      payment->payment_account_id != s.cash_account_id || live.count != 1 ||
      payment->amount_minor > document->total_minor || live.on_document != payment->amount_minor ||
      live.total != payment->amount_minor || payment->posting_status != "draft")
    return std::unexpected(kAmbiguousCashReference);
  auto balance = compute_cash_book_balance(db, access, method, s.cash_account_id);
  if (!balance) return std::unexpected(balance.error());
  auto after = balance_after_out(*balance, payment->amount_minor);
  if (!after) return std::unexpected(after.error());
  auto receipt = trimmed_receipt_reference(s.receipt_reference);
  if (!receipt) return std::unexpected(receipt.error());
  return NewCashBookMovement{kCashSupplierPaymentCase,
                             s.cash_account_id,
                             "out",
                             payment->amount_minor,
                             *after,
                             payment->payment_date,
                             "payment",
                             s.document_id,
                             s.payment_id,
                             std::move(*receipt),
                             std::nullopt,
                             std::nullopt,
                             std::nullopt};
}

CashBookResult<NewCashBookMovement> build_reimbursement(sql::Connection& db, const AccessContext& access,
                                                        const AccountingMethodContext& method,
                                                        const ReimbursementInCashSource& s) {
  auto account = require_cash_book_account(db, access, method, s.cash_account_id);
  if (!account) return std::unexpected(account.error());
  auto payment = cash_book_row<ReimbursementPaymentRow>(
      db,
      "SELECT tenant_id,fiscal_year_id,payment_date,amount_minor,payment_account_id,posting_status FROM "
      "local_reimbursement_payments WHERE reimbursement_payment_id=?1",
      s.reimbursement_payment_id);
  if (!payment) return std::unexpected(payment.error());
  auto allocations = cash_book_row<ReimbursementAllocationSummary>(
      db,
      "SELECT MIN(tenant_id),MIN(private_expense_document_id),MIN(clearing_account_id),COALESCE(SUM(amount_minor),0),"
      "COUNT(*) FROM local_reimbursement_allocations WHERE reimbursement_payment_id=?1 AND voided_at IS NULL",
      s.reimbursement_payment_id);
  if (!allocations) return std::unexpected(allocations.error());
  if (!*allocations) return std::unexpected(kCashBookStorageInvalid);
  if (!*payment) return std::unexpected(kAmbiguousCashReference);
  const ReimbursementPaymentRow& paid = **payment;
  const ReimbursementAllocationSummary& live = **allocations;
  if (paid.tenant_id != access.tenant_id || paid.fiscal_year_id != method.fiscal_year_id ||
      paid.payment_account_id != s.cash_account_id || live.count < 1 || live.count != 1 ||
      live.sum != paid.amount_minor || live.tenant_id != access.tenant_id || paid.posting_status != "draft")
    return std::unexpected(kAmbiguousCashReference);
  if (!live.private_expense_document_id || !live.clearing_account_id) return std::unexpected(kAmbiguousCashReference);
  const std::string& document_id = *live.private_expense_document_id;
  auto document = load_cash_book_document(db, access, document_id);
  if (!document) return std::unexpected(document.error());
  auto reimbursed = cash_book_row<DocumentReimbursements>(
      db,
      "SELECT COALESCE(SUM(allocation.amount_minor),0), COALESCE(SUM(CASE WHEN allocation.tenant_id<>?2 OR "
      "payment.reimbursement_payment_id IS NULL OR payment.tenant_id<>?2 OR payment.fiscal_year_id<>?3 OR "
      "payment.posting_status NOT IN ('draft','posted') OR allocation.clearing_account_id<>?4 OR (SELECT COUNT(*) "
      "FROM local_reimbursement_allocations sibling WHERE "
      "sibling.reimbursement_payment_id=allocation.reimbursement_payment_id AND sibling.voided_at IS NULL)<>1 OR "
      "(SELECT COALESCE(SUM(sibling.amount_minor),0) FROM local_reimbursement_allocations sibling WHERE "
      "sibling.reimbursement_payment_id=allocation.reimbursement_payment_id AND sibling.voided_at IS "
      "NULL)<>payment.amount_minor THEN 1 ELSE 0 END),0) FROM local_reimbursement_allocations allocation LEFT JOIN "
      "local_reimbursement_payments payment ON payment.reimbursement_payment_id=allocation.reimbursement_payment_id "
      "WHERE allocation.private_expense_document_id=?1 AND allocation.voided_at IS NULL",
      document_id, access.tenant_id, method.fiscal_year_id, *live.clearing_account_id);
  if (!reimbursed) return std::unexpected(reimbursed.error());
  if (!*reimbursed) return std::unexpected(kCashBookStorageInvalid);
  if (document->fiscal_year_id != method.fiscal_year_id || document->document_type != "private_expense" ||
      document->document_status == "reversed" || !document->clearing_account_id ||
      *document->clearing_account_id != *live.clearing_account_id || (*reimbursed)->irregular != 0 ||
      document->total_minor < (*reimbursed)->reimbursed)
    return std::unexpected(kAmbiguousCashReference);
  auto balance = compute_cash_book_balance(db, access, method, s.cash_account_id);
  if (!balance) return std::unexpected(balance.error());
  auto after = balance_after_out(*balance, paid.amount_minor);
  if (!after) return std::unexpected(after.error());
  auto receipt = trimmed_receipt_reference(s.receipt_reference);
  if (!receipt) return std::unexpected(receipt.error());
  return NewCashBookMovement{kCashReimbursementCase,
                             s.cash_account_id,
                             "out",
                             paid.amount_minor,
                             *after,
                             paid.payment_date,
                             "reimbursement",
                             document_id,
                             s.reimbursement_payment_id,
                             std::move(*receipt),
                             std::nullopt,
                             std::nullopt,
                             std::nullopt};
}

}  // namespace

CashBookResult<NewCashBookMovement> build_cash_book_document_payment_movement(
    sql::Connection& db, const AccessContext& access, const AccountingMethodContext& method,
    std::string_view cash_account_id, std::string_view document_id, std::string_view payment_id,
    std::string_view receipt_reference) {
  auto account = require_cash_book_account(db, access, method, std::string(cash_account_id));
  if (!account) return std::unexpected(account.error());
  auto document = load_cash_book_document(db, access, document_id);
  if (!document) return std::unexpected(document.error());
  auto payment = load_cash_book_payment(db, access, payment_id);
  if (!payment) return std::unexpected(payment.error());
  if (document->fiscal_year_id != method.fiscal_year_id || payment->fiscal_year_id != method.fiscal_year_id ||
      document->document_type != "direct_expense" || payment->direction != "supplier_payment" ||
      payment->amount_minor != document->total_minor || payment->payment_account_id != cash_account_id ||
      !payment->supplier_contact_id || *payment->supplier_contact_id != document->supplier_id ||
      !payment->external_source_id || *payment->external_source_id != document_id ||
      payment->posting_status != "draft")
    return std::unexpected(kAmbiguousCashReference);
  auto balance = compute_cash_book_balance(db, access, method, cash_account_id);
  if (!balance) return std::unexpected(balance.error());
  auto after = balance_after_out(*balance, payment->amount_minor);
  if (!after) return std::unexpected(after.error());
  auto receipt = trimmed_receipt_reference(receipt_reference);
  if (!receipt) return std::unexpected(receipt.error());
  return NewCashBookMovement{kCashExpenseCase,
                             std::string(cash_account_id),
                             "out",
                             payment->amount_minor,
                             *after,
                             payment->payment_date,
                             "payment",
                             std::string(document_id),
                             std::string(payment_id),
                             std::move(*receipt),
                             std::nullopt,
                             std::nullopt,
                             std::nullopt};
}

CashBookResult<NewCashBookMovement> build_cash_book_movement(sql::Connection& db, const AccessContext& access,
                                                             const AccountingMethodContext& method,
                                                             const CashBookMovementSource& source) {
  struct Build {
    sql::Connection& db;
    const AccessContext& access;
    const AccountingMethodContext& method;
    CashBookResult<NewCashBookMovement> operator()(const CashExpenseSource& s) const {
      return build_cash_book_document_payment_movement(db, access, method, s.cash_account_id, s.document_id,
                                                       s.payment_id, s.receipt_reference);
    }
    CashBookResult<NewCashBookMovement> operator()(const CashRefundSource& s) const {
      return build_refund(db, access, method, s);
    }
    CashBookResult<NewCashBookMovement> operator()(const SupplierPaymentInCashSource& s) const {
      return build_supplier_payment(db, access, method, s);
    }
    CashBookResult<NewCashBookMovement> operator()(const ReimbursementInCashSource& s) const {
      return build_reimbursement(db, access, method, s);
    }
  };
  return std::visit(Build{db, access, method}, source);
}

CashBookResult<std::string> trimmed_receipt_reference(std::string_view text) {
  const std::string_view trimmed = trim_unicode_white_space(text);
  if (trimmed.empty()) return std::unexpected(kAmbiguousCashReference);
  return std::string(trimmed);
}

std::string cash_book_idempotency_key(const CashBookMovementSource& source) {
  struct Key {
    std::string operator()(const CashExpenseSource& s) const {
      return "expense:" + s.cash_account_id + ":" + s.document_id + ":" + s.payment_id;
    }
    std::string operator()(const CashRefundSource& s) const {
      return "refund:" + s.cash_account_id + ":" + s.refunded_movement_id + ":" + s.payment_id;
    }
    std::string operator()(const SupplierPaymentInCashSource& s) const {
      return "partial:" + s.cash_account_id + ":" + s.document_id + ":" + s.payment_id;
    }
    std::string operator()(const ReimbursementInCashSource& s) const {
      return "reimbursement:" + s.cash_account_id + ":" + s.reimbursement_payment_id;
    }
  };
  return std::visit(Key{}, source);
}

CashBookResult<CashBookMovementRecord> insert_cash_book_movement(sql::Connection& db, const AccessContext& access,
                                                                 const AccountingMethodContext& method,
                                                                 NewCashBookMovement movement,
                                                                 std::string_view idempotency_key,
                                                                 std::string_view movement_id,
                                                                 std::string_view created_at) {
  const bool wbs = movement.reference_case_id == kWbsCashReceiptCase;
  const char* version = wbs ? kWbsCashReceiptReferenceVersion : kCashBookReferenceVersion;
  if (auto r = cash_book_execute(
          db,
          "INSERT INTO local_cash_book_method_records(movement_id,tenant_id,fiscal_year_id,reference_case_id,"
          "reference_version,cash_account_id,direction,amount_minor,balance_after_minor,occurred_on,source_kind,"
          "source_record_id,payment_id,receipt_reference,origin_movement_id,reversal_of_movement_id,"
          "correction_reason,idempotency_key,created_by,created_at) "
          "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20)",
          movement_id, access.tenant_id, method.fiscal_year_id, movement.reference_case_id, version,
          movement.cash_account_id, movement.direction, movement.amount_minor, movement.balance_after_minor,
          movement.occurred_on, movement.source_kind, movement.source_record_id, movement.payment_id,
          movement.receipt_reference, movement.origin_movement_id, movement.reversal_of_movement_id,
          movement.correction_reason, idempotency_key, access.user_id, created_at);
      !r)
    return std::unexpected(r.error());

  // A payment no longer in draft stays as it is: the count is not checked.
  if (movement.source_kind == "reimbursement") {
    if (auto r = cash_book_execute(db,
                                   "UPDATE local_reimbursement_payments SET posting_status='posted',updated_by=?1,"
                                   "updated_at=?2 WHERE tenant_id=?3 AND reimbursement_payment_id=?4 AND "
                                   "posting_status='draft'",
                                   access.user_id, created_at, access.tenant_id, movement.payment_id);
        !r)
      return std::unexpected(r.error());
  } else if (movement.source_kind == "payment") {
    if (auto r = cash_book_execute(db,
                                   "UPDATE local_payments SET posting_status='posted',updated_by=?1,updated_at=?2 "
                                   "WHERE tenant_id=?3 AND payment_id=?4 AND posting_status='draft'",
                                   access.user_id, created_at, access.tenant_id, movement.payment_id);
        !r)
      return std::unexpected(r.error());
  }
  if (movement.reference_case_id == kCashExpenseCase) {
    if (auto r = cash_book_execute(db,
                                   "UPDATE local_creditor_documents SET document_status='posted', updated_by=?1, "
                                   "updated_at=?2 WHERE tenant_id=?3 AND document_id=?4 AND document_status='draft'",
                                   access.user_id, created_at, access.tenant_id, movement.source_record_id);
        !r)
      return std::unexpected(r.error());
  }

  if (movement.source_kind == "wbs_sales_payment") {
    // The two values are ids the system made; they go in unescaped.
    const std::string metadata = "{\"reference_case\":\"" + movement.reference_case_id + "\",\"movement_id\":\"" +
                                 std::string(movement_id) + "\"}";
    if (auto r = cash_book_execute(db,
                                   "INSERT INTO local_wbs_sales_audit_events (audit_event_id, tenant_id, "
                                   "sales_document_id, actor_id, event_type, metadata_json, occurred_at) VALUES (?1, "
                                   "?2, ?3, ?4, 'wbs_cash_receipt_recorded', ?5, ?6)",
                                   new_uuid_v4(), access.tenant_id, movement.source_record_id, access.user_id,
                                   metadata, created_at);
        !r)
      return std::unexpected(r.error());
  } else {
    const char* event = movement.reference_case_id == kCashReversalCase ? "cash_book.movement_reversed"
                                                                         : "cash_book.movement_created";
    if (!insert_creditor_audit_event(db, access.tenant_id, movement.source_record_id, access.user_id, event,
                                     movement.reference_case_id + ":" + movement.receipt_reference, created_at))
      return std::unexpected(kCashBookStorageInvalid);
  }

  return CashBookMovementRecord{std::string(movement_id),
                                std::move(movement.reference_case_id),
                                std::move(movement.cash_account_id),
                                std::move(movement.direction),
                                movement.amount_minor,
                                movement.balance_after_minor,
                                std::move(movement.occurred_on),
                                std::move(movement.source_kind),
                                std::move(movement.source_record_id),
                                std::move(movement.payment_id),
                                std::move(movement.receipt_reference),
                                std::move(movement.origin_movement_id),
                                std::move(movement.reversal_of_movement_id),
                                std::move(movement.correction_reason)};
}

CashBookResult<CashBookMovementRecord> commit_cash_book_movement(sql::Connection& db, sql::Transaction& transaction,
                                                                 const AccessContext& access,
                                                                 const AccountingMethodContext& method,
                                                                 NewCashBookMovement movement,
                                                                 std::string_view idempotency_key) {
  const std::string movement_id = new_uuid_v4();
  const std::string created_at = rfc3339_millis_utc();
  auto record = insert_cash_book_movement(db, access, method, std::move(movement), idempotency_key, movement_id,
                                          created_at);
  if (!record) {
    transaction.rollback();
    return std::unexpected(record.error());
  }
  if (auto done = finish_cash_book_transaction(db, transaction); !done) return std::unexpected(done.error());
  return std::move(*record);
}

}  // namespace vt
