// The payment record readers: strict decoding, what the summary counts, the
// payment with its allocations, and the credit-reversal readers.
#include <gtest/gtest.h>

#include "fixtures/payment_book.h"
#include "payments/payment_store.h"
#include "creditor_records/record_readers.h"

namespace vt {
namespace {

using testing::PaymentBook;

TEST(PaymentRecordReaders, SummaryCountsJournalBookingsOnlyAndRefusesUnknownTexts) {
  PaymentBook book;
  book.invoice("d1");
  book.payment({.payment_id = "p1", .amount_minor = 30000, .status = "posted"});
  book.allocate("a1", "p1", "oi-d1", 30000);
  book.income_expense_record("ie1", "IE-03", "expense_flow", "p1", "d1");
  auto summary = load_supplier_payment_summary(book.db(), "t1", "p1");
  ASSERT_TRUE(summary && *summary);
  EXPECT_EQ((*summary)->posting_status, PostingStatus::Posted);
  EXPECT_EQ((*summary)->allocation_status, AllocationStatus::Unallocated);
  EXPECT_EQ((*summary)->unallocated_amount_minor, 30000);
  book.journal_payment("p1");
  summary = load_supplier_payment_summary(book.db(), "t1", "p1");
  EXPECT_EQ((*summary)->allocation_status, AllocationStatus::FullyAllocated);
  EXPECT_EQ((*summary)->unallocated_amount_minor, 0);

  EXPECT_FALSE(*load_supplier_payment_summary(book.db(), "t2", "p1"));
  book.exec("PRAGMA ignore_check_constraints = ON; UPDATE local_payments SET posting_status = 'booked'");
  EXPECT_FALSE(load_supplier_payment_summary(book.db(), "t1", "p1"));
  book.exec("UPDATE local_payments SET posting_status = 'posted', direction = 'refund'");
  EXPECT_FALSE(load_supplier_payment_summary(book.db(), "t1", "p1"));
}

TEST(PaymentRecordReaders, PaymentWithAllocationsInIdOrder) {
  PaymentBook book;
  book.invoice("d1");
  book.invoice("d2");
  book.add_invoice({.document_id = "d3", .status = "reversed"});
  book.payment({.payment_id = "p1", .amount_minor = 3000});
  book.allocate("b", "p1", "oi-d2", 1000);
  book.allocate("a", "p1", "oi-d1", 1000);
  book.allocate("c", "p1", "oi-d3", 1000);
  auto loaded = load_supplier_payment_with_allocations(book.db(), "t1", "fy2025", "p1");
  ASSERT_TRUE(loaded);
  ASSERT_EQ(loaded->allocations.size(), 2u);
  EXPECT_EQ(loaded->allocations[0].payment_allocation_id, "a");
  EXPECT_EQ(loaded->allocations[1].document_id, "d2");

  EXPECT_EQ(load_supplier_payment_with_allocations(book.db(), "t2", "fy2025", "p1").error(),
            AccountingError::CrossTenantReference);
  EXPECT_EQ(load_supplier_payment_with_allocations(book.db(), "t1", "fy2024", "p1").error(),
            AccountingError::FiscalYearAssignmentRequired);
  EXPECT_EQ(load_supplier_payment_with_allocations(book.db(), "t1", "fy2025", "p9").error(),
            AccountingError::CrossTenantReference);
  // An allocation whose open item is gone.
  book.exec("PRAGMA foreign_keys = OFF; UPDATE local_payment_allocations SET open_item_id = 'oi-gone' WHERE "
            "payment_allocation_id = 'b'");
  EXPECT_EQ(load_supplier_payment_with_allocations(book.db(), "t1", "fy2025", "p1").error(),
            AccountingError::InvalidDoubleEntry);
  book.exec("UPDATE local_payment_allocations SET open_item_id = 'oi-d2' WHERE payment_allocation_id = 'b'");
  // More allocated than the payment, and more than an item's amount.
  book.exec("UPDATE local_payments SET amount_minor = 1500");
  EXPECT_EQ(load_supplier_payment_with_allocations(book.db(), "t1", "fy2025", "p1").error(),
            AccountingError::AllocationExceedsAvailableAmount);
  book.exec("UPDATE local_payments SET amount_minor = 200000");
  book.exec("UPDATE local_payment_allocations SET amount_minor = 100001 WHERE payment_allocation_id = 'a'");
  EXPECT_EQ(load_supplier_payment_with_allocations(book.db(), "t1", "fy2025", "p1").error(),
            AccountingError::AccountingReferenceInvalid);
  book.exec("UPDATE local_payments SET posting_status = 'reversed'");
  EXPECT_EQ(load_supplier_payment_with_allocations(book.db(), "t1", "fy2025", "p1").error(),
            AccountingError::AccountingReferenceInvalid);
}

// A stored value of another storage class than its column's is a failure,
// never read as a value: the payment with its allocations fails as
// InvalidDoubleEntry, a single allocation with the store's text.
TEST(PaymentRecordReaders, AValueOfTheWrongStorageClassFailsTheRead) {
  PaymentBook book;
  book.invoice("d1");
  book.payment({.payment_id = "p1", .amount_minor = 3000});
  book.allocate("a", "p1", "oi-d1", 1000);
  ASSERT_TRUE(load_supplier_payment_with_allocations(book.db(), "t1", "fy2025", "p1"));
  ASSERT_TRUE(load_payment_allocation(book.db(), "t1", "a"));
  const char* allocation_changes[] = {
      "UPDATE local_payment_allocations SET amount_minor = 'viel'",
      "UPDATE local_supplier_open_items SET original_amount_minor = x'01'",
      "UPDATE local_supplier_open_items SET supplier_contact_id = x'02'",
      "UPDATE local_creditor_documents SET supplier_id = x'01'",
  };
  for (const char* change : allocation_changes) {
    SCOPED_TRACE(change);
    book.exec(std::string("PRAGMA foreign_keys = OFF; SAVEPOINT wrong_class; ") + change);
    auto loaded = load_supplier_payment_with_allocations(book.db(), "t1", "fy2025", "p1");
    book.exec("ROLLBACK TO wrong_class; RELEASE wrong_class; PRAGMA foreign_keys = ON");
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), AccountingError::InvalidDoubleEntry);
  }
  book.exec("SAVEPOINT wrong_class; UPDATE local_payment_allocations SET void_reason = x'01'");
  auto allocation = load_payment_allocation(book.db(), "t1", "a");
  book.exec("ROLLBACK TO wrong_class; RELEASE wrong_class");
  ASSERT_FALSE(allocation);
  EXPECT_EQ(allocation.error().kind, FailureKind::Store);
  EXPECT_EQ(allocation.error().text, "Invalid column type Blob at index: 7, name: void_reason");
  ASSERT_TRUE(load_supplier_payment_with_allocations(book.db(), "t1", "fy2025", "p1"));
}

TEST(PaymentRecordReaders, CreditReversalReadersTellNoRowFromFound) {
  PaymentBook book;
  book.invoice("d1");
  book.credit("c1", 5000);
  EXPECT_EQ(*find_supplier_credit_of_document(book.db(), "t1", "c1-doc"), std::optional<std::string>("c1"));
  EXPECT_EQ(*find_posted_supplier_credit_of_document(book.db(), "t1", "c1-doc"), std::optional<std::string>("c1"));
  EXPECT_FALSE(*find_posted_ac05_entry_of_credit_document(book.db(), "t1", "c1-doc"));
  EXPECT_FALSE(*find_supplier_credit_of_document(book.db(), "t2", "c1-doc"));
  EXPECT_FALSE(*supplier_credit_has_live_refund_allocation(book.db(), "t1", "c1"));
  book.credit_allocation("k1", "c1", "oi-d1", 100);
  book.credit_allocation("k2", "c1", "oi-d1", 100, /*voided=*/true);
  EXPECT_EQ(*count_live_supplier_credit_allocations(book.db(), "t1", "c1"), 1);
  book.exec("UPDATE local_creditor_documents SET document_status = 'draft' WHERE document_id = 'c1-doc'");
  EXPECT_FALSE(*find_posted_supplier_credit_of_document(book.db(), "t1", "c1-doc"));
}

}  // namespace
}  // namespace vt
