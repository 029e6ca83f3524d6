#include "phase6_cash_book/cash_book_reversal.h"

#include <utility>
#include <vector>

#include "shared/text_rules.h"
#include "creditor_records/creditor_documents.h"
#include "creditor_records/reimbursement_records.h"
#include "journal/double_entry.h"
#include "creditor_records/open_balances.h"
#include "payments/payment_store.h"
#include "phase6_cash_book/cash_book_lookups.h"
#include "phase6_cash_book/cash_book_movements.h"
#include "phase6_cash_book/cash_book_order.h"
#include "phase6_cash_book/cash_book_transaction.h"
#include "shared/time.h"
#include "shared/uuid.h"

namespace vt {
namespace {

// The reason a trial build carries; it is never stored.
constexpr std::string_view kTrialReason = "Prüfung";

const CashBookError kReversalNotAllowed{CashBookErrorKind::ReversalNotAllowed};
const CashBookError kDependentAllocations{CashBookErrorKind::DependentAllocations};

struct PaymentAllocationRow {
  std::string payment_allocation_id;
  std::string tenant_id;
  std::string document_id;
  std::string fiscal_year_id;
  std::int64_t amount_minor = 0;
  std::string open_item_id;
  static constexpr auto columns() {
    using R = PaymentAllocationRow;
    return sql::columns(&R::payment_allocation_id, &R::tenant_id, &R::document_id, &R::fiscal_year_id,
                        &R::amount_minor, &R::open_item_id);
  }
};

struct ReimbursementAllocationRow {
  std::string reimbursement_allocation_id;
  std::string tenant_id;
  std::string private_expense_document_id;
  std::string clearing_account_id;
  std::int64_t amount_minor = 0;
  std::string payment_tenant_id;
  std::string payment_fiscal_year_id;
  std::int64_t payment_amount_minor = 0;
  std::string payment_account_id;
  std::string payment_posting_status;
  static constexpr auto columns() {
    using R = ReimbursementAllocationRow;
    return sql::columns(&R::reimbursement_allocation_id, &R::tenant_id, &R::private_expense_document_id,
                        &R::clearing_account_id, &R::amount_minor, &R::payment_tenant_id, &R::payment_fiscal_year_id,
                        &R::payment_amount_minor, &R::payment_account_id, &R::payment_posting_status);
  }
};

struct LiveRefundRow {
  std::string movement_id;
  std::string occurred_on;
  std::int64_t amount_minor = 0;
  static constexpr auto columns() {
    return sql::columns(&LiveRefundRow::movement_id, &LiveRefundRow::occurred_on, &LiveRefundRow::amount_minor);
  }
};

bool is_case(const CashBookMovementRecord& movement, const char* code) { return movement.reference_case_id == code; }

// The review rule: the review permission is needed for another creator's
// document, a review status other than 'not_reviewed', or a document with
// dependants. A refund names its expense's document, so the user who may
// reverse their own cash expense with the book right alone may also reverse
// its refund, which stands in the way of the expense's reversal. "review" is
// tested as a member of the set.
CashBookResult<void> check_cash_expense_dependants(const AccessContext& access, const CashBookReversalRowFacts& row) {
  if (!row.document) return std::unexpected(row.document.error());
  if (!row.document_has_dependants) return std::unexpected(row.document_has_dependants.error());
  const bool needs_review = row.document->created_by != access.user_id || row.document->review_status != "not_reviewed" ||
                            *row.document_has_dependants;
  if (needs_review && !has_accounting_permission(access, kPermissionReview))
    return std::unexpected(AccountingError::PermissionReviewRequired);
  return {};
}

CashBookResult<std::string> check_cash_payment_reversal_dependencies(const AccessContext& access,
                                                                     const AccountingMethodContext& method,
                                                                     const CashBookMovementRecord& movement,
                                                                     const CashBookReversalRowFacts& row) {
  if (!movement.payment_id || movement.source_kind != "payment" || !row.payment)
    return std::unexpected(kDependentAllocations);
  const auto& facts = *row.payment;
  if (!facts.first) return std::unexpected(facts.first.error());
  if (!*facts.first) return std::unexpected(kDependentAllocations);
  if (!facts.live_count) return std::unexpected(facts.live_count.error());
  if (!facts.payment) return std::unexpected(facts.payment.error());
  if (!facts.live_credit) return std::unexpected(facts.live_credit.error());
  const CashPaymentAllocationFact& allocation = **facts.first;
  const CashBookPaymentRow& payment = *facts.payment;
  if (movement.direction != "out" || *facts.live_count != 1 || allocation.tenant_id != access.tenant_id ||
      allocation.document_id != movement.source_record_id || allocation.fiscal_year_id != method.fiscal_year_id ||
      allocation.amount_minor != movement.amount_minor || payment.fiscal_year_id != method.fiscal_year_id ||
      payment.amount_minor != allocation.amount_minor || payment.payment_account_id != movement.cash_account_id ||
      payment.direction != "supplier_payment" || payment.source != "cash_book" || payment.posting_status != "posted" ||
      !payment.external_source_id || *payment.external_source_id != movement.source_record_id || *facts.live_credit)
    return std::unexpected(kDependentAllocations);
  return allocation.payment_allocation_id;
}

CashBookResult<std::string> check_cash_reimbursement_reversal_dependencies(const AccessContext& access,
                                                                           const AccountingMethodContext& method,
                                                                           const CashBookMovementRecord& movement,
                                                                           const CashBookReversalRowFacts& row) {
  if (!movement.payment_id || movement.source_kind != "reimbursement" || !row.reimbursement)
    return std::unexpected(kDependentAllocations);
  const auto& facts = *row.reimbursement;
  if (!facts.first) return std::unexpected(facts.first.error());
  if (!*facts.first) return std::unexpected(kDependentAllocations);
  if (!facts.live_count) return std::unexpected(facts.live_count.error());
  if (!facts.document) return std::unexpected(facts.document.error());
  if (!facts.other_live) return std::unexpected(facts.other_live.error());
  const CashReimbursementAllocationFact& allocation = **facts.first;
  const CashBookDocumentRow& document = *facts.document;
  if (movement.direction != "out" || *facts.live_count != 1 || allocation.tenant_id != access.tenant_id ||
      allocation.payment_tenant_id != access.tenant_id || allocation.payment_fiscal_year_id != method.fiscal_year_id ||
      allocation.private_expense_document_id != movement.source_record_id ||
      movement.amount_minor != allocation.amount_minor || movement.amount_minor != allocation.payment_amount_minor ||
      allocation.payment_account_id != movement.cash_account_id || allocation.payment_posting_status != "posted" ||
      document.fiscal_year_id != method.fiscal_year_id || document.document_type != "private_expense" ||
      document.document_status != "posted" || !document.clearing_account_id ||
      *document.clearing_account_id != allocation.clearing_account_id || *facts.other_live)
    return std::unexpected(kDependentAllocations);
  return allocation.reimbursement_allocation_id;
}

AccountingError accounting_kind(const Failure& failure, AccountingError fallback) {
  return failure.accounting.value_or(fallback);
}

// Voids the CB-05 payment's allocation with the reversal's stamp and
// movement id, refreshes the payment's allocation status and audits it on
// the invoice.
CashBookResult<void> void_cash_payment_allocations(sql::Connection& db, const AccessContext& access,
                                                   std::string_view allocation_id, std::string_view movement_id,
                                                   std::string_view reason, std::string_view stamp) {
  auto allocation = load_payment_allocation(db, access.tenant_id, allocation_id);
  if (!allocation || !*allocation) return std::unexpected(AccountingError::CrossTenantReference);
  if ((*allocation)->voided_at) return std::unexpected(AccountingError::AccountingReferenceInvalid);
  auto booked = booked_source_reference_exists(db, access.tenant_id, "payment_allocation", std::string(allocation_id),
                                               {"AC-03", "AC-04", "CA-03", "CA-04"});
  if (!booked) return std::unexpected(accounting_kind(booked.error(), AccountingError::InvalidDoubleEntry));
  if (*booked) return std::unexpected(AccountingError::AccountingReferenceInvalid);
  auto item = load_open_item_for_allocation(db, access.tenant_id, (*allocation)->open_item_id);
  if (!item) return std::unexpected(accounting_kind(item.error(), AccountingError::CrossTenantReference));
  auto voided = sql::execute(db,
                             "UPDATE local_payment_allocations SET voided_at = ?1, voided_by = ?2, void_reason = ?3, "
                             "voided_by_cash_movement_id = ?4 WHERE tenant_id = ?5 AND payment_allocation_id = ?6 AND "
                             "voided_at IS NULL",
                             stamp, access.user_id, reason, movement_id, access.tenant_id, allocation_id);
  if (!voided) return std::unexpected(AccountingError::InvalidDoubleEntry);
  if (*voided != 1) return std::unexpected(AccountingError::AccountingReferenceInvalid);
  if (auto refreshed = refresh_payment_allocation_status(db, (*allocation)->payment_id, stamp); !refreshed)
    return std::unexpected(accounting_kind(refreshed.error(), AccountingError::InvalidDoubleEntry));
  if (auto audited = insert_creditor_audit_event(db, access.tenant_id, item->document_id, access.user_id,
                                                 "cash_book.payment_allocation_voided", movement_id, stamp);
      !audited)
    return std::unexpected(accounting_kind(audited.error(), AccountingError::InvalidDoubleEntry));
  return {};
}

// The same for the CB-07 reimbursement's allocation; the reimbursement
// payment itself is not touched.
CashBookResult<void> void_cash_reimbursement_allocations(sql::Connection& db, const AccessContext& access,
                                                         std::string_view allocation_id, std::string_view movement_id,
                                                         std::string_view reason, std::string_view stamp) {
  auto allocation = load_reimbursement_allocation(db, access.tenant_id, allocation_id);
  if (!allocation) return std::unexpected(accounting_kind(allocation.error(), AccountingError::CrossTenantReference));
  if (allocation->voided_at) return std::unexpected(AccountingError::AccountingReferenceInvalid);
  auto booked = booked_source_reference_exists(db, access.tenant_id, "reimbursement_allocation",
                                               std::string(allocation_id), {"AC-08", "CA-08"});
  if (!booked) return std::unexpected(accounting_kind(booked.error(), AccountingError::InvalidDoubleEntry));
  if (*booked) return std::unexpected(AccountingError::AccountingReferenceInvalid);
  auto voided = sql::execute(db,
                             "UPDATE local_reimbursement_allocations SET voided_at = ?1, voided_by = ?2, void_reason = "
                             "?3, voided_by_cash_movement_id = ?4 WHERE tenant_id = ?5 AND reimbursement_allocation_id "
                             "= ?6 AND voided_at IS NULL",
                             stamp, access.user_id, reason, movement_id, access.tenant_id, allocation_id);
  if (!voided) return std::unexpected(AccountingError::InvalidDoubleEntry);
  if (*voided != 1) return std::unexpected(AccountingError::AccountingReferenceInvalid);
  if (auto audited =
          insert_creditor_audit_event(db, access.tenant_id, allocation->private_expense_document_id, access.user_id,
                                      "cash_book.reimbursement_allocation_voided", movement_id, stamp);
      !audited)
    return std::unexpected(accounting_kind(audited.error(), AccountingError::InvalidDoubleEntry));
  return {};
}

}  // namespace

CashBookReversalCallFacts load_cash_book_reversal_call_facts(sql::Connection& db, const AccessContext& access,
                                                             const AccountingMethodContext& method,
                                                             std::string_view cash_account_id) {
  CashBookReversalCallFacts call{
      .book_right = {},
      .year = load_cash_book_fiscal_year(db, access, method.fiscal_year_id),
      .cash_account_id = std::string(cash_account_id),
      .account = require_cash_book_account(db, access, method, std::string(cash_account_id)),
      .balance = std::unexpected(kCashAccountNotConfigured),
      .today = utc_date_text(now()),
  };
  if (auto allowed = check_accounting_permission(access, kPermissionBook); !allowed)
    call.book_right = std::unexpected(allowed.error());
  if (call.account) call.balance = compute_cash_book_balance(db, access, method, cash_account_id);
  return call;
}

CashBookResult<CashBookReversalRowFacts> load_cash_book_reversal_row_facts(sql::Connection& db,
                                                                           const AccessContext& access,
                                                                           const AccountingMethodContext& method,
                                                                           const CashBookMovementRecord& movement) {
  CashBookReversalRowFacts row;
  row.reversed = cash_book_movement_has_reversal(db, access.tenant_id, method.fiscal_year_id, movement.movement_id);
  row.document = load_cash_book_document(db, access, movement.source_record_id);
  if (row.document) {
    row.document_has_dependants = [&]() -> CashBookResult<bool> {
      auto found = cash_book_integer(
          db,
          "SELECT EXISTS(SELECT 1 FROM local_supplier_open_items WHERE tenant_id=?1 AND document_id=?2 UNION ALL "
          "SELECT 1 FROM local_supplier_credits WHERE tenant_id=?1 AND document_id=?2 UNION ALL SELECT 1 FROM "
          "local_reimbursement_allocations WHERE tenant_id=?1 AND private_expense_document_id=?2 AND voided_at IS "
          "NULL)",
          access.tenant_id, movement.source_record_id);
      if (!found) return std::unexpected(found.error());
      return *found != 0;
    }();
  }
  if (is_case(movement, kCashExpenseCase)) {
    row.live_refund = [&]() -> CashBookResult<std::optional<CashLiveRefundFact>> {
      auto refund = cash_book_row<LiveRefundRow>(
          db,
          "SELECT refund.movement_id, refund.occurred_on, refund.amount_minor FROM local_cash_book_method_records "
          "refund WHERE refund.tenant_id=?1 AND refund.fiscal_year_id=?2 AND refund.reference_case_id='CB-02' AND "
          "refund.direction='in' AND refund.origin_movement_id=?3 AND NOT EXISTS(SELECT 1 FROM "
          "local_cash_book_method_records reversal WHERE reversal.tenant_id=refund.tenant_id AND "
          "reversal.fiscal_year_id=refund.fiscal_year_id AND reversal.reversal_of_movement_id=refund.movement_id) "
          "ORDER BY refund.created_at, refund.movement_id LIMIT 1",
          access.tenant_id, method.fiscal_year_id, movement.movement_id);
      if (!refund) return std::unexpected(refund.error());
      if (!*refund) return std::optional<CashLiveRefundFact>{};
      return std::optional<CashLiveRefundFact>{
          CashLiveRefundFact{std::move((*refund)->movement_id), std::move((*refund)->occurred_on), (*refund)->amount_minor}};
    }();
  }
  if (is_case(movement, kCashSupplierPaymentCase) && movement.payment_id && movement.source_kind == "payment") {
    auto& facts = row.payment.emplace();
    facts.first = [&]() -> CashBookResult<std::optional<CashPaymentAllocationFact>> {
      auto first = cash_book_row<PaymentAllocationRow>(
          db,
          "SELECT allocation.payment_allocation_id, allocation.tenant_id, item.document_id, item.fiscal_year_id, "
          "allocation.amount_minor, allocation.open_item_id FROM local_payment_allocations allocation JOIN "
          "local_supplier_open_items item ON item.tenant_id=allocation.tenant_id AND "
          "item.open_item_id=allocation.open_item_id WHERE allocation.payment_id=?1 AND allocation.voided_at IS NULL",
          *movement.payment_id);
      if (!first) return std::unexpected(first.error());
      if (!*first) return std::optional<CashPaymentAllocationFact>{};
      PaymentAllocationRow& r = **first;
      return CashPaymentAllocationFact{std::move(r.payment_allocation_id), std::move(r.tenant_id),
                                       std::move(r.document_id), std::move(r.fiscal_year_id), r.amount_minor,
                                       std::move(r.open_item_id)};
    }();
    if (facts.first && *facts.first) {
      facts.live_count = cash_book_integer(
          db, "SELECT COUNT(*) FROM local_payment_allocations WHERE payment_id=?1 AND voided_at IS NULL",
          *movement.payment_id);
      facts.payment = load_cash_book_payment(db, access, *movement.payment_id);
      auto credit = cash_book_integer(db,
                                      "SELECT EXISTS(SELECT 1 FROM local_credit_allocations WHERE open_item_id=(SELECT "
                                      "open_item_id FROM local_payment_allocations WHERE payment_allocation_id=?1) "
                                      "AND voided_at IS NULL)",
                                      (**facts.first).payment_allocation_id);
      if (credit) facts.live_credit = *credit != 0;
      else facts.live_credit = std::unexpected(credit.error());
    }
  }
  if (is_case(movement, kCashReimbursementCase) && movement.payment_id && movement.source_kind == "reimbursement") {
    auto& facts = row.reimbursement.emplace();
    facts.first = [&]() -> CashBookResult<std::optional<CashReimbursementAllocationFact>> {
      auto first = cash_book_row<ReimbursementAllocationRow>(
          db,
          "SELECT allocation.reimbursement_allocation_id, allocation.tenant_id, "
          "allocation.private_expense_document_id, allocation.clearing_account_id, allocation.amount_minor, "
          "payment.tenant_id, payment.fiscal_year_id, payment.amount_minor, payment.payment_account_id, "
          "payment.posting_status FROM local_reimbursement_allocations allocation JOIN local_reimbursement_payments "
          "payment ON payment.reimbursement_payment_id=allocation.reimbursement_payment_id WHERE "
          "allocation.reimbursement_payment_id=?1 AND allocation.voided_at IS NULL",
          *movement.payment_id);
      if (!first) return std::unexpected(first.error());
      if (!*first) return std::optional<CashReimbursementAllocationFact>{};
      ReimbursementAllocationRow& r = **first;
      return CashReimbursementAllocationFact{
          std::move(r.reimbursement_allocation_id), std::move(r.tenant_id),          std::move(r.private_expense_document_id),
          std::move(r.clearing_account_id),         r.amount_minor,                  std::move(r.payment_tenant_id),
          std::move(r.payment_fiscal_year_id),      r.payment_amount_minor,          std::move(r.payment_account_id),
          std::move(r.payment_posting_status)};
    }();
    if (facts.first && *facts.first) {
      const CashReimbursementAllocationFact& allocation = **facts.first;
      facts.live_count = cash_book_integer(
          db, "SELECT COUNT(*) FROM local_reimbursement_allocations WHERE reimbursement_payment_id=?1 AND voided_at IS NULL",
          *movement.payment_id);
      facts.document = load_cash_book_document(db, access, allocation.private_expense_document_id);
      auto other = cash_book_integer(db,
                                     "SELECT EXISTS(SELECT 1 FROM local_reimbursement_allocations WHERE "
                                     "private_expense_document_id=?1 AND voided_at IS NULL AND "
                                     "reimbursement_allocation_id<>?2)",
                                     allocation.private_expense_document_id, allocation.reimbursement_allocation_id);
      if (other) facts.other_live = *other != 0;
      else facts.other_live = std::unexpected(other.error());
    }
  }
  return row;
}

CashBookResult<NewCashBookMovement> build_cash_book_reversal_movement(const CashBookReversalCallFacts& call,
                                                                      const CashBookMovementRecord& movement,
                                                                      std::string_view reason) {
  if (movement.direction != "out" && movement.direction != "in") return std::unexpected(kAmbiguousCashReference);
  // The facts are of the year's configured cash account: another account
  // on the movement is not configured now.
  if (call.cash_account_id != movement.cash_account_id) return std::unexpected(kCashAccountNotConfigured);
  if (!call.account) return std::unexpected(call.account.error());
  if (!call.balance) return std::unexpected(call.balance.error());
  if (!call.year) return std::unexpected(call.year.error());
  const bool reversing_out = movement.direction == "out";
  auto after = reversing_out ? cash_book_add(*call.balance, movement.amount_minor)
                             : cash_book_subtract(*call.balance, movement.amount_minor);
  if (!after) return std::unexpected(after.error());
  if (*after < 0) return std::unexpected(CashBookError::negative_balance(*call.balance, movement.amount_minor, *after));
  return NewCashBookMovement{kCashReversalCase,
                             movement.cash_account_id,
                             reversing_out ? "in" : "out",
                             movement.amount_minor,
                             *after,
                             reversal_date(call.today, movement.occurred_on, call.year->ends_on),
                             "cash_book",
                             movement.source_record_id,
                             std::nullopt,
                             "Storno " + movement.receipt_reference,
                             movement.movement_id,
                             movement.movement_id,
                             std::string(trim_unicode_white_space(reason))};
}

CashBookResult<CashBookReversalPlan> decide_cash_book_reversal(const AccessContext& access,
                                                               const AccountingMethodContext& method,
                                                               const CashBookReversalCallFacts& call,
                                                               const CashBookMovementRecord& movement,
                                                               const CashBookReversalRowFacts& row) {
  if (!call.book_right) return std::unexpected(call.book_right.error());
  if (!call.year) return std::unexpected(call.year.error());
  if (movement.reversal_of_movement_id) return std::unexpected(kReversalNotAllowed);
  if (!row.reversed) return std::unexpected(row.reversed.error());
  if (*row.reversed) return std::unexpected(kReversalNotAllowed);
  if (auto ok = check_cash_expense_dependants(access, row); !ok) return std::unexpected(ok.error());
  // The expense's reversal would give back its whole amount while the cash
  // its refund brought back stays in the box: the refund goes first.
  if (is_case(movement, kCashExpenseCase)) {
    if (!row.live_refund) return std::unexpected(row.live_refund.error());
    if (*row.live_refund) return std::unexpected(CashBookError::refused(cash_expense_refund_first_text(**row.live_refund)));
  }
  CashBookReversalPlan plan;
  if (is_case(movement, kCashSupplierPaymentCase)) {
    auto allocation = check_cash_payment_reversal_dependencies(access, method, movement, row);
    if (!allocation) return std::unexpected(allocation.error());
    plan.payment_allocation_id = std::move(*allocation);
  } else if (is_case(movement, kCashReimbursementCase)) {
    auto allocation = check_cash_reimbursement_reversal_dependencies(access, method, movement, row);
    if (!allocation) return std::unexpected(allocation.error());
    plan.reimbursement_allocation_id = std::move(*allocation);
  } else if (!is_case(movement, kCashExpenseCase) && !is_case(movement, kCashRefundCase)) {
    return std::unexpected(kAmbiguousCashReference);
  }
  auto trial = build_cash_book_reversal_movement(call, movement, kTrialReason);
  if (!trial) return std::unexpected(trial.error());
  if (auto ok = check_cash_book_date(*call.year, trial->occurred_on); !ok) return std::unexpected(ok.error());
  return plan;
}

CashBookResult<void> check_cash_book_movement_reversible(sql::Connection& db, const AccessContext& access,
                                                         const AccountingMethodContext& method,
                                                         const CashBookMovementRecord& movement) {
  const CashBookReversalCallFacts call = load_cash_book_reversal_call_facts(db, access, method, movement.cash_account_id);
  auto row = load_cash_book_reversal_row_facts(db, access, method, movement);
  if (!row) return std::unexpected(row.error());
  if (auto decided = decide_cash_book_reversal(access, method, call, movement, *row); !decided)
    return std::unexpected(decided.error());
  return {};
}

CashBookResult<CashBookMovementRecord> reverse_cash_book_movement(sql::Connection& db, const AccessContext& access,
                                                                  const AccountingMethodContext& method,
                                                                  std::string_view movement_id,
                                                                  std::string_view reason) {
  if (auto allowed = check_accounting_permission(access, kPermissionBook); !allowed)
    return std::unexpected(allowed.error());
  if (method.method != AccountingMethod::CashBook) return std::unexpected(AccountingError::UnsupportedAccountingOperation);
  const std::string trimmed(trim_unicode_white_space(reason));
  if (method.tenant_id != access.tenant_id || trimmed.empty()) return std::unexpected(kReversalNotAllowed);
  auto transaction = begin_cash_book_transaction(db);
  if (!transaction) return std::unexpected(transaction.error());
  if (auto ok = check_cash_book_method_profile(db, access, method); !ok) return std::unexpected(ok.error());
  auto movement = load_cash_book_movement(db, access, method, movement_id);
  if (!movement) return std::unexpected(movement.error());

  const CashBookReversalCallFacts call = load_cash_book_reversal_call_facts(db, access, method, movement->cash_account_id);
  auto row = load_cash_book_reversal_row_facts(db, access, method, *movement);
  if (!row) return std::unexpected(row.error());
  auto plan = decide_cash_book_reversal(access, method, call, *movement, *row);
  if (!plan) return std::unexpected(plan.error());

  const std::string reversal_id = new_uuid_v4();
  const std::string stamp = rfc3339_millis_utc();
  auto draft = build_cash_book_reversal_movement(call, *movement, trimmed);
  if (!draft) return std::unexpected(draft.error());
  if (plan->payment_allocation_id) {
    if (auto voided = void_cash_payment_allocations(db, access, *plan->payment_allocation_id, reversal_id, trimmed, stamp);
        !voided)
      return std::unexpected(voided.error());
  } else if (plan->reimbursement_allocation_id) {
    if (auto voided =
            void_cash_reimbursement_allocations(db, access, *plan->reimbursement_allocation_id, reversal_id, trimmed, stamp);
        !voided)
      return std::unexpected(voided.error());
  }
  auto record = insert_cash_book_movement(db, access, method, std::move(*draft), "reversal:" + std::string(movement_id),
                                          reversal_id, stamp);
  if (!record) return std::unexpected(record.error());
  if (auto done = finish_cash_book_transaction(db, *transaction); !done) return std::unexpected(done.error());
  return std::move(*record);
}

std::string cash_expense_refund_first_text(const CashLiveRefundFact& refund) {
  return "Zu dieser Kassenausgabe ist eine Bar-Rückerstattung vom " + cash_book_date_text(refund.occurred_on) +
         " über " + cash_book_chf_text(refund.amount_minor) +
         " erfasst. Bitte stornieren Sie zuerst die Rückerstattung und danach die Kassenausgabe.";
}

std::string cash_book_reversal_block_text(const CashBookError& error) {
  if (error.kind == CashBookErrorKind::Refused) return error.text;
  if (error.kind == CashBookErrorKind::Accounting) {
    switch (error.accounting) {
      case AccountingError::PermissionBookRequired: return "Zum Stornieren ist eine Buchungsberechtigung erforderlich.";
      case AccountingError::PermissionReviewRequired:
        return "Zum Stornieren dieser Kassenbewegung ist ein Review-Recht erforderlich.";
      case AccountingError::FiscalYearAssignmentRequired:
        return "Für diesen Mandanten ist kein passendes aktives Geschäftsjahr verfügbar.";
      case AccountingError::AccountingPeriodClosed: return "Das aktive Geschäftsjahr ist geschlossen.";
      default: break;
    }
  }
  switch (error.kind) {
    case CashBookErrorKind::NegativeCashBalance: return "Die Gegenbewegung würde einen negativen Kassenbestand erzeugen.";
    case CashBookErrorKind::ReversalNotAllowed: return "Die Kassenbewegung kann nicht erneut storniert werden.";
    case CashBookErrorKind::DependentAllocations:
      return "Die Kassenbewegung hat Folgeabhängigkeiten und kann nicht sicher storniert werden.";
    default: return "Diese Kassenbewegung ist aktuell nicht stornierbar.";
  }
}

}  // namespace vt
