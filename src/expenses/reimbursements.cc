#include "expenses/reimbursements.h"

#include <set>
#include <utility>

#include "accounts/posting_account_tests.h"
#include "shared/text_rules.h"
#include "creditor_records/creditor_documents.h"
#include "expenses/expense_worklists.h"
#include "fiscal_years/fiscal_year.h"
#include "journal/double_entry.h"
#include "journal/journal_texts.h"
#include "phase6_income_expense/income_expense_creditor_operations.h"
#include "phase6_income_expense/income_expense_recording.h"
#include "posting/posting_cases.h"
#include "shared/money.h"
#include "shared/time.h"
#include "shared/uuid.h"
#include "shared/crash_point.h"

namespace vt {
namespace {

using Kind = AccountingError;

std::string trimmed(std::string_view text) { return std::string(trim_unicode_white_space(text)); }

Outcome<void> audit(sql::Connection& db, const AccessContext& access, std::optional<std::string_view> document_id,
                    std::string_view event, std::optional<std::string_view> details, std::string_view now) {
  return insert_creditor_audit_event(db, access.tenant_id, document_id, access.user_id, event, details, now);
}

Outcome<ReimbursementAllocationRecord> read_back_allocation(sql::Connection& db, const AccessContext& access,
                                                            std::string_view allocation_id) {
  auto row = read_reimbursement_allocation(db, access.tenant_id, allocation_id);
  if (!row || !*row) return std::unexpected(Kind::InvalidDoubleEntry);
  return std::move(**row);
}

Outcome<ReimbursementPaymentResult> read_back_payment(sql::Connection& db, const AccessContext& access,
                                                      std::string_view payment_id) {
  auto row = load_reimbursement_payment(db, access.tenant_id, payment_id);
  if (!row || !*row) return std::unexpected(Kind::InvalidDoubleEntry);
  return std::move(**row);
}

Outcome<void> insert_payment(sql::Connection& db, const AccessContext& access, std::string_view payment_id,
                             std::string_view year_id, std::string_view payment_date, std::int64_t amount_minor,
                             std::string_view account_id, std::string_view source, std::string_view now) {
  auto inserted = sql::execute(db,
                               "INSERT INTO local_reimbursement_payments (reimbursement_payment_id, tenant_id, "
                               "fiscal_year_id, payment_date, currency, amount_minor, payment_account_id, source, "
                               "posting_status, created_by, created_at, updated_by, updated_at) VALUES (?1, ?2, ?3, "
                               "?4, 'CHF', ?5, ?6, ?7, 'draft', ?8, ?9, ?8, ?9)",
                               payment_id, access.tenant_id, year_id, payment_date, amount_minor, account_id, source,
                               access.user_id, now);
  if (!inserted) return std::unexpected(Kind::InvalidDoubleEntry);
  return {};
}

Outcome<void> insert_allocation(sql::Connection& db, const AccessContext& access, std::string_view allocation_id,
                                std::string_view payment_id, std::string_view document_id,
                                std::string_view clearing_account_id, std::int64_t amount_minor, std::string_view now) {
  auto inserted = sql::execute(db,
                               "INSERT INTO local_reimbursement_allocations (reimbursement_allocation_id, tenant_id, "
                               "reimbursement_payment_id, private_expense_document_id, clearing_account_id, "
                               "amount_minor, created_by, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                               allocation_id, access.tenant_id, payment_id, document_id, clearing_account_id,
                               amount_minor, access.user_id, now);
  if (!inserted) return std::unexpected(Kind::InvalidDoubleEntry);
  return {};
}

}  // namespace

Outcome<ReimbursementPaymentResult> guarded_create_reimbursement_payment_draft(
    sql::Connection& db, const AccessContext& access, const ReimbursementPaymentDraftInput& input) {
  if (auto ok = check_accounting_permission(access, kPermissionBook); !ok) return std::unexpected(ok.error());
  return create_reimbursement_payment_draft(db, access, input);
}

Outcome<ReimbursementPaymentResult> create_reimbursement_payment_draft(sql::Connection& db, const AccessContext& access,
                                                                       const ReimbursementPaymentDraftInput& input) {
  if (!parse_calendar_date(input.payment_date) || !positive_amount(input.amount_minor) ||
      trimmed(input.payment_account_id).empty() || trimmed(input.source).empty())
    return std::unexpected(Kind::InvalidDoubleEntry);
  auto year = require_open_fiscal_year_for_date(db, access.tenant_id, input.payment_date);
  if (!year) return std::unexpected(std::move(year.error()));
  const std::string now = unix_seconds_text();
  const std::string payment_id = new_uuid_v4();
  {
    auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
    if (!tx) return std::unexpected(Kind::InvalidDoubleEntry);
    if (auto ok = check_account_bookable(db, access.tenant_id, input.payment_account_id); !ok)
      return std::unexpected(std::move(ok.error()));
    if (auto ok = insert_payment(db, access, payment_id, year->fiscal_year_id, input.payment_date, input.amount_minor,
                                 input.payment_account_id, trimmed(input.source), now);
        !ok)
      return std::unexpected(ok.error());
    if (auto ok = audit(db, access, std::nullopt, "creditor.reimbursement_payment_draft_created", std::nullopt, now);
        !ok)
      return std::unexpected(ok.error());
    if (!tx->commit()) return std::unexpected(Kind::InvalidDoubleEntry);
  }
  return read_back_payment(db, access, payment_id);
}

Outcome<ReimbursementAllocationRecord> guarded_allocate_reimbursement_payment(
    sql::Connection& db, const AccessContext& access, std::string_view payment_id, std::string_view document_id,
    std::string_view clearing_account_id, std::int64_t amount_minor) {
  if (auto ok = check_accounting_permission(access, kPermissionBook); !ok) return std::unexpected(ok.error());
  return allocate_reimbursement_payment(db, access, payment_id, document_id, clearing_account_id, amount_minor);
}

Outcome<ReimbursementAllocationRecord> allocate_reimbursement_payment(sql::Connection& db, const AccessContext& access,
                                                                      std::string_view payment_id,
                                                                      std::string_view document_id,
                                                                      std::string_view clearing_account_id,
                                                                      std::int64_t amount_minor) {
  if (amount_minor < 1 || trimmed(clearing_account_id).empty()) return std::unexpected(Kind::InvalidDoubleEntry);
  const std::string now = unix_seconds_text();
  const std::string allocation_id = new_uuid_v4();
  {
    auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
    if (!tx) return std::unexpected(Kind::InvalidDoubleEntry);
    auto payment = load_reimbursement_payment_amounts(db, access.tenant_id, payment_id);
    if (!payment) return std::unexpected(payment.error());
    auto expense = load_private_expense_document(db, access.tenant_id, document_id);
    if (!expense) return std::unexpected(expense.error());
    if (payment->posting_status != "draft") return std::unexpected(Kind::DocumentAlreadyPosted);
    if (payment->currency != "CHF" || expense->currency != "CHF" || expense->document_status == "reversed" ||
        !expense->clearing_account_id || *expense->clearing_account_id != clearing_account_id)
      return std::unexpected(Kind::CrossTenantReference);
    auto allocated = sum_live_reimbursement_payment_allocations(db, payment_id);
    if (!allocated) return std::unexpected(allocated.error());
    auto available = available_private_expense_amount(db, document_id);
    if (!available) return std::unexpected(available.error());
    auto remainder = checked_sub(payment->amount_minor, *allocated);
    if (!remainder) return std::unexpected(Kind::InvalidDoubleEntry);
    if (amount_minor > *remainder || amount_minor > *available)
      return std::unexpected(Kind::AllocationExceedsAvailableAmount);
    if (auto ok = insert_allocation(db, access, allocation_id, payment_id, document_id, clearing_account_id,
                                    amount_minor, now);
        !ok)
      return std::unexpected(ok.error());
    if (auto ok = audit(db, access, document_id, "creditor.reimbursement_allocated", std::nullopt, now); !ok)
      return std::unexpected(ok.error());
    if (!tx->commit()) return std::unexpected(Kind::InvalidDoubleEntry);
  }
  return read_back_allocation(db, access, allocation_id);
}

Outcome<ReimbursementAllocationRecord> guarded_void_reimbursement_allocation(sql::Connection& db,
                                                                             const AccessContext& access,
                                                                             std::string_view allocation_id,
                                                                             std::string_view reason) {
  if (auto ok = check_accounting_permission(access, kPermissionBook); !ok) return std::unexpected(ok.error());
  if (trimmed(reason).empty()) return std::unexpected(Kind::InvalidDoubleEntry);
  return void_reimbursement_allocation(db, access, allocation_id, reason);
}

Outcome<ReimbursementAllocationRecord> void_reimbursement_allocation(sql::Connection& db, const AccessContext& access,
                                                                     std::string_view allocation_id,
                                                                     std::string_view reason) {
  const std::string now = unix_seconds_text();
  const std::string why = trimmed(reason);
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return std::unexpected(Kind::InvalidDoubleEntry);
  auto allocation = load_reimbursement_allocation(db, access.tenant_id, allocation_id);
  if (!allocation) return std::unexpected(allocation.error());
  auto booked = booked_source_reference_exists(db, access.tenant_id, "reimbursement_allocation",
                                               std::string(allocation_id), {"AC-08", "CA-08"});
  if (!booked) return std::unexpected(std::move(booked.error()));
  if (*booked) return std::unexpected(Kind::AccountingReferenceInvalid);
  if (allocation->voided_at) {
    if (!tx->commit()) return std::unexpected(Kind::InvalidDoubleEntry);
    return std::move(*allocation);
  }
  auto updated = sql::execute(db,
                              "UPDATE local_reimbursement_allocations SET voided_at = ?1, voided_by = ?2, "
                              "void_reason = ?3 WHERE tenant_id = ?4 AND reimbursement_allocation_id = ?5 "
                              "AND voided_at IS NULL",
                              now, access.user_id, why, access.tenant_id, allocation_id);
  if (!updated) return std::unexpected(Kind::InvalidDoubleEntry);
  if (auto ok = audit(db, access, std::nullopt, "creditor.reimbursement_allocation_voided", why, now); !ok)
    return std::unexpected(ok.error());
  if (!tx->commit()) return std::unexpected(Kind::InvalidDoubleEntry);
  return read_back_allocation(db, access, allocation_id);
}

Outcome<void> book_reimbursement_payment(sql::Connection& db, const AccessContext& access,
                                         const AccountingMethodContext& method, std::string_view payment_id,
                                         std::optional<std::string_view> private_expense_document_id) {
  if (method.method == AccountingMethod::IncomeExpense) {
    MethodOutcome<IncomeExpenseMethodRecord> recorded = std::unexpected(Kind::InvalidDoubleEntry);
    if (private_expense_document_id) {
      auto found = find_open_income_expense_private_expense_record(db, access.tenant_id, method.fiscal_year_id,
                                                                   *private_expense_document_id);
      if (!found || !*found) return std::unexpected(Kind::AccountingReferenceInvalid);
      recorded = record_income_expense_case(db, access, method,
                                            Ie08PrivateExpenseSettlement{std::move(**found), std::string(payment_id)});
    } else {
      recorded = submit_income_expense_batch_reimbursement(db, access, method, payment_id);
    }
    if (!recorded) return std::unexpected(recorded.error());
    return {};
  }
  const posting::PostingCaseEvent event = posting::ReimbursementCase{std::string(payment_id)};
  if (method.method == AccountingMethod::Accrual) {
    auto posted = posting::run_accrual_posting_case(db, access, method, {event});
    if (!posted) return std::unexpected(posted.error());
    return {};
  }
  if (method.method == AccountingMethod::Cash) {
    auto posted = posting::run_cash_posting_case(db, access, method, {event});
    if (!posted) return std::unexpected(posted.error());
    if (!std::holds_alternative<posting::JournalEntryPosted>(*posted))
      return std::unexpected(Kind::UnsupportedAccountingOperation);
    return {};
  }
  return std::unexpected(Kind::UnsupportedAccountingOperation);
}

Outcome<ReimbursementPaymentResult> run_private_expense_batch_reimbursement(
    sql::Connection& db, const AccessContext& access, const AccountingMethodContext& method,
    const RecordLocalPrivateExpenseBatchReimbursementCommand& request) {
  if (auto ok = check_accounting_permission(access, kPermissionBook); !ok) return std::unexpected(ok.error());
  // The cash book reimburses through its own command: refused before
  // anything is written.
  if (method.method == AccountingMethod::CashBook)
    return std::unexpected(Kind::UnsupportedAccountingOperation);
  auto draft = create_batch_reimbursement_draft(db, access, request);
  if (!draft) return std::unexpected(draft.error());
  crash_point("batch-reimbursement-draft");
  auto booked = book_reimbursement_payment(db, access, method, draft->reimbursement_payment_id, std::nullopt);
  if (booked) {
    crash_point("batch-reimbursement-booked");
    return read_back_payment(db, access, draft->reimbursement_payment_id);
  }
  if (auto voided = void_batch_reimbursement_before_posting(db, access, draft->reimbursement_payment_id); !voided)
    return std::unexpected(voided.error());
  return std::unexpected(booked.error());
}

Outcome<ReimbursementPaymentResult> create_batch_reimbursement_draft(
    sql::Connection& db, const AccessContext& access,
    const RecordLocalPrivateExpenseBatchReimbursementCommand& request) {
  if (!parse_calendar_date(request.payment_date) || trimmed(request.payment_account_id).empty() ||
      request.allocations.empty())
    return std::unexpected(Kind::InvalidDoubleEntry);
  auto year = require_open_fiscal_year_for_date(db, access.tenant_id, request.payment_date);
  if (!year) return std::unexpected(std::move(year.error()));
  const std::string now = unix_seconds_text();
  const std::string payment_id = new_uuid_v4();
  {
    auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
    if (!tx) return std::unexpected(Kind::InvalidDoubleEntry);
    if (auto ok = check_account_bookable(db, access.tenant_id, request.payment_account_id); !ok)
      return std::unexpected(std::move(ok.error()));
    std::set<std::string> seen;
    std::optional<std::string> clearing;
    std::int64_t total = 0;
    for (const auto& allocation : request.allocations) {
      if (trimmed(allocation.target_id).empty() || allocation.amount_minor < 1 ||
          !seen.insert(allocation.target_id).second)
        return std::unexpected(Kind::InvalidDoubleEntry);
      auto expense = load_private_expense_document(db, access.tenant_id, allocation.target_id);
      if (!expense) return std::unexpected(expense.error());
      if (!expense->clearing_account_id) return std::unexpected(Kind::DefaultAccountWouldBecomeInvalid);
      if (expense->fiscal_year_id != year->fiscal_year_id || expense->currency != "CHF" ||
          expense->document_status != "posted")
        return std::unexpected(Kind::CrossTenantReference);
      if (!clearing) clearing = *expense->clearing_account_id;
      if (*expense->clearing_account_id != *clearing) return std::unexpected(Kind::CrossTenantReference);
      auto available = available_private_expense_amount(db, allocation.target_id);
      if (!available) return std::unexpected(available.error());
      if (*available < allocation.amount_minor) return std::unexpected(Kind::AllocationExceedsAvailableAmount);
      // The sum enters the books as one amount: it keeps the bound of every
      // amount, before anything is written.
      auto next = checked_add(total, allocation.amount_minor);
      if (!next || !positive_amount(*next)) return std::unexpected(Failure(journal_text::kAmountTooLarge));
      total = *next;
    }
    const std::string reference = trimmed(request.reference.value_or(""));
    if (auto ok = insert_payment(db, access, payment_id, year->fiscal_year_id, request.payment_date, total,
                                 request.payment_account_id, reference.empty() ? "batch" : reference, now);
        !ok)
      return std::unexpected(ok.error());
    for (const auto& allocation : request.allocations) {
      if (auto ok = insert_allocation(db, access, new_uuid_v4(), payment_id, allocation.target_id, *clearing,
                                      allocation.amount_minor, now);
          !ok)
        return std::unexpected(ok.error());
    }
    if (auto ok = audit(db, access, std::nullopt, "creditor.batch_reimbursement_draft_created", std::nullopt, now);
        !ok)
      return std::unexpected(ok.error());
    if (!tx->commit()) return std::unexpected(Kind::InvalidDoubleEntry);
  }
  return read_back_payment(db, access, payment_id);
}

Outcome<void> void_batch_reimbursement_before_posting(sql::Connection& db, const AccessContext& access,
                                                      std::string_view payment_id) {
  const std::string now = unix_seconds_text();
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return std::unexpected(Kind::InvalidDoubleEntry);
  auto payment = load_reimbursement_payment_amounts(db, access.tenant_id, payment_id);
  if (!payment) return std::unexpected(Kind::CrossTenantReference);
  if (payment->posting_status != "draft") return std::unexpected(Kind::DocumentAlreadyPosted);
  if (!sql::execute(db,
                    "UPDATE local_reimbursement_allocations SET voided_at = ?1, voided_by = ?2, void_reason = ?3 "
                    "WHERE tenant_id = ?4 AND reimbursement_payment_id = ?5 AND voided_at IS NULL",
                    now, access.user_id, kBatchReimbursementVoidReason, access.tenant_id, payment_id))
    return std::unexpected(Kind::InvalidDoubleEntry);
  if (auto ok = audit(db, access, std::nullopt, "creditor.batch_reimbursement_voided_before_posting", std::nullopt,
                      now);
      !ok)
    return ok;
  if (!tx->commit()) return std::unexpected(Kind::InvalidDoubleEntry);
  return {};
}

Outcome<ReimbursementPaymentResult> record_private_expense_reimbursement(
    sql::Connection& db, const AccessContext& access, const AccountingMethodContext& method,
    const RecordLocalPrivateExpenseReimbursementCommand& request) {
  // The cash book reimburses through its own command: refused at the method
  // step.
  if (method.method == AccountingMethod::CashBook)
    return std::unexpected(Kind::UnsupportedAccountingOperation);
  auto rows = guarded_list_private_expenses(db, access, method.fiscal_year_id);
  if (!rows) return std::unexpected(rows.error());
  const PrivateExpenseWorklistRow* row = nullptr;
  for (const auto& candidate : *rows)
    if (candidate.document_id == request.private_expense_document_id) row = &candidate;
  if (!row) return std::unexpected(Kind::CrossTenantReference);
  // Nothing at all and more than is open are one refusal; the screens name
  // the amount still open before they send.
  if (request.amount_minor < 1 || request.amount_minor > row->outstanding_minor)
    return std::unexpected(Kind::AllocationExceedsAvailableAmount);
  const std::string reference = trimmed(request.reference.value_or(""));
  auto draft = guarded_create_reimbursement_payment_draft(
      db, access,
      {request.payment_date, request.payment_account_id, reference.empty() ? "manual" : reference,
       request.amount_minor});
  if (!draft) return std::unexpected(draft.error());
  crash_point("reimbursement-draft");
  auto allocation = guarded_allocate_reimbursement_payment(db, access, draft->reimbursement_payment_id,
                                                           request.private_expense_document_id,
                                                           row->clearing_account_id, draft->amount_minor);
  if (!allocation) return std::unexpected(allocation.error());
  crash_point("reimbursement-allocated");
  auto booked = book_reimbursement_payment(db, access, method, draft->reimbursement_payment_id,
                                           request.private_expense_document_id);
  if (!booked) {
    // Whether the voiding succeeds or not, the booking's refusal is the answer.
    (void)guarded_void_reimbursement_allocation(db, access, allocation->reimbursement_allocation_id,
                                                kReimbursementVoidReason);
    return std::unexpected(booked.error());
  }
  crash_point("reimbursement-booked");
  auto payment = load_reimbursement_payment(db, access.tenant_id, draft->reimbursement_payment_id);
  if (!payment || !*payment) return std::unexpected(Kind::AccountingReferenceInvalid);
  return std::move(**payment);
}

}  // namespace vt
