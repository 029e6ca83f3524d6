#include "payments/batch_payments.h"

#include <set>
#include <utility>

#include "accounts/posting_account_tests.h"
#include "authorization/requirements.h"
#include "shared/text_rules.h"
#include "creditor_records/creditor_documents.h"
#include "creditor_records/supplier_contacts.h"
#include "fiscal_years/fiscal_year.h"
#include "journal/journal_texts.h"
#include "payments/payment_store.h"
#include "phase6_income_expense/income_expense_creditor_operations.h"
#include "posting/posting_cases.h"
#include "shared/money.h"
#include "shared/time.h"
#include "shared/uuid.h"
#include "fiscal_years/accounting_method.h"
#include "shared/crash_point.h"

namespace vt {

namespace {

using Kind = AccountingError;

constexpr const char* kProfileMissingText =
    "Für das aktive Geschäftsjahr fehlt eine gültige Buchhaltungsprofil-Konfiguration.";

std::unexpected<AccountingError> fail(Kind kind) { return std::unexpected(kind); }

std::string trimmed(std::string_view text) { return std::string(trim_unicode_white_space(text)); }

// The posting of the draft by method (under income/expense the IE-04
// record); a cash outcome without entry counts as unsupported.
Outcome<void> post_batch_payment(sql::Connection& db, const AccessContext& access,
                                 const AccountingMethodContext& method, const std::string& payment_id) {
  if (method.method == AccountingMethod::Accrual) {
    auto posted = posting::run_accrual_posting_case(db, access, method, {posting::BatchPaymentCase{payment_id}});
    if (!posted) return std::unexpected(posted.error());
    return {};
  }
  if (method.method == AccountingMethod::Cash) {
    auto posted = posting::run_cash_posting_case(db, access, method, {posting::BatchPaymentCase{payment_id}});
    if (!posted) return std::unexpected(posted.error());
    if (!std::holds_alternative<posting::JournalEntryPosted>(*posted)) return fail(Kind::UnsupportedAccountingOperation);
    return {};
  }
  if (method.method == AccountingMethod::IncomeExpense) {
    auto recorded = submit_income_expense_batch_payment(db, access, method, payment_id);
    if (!recorded) return std::unexpected(recorded.error());
    return {};
  }
  return fail(Kind::UnsupportedAccountingOperation);
}

}  // namespace

Outcome<SupplierPaymentResult> create_supplier_batch_payment_draft(
    sql::Connection& db, const AccessContext& access, const RecordLocalSupplierBatchPaymentCommand& request) {
  const std::string account = trimmed(request.payment_account_id);
  if (!parse_calendar_date(request.payment_date) || account.empty() || request.allocations.empty())
    return fail(Kind::InvalidDoubleEntry);
  auto year = require_open_fiscal_year_for_date(db, access.tenant_id, request.payment_date);
  if (!year) return std::unexpected(std::move(year.error()));
  const std::string now = unix_seconds_text();

  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return fail(Kind::InvalidDoubleEntry);
  if (auto bookable = check_account_bookable(db, access.tenant_id, account); !bookable)
    return std::unexpected(std::move(bookable.error()));

  std::set<std::string> targets;
  for (const auto& entry : request.allocations) targets.insert(entry.target_id);
  std::optional<std::string> supplier;
  std::int64_t total = 0;
  std::vector<std::string> documents;
  for (const auto& entry : request.allocations) {
    if (trim_unicode_white_space(entry.target_id).empty() || entry.amount_minor < 1)
      return fail(Kind::InvalidDoubleEntry);
    if (targets.size() != request.allocations.size()) {
      // Exact comparison, untrimmed: this entry's id occurs more than once.
      std::size_t seen = 0;
      for (const auto& other : request.allocations) seen += other.target_id == entry.target_id ? 1 : 0;
      if (seen != 1) return fail(Kind::InvalidDoubleEntry);
    }
    auto item = load_open_item_for_allocation(db, access.tenant_id, entry.target_id);
    if (!item) return std::unexpected(item.error());
    if (item->fiscal_year_id != year->fiscal_year_id || item->currency != "CHF" ||
        item->document_status == PostingStatus::Reversed || (supplier && *supplier != item->supplier_contact_id))
      return fail(Kind::CrossTenantReference);
    if (!supplier) supplier = item->supplier_contact_id;
    auto remainder = open_item_allocation_remainder(db, access.tenant_id, entry.target_id);
    if (!remainder) return std::unexpected(remainder.error());
    if (*remainder < entry.amount_minor) return fail(Kind::AllocationExceedsAvailableAmount);
    // The sum enters the books as one amount: it keeps the bound of every
    // amount, before anything is written.
    auto next = checked_add(total, entry.amount_minor);
    if (!next || !positive_amount(*next)) return std::unexpected(Failure(journal_text::kAmountTooLarge));
    total = *next;
    documents.push_back(item->document_id);
  }
  if (auto active = is_active_supplier_contact(db, access.tenant_id, *supplier); !active)
    return std::unexpected(active.error());

  std::string source = trimmed(request.reference.value_or(""));
  if (source.empty()) source = "batch";
  const std::string payment_id = new_uuid_v4();
  if (!insert_payment_draft(db, {.payment_id = payment_id,
                                 .tenant_id = access.tenant_id,
                                 .fiscal_year_id = year->fiscal_year_id,
                                 .payment_date = request.payment_date,
                                 .amount_minor = total,
                                 .payment_account_id = account,
                                 .supplier_contact_id = *supplier,
                                 .source = source,
                                 .created_by = access.user_id,
                                 .created_at = now}))
    return fail(Kind::InvalidDoubleEntry);
  for (const auto& entry : request.allocations) {
    auto allocated = sql::execute(
        db,
        "INSERT INTO local_payment_allocations (payment_allocation_id, tenant_id, payment_id, open_item_id, "
        "amount_minor, created_by, created_at, voided_at, voided_by, void_reason, voided_by_journal_entry_id) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, NULL, NULL, NULL, NULL)",
        new_uuid_v4(), access.tenant_id, payment_id, entry.target_id, entry.amount_minor, access.user_id, now);
    if (!allocated) return fail(Kind::InvalidDoubleEntry);
  }
  if (auto refreshed = refresh_payment_allocation_status(db, payment_id, now); !refreshed)
    return std::unexpected(refreshed.error());
  if (auto audit = insert_creditor_audit_event(db, access.tenant_id, std::nullopt, access.user_id,
                                               "creditor.batch_payment_draft_created", payment_id, now);
      !audit)
    return std::unexpected(audit.error());
  if (!tx->commit()) return fail(Kind::InvalidDoubleEntry);
  auto stored = load_supplier_payment_summary(db, access.tenant_id, payment_id);
  if (!stored || !*stored) return fail(Kind::InvalidDoubleEntry);
  return std::move(**stored);
}

Outcome<void> void_batch_payment_before_posting(sql::Connection& db, const AccessContext& access,
                                                std::string_view payment_id) {
  const std::string now = unix_seconds_text();
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return fail(Kind::InvalidDoubleEntry);
  auto payment = load_payment_for_allocation(db, access.tenant_id, payment_id);
  if (!payment) return std::unexpected(payment.error());
  if (payment->posting_status != PostingStatus::Draft) return fail(Kind::DocumentAlreadyPosted);
  auto voided = sql::execute(db,
                             "UPDATE local_payment_allocations SET voided_at = ?1, voided_by = ?2, void_reason = ?3 "
                             "WHERE tenant_id = ?4 AND payment_id = ?5 AND voided_at IS NULL",
                             now, access.user_id, kBatchVoidReason, access.tenant_id, payment_id);
  if (!voided) return fail(Kind::InvalidDoubleEntry);
  if (auto refreshed = refresh_payment_allocation_status(db, payment_id, now); !refreshed)
    return std::unexpected(refreshed.error());
  if (auto audit = insert_creditor_audit_event(db, access.tenant_id, std::nullopt, access.user_id,
                                               "creditor.batch_payment_voided_before_posting", payment_id, now);
      !audit)
    return std::unexpected(audit.error());
  if (!tx->commit()) return fail(Kind::InvalidDoubleEntry);
  return {};
}

Outcome<SupplierPaymentResult> run_supplier_batch_payment(sql::Connection& db, const AccessContext& access,
                                                          const AccountingMethodContext& method,
                                                          const RecordLocalSupplierBatchPaymentCommand& request) {
  if (auto allowed = check_accounting_permission(access, kPermissionBook); !allowed)
    return std::unexpected(allowed.error());
  // The cash book is refused before anything is written.
  if (method.method != AccountingMethod::Accrual && method.method != AccountingMethod::Cash &&
      method.method != AccountingMethod::IncomeExpense)
    return fail(Kind::UnsupportedAccountingOperation);
  auto draft = create_supplier_batch_payment_draft(db, access, request);
  if (!draft) return std::unexpected(draft.error());
  crash_point("batch-payment-draft");
  if (auto posted = post_batch_payment(db, access, method, draft->payment_id); !posted) {
    if (auto voided = void_batch_payment_before_posting(db, access, draft->payment_id); !voided)
      return std::unexpected(voided.error());
    // The voided draft holds nothing: it goes. Its outcome is not reported.
    (void)discard_void_payment_draft(db, access, draft->payment_id, kBatchVoidReason);
    return std::unexpected(posted.error());
  }
  crash_point("batch-payment-booked");
  auto result = load_supplier_payment_summary(db, access.tenant_id, draft->payment_id);
  if (!result || !*result) return fail(Kind::InvalidDoubleEntry);
  return std::move(**result);
}

Outcome<AccountingMethodContext> load_active_payment_method(Session& session) {
  auto& db = session.db();
  const AccessContext& access = session.access;
  auto year = load_active_fiscal_year(db, access.tenant_id);
  if (!year || !*year) return std::unexpected(Failure::refused(kNoValidFiscalYearText));
  auto stored = load_fiscal_year_accounting_method(db, access.tenant_id, (*year)->fiscal_year_id);
  if (!stored || !*stored) return std::unexpected(Failure::refused(kProfileMissingText));
  auto method = accounting_method_from_text(**stored);
  if (!method) return std::unexpected(Failure::refused(kProfileMissingText));
  auto context = load_accounting_method_context(db, access, *method);
  if (!context) return std::unexpected(context.error());
  return std::move(*context);
}

Outcome<SupplierPaymentResult> record_local_supplier_batch_payment(Session& session,
                                                                   RecordLocalSupplierBatchPaymentCommand request) {
  auto method = load_active_payment_method(session);
  if (!method) return std::unexpected(std::move(method.error()));
  auto result = run_supplier_batch_payment(session.db(), session.access, *method, request);
  if (!result) return std::unexpected(result.error());
  return std::move(*result);
}

}  // namespace vt
