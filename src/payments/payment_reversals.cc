#include "payments/payment_reversals.h"

#include <algorithm>
#include <utility>

#include "fiscal_years/accounting_method_guards.h"
#include "fiscal_years/counter_booking_day.h"
#include "shared/text_rules.h"
#include "creditor_records/creditor_documents.h"
#include "journal/journal_reversal.h"
#include "journal/journal_store.h"
#include "creditor_records/open_balances.h"
#include "creditor_records/record_readers.h"
#include "phase6_income_expense/income_expense_creditor_reversals.h"
#include "shared/time.h"
#include "fiscal_years/accounting_method.h"

namespace vt {

namespace {

using Kind = AccountingError;

std::unexpected<AccountingError> fail(Kind kind) { return std::unexpected(kind); }

// The posted entry linking the payment as `source_kind`, with its
// reference, its year and its date.
struct PaymentEntry {
  std::string entry_id;
  std::string reference;
  std::string fiscal_year_id;
  std::string booked_on;
  static constexpr auto columns() {
    return sql::columns(&PaymentEntry::entry_id, &PaymentEntry::reference, &PaymentEntry::fiscal_year_id,
                        &PaymentEntry::booked_on);
  }
};

Outcome<std::optional<PaymentEntry>> posted_payment_entry(sql::Connection& db, std::string_view tenant_id,
                                                          std::string_view payment_id, std::string_view source_kind) {
  auto st = db.prepare(
      "SELECT entry.id, COALESCE(entry.reference, ''), COALESCE(entry.fiscal_year_id, ''), entry.booked_on "
      "FROM local_journal_source_references AS source "
      "JOIN local_accounting_journal_entries AS entry ON entry.id = source.entry_id "
      "AND entry.tenant_id = source.tenant_id WHERE source.tenant_id = ?1 AND source.source_kind = ?3 "
      "AND source.source_reference = ?2 AND entry.status = 'posted'");
  if (!st) return fail(Kind::InvalidDoubleEntry);
  st->bind_all(tenant_id, payment_id, source_kind);
  auto rows = sql::read_rows<PaymentEntry>(*st);
  if (!rows) return fail(Kind::InvalidDoubleEntry);
  if (rows->empty()) return std::optional<PaymentEntry>{};
  return std::optional<PaymentEntry>{std::move(rows->front())};
}

// The id of one live allocation (of a payment, or of a refund).
struct LiveAllocation {
  std::string allocation_id;
  static constexpr auto columns() { return sql::columns(&LiveAllocation::allocation_id); }
};

}  // namespace

Outcome<ReversalRoute> open_reversal_route(sql::Connection& db, const AccessContext& access,
                                          ReversedPayment payment, std::string_view payment_id) {
  if (auto allowed = check_accounting_permission(access, kPermissionBook); !allowed)
    return std::unexpected(allowed.error());
  auto payment_year = sql::query_optional_text(
      db,
      payment == ReversedPayment::Supplier
          ? "SELECT fiscal_year_id FROM local_payments WHERE tenant_id = ?1 AND payment_id = ?2"
          : "SELECT fiscal_year_id FROM local_reimbursement_payments WHERE tenant_id = ?1 AND "
            "reimbursement_payment_id = ?2",
      access.tenant_id, payment_id);
  if (!payment_year) return fail(Kind::InvalidDoubleEntry);
  // The reversal lands in the payment's own year: its method decides.
  auto year_id = reversal_fiscal_year_id(
      db, access.tenant_id,
      *payment_year ? std::optional<std::string_view>(**payment_year) : std::optional<std::string_view>{});
  if (!year_id) return std::unexpected(year_id.error());
  auto method = load_fiscal_year_accounting_method(db, access.tenant_id, *year_id);
  if (!method) return fail(Kind::AccountingProfileConfigurationRequired);
  if (!*method) return fail(Kind::UnsupportedAccountingOperation);
  if (**method == "income_expense") {
    AccountingMethodContext context{access.tenant_id, std::move(*year_id), kAccountingProfileVersion,
                                    AccountingMethod::IncomeExpense};
    return ReversalRoute{false, std::move(context)};
  }
  // The cash book reverses through its own command.
  if (**method != "accrual" && **method != "cash") return fail(Kind::UnsupportedAccountingOperation);
  return ReversalRoute{**method == "accrual", std::nullopt};
}

Outcome<PaymentReversalStart> start_payment_reversal(sql::Connection& db, const AccessContext& access,
                                                     std::string_view payment_id, std::string_view reason,
                                                     const std::vector<std::string>& accepted,
                                                     std::string_view source_kind) {
  std::string why(trim_unicode_white_space(reason));
  if (why.empty()) return fail(Kind::DocumentNotReversible);
  auto entry = posted_payment_entry(db, access.tenant_id, payment_id, source_kind);
  if (!entry) return std::unexpected(entry.error());
  if (!*entry || std::find(accepted.begin(), accepted.end(), (*entry)->reference) == accepted.end())
    return fail(Kind::DocumentNotReversible);
  auto day = counter_booking_day(db, access.tenant_id, (*entry)->fiscal_year_id, (*entry)->booked_on,
                                 local_date_text());
  if (!day) return std::unexpected(day.error());
  return PaymentReversalStart{std::move(why), ReversalDay{std::move(day->date), std::move(day->year.fiscal_year_id)},
                              std::move((*entry)->entry_id)};
}

Outcome<std::string> reversal_counter_entry(sql::Connection& db, const AccessContext& access,
                                            const PaymentReversalStart& start) {
  auto reversed = load_stored_journal_entry(db, access.tenant_id, start.entry_id);
  if (!reversed || !*reversed) return fail(Kind::InvalidDoubleEntry);
  auto counter = create_reversal_entry(db, access, **reversed, start.reason, start.day.date,
                                       start.day.fiscal_year_id);
  if (!counter) return fail(Kind::InvalidDoubleEntry);
  return std::move(*counter);
}

namespace {

// The payment 'posted' -> 'reversed' (exactly one row) and its audit event
// with the payment, the counter-entry and the reason; inside the caller's
// transaction.
Outcome<void> mark_payment_reversed(sql::Connection& db, const AccessContext& access, std::string_view payment_id,
                                    const std::string& counter, const std::string& reason, const std::string& now,
                                    std::string_view event_type) {
  auto changed = sql::execute(db,
                              "UPDATE local_payments SET posting_status = 'reversed', updated_by = ?1, updated_at = ?2 "
                              "WHERE tenant_id = ?3 AND payment_id = ?4 AND posting_status = 'posted'",
                              access.user_id, now, access.tenant_id, payment_id);
  if (!changed) return fail(Kind::InvalidDoubleEntry);
  if (*changed != 1) return fail(Kind::DocumentNotReversible);
  const std::string details = std::string(payment_id) + ":" + counter + ":" + reason;
  return insert_creditor_audit_event(db, access.tenant_id, std::nullopt, access.user_id, event_type, details, now);
}

}  // namespace

Outcome<void> reverse_posted_supplier_payment(sql::Connection& db, const AccessContext& access,
                                              std::string_view payment_id, std::string_view reason,
                                              const std::vector<std::string>& accepted) {
  auto start = start_payment_reversal(db, access, payment_id, reason, accepted, "creditor_payment");
  if (!start) return std::unexpected(start.error());
  const std::string& why = start->reason;

  const std::string now = unix_seconds_text();
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return fail(Kind::InvalidDoubleEntry);
  struct PaymentRow {
    std::string created_by;
    std::string posting_status;
    static constexpr auto columns() { return sql::columns(&PaymentRow::created_by, &PaymentRow::posting_status); }
  };
  auto payment = read_reversal_row<PaymentRow>(
      db,
      "SELECT created_by, posting_status FROM local_payments WHERE tenant_id = ?1 AND payment_id = ?2 "
      "AND direction = 'supplier_payment'",
      access.tenant_id, payment_id);
  if (!payment) return std::unexpected(payment.error());
  if (!*payment) return fail(Kind::CrossTenantReference);
  const std::string& created_by = (*payment)->created_by;
  if ((*payment)->posting_status != "posted") return fail(Kind::DocumentNotReversible);
  auto live_st = db.prepare(
      "SELECT payment_allocation_id FROM local_payment_allocations WHERE tenant_id = ?1 AND payment_id = ?2 "
      "AND voided_at IS NULL ORDER BY payment_allocation_id");
  if (!live_st) return fail(Kind::InvalidDoubleEntry);
  live_st->bind_all(access.tenant_id, payment_id);
  auto live = sql::read_rows<LiveAllocation>(*live_st);
  if (!live) return fail(Kind::InvalidDoubleEntry);
  if (live->empty()) return fail(Kind::DocumentNotReversible);
  const bool own_single = created_by == access.user_id && live->size() == 1;
  if (!own_single) {
    if (auto reviewer = check_accounting_permission(access, kPermissionReview); !reviewer)
      return std::unexpected(reviewer.error());
  }
  auto blocked = sql::query_int64(
      db,
      "SELECT EXISTS(SELECT 1 FROM local_payment_allocations AS allocation "
      "JOIN local_supplier_open_items AS item ON item.tenant_id = allocation.tenant_id "
      "AND item.open_item_id = allocation.open_item_id "
      "JOIN local_supplier_open_items AS credited ON credited.tenant_id = item.tenant_id "
      "AND credited.document_id = item.document_id "
      "JOIN local_credit_allocations AS credit ON credit.tenant_id = credited.tenant_id "
      "AND credit.open_item_id = credited.open_item_id AND credit.voided_at IS NULL "
      "WHERE allocation.tenant_id = ?1 AND allocation.payment_id = ?2 AND allocation.voided_at IS NULL)",
      access.tenant_id, payment_id);
  if (!blocked) return fail(Kind::InvalidDoubleEntry);
  if (*blocked != 0) return fail(Kind::DocumentNotReversible);

  auto counter = reversal_counter_entry(db, access, *start);
  if (!counter) return std::unexpected(counter.error());
  for (const auto& allocation : *live) {
    auto voided = sql::execute(db,
                               "UPDATE local_payment_allocations SET voided_at = ?1, voided_by = ?2, void_reason = ?3, "
                               "voided_by_journal_entry_id = ?4 WHERE tenant_id = ?5 AND payment_allocation_id = ?6 "
                               "AND voided_at IS NULL",
                               now, access.user_id, why, *counter, access.tenant_id, allocation.allocation_id);
    if (!voided) return fail(Kind::InvalidDoubleEntry);
    if (*voided != 1) return fail(Kind::DocumentNotReversible);
  }
  if (auto refreshed = refresh_payment_allocation_status(db, payment_id, now); !refreshed)
    return std::unexpected(refreshed.error());
  if (auto marked = mark_payment_reversed(db, access, payment_id, *counter, why, now,
                                          "creditor.supplier_payment_reversed");
      !marked)
    return std::unexpected(marked.error());
  if (!tx->commit()) return fail(Kind::InvalidDoubleEntry);
  return {};
}

Outcome<void> reverse_posted_supplier_refund(sql::Connection& db, const AccessContext& access,
                                             std::string_view payment_id, std::string_view reason,
                                             const std::string& accepted) {
  auto start = start_payment_reversal(db, access, payment_id, reason, {accepted}, "creditor_payment");
  if (!start) return std::unexpected(start.error());
  const std::string& why = start->reason;

  const std::string now = unix_seconds_text();
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return fail(Kind::InvalidDoubleEntry);
  struct RefundRow {
    std::string created_by;
    std::string posting_status;
    std::int64_t amount_minor = 0;
    std::string supplier_contact_id;
    static constexpr auto columns() {
      return sql::columns(&RefundRow::created_by, &RefundRow::posting_status, &RefundRow::amount_minor,
                          &RefundRow::supplier_contact_id);
    }
  };
  auto refund = read_reversal_row<RefundRow>(
      db,
      "SELECT created_by, posting_status, amount_minor, supplier_contact_id FROM local_payments "
      "WHERE tenant_id = ?1 AND payment_id = ?2 AND direction = 'supplier_refund' AND currency = 'CHF'",
      access.tenant_id, payment_id);
  if (!refund) return std::unexpected(refund.error());
  if (!*refund) return fail(Kind::CrossTenantReference);
  if ((*refund)->posting_status != "posted" || (*refund)->amount_minor < 1) return fail(Kind::DocumentNotReversible);
  auto live_st = db.prepare(
      "SELECT credit_refund_allocation_id FROM local_credit_refund_allocations WHERE tenant_id = ?1 "
      "AND refund_payment_id = ?2 AND voided_at IS NULL ORDER BY credit_refund_allocation_id");
  if (!live_st) return fail(Kind::InvalidDoubleEntry);
  live_st->bind_all(access.tenant_id, payment_id);
  auto live = sql::read_rows<LiveAllocation>(*live_st);
  if (!live) return fail(Kind::InvalidDoubleEntry);
  if (live->size() != 1) return fail(Kind::AccountingReferenceInvalid);
  auto totals = read_reversal_row<LiveAllocationTotals>(
      db,
      "SELECT COUNT(*), COALESCE(SUM(allocation.amount_minor), 0) FROM local_credit_refund_allocations AS allocation "
      "JOIN local_supplier_credits AS credit ON credit.tenant_id = allocation.tenant_id "
      "AND credit.supplier_credit_id = allocation.supplier_credit_id "
      "JOIN local_creditor_documents AS document ON document.tenant_id = credit.tenant_id "
      "AND document.document_id = credit.document_id "
      "WHERE allocation.tenant_id = ?1 AND allocation.refund_payment_id = ?2 AND allocation.voided_at IS NULL "
      "AND credit.supplier_id = ?3 AND document.document_status = 'posted'",
      access.tenant_id, payment_id, (*refund)->supplier_contact_id);
  if (!totals) return std::unexpected(totals.error());
  if (!*totals) return fail(Kind::InvalidDoubleEntry);
  if ((*totals)->count != 1 || (*totals)->sum != (*refund)->amount_minor) return fail(Kind::AccountingReferenceInvalid);
  if ((*refund)->created_by != access.user_id) {
    if (auto reviewer = check_accounting_permission(access, kPermissionReview); !reviewer)
      return std::unexpected(reviewer.error());
  }

  auto counter = reversal_counter_entry(db, access, *start);
  if (!counter) return std::unexpected(counter.error());
  auto voided = sql::execute(db,
                             "UPDATE local_credit_refund_allocations SET voided_at = ?1, voided_by = ?2, "
                             "void_reason = ?3, voided_by_journal_entry_id = ?4 WHERE tenant_id = ?5 "
                             "AND credit_refund_allocation_id = ?6 AND voided_at IS NULL",
                             now, access.user_id, why, *counter, access.tenant_id,
                             live->front().allocation_id);
  if (!voided) return fail(Kind::InvalidDoubleEntry);
  if (*voided != 1) return fail(Kind::DocumentNotReversible);
  if (auto marked =
          mark_payment_reversed(db, access, payment_id, *counter, why, now, "creditor.supplier_refund_reversed");
      !marked)
    return std::unexpected(marked.error());
  if (!tx->commit()) return fail(Kind::InvalidDoubleEntry);
  return {};
}

Outcome<void> route_supplier_payment_reversal(sql::Connection& db, const AccessContext& access,
                                              std::string_view payment_id, std::string_view reason) {
  auto route = open_reversal_route(db, access, ReversedPayment::Supplier, payment_id);
  if (!route) return std::unexpected(route.error());
  const bool accrual = route->accrual;
  auto payment = load_supplier_payment_summary(db, access.tenant_id, payment_id);
  if (!payment) return fail(Kind::InvalidDoubleEntry);
  if (!*payment) return fail(Kind::CrossTenantReference);
  if (route->income_expense) {
    auto reversed = (*payment)->direction == PaymentDirection::SupplierRefund
                        ? reverse_income_expense_supplier_refund(db, access, *route->income_expense, payment_id, reason)
                        : reverse_income_expense_supplier_payment(db, access, *route->income_expense, payment_id, reason);
    if (!reversed) return std::unexpected(reversed.error());
    return {};
  }
  if ((*payment)->direction == PaymentDirection::SupplierRefund)
    return reverse_posted_supplier_refund(db, access, payment_id, reason, accrual ? "AC-06" : "CA-06");
  const std::vector<std::string> accepted =
      accrual ? std::vector<std::string>{"AC-03", "AC-04"} : std::vector<std::string>{"CA-03", "CA-04"};
  return reverse_posted_supplier_payment(db, access, payment_id, reason, accepted);
}

Outcome<std::monostate> reverse_local_supplier_payment(Session& session, ReverseLocalSupplierPaymentCommand request) {
  const std::string payment_id(trim_unicode_white_space(request.payment_id));
  if (auto done = route_supplier_payment_reversal(session.db(), session.access, payment_id, request.reason); !done)
    return std::unexpected(done.error());
  return std::monostate{};
}

}  // namespace vt
