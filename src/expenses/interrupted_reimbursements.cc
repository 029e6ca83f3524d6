#include "expenses/interrupted_reimbursements.h"

#include <string>
#include <utility>
#include <vector>

#include "authorization/access.h"
#include "expenses/reimbursements.h"

namespace vt {
namespace {

struct DraftReimbursement {
  std::string tenant_id;
  std::string payment_id;
  std::string created_by;
  bool single = false;
  static constexpr auto columns() {
    return sql::columns(&DraftReimbursement::tenant_id, &DraftReimbursement::payment_id,
                        &DraftReimbursement::created_by, &DraftReimbursement::single);
  }
};

struct LiveAllocation {
  std::string allocation_id;
  static constexpr auto columns() { return sql::columns(&LiveAllocation::allocation_id); }
};

// Neither draft event names its payment. A single reimbursement makes its
// one allocation in a step of its own, which writes
// creditor.reimbursement_allocated on the private expense with the
// allocation's own time stamp; a batch writes its allocations with the
// payment and no such event.
constexpr std::string_view kDraftsSql =
    "SELECT p.tenant_id, p.reimbursement_payment_id, p.created_by, "
    "(SELECT COUNT(*) FROM local_reimbursement_allocations a "
    "WHERE a.reimbursement_payment_id = p.reimbursement_payment_id) = 1 AND EXISTS(SELECT 1 "
    "FROM local_reimbursement_allocations a JOIN local_creditor_document_audit_events e "
    "ON e.tenant_id = a.tenant_id AND e.document_id = a.private_expense_document_id "
    "AND e.event_type = 'creditor.reimbursement_allocated' AND e.actor_id = a.created_by "
    "AND e.occurred_at = a.created_at WHERE a.reimbursement_payment_id = p.reimbursement_payment_id) "
    "FROM local_reimbursement_payments p WHERE p.posting_status = 'draft' AND EXISTS(SELECT 1 "
    "FROM local_reimbursement_allocations a WHERE a.reimbursement_payment_id = p.reimbursement_payment_id "
    "AND a.voided_at IS NULL) ORDER BY p.created_at, p.reimbursement_payment_id";

template <class Row, class... Args>
Outcome<std::vector<Row>> rows_of(sql::Connection& db, std::string_view text, const Args&... args) {
  auto st = db.prepare(text);
  if (!st) return std::unexpected(AccountingError::InvalidDoubleEntry);
  st->bind_all(args...);
  auto rows = sql::read_rows<Row>(*st);
  if (!rows) return std::unexpected(AccountingError::InvalidDoubleEntry);
  return std::move(*rows);
}

Outcome<bool> take_back(sql::Connection& db, const DraftReimbursement& payment) {
  const AccessContext access{payment.tenant_id,
                             payment.created_by,
                             {std::string(kPermissionRead), std::string(kPermissionBook)}};
  if (!payment.single) return void_batch_reimbursement_before_posting(db, access, payment.payment_id).has_value();
  auto live = rows_of<LiveAllocation>(db,
                                      "SELECT reimbursement_allocation_id FROM local_reimbursement_allocations "
                                      "WHERE tenant_id = ?1 AND reimbursement_payment_id = ?2 AND voided_at IS NULL "
                                      "ORDER BY created_at, reimbursement_allocation_id",
                                      payment.tenant_id, payment.payment_id);
  if (!live) return std::unexpected(live.error());
  bool all = true;
  for (const auto& allocation : *live)
    all = void_reimbursement_allocation(db, access, allocation.allocation_id, kReimbursementVoidReason).has_value() &&
          all;
  return all;
}

}  // namespace

Outcome<InterruptedReimbursementRecovery> recover_interrupted_reimbursements(sql::Connection& db) {
  InterruptedReimbursementRecovery done;
  auto drafts = rows_of<DraftReimbursement>(db, kDraftsSql);
  if (!drafts) return std::unexpected(drafts.error());
  for (const auto& payment : *drafts) {
    auto taken = take_back(db, payment);
    if (taken && *taken) ++done.payments;
    else ++done.skipped;
  }
  return done;
}

}  // namespace vt
