// A WBS cash receipt joins the cash book on any date of its open year like
// every other movement, also before the latest one, inside its caller's
// transaction; and the texts in which the cash book names amounts and dates.
#include <gtest/gtest.h>

#include <limits>

#include "fixtures/cash_book.h"
#include "phase6_cash_book/cash_book_order.h"
#include "phase6_cash_book/wbs_cash_receipt.h"
#include "shared/sqlite.h"

namespace vt {
namespace {

using testing::CashBook;

const AccountingMethodContext kMethod{"t1", "fy2025", kAccountingProfileVersion, AccountingMethod::CashBook};
const AccessContext kBooker{"t1", "user-1", {"read", "book"}};

TEST(CashBookWbsReceiptOrder, ABackDatedReceiptIsRecordedWithTheCashOnHand) {
  CashBook book;
  book.opening_balance(10000);
  book.movement({.movement_id = "m1", .amount_minor = 500, .balance_after_minor = 9500, .source_record_id = "d-x",
                 .occurred_on = "2025-05-15"});
  {
    auto tx = sql::Transaction::begin(book.db(), sql::Transaction::Mode::Deferred);
    ASSERT_TRUE(tx);
    auto earlier = record_wbs_cash_receipt(book.db(), kBooker, kMethod, "a1000", "wbs-doc", "wbs-pay-1", "2025-05-14", 700);
    ASSERT_TRUE(earlier) << cash_book_error_text(earlier.error());
    EXPECT_EQ(earlier->occurred_on, "2025-05-14");
    EXPECT_EQ(earlier->balance_after_minor, 10200);
    // Outside the year it is still refused, with the WBS booking's own kind.
    auto outside = record_wbs_cash_receipt(book.db(), kBooker, kMethod, "a1000", "wbs-doc", "wbs-pay-2", "2026-01-01", 700);
    ASSERT_FALSE(outside);
    EXPECT_EQ(wbs_cash_receipt_accounting_error(outside.error()), AccountingError::FiscalYearAssignmentRequired);
    ASSERT_TRUE(tx->commit());
  }
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_cash_book_method_records WHERE reference_case_id = 'WBS-CB-01'"), 1);
}

TEST(CashBookWbsReceiptOrder, TheTextsOfAmountsAndDates) {
  EXPECT_EQ(cash_book_chf_text(0), "CHF 0.00");
  EXPECT_EQ(cash_book_chf_text(4280), "CHF 42.80");
  EXPECT_EQ(cash_book_chf_text(123456789), "CHF 1\u2019234\u2019567.89");
  EXPECT_EQ(cash_book_chf_text(-62050), "CHF -620.50");
  EXPECT_EQ(cash_book_chf_text(std::numeric_limits<std::int64_t>::min()), "CHF -92\u2019233\u2019720\u2019368\u2019547\u2019758.08");
  EXPECT_EQ(cash_book_date_text("2026-04-02"), "02.04.2026");
  EXPECT_EQ(cash_book_date_text("02.04.2026"), "02.04.2026");
}

}  // namespace
}  // namespace vt
