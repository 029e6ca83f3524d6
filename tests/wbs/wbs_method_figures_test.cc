// A WBS payment booked under the income/expense method or into the cash book
// keeps no journal entry; the reports count it all the same: the payment
// account against the invoice's revenue lines, split in proportion.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "wbs_booking_book.h"

namespace vt {
namespace {

using testing::WbsBookingBook;
using Json = nlohmann::ordered_json;

TEST(WbsMethodFigures, APaymentCountsAsRevenueAgainstItsPaymentAccount) {
  for (const auto& [method, account] : std::vector<std::pair<std::string, std::string>>{
           {"income_expense", "a1020"}, {"cash_book", "a1000"}}) {
    SCOPED_TRACE(method);
    WbsBookingBook book(method);
    const std::string sd = book.book_revenue()["salesDocumentId"];
    const std::string paid = book.run("book_local_wbs_payment_direct", book.payment_request(sd, 40'000, account));
    ASSERT_TRUE(paid.starts_with("ok ")) << paid;
    const std::string answer = book.run("get_local_reporting_snapshot", {{"from", "2025-01-01"}, {"to", "2025-12-31"}});
    ASSERT_TRUE(answer.starts_with("ok ")) << answer;
    const Json snapshot = Json::parse(answer.substr(3));
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> moved;
    for (const auto& row : snapshot["accounts"])
      moved[row["accountId"].get<std::string>()] = {row["debitMinor"].get<std::int64_t>(),
                                                    row["creditMinor"].get<std::int64_t>()};
    const std::int64_t opening =
        book.count("SELECT COALESCE(SUM(opening_balance_minor), 0) FROM local_cash_book_opening_balances");
    EXPECT_EQ(moved[account], std::make_pair(std::int64_t{40'000} + opening, std::int64_t{0}));
    EXPECT_EQ(moved["a3000"], std::make_pair(std::int64_t{0}, std::int64_t{24'000}));
    EXPECT_EQ(moved["a3400"], std::make_pair(std::int64_t{0}, std::int64_t{16'000}));
  }
}


// The cash book is kept in date order: a WBS payment dated before its latest
// movement is refused naming that date, with nothing booked, by the direct
// booking and by the finalize of a saved draft alike.
TEST(WbsMethodFigures, ACashBookPaymentBeforeTheLatestMovementNamesItsDate) {
  WbsBookingBook book("cash_book");
  const std::string sd = book.book_revenue()["salesDocumentId"];
  ASSERT_TRUE(book.run("book_local_wbs_payment_direct", book.payment_request(sd, 10'000, "a1000", "2025-05-10"))
                  .starts_with("ok "));
  const std::string refused =
      "err \"Die Kassenbewegung vom 01.04.2025 kann nicht vor der letzten erfassten Kassenbewegung vom 10.05.2025 "
      "erfasst werden. Das Kassenbuch wird in zeitlicher Reihenfolge geführt; bitte ein Datum ab dem 10.05.2025 "
      "wählen.\"";
  EXPECT_EQ(book.run("book_local_wbs_payment_direct", book.payment_request(sd, 5'000, "a1000", "2025-04-01")),
            refused);
  const std::string saved = book.run("save_local_wbs_payment_draft", book.payment_request(sd, 5'000, "a1000", "2025-04-01"));
  ASSERT_TRUE(saved.starts_with("ok ")) << saved;
  const std::string draft = Json::parse(saved.substr(3))["paymentDraftId"];
  EXPECT_EQ(book.run("finalize_local_wbs_payment_draft", {{"paymentDraftId", draft}}), refused);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_cash_book_method_records"), 1);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_wbs_payments"), 1);
}

}  // namespace
}  // namespace vt
