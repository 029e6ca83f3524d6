// The writing half of the payment store: payment drafts, allocations and
// their voiding, each in one transaction of its own.
#include <utility>

#include "accounts/posting_account_tests.h"
#include "shared/text_rules.h"
#include "fiscal_years/accounting_method_guards.h"
#include "creditor_records/creditor_documents.h"
#include "creditor_records/supplier_contacts.h"
#include "fiscal_years/fiscal_year.h"
#include "journal/double_entry.h"
#include "database/payment_kind.h"
#include "payments/payment_store.h"
#include "shared/money.h"
#include "shared/time.h"
#include "shared/uuid.h"

namespace vt {

namespace {

std::string trimmed(std::string_view text) { return std::string(trim_unicode_white_space(text)); }

std::unexpected<AccountingError> fail(AccountingError kind) { return std::unexpected(kind); }

// The codes whose entries book a payment allocation for good.
const std::vector<std::string> kPaymentCaseCodes = {"AC-03", "AC-04", "CA-03", "CA-04"};

// The end of every change of an allocation, in its transaction: the
// payment's allocation status, the audit event, the commit and the row read
// back.
Outcome<PaymentAllocationRecord> finish_allocation_change(sql::Connection& db, sql::Transaction& tx,
                                                          const AccessContext& access, std::string_view payment_id,
                                                          std::optional<std::string_view> document_id,
                                                          std::string_view event_type, std::string_view details,
                                                          const std::string& now, std::string_view allocation_id) {
  if (auto refreshed = refresh_payment_allocation_status(db, payment_id, now); !refreshed)
    return std::unexpected(refreshed.error());
  if (auto audit = insert_creditor_audit_event(db, access.tenant_id, document_id, access.user_id, event_type, details, now);
      !audit)
    return std::unexpected(audit.error());
  if (!tx.commit()) return fail(AccountingError::InvalidDoubleEntry);
  auto stored = load_payment_allocation(db, access.tenant_id, allocation_id);
  if (!stored || !*stored) return fail(AccountingError::InvalidDoubleEntry);
  return std::move(**stored);
}

}  // namespace

Outcome<void> insert_payment_draft(sql::Connection& db, const PaymentDraftRow& row) {
  auto inserted = sql::execute(
      db,
      "INSERT INTO local_payments (payment_id, tenant_id, fiscal_year_id, direction, payment_date, currency, "
      "amount_minor, payment_account_id, supplier_contact_id, source, external_source_id, posting_status, "
      "allocation_status, journal_entry_id, created_by, created_at, updated_by, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, 'CHF', ?6, ?7, ?8, ?9, ?10, 'draft', ?11, NULL, ?12, ?13, ?12, ?13)",
      row.payment_id, row.tenant_id, row.fiscal_year_id, payment_direction_text(row.direction), row.payment_date,
      row.amount_minor, row.payment_account_id, row.supplier_contact_id, row.source, row.external_source_id,
      allocation_status_text(row.allocation_status), row.created_by, row.created_at);
  if (!inserted) return std::unexpected(inserted.error());
  return {};
}

Outcome<SupplierPaymentResult> create_supplier_payment_draft(sql::Connection& db, const AccessContext& access,
                                                             const SupplierPaymentDraftInput& input) {
  const std::string account = trimmed(input.payment_account_id);
  const std::string supplier = trimmed(input.supplier_contact_id);
  const std::string source = trimmed(input.source);
  std::optional<std::string> external;
  if (input.external_source_id) {
    external = trimmed(*input.external_source_id);
    if (external->empty()) external.reset();
  }
  if (!parse_calendar_date(input.payment_date) || !positive_amount(input.amount_minor) || input.currency != "CHF" ||
      account.empty() || supplier.empty() || source.empty())
    return fail(AccountingError::InvalidDoubleEntry);
  auto year = require_open_fiscal_year_for_date(db, access.tenant_id, input.payment_date);
  if (!year) return std::unexpected(std::move(year.error()));
  const std::string now = unix_seconds_text();
  const std::string payment_id = new_uuid_v4();

  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return fail(AccountingError::InvalidDoubleEntry);
  if (auto active = is_active_supplier_contact(db, access.tenant_id, supplier); !active)
    return std::unexpected(active.error());
  if (auto bookable = check_account_bookable(db, access.tenant_id, account); !bookable)
    return std::unexpected(std::move(bookable.error()));
  if (!insert_payment_draft(db, {.payment_id = payment_id,
                                 .tenant_id = access.tenant_id,
                                 .fiscal_year_id = year->fiscal_year_id,
                                 .direction = input.direction,
                                 .payment_date = input.payment_date,
                                 .amount_minor = input.amount_minor,
                                 .payment_account_id = account,
                                 .supplier_contact_id = supplier,
                                 .source = source,
                                 .external_source_id = external,
                                 .created_by = access.user_id,
                                 .created_at = now}))
    return fail(AccountingError::InvalidDoubleEntry);
  std::optional<std::string_view> document;
  if (external) document = *external;
  if (auto audit = insert_creditor_audit_event(db, access.tenant_id, document, access.user_id,
                                               "creditor.payment_draft_created", payment_id, now);
      !audit)
    return std::unexpected(audit.error());
  if (!tx->commit()) return fail(AccountingError::InvalidDoubleEntry);
  auto stored = load_supplier_payment_summary(db, access.tenant_id, payment_id);
  if (!stored || !*stored) return fail(AccountingError::InvalidDoubleEntry);
  return std::move(**stored);
}

Outcome<PaymentAllocationRecord> allocate_supplier_payment(sql::Connection& db, const AccessContext& access,
                                                           std::string_view payment_id, std::string_view open_item_id,
                                                           std::int64_t amount_minor) {
  if (amount_minor < 1) return fail(AccountingError::InvalidDoubleEntry);
  const std::string now = unix_seconds_text();
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return fail(AccountingError::InvalidDoubleEntry);
  auto direct_expense = payment_is_direct_expense_payment(db, access.tenant_id, payment_id);
  if (!direct_expense) return fail(AccountingError::CrossTenantReference);
  if (*direct_expense) return fail(AccountingError::AccountingReferenceInvalid);
  auto payment = load_payment_for_allocation(db, access.tenant_id, payment_id);
  if (!payment) return std::unexpected(payment.error());
  auto item = load_open_item_for_allocation(db, access.tenant_id, open_item_id);
  if (!item) return std::unexpected(item.error());
  if (payment->direction != PaymentDirection::SupplierPayment ||
      payment->supplier_contact_id != item->supplier_contact_id || payment->currency != "CHF" ||
      item->currency != "CHF")
    return fail(AccountingError::CrossTenantReference);
  if (payment->posting_status != PostingStatus::Draft) return fail(AccountingError::DocumentAlreadyPosted);
  if (item->document_status == PostingStatus::Reversed) return fail(AccountingError::InvalidDoubleEntry);
  auto allocated = sum_live_payment_allocations(db, payment_id);
  if (!allocated) return std::unexpected(allocated.error());
  auto payment_remainder = checked_sub(payment->amount_minor, *allocated);
  if (!payment_remainder) return fail(AccountingError::InvalidDoubleEntry);
  auto item_remainder = open_item_allocation_remainder(db, access.tenant_id, open_item_id);
  if (!item_remainder) return std::unexpected(item_remainder.error());
  if (*payment_remainder < amount_minor || *item_remainder < amount_minor)
    return fail(AccountingError::AllocationExceedsAvailableAmount);

  const std::string allocation_id = new_uuid_v4();
  auto inserted = sql::execute(db,
                               "INSERT INTO local_payment_allocations (payment_allocation_id, tenant_id, payment_id, "
                               "open_item_id, amount_minor, created_by, created_at, voided_at, voided_by, void_reason, "
                               "voided_by_journal_entry_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, NULL, NULL, NULL, NULL)",
                               allocation_id, access.tenant_id, payment_id, open_item_id, amount_minor, access.user_id,
                               now);
  if (!inserted) return fail(AccountingError::InvalidDoubleEntry);
  return finish_allocation_change(db, *tx, access, payment_id, item->document_id, "creditor.payment_allocated",
                                  payment_id, now, allocation_id);
}

Outcome<PaymentAllocationRecord> void_supplier_payment_allocation(sql::Connection& db, const AccessContext& access,
                                                                  std::string_view allocation_id,
                                                                  std::string_view reason) {
  const std::string now = unix_seconds_text();
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return fail(AccountingError::InvalidDoubleEntry);
  auto allocation = load_payment_allocation(db, access.tenant_id, allocation_id);
  if (!allocation || !*allocation) return fail(AccountingError::CrossTenantReference);
  auto booked = booked_source_reference_exists(db, access.tenant_id, "payment_allocation", std::string(allocation_id),
                                               kPaymentCaseCodes);
  if (!booked) return std::unexpected(std::move(booked.error()));
  if (*booked) return fail(AccountingError::AccountingReferenceInvalid);
  if ((*allocation)->voided_at) {
    if (!tx->commit()) return fail(AccountingError::InvalidDoubleEntry);
    return std::move(**allocation);
  }
  const std::string why = trimmed(reason);
  auto voided = sql::execute(db,
                             "UPDATE local_payment_allocations SET voided_at = ?1, voided_by = ?2, void_reason = ?3 "
                             "WHERE tenant_id = ?4 AND payment_allocation_id = ?5 AND voided_at IS NULL",
                             now, access.user_id, why, access.tenant_id, allocation_id);
  if (!voided) return fail(AccountingError::InvalidDoubleEntry);
  auto document = sql::query_optional_text(
      db, "SELECT document_id FROM local_supplier_open_items WHERE tenant_id = ?1 AND open_item_id = ?2",
      access.tenant_id, (*allocation)->open_item_id);
  if (!document) return fail(AccountingError::InvalidDoubleEntry);
  std::optional<std::string_view> document_id;
  if (*document) document_id = **document;
  return finish_allocation_change(db, *tx, access, (*allocation)->payment_id, document_id,
                                  "creditor.payment_allocation_voided", why, now, allocation_id);
}

Outcome<bool> discard_void_payment_draft(sql::Connection& db, const AccessContext& access,
                                        std::string_view payment_id, std::string_view reason) {
  const std::string now = unix_seconds_text();
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return fail(AccountingError::InvalidDoubleEntry);
  // Only a draft of the payment commands that no longer holds anything; a
  // direct expense's payment belongs to its draft, the cash book's to its
  // movement.
  auto dead = sql::query_int64(
      db,
      "SELECT COUNT(*) FROM local_payments p WHERE p.tenant_id = ?1 AND p.payment_id = ?2 AND "
      "p.posting_status = 'draft' AND p.journal_entry_id IS NULL AND " VT_PAYMENT_COMMANDS_PAYMENT("p") " "
      "AND NOT EXISTS(SELECT 1 FROM local_payment_allocations a WHERE a.payment_id = p.payment_id AND "
      "a.voided_at IS NULL) AND NOT EXISTS(SELECT 1 FROM local_credit_refund_allocations r WHERE "
      "r.refund_payment_id = p.payment_id AND r.voided_at IS NULL)",
      access.tenant_id, payment_id);
  if (!dead) return fail(AccountingError::InvalidDoubleEntry);
  if (*dead == 0) return false;
  for (const char* sql : {"DELETE FROM local_payment_allocations WHERE tenant_id = ?1 AND payment_id = ?2",
                          "DELETE FROM local_credit_refund_allocations WHERE tenant_id = ?1 AND refund_payment_id = ?2",
                          "DELETE FROM local_payments WHERE tenant_id = ?1 AND payment_id = ?2"})
    if (!sql::execute(db, sql, access.tenant_id, payment_id)) return fail(AccountingError::InvalidDoubleEntry);
  const std::string details = std::string(payment_id) + ":" + trimmed(reason);
  if (auto audit = insert_creditor_audit_event(db, access.tenant_id, std::nullopt, access.user_id,
                                               "creditor.payment_draft_discarded", details, now);
      !audit)
    return std::unexpected(audit.error());
  if (!tx->commit()) return fail(AccountingError::InvalidDoubleEntry);
  return true;
}

Outcome<SupplierPaymentResult> guarded_create_supplier_payment_draft(sql::Connection& db, const AccessContext& access,
                                                                     const SupplierPaymentDraftInput& input) {
  if (auto allowed = check_accounting_permission(access, kPermissionBook); !allowed)
    return std::unexpected(allowed.error());
  return create_supplier_payment_draft(db, access, input);
}

Outcome<PaymentAllocationRecord> guarded_allocate_supplier_payment(sql::Connection& db, const AccessContext& access,
                                                                   std::string_view payment_id,
                                                                   std::string_view open_item_id,
                                                                   std::int64_t amount_minor) {
  if (auto allowed = check_accounting_permission(access, kPermissionBook); !allowed)
    return std::unexpected(allowed.error());
  return allocate_supplier_payment(db, access, payment_id, open_item_id, amount_minor);
}

Outcome<PaymentAllocationRecord> guarded_void_supplier_payment_allocation(sql::Connection& db,
                                                                          const AccessContext& access,
                                                                          std::string_view allocation_id,
                                                                          std::string_view reason) {
  if (auto allowed = check_accounting_permission(access, kPermissionBook); !allowed)
    return std::unexpected(allowed.error());
  if (trim_unicode_white_space(reason).empty()) return fail(AccountingError::InvalidDoubleEntry);
  return void_supplier_payment_allocation(db, access, allocation_id, reason);
}

}  // namespace vt
