// A WBS cash receipt joins the cash book in date order like every other
// movement: dated before the latest movement it is refused, naming that
// date, and leaves nothing in the caller's transaction; the same day is in
// order.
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

TEST(CashBookWbsReceiptOrder, ABackDatedReceiptIsRefusedNamingTheLatestDate) {
  CashBook book;
  book.opening_balance(10000);
  book.movement({.movement_id = "m1", .amount_minor = 500, .balance_after_minor = 9500, .source_record_id = "d-x",
                 .occurred_on = "2025-05-15"});
  {
    auto tx = sql::Transaction::begin(book.db(), sql::Transaction::Mode::Deferred);
    ASSERT_TRUE(tx);
    auto refused = record_wbs_cash_receipt(book.db(), kBooker, kMethod, "a1000", "wbs-doc", "wbs-pay-1", "2025-05-14", 700);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, CashBookErrorKind::Refused);
    EXPECT_EQ(cash_book_error_text(refused.error()),
              "Die Kassenbewegung vom 14.05.2025 kann nicht vor der letzten erfassten Kassenbewegung vom 15.05.2025 "
              "erfasst werden. Das Kassenbuch wird in zeitlicher Reihenfolge geführt; bitte ein Datum ab dem "
              "15.05.2025 wählen.");
    // The WBS booking answers with its own refusal kind and rolls back.
    EXPECT_EQ(wbs_cash_receipt_accounting_error(refused.error()), AccountingError::InvalidDoubleEntry);
    EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_cash_book_method_records"), 1);
    auto same_day = record_wbs_cash_receipt(book.db(), kBooker, kMethod, "a1000", "wbs-doc", "wbs-pay-2", "2025-05-15", 700);
    ASSERT_TRUE(same_day) << cash_book_error_text(same_day.error());
    EXPECT_EQ(same_day->balance_after_minor, 10200);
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
