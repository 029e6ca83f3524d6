// Allocating a draft reimbursement payment to a private expense: the amount
// must fit the payment's remainder and the expense's available amount (its
// total less every live allocation, drafts included). Past either bound the
// allocation is refused with one text and nothing is written.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "expenses/reimbursements.h"
#include "fixtures/payment_book.h"

namespace vt {
namespace {

using testing::PaymentBook;

const AccessContext kAccess{"t1", "user-1", {"read", "book"}};
constexpr const char* kExceeds = "Die Zuordnung überschreitet den noch verfügbaren Betrag.";

TEST(ReimbursementAllocation, AnAmountPastThePaymentsOrTheExpensesRemainderIsRefused) {
  PaymentBook book;
  for (const char* id : {"x1", "x2"})
    book.add_invoice({.document_id = id, .total_minor = 10000, .document_type = "private_expense",
                      .clearing_account_id = std::string("a2000"), .open_item = false});
  // x1 has 60.00 available: 40.00 rest on a draft, 5.00 on a voided one.
  book.reimbursement_payment("rp0", 4500);
  book.reimbursement_allocation("ra0", "rp0", "x1", 4000, "a2000");
  book.reimbursement_allocation("ra0v", "rp0", "x1", 500, "a2000", true);
  // rp1 has 50.00 left to allocate; rp2 all of its 90.00.
  book.reimbursement_payment("rp1", 6000);
  book.reimbursement_allocation("ra1", "rp1", "x2", 1000, "a2000");
  book.reimbursement_payment("rp2", 9000);

  const auto allocations = [&] { return book.count("SELECT COUNT(*) FROM local_reimbursement_allocations"); };
  const auto events = [&] { return book.count("SELECT COUNT(*) FROM local_creditor_document_audit_events"); };
  const struct {
    const char* what;
    const char* payment;
    std::int64_t amount;
  } refused[] = {
      {"past the payment's remainder, within the expense's", "rp1", 5001},
      {"past the expense's available amount, within the payment's", "rp2", 6001},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    const auto before = allocations();
    const auto answer = allocate_reimbursement_payment(book.db(), kAccess, c.payment, "x1", "a2000", c.amount);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), AccountingError::AllocationExceedsAvailableAmount);
    EXPECT_EQ(answer.error().text, kExceeds);
    EXPECT_EQ(allocations(), before);
    EXPECT_EQ(events(), 0);
  }

  // Each bound is reached exactly; what it leaves is the next bound.
  ASSERT_TRUE(allocate_reimbursement_payment(book.db(), kAccess, "rp1", "x1", "a2000", 5000));
  EXPECT_EQ(allocate_reimbursement_payment(book.db(), kAccess, "rp2", "x1", "a2000", 1001).error(),
            AccountingError::AllocationExceedsAvailableAmount);
  ASSERT_TRUE(allocate_reimbursement_payment(book.db(), kAccess, "rp2", "x1", "a2000", 1000));
  EXPECT_EQ(allocate_reimbursement_payment(book.db(), kAccess, "rp2", "x1", "a2000", 1).error(),
            AccountingError::AllocationExceedsAvailableAmount);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_reimbursement_allocations WHERE voided_at IS NULL AND "
                       "private_expense_document_id = 'x1'"),
            3);
  EXPECT_EQ(events(), 2);
}

}  // namespace
}  // namespace vt
