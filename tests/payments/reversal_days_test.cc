// A supplier payment is reversed in its own fiscal year, its counter-entry
// dated today held between the payment's booking and the year's end; the
// payment's year decides the method, whichever year is active.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/payment_book.h"
#include "fixtures/reversal_days.h"
#include "payments/payment_reversals.h"

namespace vt {
namespace {

using testing::PaymentBook;

TEST(SupplierPaymentReversal, DatedTodayWithinThePaymentsYear) {
  for (const auto& c : testing::kReversalDayCases) {
    SCOPED_TRACE(c.name);
    PaymentBook book;
    book.invoice("d1");
    book.payment({.payment_id = "p1", .amount_minor = 4000, .status = "posted"});  // of 2025-05-10
    book.allocate("al1", "p1", "oi-d1", 4000);
    book.journal_payment("p1");
    testing::arrange_reversal_years(book, c);
    testing::ClockAt clock(c.today);
    auto reversed = route_supplier_payment_reversal(book.db(), {"t1", "user-1", {"read", "book"}}, "p1", "Fehler");
    if (!c.expected) {
      ASSERT_FALSE(reversed.has_value());
      EXPECT_EQ(reversed.error().text, "Das aktive Geschäftsjahr ist für diese Aktion geschlossen.");
      EXPECT_EQ(book.text("SELECT posting_status FROM local_payments WHERE payment_id = 'p1'"), "posted");
      continue;
    }
    ASSERT_TRUE(reversed.has_value()) << reversed.error().text;
    EXPECT_EQ(book.text("SELECT booked_on || ' ' || fiscal_year_id FROM local_accounting_journal_entries WHERE "
                        "reversal_of_id = 'e-p1'"),
              testing::expected_reversal_date(c, "2025-05-10") + " fy2025");
    EXPECT_EQ(book.text("SELECT posting_status FROM local_payments WHERE payment_id = 'p1'"), "reversed");
  }
}

}  // namespace
}  // namespace vt
