#include "payments/supplier_credit_finalize.h"

#include <utility>

#include "fiscal_years/accounting_method_guards.h"
#include "shared/text_rules.h"
#include "creditor_records/creditor_documents.h"
#include "journal/double_entry.h"
#include "creditor_records/open_balances.h"
#include "payments/payment_store.h"
#include "payments/supplier_credit_drafts.h"
#include "payments/supplier_credits.h"
#include "phase6_income_expense/income_expense_lookups.h"
#include "phase6_income_expense/income_expense_recording.h"
#include "posting/posting_cases.h"
#include "shared/money.h"
#include "shared/time.h"
#include "shared/uuid.h"
#include "shared/crash_point.h"

namespace vt {

namespace {

using Kind = AccountingError;

constexpr const char* kAllocationRefusedReason = "Gutschrift-Allocation konnte nicht vorbereitet werden";
constexpr std::string_view kPostingRefusedReason = kCreditPostingFailedReason;

std::unexpected<AccountingError> fail(Kind kind) { return std::unexpected(kind); }

Outcome<std::optional<SupplierCreditAllocation>> load_credit_allocation(sql::Connection& db, std::string_view tenant_id,
                                                                        std::string_view credit_allocation_id) {
  auto st = db.prepare(
      "SELECT credit_allocation_id, tenant_id, supplier_credit_id, open_item_id, amount_minor, voided_at, voided_by, "
      "void_reason FROM local_credit_allocations WHERE tenant_id = ?1 AND credit_allocation_id = ?2");
  if (!st) return fail(Kind::InvalidDoubleEntry);
  st->bind_all(tenant_id, credit_allocation_id);
  auto rows = sql::read_rows<SupplierCreditAllocation>(*st);
  if (!rows) return fail(Kind::InvalidDoubleEntry);
  if (rows->empty()) return std::optional<SupplierCreditAllocation>{};
  return std::optional<SupplierCreditAllocation>{std::move(rows->front())};
}

void void_all(sql::Connection& db, const AccessContext& access, const std::vector<SupplierCreditAllocation>& made,
              std::string_view reason) {
  // The compensation's own outcome is not reported: the refusal is.
  for (const auto& allocation : made)
    (void)guarded_void_supplier_credit_allocation(db, access, allocation.credit_allocation_id, reason);
}

// Under income/expense: IE-05 against the latest live IE-02 record of the
// credited invoice (none, or a failed read: AccountingReferenceInvalid), or
// the standalone credit's case. Both answer "IE-05".
Outcome<CreditorFinalizeResult> post_income_expense_supplier_credit(sql::Connection& db, const AccessContext& access,
                                                                    const AccountingMethodContext& method,
                                                                    const std::string& credit_id,
                                                                    const std::optional<std::string>& origin_document_id) {
  MethodOutcome<IncomeExpenseMethodRecord> recorded = std::unexpected(Kind::InvalidDoubleEntry);
  if (origin_document_id) {
    auto found = find_open_income_expense_administrative_record(db, access.tenant_id, method.fiscal_year_id,
                                                                *origin_document_id);
    if (!found || !*found) return fail(Kind::AccountingReferenceInvalid);
    recorded = record_income_expense_case(db, access, method, Ie05AdministrativeCredit{std::move(**found), credit_id});
  } else {
    recorded = record_income_expense_case(db, access, method, Ie05StandaloneAdministrativeCredit{credit_id});
  }
  if (!recorded) return std::unexpected(recorded.error());
  return CreditorFinalizeResult{"IE-05", "administrative", std::nullopt};
}

// The posting case of the method: AC-05 with its entry, the CA-05 record
// without one, or the IE-05 method record.
Outcome<CreditorFinalizeResult> realize_supplier_credit(sql::Connection& db, const AccessContext& access,
                                                        const AccountingMethodContext& method,
                                                        const std::string& credit_id,
                                                        const std::optional<std::string>& origin_document_id) {
  if (method.method == AccountingMethod::IncomeExpense)
    return post_income_expense_supplier_credit(db, access, method, credit_id, origin_document_id);
  if (method.method == AccountingMethod::Cash) {
    auto recorded = posting::run_cash_posting_case(db, access, method, {posting::SupplierCreditCase{credit_id}});
    if (!recorded) return std::unexpected(recorded.error());
    if (!std::holds_alternative<posting::RecordedWithoutEntry>(*recorded)) return fail(Kind::InvalidDoubleEntry);
    return CreditorFinalizeResult{"CA-05", "administrative", std::nullopt};
  }
  auto posted = posting::run_accrual_posting_case(db, access, method, {posting::SupplierCreditCase{credit_id}});
  if (!posted) return std::unexpected(posted.error());
  return CreditorFinalizeResult{"AC-05", "journal_and_open_item", posted->entry_id};
}

}  // namespace

Outcome<SupplierCreditAllocation> allocate_supplier_credit(sql::Connection& db, const AccessContext& access,
                                                           std::string_view supplier_credit_id,
                                                           std::string_view open_item_id, std::int64_t amount_minor) {
  if (amount_minor < 1) return fail(Kind::InvalidDoubleEntry);
  const std::string now = unix_seconds_text();
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return fail(Kind::InvalidDoubleEntry);
  auto loaded = load_supplier_credit_for_allocation(db, access.tenant_id, supplier_credit_id);
  if (!loaded) return fail(Kind::CrossTenantReference);
  const SupplierCreditForAllocation& credit = *loaded;
  auto item = load_open_item_for_allocation(db, access.tenant_id, open_item_id);
  if (!item) return std::unexpected(item.error());
  if (credit.document_status != "draft") return fail(Kind::DocumentAlreadyPosted);
  if (credit.supplier_id != item->supplier_contact_id || credit.currency != "CHF" || item->currency != "CHF" ||
      item->document_status == PostingStatus::Reversed)
    return fail(Kind::CrossTenantReference);
  auto credit_remainder = remaining_supplier_credit_amount(db, access.tenant_id, supplier_credit_id, credit.total_minor);
  if (!credit_remainder) return std::unexpected(credit_remainder.error());
  auto item_remainder = open_item_allocation_remainder(db, access.tenant_id, open_item_id);
  if (!item_remainder) return std::unexpected(item_remainder.error());
  if (amount_minor > *credit_remainder || amount_minor > *item_remainder)
    return fail(Kind::AllocationExceedsAvailableAmount);
  const std::string allocation_id = new_uuid_v4();
  auto inserted = sql::execute(db,
                               "INSERT INTO local_credit_allocations (credit_allocation_id, tenant_id, "
                               "supplier_credit_id, open_item_id, amount_minor, created_by, created_at, voided_at, "
                               "voided_by, void_reason, voided_by_journal_entry_id) "
                               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, NULL, NULL, NULL, NULL)",
                               allocation_id, access.tenant_id, supplier_credit_id, open_item_id, amount_minor,
                               access.user_id, now);
  if (!inserted) return fail(Kind::InvalidDoubleEntry);
  if (auto audit = insert_creditor_audit_event(db, access.tenant_id, item->document_id, access.user_id,
                                               "creditor.supplier_credit_allocated", std::nullopt, now);
      !audit)
    return std::unexpected(audit.error());
  if (!tx->commit()) return fail(Kind::InvalidDoubleEntry);
  auto stored = load_credit_allocation(db, access.tenant_id, allocation_id);
  if (!stored || !*stored) return fail(Kind::InvalidDoubleEntry);
  return std::move(**stored);
}

Outcome<SupplierCreditAllocation> void_supplier_credit_allocation(sql::Connection& db, const AccessContext& access,
                                                                  std::string_view credit_allocation_id,
                                                                  std::string_view reason) {
  const std::string now = unix_seconds_text();
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return fail(Kind::InvalidDoubleEntry);
  auto allocation = load_credit_allocation(db, access.tenant_id, credit_allocation_id);
  if (!allocation || !*allocation) return fail(Kind::CrossTenantReference);
  auto booked = booked_source_reference_exists(db, access.tenant_id, "credit_allocation",
                                               std::string(credit_allocation_id), {"AC-05"});
  if (!booked) return fail(Kind::InvalidDoubleEntry);
  if (*booked) return fail(Kind::AccountingReferenceInvalid);
  auto recorded = sql::query_int64(
      db,
      "SELECT EXISTS(SELECT 1 FROM local_supplier_credits AS credit JOIN local_creditor_document_audit_events AS "
      "event ON event.tenant_id = credit.tenant_id AND event.document_id = credit.document_id "
      "WHERE credit.tenant_id = ?1 AND credit.supplier_credit_id = ?2 "
      "AND event.event_type = 'creditor.cash_administrative_credit_recorded' AND event.details = 'CA-05') "
      "OR EXISTS(SELECT 1 FROM local_income_expense_method_records AS record WHERE record.tenant_id = ?1 "
      "AND record.reference_case_id = 'IE-05' AND record.source_record_id = ?2 AND " +
          std::string(kUnreversedIncomeExpenseRecordSql) + ")",
      access.tenant_id, (*allocation)->supplier_credit_id);
  if (!recorded) return fail(Kind::InvalidDoubleEntry);
  if (*recorded != 0) return fail(Kind::AccountingReferenceInvalid);
  if (!(*allocation)->voided_at) {
    if (auto voided =
            void_live_credit_allocation(db, access, CreditAllocationKind::OpenItem, credit_allocation_id, reason, now);
        !voided)
      return std::unexpected(voided.error());
  }
  if (!tx->commit()) return fail(Kind::InvalidDoubleEntry);
  auto stored = load_credit_allocation(db, access.tenant_id, credit_allocation_id);
  if (!stored || !*stored) return fail(Kind::InvalidDoubleEntry);
  return std::move(**stored);
}

Outcome<SupplierCreditAllocation> guarded_allocate_supplier_credit(sql::Connection& db, const AccessContext& access,
                                                                   std::string_view supplier_credit_id,
                                                                   std::string_view open_item_id,
                                                                   std::int64_t amount_minor) {
  if (auto allowed = check_accounting_permission(access, kPermissionBook); !allowed)
    return std::unexpected(allowed.error());
  return allocate_supplier_credit(db, access, supplier_credit_id, open_item_id, amount_minor);
}

Outcome<SupplierCreditAllocation> guarded_void_supplier_credit_allocation(sql::Connection& db,
                                                                          const AccessContext& access,
                                                                          std::string_view credit_allocation_id,
                                                                          std::string_view reason) {
  if (auto allowed = check_accounting_permission(access, kPermissionBook); !allowed)
    return std::unexpected(allowed.error());
  if (trim_unicode_white_space(reason).empty()) return fail(Kind::InvalidDoubleEntry);
  return void_supplier_credit_allocation(db, access, credit_allocation_id, reason);
}

Outcome<CreditorFinalizeResult> finalize_local_supplier_credit(Session& session,
                                                               FinalizeLocalSupplierCreditCommand request) {
  // The list's own form is tested before anything is read.
  for (const auto& entry : request.allocations) {
    std::size_t seen = 0;
    for (const auto& other : request.allocations) seen += other.target_id == entry.target_id ? 1 : 0;
    if (trim_unicode_white_space(entry.target_id).empty() || entry.amount_minor < 1 || seen != 1)
      return std::unexpected(Kind::AllocationExceedsAvailableAmount);
  }
  auto credit = start_supplier_credit_command(session, request.supplier_credit_id);
  if (!credit) return std::unexpected(std::move(credit.error()));
  auto& db = session.db();
  const AccessContext& access = session.access;
  if (credit->standalone) {
    if (auto reviewer = check_accounting_permission(access, kPermissionReview); !reviewer)
      return std::unexpected(reviewer.error());
  }
  std::int64_t sum = 0;
  for (const auto& entry : request.allocations) {
    auto next = checked_add(sum, entry.amount_minor);
    if (!next || *next > credit->total_minor) return std::unexpected(Kind::AllocationExceedsAvailableAmount);
    sum = *next;
  }
  // The credited invoice: only the income/expense step uses it.
  std::optional<std::string> origin_document_id;
  if (!credit->standalone) {
    auto origin = find_credit_origin_open_item(db, access.tenant_id, request.supplier_credit_id);
    if (!origin) return std::unexpected(Kind::AccountingReferenceInvalid);
    if (!*origin) return std::unexpected(Kind::CrossTenantReference);
    auto balance = load_open_item_balance(db, access.tenant_id, **origin);
    if (!balance) return std::unexpected(Kind::AccountingReferenceInvalid);
    if (!*balance) return std::unexpected(Kind::CrossTenantReference);
    origin_document_id = (*balance)->document_id;
  }
  const std::string& credit_id = credit->supplier_credit_id;
  std::vector<SupplierCreditAllocation> made;
  for (const auto& entry : request.allocations) {
    auto allocation = guarded_allocate_supplier_credit(db, access, credit_id, entry.target_id, entry.amount_minor);
    if (!allocation) {
      void_all(db, access, made, kAllocationRefusedReason);
      return std::unexpected(allocation.error());
    }
    made.push_back(std::move(*allocation));
    crash_point("supplier-credit-allocated");
  }
  auto realized = realize_supplier_credit(db, access, credit->method, credit_id, origin_document_id);
  if (!realized) {
    void_all(db, access, made, kPostingRefusedReason);
    return std::unexpected(realized.error());
  }
  crash_point("supplier-credit-booked");
  return std::move(*realized);
}

}  // namespace vt
