// Supplier credits as the credit list reads them: the remaining amount
// (only booked allocations and refunds count), which credits are listed,
// each row's refund eligibility and the realized refund origins of the
// cash and income/expense methods.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "fixtures/payment_book.h"
#include "payments/supplier_credits.h"
#include "posting/supplier_refund_posting.h"

namespace vt {
namespace {

using testing::PaymentBook;

const AccessContext kBooker{"t1", "user-1", {"read", "book"}};
const AccessContext kReader{"t1", "user-2", {"read"}};

// A refund of the credit: a payment with its refund allocation, posted by an
// AC-06 entry when `booked`.
void refund(PaymentBook& book, const std::string& id, const std::string& credit, std::int64_t amount, bool booked,
            const std::optional<std::string>& origin = std::nullopt, bool voided = false) {
  book.payment({.payment_id = id, .amount_minor = amount, .status = booked ? "posted" : "draft",
                .direction = "supplier_refund"});
  book.refund_allocation("ra-" + id, credit, id, amount, origin, voided);
  if (booked) book.journal_payment(id, "AC-06");
}

std::vector<SupplierCreditRow> list(PaymentBook& book, AccountingMethod method, const AccessContext& access = kBooker) {
  auto rows = list_supplier_credits_with_refund_origins(book.db(), access, "fy2025", method);
  EXPECT_TRUE(rows) << rows.error().text;
  return rows ? *rows : std::vector<SupplierCreditRow>{};
}

TEST(SupplierCredits, OnlyBookedAllocationsAndRefundsLowerTheRemainingAmount) {
  PaymentBook book;
  book.invoice("d1", 100000);
  book.credit("c1", 100);  // 70 booked to the item, 20 refunded, 10 left
  book.credit_booked_ac05("c1");
  book.credit_allocation("ca1", "c1", "oi-d1", 70);
  book.credit_allocation("ca1v", "c1", "oi-d1", 5, true);
  refund(book, "r1", "c1", 20, true);
  refund(book, "r2", "c1", 3, false);           // live but not booked
  refund(book, "r3", "c1", 4, true, std::nullopt, true);  // voided
  EXPECT_EQ(*compute_supplier_credit_remaining(book.db(), "c1"), 10);

  book.credit("c2", 50);  // posted, but its allocation not booked: all 50 left
  book.credit_allocation("ca2", "c2", "oi-d1", 50);
  book.credit("c3", 40);  // fully used
  book.credit_booked_ac05("c3");
  book.credit_allocation("ca3", "c3", "oi-d1", 40);
  book.credit("c4", 41);  // one unit left
  book.credit_booked_ac05("c4");
  book.credit_allocation("ca4", "c4", "oi-d1", 40);
  book.credit("c5", 80, "draft");
  book.credit("c6", 80, "reversed");
  EXPECT_EQ(compute_supplier_credit_remaining(book.db(), "none").error(), AccountingError::InvalidDoubleEntry);

  const auto rows = list(book, AccountingMethod::Accrual);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].supplier_credit_id, "c1");
  EXPECT_EQ(rows[0].remaining_supplier_credit_minor, 10);
  EXPECT_EQ(rows[1].supplier_credit_id, "c2");
  EXPECT_EQ(rows[1].remaining_supplier_credit_minor, 50);
  EXPECT_EQ(rows[2].supplier_credit_id, "c4");
  EXPECT_EQ(rows[2].remaining_supplier_credit_minor, 1);
  EXPECT_EQ(rows[0].supplier_name, "Alpha AG");
  EXPECT_EQ(rows[0].credit_number, "G-c1");
  EXPECT_EQ(rows[0].credit_date, "2025-04-15");
  for (const auto& row : rows) {
    EXPECT_TRUE(row.can_refund);
    EXPECT_FALSE(row.refund_block_reason);
    EXPECT_TRUE(row.refund_origins.empty());
  }
}

// A store written before amounts were bounded where they enter can hold
// booked allocations or refunds whose sum leaves int64: the list refuses
// naming the cause, under every method, and lists as before once the store
// holds no such amounts.
TEST(SupplierCredits, AnOldStoresAmountsTooLargeToSumRefuseTheListNamingTheCause) {
  constexpr std::int64_t kHalf = std::int64_t{1} << 62;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    const char* name;
    std::function<void(PaymentBook&)> write;
  };
  const Case cases[] = {
      {"the booked allocations (the engine's SUM)",
       [](PaymentBook& b) {
         b.credit_allocation("ca1", "c1", "oi-d1", kHalf);
         b.credit_allocation("ca2", "c1", "oi-d1", kHalf + 1);
       }},
      {"the remainder after allocations and refunds",
       [](PaymentBook& b) {
         b.credit_allocation("ca1", "c1", "oi-d1", kMax);
         refund(b, "r1", "c1", kMax, true);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PaymentBook book;
    book.invoice("d1", 100000);
    book.credit("c1", 100);
    book.credit_booked_ac05("c1");
    c.write(book);
    for (auto method : {AccountingMethod::Accrual, AccountingMethod::Cash, AccountingMethod::IncomeExpense}) {
      auto rows = list_supplier_credits_with_refund_origins(book.db(), kBooker, "fy2025", method);
      ASSERT_FALSE(rows);
      EXPECT_EQ(rows.error().text, "Ein gespeicherter Betrag ist zu gross, um summiert zu werden.");
    }
    // The credit commands' own reading keeps its kind.
    EXPECT_EQ(compute_supplier_credit_remaining(book.db(), "c1").error(), AccountingError::InvalidDoubleEntry);
    ASSERT_TRUE(book.db().exec("DELETE FROM local_credit_refund_allocations; DELETE FROM local_credit_allocations"));
    EXPECT_EQ(list(book, AccountingMethod::Accrual).size(), 1u);
  }
}

TEST(SupplierCredits, BlockReasonsByPermissionAndMethod) {
  struct Case {
    const char* name;
    AccountingMethod method;
    const AccessContext* access;
    std::optional<std::string> standalone_reason;
    std::optional<std::string> credited_reason;
  };
  const Case cases[] = {
      {"reader under accrual", AccountingMethod::Accrual, &kReader, "PermissionBookRequired", "PermissionBookRequired"},
      {"reader under the cash book", AccountingMethod::CashBook, &kReader, "PermissionBookRequired",
       "PermissionBookRequired"},
      {"cash book", AccountingMethod::CashBook, &kBooker, "UnsupportedAccountingOperation",
       "UnsupportedAccountingOperation"},
      {"accrual", AccountingMethod::Accrual, &kBooker, std::nullopt, std::nullopt},
      {"cash without realized expense", AccountingMethod::Cash, &kBooker, "RefundOriginRequired", std::nullopt},
      {"income/expense without records", AccountingMethod::IncomeExpense, &kBooker, "RefundOriginRequired",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaymentBook book;
    book.invoice("d1", 100000);
    book.credit("c1", 100);
    book.credit("c2", 100, "posted", std::string("d1"));
    const auto rows = list(book, c.method, *c.access);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].is_standalone);
    EXPECT_EQ(rows[0].refund_block_reason, c.standalone_reason);
    EXPECT_EQ(rows[0].can_refund, !c.standalone_reason);
    EXPECT_FALSE(rows[1].is_standalone);
    EXPECT_EQ(rows[1].refund_block_reason, c.credited_reason);
  }
}

TEST(SupplierCredits, CashRefundOriginsAreRealizedExpensesNotYetRefunded) {
  PaymentBook book("cash");
  // d1: paid 300 of 1000 by a single payment (CA-03, linked through its
  // allocation only); d2: paid 500 by a batch (CA-04); d3: unpaid; d4: of
  // another supplier.
  book.cash_paid_invoice("d1", 1000, 300, "CA-03");
  book.cash_paid_invoice("d2", 1000, 500, "CA-04");
  book.add_invoice({.document_id = "d3", .total_minor = 1000, .status = "draft"});
  book.add_invoice({.document_id = "d4", .total_minor = 1000, .supplier = "s2", .status = "draft"});
  EXPECT_EQ(*posting::sum_realized_cash_expense(book.db(), "t1", "fy2025", "d1"), 300);
  EXPECT_EQ(*posting::sum_realized_cash_expense(book.db(), "t1", "fy2025", "d2"), 500);
  EXPECT_EQ(*posting::sum_realized_cash_expense(book.db(), "t1", "fy2025", "d3"), 0);

  book.credit("c1", 1000);
  book.credit_marker_ca05("c1");
  auto origins = list_supplier_credit_refund_origins(book.db(), kBooker, "fy2025", "c1", AccountingMethod::Cash);
  ASSERT_TRUE(origins);
  ASSERT_EQ(origins->size(), 2u);
  EXPECT_EQ((*origins)[0].document_id, "d1");
  EXPECT_EQ((*origins)[0].label, "R-d1 \u00b7 2025-04-01");
  EXPECT_EQ((*origins)[1].document_id, "d2");

  // 500 refunded against d2 (posted or not) uses up its realized expense;
  // 299 against d1 leaves one unit.
  refund(book, "r1", "c1", 500, false, std::string("d2"));
  refund(book, "r2", "c1", 299, false, std::string("d1"));
  origins = list_supplier_credit_refund_origins(book.db(), kBooker, "fy2025", "c1", AccountingMethod::Cash);
  ASSERT_EQ(origins->size(), 1u);
  EXPECT_EQ((*origins)[0].document_id, "d1");
  // A voided allocation on the single payment no longer realizes anything.
  book.exec("UPDATE local_payment_allocations SET voided_at = '1' WHERE payment_allocation_id = 'al-d1'");
  origins = list_supplier_credit_refund_origins(book.db(), kBooker, "fy2025", "c1", AccountingMethod::Cash);
  EXPECT_TRUE(origins->empty());

  EXPECT_EQ(list_supplier_credit_refund_origins(book.db(), kBooker, "fy2025", "none", AccountingMethod::Cash).error(),
            AccountingError::CrossTenantReference);
  EXPECT_TRUE(
      list_supplier_credit_refund_origins(book.db(), kBooker, "fy2025", "c1", AccountingMethod::Accrual)->empty());
}

TEST(SupplierCredits, IncomeExpenseRefundOriginsNeedALiveExpenseRecord) {
  PaymentBook book("income_expense");
  for (const char* d : {"d1", "d2", "d3"}) book.invoice(d, 1000);
  book.income_expense_record("ie1", "IE-01", "expense_flow", std::nullopt, "d1");
  book.income_expense_record("ie2", "IE-03", "expense_flow", std::nullopt, "d2");
  book.income_expense_record("ie2r", "IE-03", "expense_flow", std::nullopt, "d2", std::string("ie2"));
  book.income_expense_record("ie3", "IE-02", "expense_flow", std::nullopt, "d3");
  book.credit("c1", 100);
  auto origins =
      list_supplier_credit_refund_origins(book.db(), kBooker, "fy2025", "c1", AccountingMethod::IncomeExpense);
  ASSERT_TRUE(origins);
  ASSERT_EQ(origins->size(), 1u);
  EXPECT_EQ((*origins)[0].document_id, "d1");
}

TEST(SupplierCredits, TheCashListFindsEachCreditsOwnOriginsAlsoWhenTheYearCannotBeReadAtOnce) {
  PaymentBook book("cash");
  book.cash_paid_invoice("d1", 1000, 300, "CA-03");
  book.cash_paid_invoice("d2", 1000, 500, "CA-04");
  book.cash_paid_invoice("d3", 1000, 400, "CA-04");
  book.exec("UPDATE local_creditor_documents SET supplier_id = 's2' WHERE document_id = 'd3';"
            "UPDATE local_supplier_open_items SET supplier_contact_id = 's2' WHERE document_id = 'd3';"
            "UPDATE local_payments SET supplier_contact_id = 's2' WHERE payment_id = 'p-d3'");
  book.add_invoice({.document_id = "d4", .total_minor = 1000, .status = "draft"});
  for (const char* c : {"c1", "c2", "c3"}) {
    book.credit(c, 1000, "posted", std::nullopt, c == std::string("c2") ? "s2" : "s1");
    book.credit_marker_ca05(c);
  }
  // d2 is refunded in full (not yet posted), d1 in part.
  refund(book, "r1", "c1", 500, false, std::string("d2"));
  refund(book, "r2", "c3", 100, false, std::string("d1"));

  const auto each_alone = [&](const std::vector<SupplierCreditRow>& rows) {
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows) {
      SCOPED_TRACE(row.supplier_credit_id);
      auto alone = list_supplier_credit_refund_origins(book.db(), kBooker, "fy2025", row.supplier_credit_id,
                                                       AccountingMethod::Cash);
      ASSERT_TRUE(alone);
      std::string listed, expected;
      for (const auto& o : row.refund_origins) listed += o.document_id + "/" + o.label + " ";
      for (const auto& o : *alone) expected += o.document_id + "/" + o.label + " ";
      EXPECT_EQ(listed, expected);
      EXPECT_EQ(row.can_refund, !alone->empty());
    }
  };
  auto rows = list(book, AccountingMethod::Cash);
  each_alone(rows);
  EXPECT_EQ(rows[0].refund_origins.size(), 1u);  // s1: d1 only
  EXPECT_EQ(rows[1].refund_origins.size(), 1u);  // s2: d3

  // A document outside the candidates whose realized sum overflows: the
  // year's statement fails, and each supplier's origins are read alone.
  book.add_invoice({.document_id = "x1", .total_minor = 4611686018427387904, .status = "posted",
                    .document_type = "private_expense"});
  for (const auto& [e, kind] : {std::pair{"e-x1a", "creditor_document"}, std::pair{"e-x1b", "payment_origin_document"}})
    book.exec(std::string("INSERT INTO local_accounting_journal_entries (id, tenant_id, fiscal_year_id, booked_on, "
                          "description, reference, status, created_at, posted_at) VALUES ('") + e +
              "', 't1', 'fy2025', '2025-04-01', 'CA-01', 'CA-01', 'posted', '1', '1');"
              "INSERT INTO local_journal_source_references (journal_source_reference_id, tenant_id, entry_id, "
              "source_kind, source_reference, created_at) VALUES ('sr-" + e + "', 't1', '" + e + "', '" + kind +
              "', 'x1', '1')");
  EXPECT_FALSE(posting::realized_cash_expenses_of_year(book.db(), "t1", "fy2025"));
  each_alone(list(book, AccountingMethod::Cash));
}

}  // namespace
}  // namespace vt
