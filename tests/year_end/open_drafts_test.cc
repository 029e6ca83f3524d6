// Every draft of the year holds the close back until it is booked or
// deleted: a cash expense the cash book refused for want of cash (it waits
// under "Nicht gebuchte Kassenausgaben"), and a supplier invoice written and
// not yet booked. The check counts each under the drafts, the case list
// names it with its document, and once deleted the year closes. Through
// vantorine-headless.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "fixtures/cash_book.h"
#include "fixtures/headless_app.h"
#include "method_book.h"
#include "phase6_cash_book/cash_book_calls.h"

namespace vt {
namespace {

using namespace testing::method_book;
using Json = nlohmann::ordered_json;

// The drafts check's count and the case list's drafts, "description
// reference date amount documentId".
std::string drafts(Headless& app) {
  const Json preflight = app.call("get_local_year_end_preflight", request({{"fiscalYearId", "fy2025"}}));
  if (!preflight.contains("ok")) return preflight.dump();
  std::string text;
  for (const auto& check : preflight["ok"]["checks"])
    if (check["code"] == "payment_drafts") text = std::to_string(check["count"].get<std::int64_t>());
  text += preflight["ok"]["canClose"].get<bool>() ? " can close" : " blocked";
  const Json cases = app.call("get_local_year_end_preflight_cases", testing::method_book::request({{"fiscalYearId", "fy2025"}}));
  if (!cases.contains("ok")) return cases.dump();
  for (const auto& found : cases["ok"]) {
    if (found["code"] != "payment_drafts") continue;
    text += " | " + found["sourceKind"].get<std::string>() + " " + found["description"].get<std::string>() + " " +
            found["reference"].get<std::string>() + " " + found["date"].get<std::string>() + " " +
            found["amountMinor"].dump() + " " +
            (found["documentId"] == found["sourceId"] ? "own document" : found["documentId"].dump());
  }
  return text;
}

TEST(YearEndOpenDrafts, ACashExpenseRefusedForWantOfCashHoldsTheCloseUntilDeleted) {
  using namespace testing::cash_calls;
  testing::CashBook book;
  ready_for_close(book);
  book.close();
  Headless app(book.home());
  review_workpaper(app);
  ASSERT_TRUE(app.call("set_local_cash_book_opening_balance", opening(10000)).contains("ok"));
  EXPECT_EQ(drafts(app), "0 can close");

  const Json drafted = app.call("create_local_cash_book_expense_draft", draft(11240, "Q-7", "2025-05-04", "Drucker"));
  ASSERT_TRUE(drafted.contains("ok")) << drafted.dump();
  const std::string document = drafted["ok"]["documentId"];
  // More than the cash box holds: the cash book refuses it, the draft stays.
  EXPECT_EQ(err(app.call("finalize_local_cash_book_expense", finalize(document))), negative(11240, 10000));
  EXPECT_EQ(drafts(app), "1 blocked | creditor_draft Nicht gebuchte Kassenausgabe Q-7 2025-05-04 11240 own document");
  EXPECT_EQ(app.call("get_local_year_end_preflight_cases", testing::method_book::request({{"fiscalYearId", "fy2025"}}))["ok"][0]["sourceId"],
            document);

  const Json deleted = app.call("delete_local_creditor_draft", testing::method_book::request({{"documentId", document}}));
  ASSERT_TRUE(deleted.contains("ok")) << deleted.dump();
  EXPECT_EQ(drafts(app), "0 can close");
  EXPECT_EQ(app.finish(), 0);
}

}  // namespace
}  // namespace vt
