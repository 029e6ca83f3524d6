#include "expenses/reimbursement_reversal.h"

#include <utility>
#include <vector>

#include "shared/text_rules.h"
#include "creditor_records/creditor_documents.h"
#include "payments/payment_reversals.h"
#include "phase6_income_expense/income_expense_creditor_reversals.h"
#include "shared/time.h"

namespace vt {

namespace {

using Kind = AccountingError;

std::unexpected<AccountingError> fail(Kind kind) { return std::unexpected(kind); }

struct LiveReimbursementAllocation {
  std::string reimbursement_allocation_id;
  static constexpr auto columns() { return sql::columns(&LiveReimbursementAllocation::reimbursement_allocation_id); }
};

}  // namespace

Outcome<void> reverse_posted_reimbursement_payment(sql::Connection& db, const AccessContext& access,
                                                   std::string_view payment_id, std::string_view reason,
                                                   std::string_view expected_case) {
  auto start = start_payment_reversal(db, access, payment_id, reason, {std::string(expected_case)},
                                      "reimbursement_payment");
  if (!start) return std::unexpected(start.error());
  const std::string& why = start->reason;
  const std::string now = unix_seconds_text();

  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return fail(Kind::InvalidDoubleEntry);
  struct PaymentRow {
    std::string created_by;
    std::string posting_status;
    std::int64_t amount_minor = 0;
    static constexpr auto columns() {
      return sql::columns(&PaymentRow::created_by, &PaymentRow::posting_status, &PaymentRow::amount_minor);
    }
  };
  auto payment = read_reversal_row<PaymentRow>(
      db,
      "SELECT created_by, posting_status, amount_minor FROM local_reimbursement_payments "
      "WHERE tenant_id = ?1 AND reimbursement_payment_id = ?2 AND currency = 'CHF'",
      access.tenant_id, payment_id);
  if (!payment) return std::unexpected(payment.error());
  if (!*payment) return fail(Kind::CrossTenantReference);
  if ((*payment)->posting_status != "posted" || (*payment)->amount_minor < 1) return fail(Kind::DocumentNotReversible);

  auto live_st = db.prepare(
      "SELECT reimbursement_allocation_id FROM local_reimbursement_allocations WHERE tenant_id = ?1 "
      "AND reimbursement_payment_id = ?2 AND voided_at IS NULL ORDER BY reimbursement_allocation_id");
  if (!live_st) return fail(Kind::InvalidDoubleEntry);
  live_st->bind_all(access.tenant_id, payment_id);
  auto live = sql::read_rows<LiveReimbursementAllocation>(*live_st);
  if (!live) return fail(Kind::InvalidDoubleEntry);
  if (live->empty()) return fail(Kind::DocumentNotReversible);

  auto totals = read_reversal_row<LiveAllocationTotals>(
      db,
      "SELECT COUNT(*), COALESCE(SUM(allocation.amount_minor), 0) FROM local_reimbursement_allocations AS allocation "
      "JOIN local_creditor_documents AS expense ON expense.tenant_id = allocation.tenant_id "
      "AND expense.document_id = allocation.private_expense_document_id "
      "WHERE allocation.tenant_id = ?1 AND allocation.reimbursement_payment_id = ?2 AND allocation.voided_at IS NULL "
      "AND expense.document_type = 'private_expense' AND expense.document_status = 'posted' "
      "AND expense.clearing_account_id = allocation.clearing_account_id",
      access.tenant_id, payment_id);
  if (!totals) return std::unexpected(totals.error());
  if (!*totals) return fail(Kind::InvalidDoubleEntry);
  if ((*totals)->count != static_cast<std::int64_t>(live->size()) || (*totals)->sum != (*payment)->amount_minor)
    return fail(Kind::AccountingReferenceInvalid);

  const bool own_single = (*payment)->created_by == access.user_id && live->size() == 1;
  if (!own_single && !has_accounting_permission(access, kPermissionReview))
    return fail(Kind::PermissionReviewRequired);

  auto counter = reversal_counter_entry(db, access, *start);
  if (!counter) return std::unexpected(counter.error());
  for (const auto& allocation : *live) {
    auto voided = sql::execute(db,
                               "UPDATE local_reimbursement_allocations SET voided_at = ?1, voided_by = ?2, "
                               "void_reason = ?3, voided_by_journal_entry_id = ?4 WHERE tenant_id = ?5 "
                               "AND reimbursement_allocation_id = ?6 AND voided_at IS NULL",
                               now, access.user_id, why, *counter, access.tenant_id,
                               allocation.reimbursement_allocation_id);
    if (!voided) return fail(Kind::InvalidDoubleEntry);
    if (*voided != 1) return fail(Kind::DocumentNotReversible);
  }
  auto changed = sql::execute(db,
                              "UPDATE local_reimbursement_payments SET posting_status = 'reversed', updated_by = ?1, "
                              "updated_at = ?2 WHERE tenant_id = ?3 AND reimbursement_payment_id = ?4 "
                              "AND posting_status = 'posted'",
                              access.user_id, now, access.tenant_id, payment_id);
  if (!changed) return fail(Kind::InvalidDoubleEntry);
  if (*changed != 1) return fail(Kind::DocumentNotReversible);
  const std::string details = std::string(payment_id) + ":" + *counter + ":" + why;
  if (auto audit = insert_creditor_audit_event(db, access.tenant_id, std::nullopt, access.user_id,
                                               "creditor.private_expense_reimbursement_reversed", details, now);
      !audit)
    return std::unexpected(audit.error());
  if (!tx->commit()) return fail(Kind::InvalidDoubleEntry);
  return {};
}

Outcome<void> route_reimbursement_payment_reversal(sql::Connection& db, const AccessContext& access,
                                                   std::string_view payment_id, std::string_view reason) {
  auto route = open_reversal_route(db, access, ReversedPayment::Reimbursement, payment_id);
  if (!route) return std::unexpected(route.error());
  if (route->income_expense) {
    auto reversed =
        reverse_income_expense_reimbursement_payment(db, access, *route->income_expense, payment_id, reason);
    if (!reversed) return std::unexpected(reversed.error());
    return {};
  }
  return reverse_posted_reimbursement_payment(db, access, payment_id, reason, route->accrual ? "AC-08" : "CA-08");
}

Outcome<std::monostate> reverse_local_reimbursement_payment(Session& session,
                                                            ReverseLocalReimbursementPaymentCommand request) {
  const std::string payment_id(trim_unicode_white_space(request.reimbursement_payment_id));
  if (auto done = route_reimbursement_payment_reversal(session.db(), session.access, payment_id, request.reason); !done)
    return std::unexpected(done.error());
  return std::monostate{};
}

}  // namespace vt
