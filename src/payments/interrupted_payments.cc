#include "payments/interrupted_payments.h"

#include <string>
#include <utility>
#include <vector>

#include "authorization/access.h"
#include "payments/batch_payments.h"
#include "database/payment_kind.h"
#include "payments/payment_store.h"
#include "payments/supplier_credit_finalize.h"
#include "payments/supplier_refunds.h"

namespace vt {
namespace {

// The acting identity of a compensation the start completes: the user who
// made the interrupted call, with the rights the call itself had passed.
AccessContext actor(std::string tenant_id, std::string user_id) {
  return AccessContext{std::move(tenant_id), std::move(user_id),
                       {std::string(kPermissionRead), std::string(kPermissionBook)}};
}

struct DraftPayment {
  std::string tenant_id;
  std::string payment_id;
  std::string direction;
  std::string created_by;
  bool batch = false;
  static constexpr auto columns() {
    return sql::columns(&DraftPayment::tenant_id, &DraftPayment::payment_id, &DraftPayment::direction,
                        &DraftPayment::created_by, &DraftPayment::batch);
  }
};

struct LiveAllocation {
  std::string allocation_id;
  static constexpr auto columns() { return sql::columns(&LiveAllocation::allocation_id); }
};

struct CreditAllocation {
  std::string tenant_id;
  std::string allocation_id;
  std::string created_by;
  std::string supplier_credit_id;
  static constexpr auto columns() {
    return sql::columns(&CreditAllocation::tenant_id, &CreditAllocation::allocation_id, &CreditAllocation::created_by,
                        &CreditAllocation::supplier_credit_id);
  }
};

template <class Row, class... Args>
Outcome<std::vector<Row>> rows_of(sql::Connection& db, std::string_view text, const Args&... args) {
  auto st = db.prepare(text);
  if (!st) return std::unexpected(AccountingError::InvalidDoubleEntry);
  st->bind_all(args...);
  auto rows = sql::read_rows<Row>(*st);
  if (!rows) return std::unexpected(AccountingError::InvalidDoubleEntry);
  return std::move(*rows);
}

// A batch payment is told from a single one by its own draft event, which
// names the payment. A direct expense's payment carries no allocation.
constexpr std::string_view kDraftPaymentsSql =
    "SELECT p.tenant_id, p.payment_id, p.direction, p.created_by, "
    "EXISTS(SELECT 1 FROM local_creditor_document_audit_events e WHERE e.tenant_id = p.tenant_id "
    "AND e.event_type = 'creditor.batch_payment_draft_created' AND e.details = p.payment_id) "
    "FROM local_payments p WHERE p.posting_status = 'draft' AND NOT " VT_PAYS_DIRECT_EXPENSE("p") " AND ("
    "EXISTS(SELECT 1 FROM local_payment_allocations a WHERE a.payment_id = p.payment_id AND a.voided_at IS NULL) "
    "OR EXISTS(SELECT 1 FROM local_credit_refund_allocations r WHERE r.refund_payment_id = p.payment_id "
    "AND r.voided_at IS NULL)) "
    "ORDER BY p.created_at, p.payment_id";

// Drafts of the payment commands without any live allocation: no command
// posts them and none is running at the start.
constexpr std::string_view kVoidDraftPaymentsSql =
    "SELECT p.tenant_id, p.payment_id, p.direction, p.created_by, "
    "EXISTS(SELECT 1 FROM local_creditor_document_audit_events e WHERE e.tenant_id = p.tenant_id "
    "AND e.event_type = 'creditor.batch_payment_draft_created' AND e.details = p.payment_id) "
    "FROM local_payments p WHERE p.posting_status = 'draft' AND p.journal_entry_id IS NULL "
    "AND " VT_PAYMENT_COMMANDS_PAYMENT("p") " AND NOT "
    "EXISTS(SELECT 1 FROM local_payment_allocations a WHERE a.payment_id = p.payment_id AND a.voided_at IS NULL) "
    "AND NOT EXISTS(SELECT 1 FROM local_credit_refund_allocations r WHERE r.refund_payment_id = p.payment_id "
    "AND r.voided_at IS NULL) "
    "ORDER BY p.created_at, p.payment_id";

Outcome<bool> take_back_payment(sql::Connection& db, const DraftPayment& payment) {
  const AccessContext access = actor(payment.tenant_id, payment.created_by);
  if (payment.direction == "supplier_refund") {
    auto live = rows_of<LiveAllocation>(db,
                                        "SELECT credit_refund_allocation_id FROM local_credit_refund_allocations "
                                        "WHERE tenant_id = ?1 AND refund_payment_id = ?2 AND voided_at IS NULL "
                                        "ORDER BY created_at, credit_refund_allocation_id",
                                        payment.tenant_id, payment.payment_id);
    if (!live) return std::unexpected(live.error());
    bool all = true;
    for (const auto& allocation : *live)
      all = void_supplier_credit_refund_allocation(db, access, allocation.allocation_id, kRefundBookingFailedReason)
                .has_value() &&
            all;
    return all;
  }
  if (payment.batch) return void_batch_payment_before_posting(db, access, payment.payment_id).has_value();
  auto live = rows_of<LiveAllocation>(db,
                                      "SELECT payment_allocation_id FROM local_payment_allocations "
                                      "WHERE tenant_id = ?1 AND payment_id = ?2 AND voided_at IS NULL "
                                      "ORDER BY created_at, payment_allocation_id",
                                      payment.tenant_id, payment.payment_id);
  if (!live) return std::unexpected(live.error());
  bool all = true;
  for (const auto& allocation : *live)
    all = void_supplier_payment_allocation(db, access, allocation.allocation_id, kPaymentPostingFailedReason)
              .has_value() &&
          all;
  return all;
}

}  // namespace

Outcome<InterruptedPaymentRecovery> recover_interrupted_supplier_payments(sql::Connection& db) {
  InterruptedPaymentRecovery done;
  auto payments = rows_of<DraftPayment>(db, kDraftPaymentsSql);
  if (!payments) return std::unexpected(payments.error());
  for (const auto& payment : *payments) {
    auto taken = take_back_payment(db, payment);
    if (taken && *taken) ++done.payments;
    else ++done.skipped;
  }

  // Then every draft that holds nothing any more goes: those just taken
  // back, those whose command was refused or ended before its allocation,
  // and those earlier versions left behind with their voided allocations.
  auto dead = rows_of<DraftPayment>(db, kVoidDraftPaymentsSql);
  if (!dead) return std::unexpected(dead.error());
  for (const auto& payment : *dead) {
    const std::string_view reason = payment.direction == "supplier_refund" ? kRefundBookingFailedReason
                                    : payment.batch                        ? std::string_view(kBatchVoidReason)
                                                                           : std::string_view(kPaymentPostingFailedReason);
    auto discarded = discard_void_payment_draft(db, actor(payment.tenant_id, payment.created_by), payment.payment_id,
                                                reason);
    if (discarded && *discarded) ++done.discarded;
    else ++done.skipped;
  }

  // A credit's allocations are live only from its finalizing on; while its
  // document is still a draft no booking stands behind them.
  auto allocations = rows_of<CreditAllocation>(
      db,
      "SELECT a.tenant_id, a.credit_allocation_id, a.created_by, a.supplier_credit_id "
      "FROM local_credit_allocations a JOIN local_supplier_credits c ON c.tenant_id = a.tenant_id "
      "AND c.supplier_credit_id = a.supplier_credit_id JOIN local_creditor_documents d "
      "ON d.tenant_id = c.tenant_id AND d.document_id = c.document_id "
      "WHERE a.voided_at IS NULL AND d.document_status = 'draft' "
      "ORDER BY a.supplier_credit_id, a.created_at, a.credit_allocation_id");
  if (!allocations) return std::unexpected(allocations.error());
  std::string last_credit;
  bool credit_ok = true;
  auto close_credit = [&] {
    if (last_credit.empty()) return;
    if (credit_ok) ++done.credits;
    else ++done.skipped;
  };
  for (const auto& allocation : *allocations) {
    if (allocation.supplier_credit_id != last_credit) {
      close_credit();
      last_credit = allocation.supplier_credit_id;
      credit_ok = true;
    }
    const AccessContext access = actor(allocation.tenant_id, allocation.created_by);
    credit_ok =
        void_supplier_credit_allocation(db, access, allocation.allocation_id, kCreditPostingFailedReason).has_value() &&
        credit_ok;
  }
  close_credit();
  return done;
}

}  // namespace vt
