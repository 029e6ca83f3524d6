#include "payments/payment_commands.h"

#include "authorization/requirements.h"
#include "commands/store_command.h"
#include "shared/text_rules.h"
#include "fiscal_years/fiscal_year.h"
#include "payments/batch_payments.h"
#include "payments/open_item_worklist.h"
#include "payments/payment_reversals.h"
#include "payments/payment_store.h"
#include "payments/supplier_credit_drafts.h"
#include "payments/supplier_credit_finalize.h"
#include "payments/supplier_credits.h"
#include "payments/supplier_refunds.h"
#include "phase6_income_expense/income_expense_creditor_operations.h"
#include "posting/supplier_payment_posting.h"
#include "fiscal_years/accounting_method.h"
#include "shared/crash_point.h"
#include "shared/storage_cause_answer.h"

namespace vt {

namespace {

inline constexpr const char* kProfileMissingText =
    "Für das aktive Geschäftsjahr fehlt eine gültige Buchhaltungsprofil-Konfiguration.";

}  // namespace

Outcome<void> post_recorded_supplier_payment(sql::Connection& db, const AccessContext& access,
                                             const AccountingMethodContext& method, std::string_view payment_id) {
  if (auto allowed = check_accounting_permission(access, kPermissionBook); !allowed)
    return std::unexpected(allowed.error());
  if (method.method == AccountingMethod::Accrual || method.method == AccountingMethod::Cash)
    return posting::post_supplier_payment(db, access, method, payment_id);
  if (method.method == AccountingMethod::IncomeExpense) {
    auto recorded = submit_income_expense_supplier_payment(db, access, method, payment_id);
    if (!recorded) return std::unexpected(recorded.error());
    return {};
  }
  return std::unexpected(AccountingError::UnsupportedAccountingOperation);
}

Outcome<SupplierPaymentResult> record_local_supplier_payment(Session& session,
                                                             RecordLocalSupplierPaymentCommand request) {
  auto& db = session.db();
  const AccessContext& access = session.access;
  auto year = load_active_fiscal_year(db, access.tenant_id);
  if (!year || !*year) return std::unexpected(kNoValidFiscalYearText);
  auto stored_method = load_fiscal_year_accounting_method(db, access.tenant_id, (*year)->fiscal_year_id);
  if (!stored_method || !*stored_method) return std::unexpected(kProfileMissingText);
  auto method = accounting_method_from_text(**stored_method);
  if (!method) return std::unexpected(kProfileMissingText);
  // The cash book pays through its own command: refused before anything is
  // read or written.
  if (*method == AccountingMethod::CashBook)
    return std::unexpected(AccountingError::UnsupportedAccountingOperation);
  auto context = load_accounting_method_context(db, access, *method);
  if (!context) return std::unexpected(context.error());

  const std::string open_item_id(trim_unicode_white_space(request.open_item_id));
  auto item = load_open_item_balance(db, access.tenant_id, open_item_id);
  if (!item) return std::unexpected(invalid_booking_data_error(item.error().text));
  if (!*item) return std::unexpected(AccountingError::CrossTenantReference);
  if ((*item)->open_amount_minor < 1 || request.amount_minor > (*item)->open_amount_minor)
    return std::unexpected(AccountingError::AllocationExceedsAvailableAmount);

  std::string source(trim_unicode_white_space(request.reference.value_or("")));
  if (source.empty()) source = "manual";
  const SupplierPaymentDraftInput draft{request.payment_date,
                                        "CHF",
                                        request.payment_account_id,
                                        (*item)->supplier_contact_id,
                                        std::move(source),
                                        (*item)->document_id,
                                        request.amount_minor,
                                        PaymentDirection::SupplierPayment};
  auto payment = guarded_create_supplier_payment_draft(db, access, draft);
  if (!payment) return std::unexpected(payment.error());
  crash_point("supplier-payment-draft");
  auto allocation =
      guarded_allocate_supplier_payment(db, access, payment->payment_id, open_item_id, payment->amount_minor);
  if (!allocation) {
    // The draft holds nothing: it goes. Its outcome is not reported.
    (void)discard_void_payment_draft(db, access, payment->payment_id, kPaymentPostingFailedReason);
    return std::unexpected(allocation.error());
  }
  crash_point("supplier-payment-allocated");
  if (auto posted = post_recorded_supplier_payment(db, access, *context, payment->payment_id); !posted) {
    // The compensation's own outcome is not reported: the posting's refusal
    // is. A draft whose allocation could not be voided stays for the next
    // start to take back.
    if (guarded_void_supplier_payment_allocation(db, access, allocation->payment_allocation_id,
                                                 kPaymentPostingFailedReason))
      (void)discard_void_payment_draft(db, access, payment->payment_id, kPaymentPostingFailedReason);
    return std::unexpected(posted.error());
  }
  crash_point("supplier-payment-booked");
  auto result = load_supplier_payment_summary(db, access.tenant_id, payment->payment_id);
  if (!result || !*result) return std::unexpected(AccountingError::AccountingReferenceInvalid);
  return std::move(**result);
}

void register_payment_commands(CommandRegistry& registry) {
  // The payment reads the method of the year before it tests any permission.
  registry.add("record_local_supplier_payment",
               store_command<RecordLocalSupplierPaymentCommand>(requirement::kSignedIn, naming_storage_cause(record_local_supplier_payment)));
  registry.add("record_local_supplier_batch_payment",
               store_command<RecordLocalSupplierBatchPaymentCommand>(requirement::kSignedIn,
                                                                     naming_storage_cause(record_local_supplier_batch_payment)));
  registry.add("reverse_local_supplier_payment",
               store_command<ReverseLocalSupplierPaymentCommand>(requirement::kSignedIn,
                                                                 naming_storage_cause(reverse_local_supplier_payment)));
  registry.add("create_local_supplier_credit_draft",
               store_command<CreateLocalSupplierCreditDraftCommand>(requirement::kSignedIn,
                                                                    naming_storage_cause(create_local_supplier_credit_draft)));
  registry.add("finalize_local_supplier_credit",
               store_command<FinalizeLocalSupplierCreditCommand>(requirement::kSignedIn, naming_storage_cause(finalize_local_supplier_credit)));
  registry.add("record_local_supplier_refund",
               store_command<RecordLocalSupplierRefundCommand>(requirement::kSignedIn, naming_storage_cause(record_local_supplier_refund)));
  registry.add("get_local_supplier_credits", store_command<>(requirement::kReceiptsRead, naming_storage_cause(get_local_supplier_credits)));
  registry.add("get_local_supplier_open_items",
               store_command<SupplierOpenItemWorklistFilter>(requirement::kReceiptsRead, naming_storage_cause(get_local_supplier_open_items)));
}

}  // namespace vt
