// A WBS payment booked under the income/expense method or into the cash book
// keeps no journal entry; the reports count it all the same: the payment
// account against the invoice's revenue lines, split in proportion.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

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


// A WBS cash payment draft of 25.06 is booked after a cash expense of
// 01.07: the cash book takes any date of its open year and lists the
// receipt by its date, the cash after each row in that order.
TEST(WbsMethodFigures, ACashBookPaymentDraftIsBookedAfterALaterCashExpense) {
  WbsBookingBook book("cash_book");
  book.exec("UPDATE local_cash_book_opening_balances SET opening_balance_minor = 10000");
  const std::string sd = book.book_revenue()["salesDocumentId"];
  const Json draft = book.ok("save_local_wbs_payment_draft", book.payment_request(sd, 5'000, "a1000", "2025-06-25"));
  const Json expense = book.ok("create_local_cash_book_expense_draft",
                               {{"supplierId", "s1"}, {"receiptReference", "Q-1"}, {"occurredOn", "2025-07-01"},
                                {"description", "Papier"}, {"amountMinor", 2'000}, {"categoryAccountId", "a6000"}});
  book.ok("finalize_local_cash_book_expense", {{"documentId", expense["documentId"]}});
  const Json paid = book.ok("finalize_local_wbs_payment_draft", {{"paymentDraftId", draft["paymentDraftId"]}});
  EXPECT_EQ(paid["remainingAmountCents"], 95'000);
  // A direct booking dated before both takes its date as well.
  book.ok("book_local_wbs_payment_direct", book.payment_request(sd, 1'000, "a1000", "2025-04-01"));
  const std::string view = book.run("get_local_cash_book_movement_view_model");
  ASSERT_TRUE(view.starts_with("ok ")) << view;
  std::vector<std::string> rows;
  const Json model = Json::parse(view.substr(3));
  for (const Json& row : model["movements"])
    rows.push_back(row["occurredOn"].get<std::string>() + " " + std::to_string(row["balanceAfterMinor"].get<std::int64_t>()));
  EXPECT_EQ(rows, (std::vector<std::string>{"2025-04-01 11000", "2025-06-25 16000", "2025-07-01 14000"}));
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_wbs_payment_drafts WHERE draft_status = 'draft'"), 0);
}

}  // namespace
}  // namespace vt
