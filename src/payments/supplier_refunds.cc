#include "payments/supplier_refunds.h"

#include <utility>

#include "fiscal_years/accounting_method_guards.h"
#include "shared/text_rules.h"
#include "creditor_records/creditor_documents.h"
#include "journal/double_entry.h"
#include "payments/batch_payments.h"
#include "payments/payment_store.h"
#include "payments/supplier_credit_drafts.h"
#include "payments/supplier_credits.h"
#include "phase6_income_expense/income_expense_creditor_operations.h"
#include "phase6_income_expense/income_expense_recording.h"
#include "posting/posting_cases.h"
#include "shared/time.h"
#include "shared/uuid.h"
#include "shared/crash_point.h"

namespace vt {

namespace {

using Kind = AccountingError;

std::unexpected<AccountingError> fail(Kind kind) { return std::unexpected(kind); }

// Under income/expense: IE-06 against the latest live IE-01 or IE-03 record
// of the origin (none: RefundOriginRequired; a failed read:
// AccountingReferenceInvalid).
Outcome<void> record_income_expense_supplier_refund(sql::Connection& db, const AccessContext& access,
                                                    const AccountingMethodContext& method,
                                                    const std::string& payment_id,
                                                    const std::optional<std::string>& origin) {
  if (!origin) return fail(Kind::RefundOriginRequired);
  auto found = find_open_income_expense_expense_record(db, access.tenant_id, method.fiscal_year_id, *origin);
  if (!found) return fail(Kind::AccountingReferenceInvalid);
  if (!*found) return fail(Kind::RefundOriginRequired);
  auto recorded = record_income_expense_case(db, access, method, Ie06ExpenseRefund{std::move(**found), payment_id});
  if (!recorded) return std::unexpected(recorded.error());
  return {};
}

// The booking by method; a cash booking without an entry counts as refused.
Outcome<void> book_supplier_refund(sql::Connection& db, const AccessContext& access,
                                   const AccountingMethodContext& method, const std::string& payment_id,
                                   const std::optional<std::string>& origin) {
  if (method.method == AccountingMethod::IncomeExpense)
    return record_income_expense_supplier_refund(db, access, method, payment_id, origin);
  if (method.method == AccountingMethod::Cash) {
    auto booked = posting::run_cash_posting_case(db, access, method, {posting::SupplierRefundCase{payment_id}});
    if (!booked) return std::unexpected(booked.error());
    if (!std::holds_alternative<posting::JournalEntryPosted>(*booked)) return fail(Kind::UnsupportedAccountingOperation);
    return {};
  }
  auto booked = posting::run_accrual_posting_case(db, access, method, {posting::SupplierRefundCase{payment_id}});
  if (!booked) return std::unexpected(booked.error());
  return {};
}

// The origin of a refund under the cash and income/expense methods, by the
// kind of credit; none under the accrual method. A standalone credit names a listed origin;
// a credit against an invoice takes that invoice (through its open item).
Outcome<std::optional<std::string>> refund_origin(sql::Connection& db, const AccessContext& access,
                                                  const AccountingMethodContext& method,
                                                  const std::string& supplier_credit_id, bool standalone,
                                                  const std::optional<std::string>& given) {
  const std::string named(trim_unicode_white_space(given.value_or("")));
  const bool cash = method.method == AccountingMethod::Cash || method.method == AccountingMethod::IncomeExpense;
  if (standalone) {
    // Under the accrual method a named origin is never looked up nor stored.
    if (!cash) return std::optional<std::string>{};
    if (named.empty()) return fail(Kind::RefundOriginRequired);
    auto origins =
        list_supplier_credit_refund_origins(db, access, method.fiscal_year_id, supplier_credit_id, method.method);
    if (!origins) return std::unexpected(origins.error());
    for (const auto& origin : *origins)
      if (origin.document_id == named) return std::optional<std::string>{named};
    return fail(Kind::RefundOriginRequired);
  }
  if (!named.empty()) return fail(Kind::AccountingReferenceInvalid);
  auto item = find_credit_origin_open_item(db, access.tenant_id, supplier_credit_id);
  if (!item) return fail(Kind::AccountingReferenceInvalid);
  std::optional<std::string> origin;
  if (*item) {
    auto balance = load_open_item_balance(db, access.tenant_id, **item);
    if (!balance) return fail(Kind::AccountingReferenceInvalid);
    if (!*balance) return fail(Kind::CrossTenantReference);
    origin = (*balance)->document_id;
  }
  if (cash && !origin) return fail(Kind::RefundOriginRequired);
  return origin;
}

}  // namespace

Outcome<std::optional<SupplierCreditRefundAllocation>> load_supplier_credit_refund_allocation(
    sql::Connection& db, std::string_view tenant_id, std::string_view credit_refund_allocation_id) {
  auto st = db.prepare(
      "SELECT credit_refund_allocation_id, tenant_id, supplier_credit_id, refund_payment_id, amount_minor, voided_at, "
      "voided_by, void_reason, realized_origin_document_id FROM local_credit_refund_allocations "
      "WHERE tenant_id = ?1 AND credit_refund_allocation_id = ?2");
  if (!st) return fail(Kind::InvalidDoubleEntry);
  st->bind_all(tenant_id, credit_refund_allocation_id);
  auto rows = sql::read_rows<SupplierCreditRefundAllocation>(*st);
  if (!rows) return fail(Kind::InvalidDoubleEntry);
  if (rows->empty()) return std::optional<SupplierCreditRefundAllocation>{};
  return std::optional<SupplierCreditRefundAllocation>{std::move(rows->front())};
}

Outcome<std::int64_t> sum_refund_allocations_of_payment(sql::Connection& db, std::string_view refund_payment_id) {
  auto sum = sql::query_int64(db,
                              "SELECT COALESCE(SUM(amount_minor), 0) FROM local_credit_refund_allocations "
                              "WHERE refund_payment_id = ?1 AND voided_at IS NULL",
                              refund_payment_id);
  if (!sum) return fail(Kind::InvalidDoubleEntry);
  return *sum;
}

Outcome<SupplierCreditRefundAllocation> allocate_supplier_credit_refund(
    sql::Connection& db, const AccessContext& access, std::string_view supplier_credit_id,
    std::string_view refund_payment_id, std::int64_t amount_minor,
    const std::optional<std::string>& realized_origin_document_id) {
  if (amount_minor < 1) return fail(Kind::InvalidDoubleEntry);
  const std::string now = unix_seconds_text();
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return fail(Kind::InvalidDoubleEntry);
  auto credit = load_supplier_credit_for_allocation(db, access.tenant_id, supplier_credit_id);
  if (!credit) return fail(Kind::CrossTenantReference);
  auto payment = load_payment_for_allocation(db, access.tenant_id, refund_payment_id);
  if (!payment) return std::unexpected(payment.error());
  if (payment->posting_status != PostingStatus::Draft || credit->document_status != "posted")
    return fail(Kind::DocumentAlreadyPosted);
  if (payment->direction != PaymentDirection::SupplierRefund || payment->supplier_contact_id != credit->supplier_id ||
      payment->currency != "CHF" || credit->currency != "CHF")
    return fail(Kind::CrossTenantReference);
  if (amount_minor != payment->amount_minor) return fail(Kind::AllocationExceedsAvailableAmount);
  auto live = sum_refund_allocations_of_payment(db, refund_payment_id);
  if (!live) return std::unexpected(live.error());
  if (*live > 0) return fail(Kind::AllocationExceedsAvailableAmount);
  auto remaining = remaining_supplier_credit_amount(db, access.tenant_id, supplier_credit_id, credit->total_minor);
  if (!remaining) return std::unexpected(remaining.error());
  if (amount_minor > *remaining) return fail(Kind::AllocationExceedsAvailableAmount);
  const std::string allocation_id = new_uuid_v4();
  auto inserted = sql::execute(db,
                               "INSERT INTO local_credit_refund_allocations (credit_refund_allocation_id, tenant_id, "
                               "supplier_credit_id, refund_payment_id, amount_minor, created_by, created_at, voided_at, "
                               "voided_by, void_reason, voided_by_journal_entry_id, realized_origin_document_id) "
                               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, NULL, NULL, NULL, NULL, ?8)",
                               allocation_id, access.tenant_id, supplier_credit_id, refund_payment_id, amount_minor,
                               access.user_id, now, realized_origin_document_id);
  if (!inserted) return fail(Kind::AllocationExceedsAvailableAmount);
  if (auto audit = insert_creditor_audit_event(db, access.tenant_id, credit->document_id, access.user_id,
                                               "creditor.supplier_credit_refund_allocated", std::nullopt, now);
      !audit)
    return std::unexpected(audit.error());
  if (!tx->commit()) return fail(Kind::InvalidDoubleEntry);
  auto stored = load_supplier_credit_refund_allocation(db, access.tenant_id, allocation_id);
  if (!stored || !*stored) return fail(Kind::InvalidDoubleEntry);
  return std::move(**stored);
}

Outcome<SupplierCreditRefundAllocation> void_supplier_credit_refund_allocation(
    sql::Connection& db, const AccessContext& access, std::string_view credit_refund_allocation_id,
    std::string_view reason) {
  const std::string now = unix_seconds_text();
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return fail(Kind::InvalidDoubleEntry);
  auto allocation = load_supplier_credit_refund_allocation(db, access.tenant_id, credit_refund_allocation_id);
  if (!allocation || !*allocation) return fail(Kind::CrossTenantReference);
  auto booked = booked_source_reference_exists(db, access.tenant_id, "credit_refund_allocation",
                                               std::string(credit_refund_allocation_id), {"AC-06", "CA-06"});
  if (!booked) return fail(Kind::InvalidDoubleEntry);
  if (*booked) return fail(Kind::AccountingReferenceInvalid);
  auto recorded = sql::query_int64(db,
                                   "SELECT EXISTS(SELECT 1 FROM local_income_expense_method_records AS record "
                                   "WHERE record.tenant_id = ?1 AND record.reference_case_id = 'IE-06' "
                                   "AND record.payment_id = ?2 AND " +
                                       std::string(kUnreversedIncomeExpenseRecordSql) + ")",
                                   access.tenant_id, (*allocation)->refund_payment_id);
  if (!recorded) return fail(Kind::InvalidDoubleEntry);
  if (*recorded != 0) return fail(Kind::AccountingReferenceInvalid);
  if (!(*allocation)->voided_at) {
    if (auto voided = void_live_credit_allocation(db, access, CreditAllocationKind::Refund, credit_refund_allocation_id,
                                                  reason, now);
        !voided)
      return std::unexpected(voided.error());
  }
  if (!tx->commit()) return fail(Kind::InvalidDoubleEntry);
  auto stored = load_supplier_credit_refund_allocation(db, access.tenant_id, credit_refund_allocation_id);
  if (!stored || !*stored) return fail(Kind::InvalidDoubleEntry);
  return std::move(**stored);
}

Outcome<SupplierCreditRefundAllocation> guarded_allocate_supplier_credit_refund(
    sql::Connection& db, const AccessContext& access, std::string_view supplier_credit_id,
    std::string_view refund_payment_id, std::int64_t amount_minor,
    const std::optional<std::string>& realized_origin_document_id) {
  if (auto allowed = check_accounting_permission(access, kPermissionBook); !allowed)
    return std::unexpected(allowed.error());
  return allocate_supplier_credit_refund(db, access, supplier_credit_id, refund_payment_id, amount_minor,
                                         realized_origin_document_id);
}

Outcome<SupplierCreditRefundAllocation> guarded_void_supplier_credit_refund_allocation(
    sql::Connection& db, const AccessContext& access, std::string_view credit_refund_allocation_id,
    std::string_view reason) {
  if (auto allowed = check_accounting_permission(access, kPermissionBook); !allowed)
    return std::unexpected(allowed.error());
  return void_supplier_credit_refund_allocation(db, access, credit_refund_allocation_id, reason);
}

Outcome<SupplierPaymentResult> record_local_supplier_refund(Session& session,
                                                            RecordLocalSupplierRefundCommand request) {
  auto credit = start_supplier_credit_command(session, request.supplier_credit_id);
  if (!credit) return std::unexpected(std::move(credit.error()));
  auto& db = session.db();
  const AccessContext& access = session.access;
  const AccountingMethodContext& method = credit->method;
  const std::string& credit_id = credit->supplier_credit_id;
  auto origin = refund_origin(db, access, method, credit_id, credit->standalone, request.realized_origin_document_id);
  if (!origin) return std::unexpected(origin.error());
  // Only a standalone credit under the cash or income/expense method stores
  // its origin; a credit against an invoice reaches its own through the
  // credit.
  const bool stores_origin = credit->standalone && (method.method == AccountingMethod::Cash ||
                                                    method.method == AccountingMethod::IncomeExpense);

  std::string source(trim_unicode_white_space(request.reference.value_or("")));
  if (source.empty()) source = "manual";
  const SupplierPaymentDraftInput draft{request.payment_date,
                                        "CHF",
                                        request.payment_account_id,
                                        credit->supplier_id,
                                        std::move(source),
                                        credit->document_id,
                                        request.amount_minor,
                                        PaymentDirection::SupplierRefund};
  auto payment = guarded_create_supplier_payment_draft(db, access, draft);
  if (!payment) return std::unexpected(payment.error());
  crash_point("supplier-refund-draft");
  auto allocation = guarded_allocate_supplier_credit_refund(db, access, credit_id, payment->payment_id,
                                                            payment->amount_minor,
                                                            stores_origin ? *origin : std::nullopt);
  if (!allocation) {
    // The draft holds nothing: it goes. Its outcome is not reported.
    (void)discard_void_payment_draft(db, access, payment->payment_id, kRefundBookingFailedReason);
    return std::unexpected(allocation.error());
  }
  crash_point("supplier-refund-allocated");
  if (auto booked = book_supplier_refund(db, access, method, payment->payment_id, *origin); !booked) {
    // The compensation's own outcome is not reported: the booking's refusal
    // is. A draft whose allocation could not be voided stays for the next
    // start to take back.
    if (guarded_void_supplier_credit_refund_allocation(db, access, allocation->credit_refund_allocation_id,
                                                       kRefundBookingFailedReason))
      (void)discard_void_payment_draft(db, access, payment->payment_id, kRefundBookingFailedReason);
    return std::unexpected(booked.error());
  }
  crash_point("supplier-refund-booked");
  auto result = load_supplier_payment_summary(db, access.tenant_id, payment->payment_id);
  if (!result || !*result) return std::unexpected(Kind::AccountingReferenceInvalid);
  return std::move(**result);
}

}  // namespace vt
