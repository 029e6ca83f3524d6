// The realized rule: which allocations settle an open item, the three
// evaluations that must agree on it, the allocation status and the refunds
// attributed to an origin.
#include <gtest/gtest.h>

#include <functional>

#include "fixtures/payment_book.h"
#include "creditor_records/open_balances.h"
#include "payments/open_item_worklist.h"
#include "payments/payment_store.h"

namespace vt {
namespace {

using testing::PaymentBook;

// The open amount of "oi-d1" as the open-item read, the worklist and the
// open-balance test see it; the test fails when they disagree.
std::int64_t open_amount(PaymentBook& book) {
  auto balance = load_open_item_balance(book.db(), "t1", "oi-d1");
  EXPECT_TRUE(balance && *balance) << (balance ? "no row" : balance.error().text);
  auto list = list_supplier_open_items(book.db(), "t1", "fy2025", {}, "2025-06-01");
  EXPECT_TRUE(list && list->items.size() == 1u);
  auto open_balance = compute_document_open_balance(book.db(), "t1", "d1");
  EXPECT_TRUE(open_balance);
  if (!balance || !*balance || !list || list->items.size() != 1u || !open_balance) return -1;
  const std::int64_t open = (*balance)->open_amount_minor;
  EXPECT_EQ(list->items[0].open_minor, open);
  EXPECT_EQ(*open_balance, open > 0);
  return open;
}

void posted_payment(PaymentBook& book, const std::string& id, std::int64_t amount) {
  book.payment({.payment_id = id, .amount_minor = amount, .status = "posted"});
  book.allocate("al-" + id, id, "oi-d1", amount);
}

struct Case {
  const char* name;
  std::function<void(PaymentBook&)> setup;
  std::int64_t open;
};

TEST(OpenBalances, OnlyBookedAllocationsSettleAnOpenItem) {
  const Case cases[] = {
      {"no allocation", [](PaymentBook&) {}, 100000},
      {"draft payment with a live allocation",
       [](PaymentBook& b) {
         b.payment({.payment_id = "p1", .amount_minor = 30000});
         b.allocate("al-p1", "p1", "oi-d1", 30000);
       },
       100000},
      {"posted AC-03 payment", [](PaymentBook& b) { posted_payment(b, "p1", 30000), b.journal_payment("p1"); }, 70000},
      {"posted CA-03 payment", [](PaymentBook& b) { posted_payment(b, "p1", 30000), b.journal_payment("p1", "CA-03"); },
       70000},
      {"voided allocation of a booked payment",
       [](PaymentBook& b) {
         b.payment({.payment_id = "p1", .amount_minor = 30000, .status = "posted"});
         b.allocate("al-p1", "p1", "oi-d1", 30000, /*voided=*/true);
         b.journal_payment("p1");
       },
       100000},
      {"posted payment whose entry is reversed",
       [](PaymentBook& b) { posted_payment(b, "p1", 30000), b.journal_payment("p1", "AC-03", "reversed"); }, 100000},
      {"reversed payment",
       [](PaymentBook& b) {
         posted_payment(b, "p1", 30000), b.journal_payment("p1");
         b.exec("UPDATE local_payments SET posting_status = 'reversed'");
       },
       100000},
      {"posted payment linked to an entry of another case",
       [](PaymentBook& b) { posted_payment(b, "p1", 30000), b.journal_payment("p1", "AC-01"); }, 100000},
      {"IE-03 record",
       [](PaymentBook& b) {
         posted_payment(b, "p1", 30000), b.income_expense_record("ie1", "IE-03", "expense_flow", "p1", "d1");
       },
       70000},
      {"IE-03 record of another kind",
       [](PaymentBook& b) {
         posted_payment(b, "p1", 30000), b.income_expense_record("ie1", "IE-03", "other_flow", "p1", "d1");
       },
       100000},
      {"IE-04 batch record",
       [](PaymentBook& b) {
         posted_payment(b, "p1", 30000), b.income_expense_record("ie1", "IE-04", "batch_expense_flow", "p1", "p1");
       },
       70000},
      {"IE-03 record of a draft payment",
       [](PaymentBook& b) {
         b.payment({.payment_id = "p1", .amount_minor = 30000});
         b.allocate("al-p1", "p1", "oi-d1", 30000);
         b.income_expense_record("ie1", "IE-03", "expense_flow", "p1", "d1");
       },
       100000},
      {"CB-05 movement", [](PaymentBook& b) { posted_payment(b, "p1", 30000), b.cash_book_movement("m1", "p1"); },
       70000},
      {"CB-05 movement with its reversal",
       [](PaymentBook& b) {
         posted_payment(b, "p1", 30000), b.cash_book_movement("m1", "p1");
         b.cash_book_movement("m2", "p1", std::string("m1"), "CB-05", "in");
       },
       100000},
      {"AC-05 credit",
       [](PaymentBook& b) {
         b.credit("c1", 40000), b.credit_allocation("ca1", "c1", "oi-d1", 40000), b.credit_booked_ac05("c1");
       },
       60000},
      {"CA-05 marker on a posted credit",
       [](PaymentBook& b) {
         b.credit("c1", 40000), b.credit_allocation("ca1", "c1", "oi-d1", 40000), b.credit_marker_ca05("c1");
       },
       60000},
      {"CA-05 marker on a draft credit document",
       [](PaymentBook& b) {
         b.credit("c1", 40000, "draft"), b.credit_allocation("ca1", "c1", "oi-d1", 40000), b.credit_marker_ca05("c1");
       },
       100000},
      {"posted credit without booking",
       [](PaymentBook& b) { b.credit("c1", 40000), b.credit_allocation("ca1", "c1", "oi-d1", 40000); }, 100000},
      {"IE-05 credit",
       [](PaymentBook& b) {
         b.credit("c1", 40000), b.credit_allocation("ca1", "c1", "oi-d1", 40000);
         b.income_expense_record("ie5", "IE-05", "credit_flow", std::nullopt, "c1");
       },
       60000},
      {"IE-05 credit with its reversal record",
       [](PaymentBook& b) {
         b.credit("c1", 40000), b.credit_allocation("ca1", "c1", "oi-d1", 40000);
         b.income_expense_record("ie5", "IE-05", "credit_flow", std::nullopt, "c1");
         b.income_expense_record("ie6", "IE-05", "credit_flow", std::nullopt, "c1", std::string("ie5"));
       },
       100000},
      {"60000 paid and 40000 credited",
       [](PaymentBook& b) {
         posted_payment(b, "p1", 60000), b.journal_payment("p1");
         b.credit("c1", 40000), b.credit_allocation("ca1", "c1", "oi-d1", 40000), b.credit_booked_ac05("c1");
       },
       0},
      {"60000 paid, the credit allocation voided",
       [](PaymentBook& b) {
         posted_payment(b, "p1", 60000), b.journal_payment("p1");
         b.credit("c1", 40000), b.credit_allocation("ca1", "c1", "oi-d1", 40000, /*voided=*/true);
         b.credit_booked_ac05("c1");
       },
       40000},
      {"overpaid",
       [](PaymentBook& b) {
         posted_payment(b, "p1", 90000), b.journal_payment("p1");
         b.credit("c1", 40000), b.credit_allocation("ca1", "c1", "oi-d1", 40000), b.credit_booked_ac05("c1");
       },
       -30000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaymentBook book;
    book.invoice("d1");
    c.setup(book);
    EXPECT_EQ(open_amount(book), c.open);
  }
}

TEST(OpenBalances, ADocumentWithoutOpenItemHasNoOpenBalance) {
  PaymentBook book;
  auto r = compute_document_open_balance(book.db(), "t1", "unknown");
  ASSERT_TRUE(r);
  EXPECT_FALSE(*r);
  // Another tenant's document is not found either.
  book.invoice("d1");
  r = compute_document_open_balance(book.db(), "t2", "d1");
  ASSERT_TRUE(r);
  EXPECT_FALSE(*r);
}

TEST(OpenBalances, AllocationStatusCountsJournalBookingsOnly) {
  struct StatusCase {
    const char* name;
    std::function<void(PaymentBook&)> setup;
    const char* status;
  };
  const StatusCase cases[] = {
      {"draft with live allocations",
       [](PaymentBook& b) {
         b.payment({.payment_id = "p1", .amount_minor = 30000});
         b.allocate("a1", "p1", "oi-d1", 30000);
       },
       "unallocated"},
      {"booked, equal", [](PaymentBook& b) { posted_payment(b, "p1", 30000), b.journal_payment("p1"); },
       "fully_allocated"},
      {"booked, less than the amount",
       [](PaymentBook& b) {
         b.payment({.payment_id = "p1", .amount_minor = 30000, .status = "posted"});
         b.allocate("a1", "p1", "oi-d1", 20000);
         b.journal_payment("p1");
       },
       "partial"},
      {"booked, more than the amount",
       [](PaymentBook& b) {
         b.payment({.payment_id = "p1", .amount_minor = 30000, .status = "posted"});
         b.allocate("a1", "p1", "oi-d1", 20000);
         b.allocate("a2", "p1", "oi-d1", 20000);
         b.journal_payment("p1");
       },
       "partial"},
      {"reversed", [](PaymentBook& b) {
         posted_payment(b, "p1", 30000), b.journal_payment("p1");
         b.exec("UPDATE local_payments SET posting_status = 'reversed'");
       },
       "unallocated"},
      {"IE-03", [](PaymentBook& b) {
         posted_payment(b, "p1", 30000), b.income_expense_record("ie1", "IE-03", "expense_flow", "p1", "d1");
       },
       "unallocated"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PaymentBook book;
    book.invoice("d1");
    c.setup(book);
    book.exec("UPDATE local_payments SET allocation_status = 'partial'");
    ASSERT_TRUE(refresh_payment_allocation_status(book.db(), "p1", "1800000000"));
    EXPECT_EQ(book.text("SELECT allocation_status || '|' || updated_at FROM local_payments"),
              std::string(c.status) + "|1800000000");
  }
}

TEST(OpenBalances, RefreshOfAnUnknownPaymentFailsAndWritesNothing) {
  PaymentBook book;
  book.invoice("d1");
  book.payment({.payment_id = "p1", .amount_minor = 30000});
  EXPECT_EQ(refresh_payment_allocation_status(book.db(), "p9", "1800000000").error(),
            AccountingError::InvalidDoubleEntry);
  EXPECT_EQ(book.text("SELECT allocation_status || '|' || updated_at FROM local_payments"), "unallocated|1700000000");
}

TEST(OpenBalances, RefundsAreAttributedToTheirOriginDocument) {
  PaymentBook book;
  book.invoice("d1");
  book.invoice("d2");
  book.credit("c1", 50000, "posted", std::string("d1"));  // against d1
  book.credit("c2", 50000, "posted");                      // standalone
  book.payment({.payment_id = "r1", .amount_minor = 1000, .direction = "supplier_refund"});
  book.payment({.payment_id = "r2", .amount_minor = 2000, .status = "posted", .direction = "supplier_refund"});
  book.payment({.payment_id = "r3", .amount_minor = 4000, .direction = "supplier_refund"});
  book.payment({.payment_id = "r4", .amount_minor = 8000, .direction = "supplier_refund"});
  book.payment({.payment_id = "r5", .amount_minor = 16000, .direction = "supplier_refund"});
  book.exec(R"sql(
INSERT INTO local_credit_refund_allocations (credit_refund_allocation_id, tenant_id, supplier_credit_id, refund_payment_id,
  amount_minor, created_by, created_at, voided_at, realized_origin_document_id) VALUES
  ('ra1', 't1', 'c1', 'r1', 1000, 'u', '1', NULL, NULL),
  ('ra2', 't1', 'c1', 'r2', 2000, 'u', '1', NULL, 'd2'),
  ('ra3', 't1', 'c1', 'r3', 4000, 'u', '1', '1', NULL),
  ('ra4', 't1', 'c2', 'r4', 8000, 'u', '1', NULL, NULL),
  ('ra5', 't1', 'c2', 'r5', 16000, 'u', '1', NULL, 'd2');
)sql");
  EXPECT_EQ(sum_credit_refunds_for_origin(book.db(), "t1", "fy2025", "d1"), 1000);
  EXPECT_EQ(sum_credit_refunds_for_origin(book.db(), "t1", "fy2025", "d2"), 18000);
  EXPECT_EQ(sum_credit_refunds_for_origin(book.db(), "t1", "fy2024", "d2"), 0);
  EXPECT_EQ(sum_credit_refunds_for_origin(book.db(), "t2", "fy2025", "d2"), 0);
}

TEST(OpenBalances, LoadOpenItemNeedsItsDocumentOfTheSameTenant) {
  PaymentBook book;
  book.invoice("d1", 5000);
  auto item = load_open_item(book.db(), "oi-d1");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->document_id, "d1");
  EXPECT_EQ(item->original_amount_minor, 5000);
  EXPECT_EQ(item->document_status, PostingStatus::Posted);
  EXPECT_EQ(load_open_item(book.db(), "oi-none").error(), AccountingError::InvalidDoubleEntry);
  book.exec("PRAGMA foreign_keys = OFF; UPDATE local_creditor_documents SET tenant_id = 't2'");
  EXPECT_EQ(load_open_item(book.db(), "oi-d1").error(), AccountingError::InvalidDoubleEntry);
}

TEST(OpenBalances, InvalidBookingDataReplacesTheStoreText) {
  EXPECT_EQ(invalid_booking_data_error("no such column: x"), "Die Buchungsdaten oder ihre Verknüpfungen sind ungültig.");
}

}  // namespace
}  // namespace vt
