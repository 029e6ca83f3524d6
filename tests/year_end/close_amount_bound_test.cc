// A year whose closing or opening entry would carry a line beyond the bound
// of an amount (10^15 minor units): the check says so first, listing the
// accounts and the result beyond it; the preview and the close refuse it
// alike, naming the amount, and write nothing; once the year's figures are
// back within the bound, it closes. Through vantorine-headless.
#include <gtest/gtest.h>

#include <string>

#include "close_book.h"
#include "fixtures/headless_app.h"
#include "fixtures/store_fixture.h"

namespace vt {
namespace {

using testing::CloseBook;
using testing::Headless;
using testing::Json;

constexpr const char* kTooLarge = "Buchungsbetrag ist zu gross.";
constexpr std::int64_t kSix = 600'000'000'000'000;

std::string err(const Json& answer) {
  return answer.contains("err") && answer["err"].is_string() ? answer["err"].get<std::string>() : answer.dump();
}

Json close_request() { return {{"request", {{"fiscalYearId", "fy1"}, {"closingAccountId", "a2800"}}}}; }

// The check's count of amounts beyond the bound (0 when it is not listed),
// canClose, and its cases as "kind reference amount".
std::string bound_check(Headless& app) {
  const Json preflight = app.call("get_local_year_end_preflight", {{"request", Json::array({"fy1"})}});
  if (!preflight.contains("ok")) return preflight.dump();
  std::int64_t count = 0;
  for (const auto& check : preflight["ok"]["checks"])
    if (check["code"] == "closing_amount_bound") {
      EXPECT_EQ(check["severity"], "blocking");
      EXPECT_EQ(check["actionKey"], "open_journal");
      count = check["count"].get<std::int64_t>();
    }
  std::string text = std::to_string(count) + (preflight["ok"]["canClose"].get<bool>() ? " can close" : " blocked");
  const Json cases = app.call("get_local_year_end_preflight_cases", {{"request", Json::array({"fy1"})}});
  if (!cases.contains("ok")) return cases.dump();
  for (const auto& found : cases["ok"])
    if (found["code"] == "closing_amount_bound")
      text += " | " + found["sourceKind"].get<std::string>() + " " +
              (found["reference"].is_null() ? std::string("-") : found["reference"].get<std::string>()) + " " +
              found["amountMinor"].dump();
  return text;
}

TEST(CloseAmountBound, ARevenuePastTheBoundIsRefusedByThePreviewAndTheCloseAlike) {
  CloseBook book;
  // Two revenues within the bound each, 12'000'000'000'000.00 together.
  book.post("r1", {{"a1020", kSix, 0}, {"a3400", 0, kSix}});
  book.post("r2", {{"a1020", kSix, 0}, {"a3400", 0, kSix}});
  book.sign_in({"read", "book", "review", "close"});
  book.close();
  {
    Headless app(book.home());
    EXPECT_EQ(bound_check(app),
              "3 blocked | account 1020 Konto 1020 1200000000000000 | account 3400 Ertrag -1200000000000000 | "
              "year_result - 1200000000000000");
    EXPECT_EQ(err(app.call("get_local_year_end_close_preview", close_request())), kTooLarge);
    EXPECT_EQ(err(app.call("start_local_year_end_close", close_request())), kTooLarge);
    EXPECT_EQ(app.finish(), 0);
  }
  {
    auto store = testing::written_headless_store(book.home());
    EXPECT_EQ(sql::query_int64(store.db, "SELECT COUNT(*) FROM local_year_end_close_runs").value_or(-1), 0);
    EXPECT_EQ(sql::query_text(store.db, "SELECT status FROM local_tenant_fiscal_years WHERE fiscal_year_id = 'fy1'")
                  .value_or(""),
              "open");
  }
  // An expense brings the result within the bound; the revenue's closing
  // line and the bank's opening line are still past it.
  book.reopen();
  book.post("x1", {{"a6000", 300'000'000'000'000, 0}, {"a2850", 0, 300'000'000'000'000}});
  book.close();
  {
    Headless app(book.home());
    EXPECT_EQ(bound_check(app),
              "2 blocked | account 1020 Konto 1020 1200000000000000 | account 3400 Ertrag -1200000000000000");
    EXPECT_EQ(err(app.call("get_local_year_end_close_preview", close_request())), kTooLarge);
    EXPECT_EQ(err(app.call("start_local_year_end_close", close_request())), kTooLarge);
    EXPECT_EQ(app.finish(), 0);
  }
  // A revenue corrected: every closing line within the bound, but a deposit
  // leaves the bank past it for the opening entry.
  book.reopen();
  book.post("x2", {{"a3400", 300'000'000'000'000, 0}, {"a2850", 0, 300'000'000'000'000}});
  book.close();
  {
    Headless app(book.home());
    EXPECT_EQ(bound_check(app), "1 blocked | account 1020 Konto 1020 1200000000000000");
    const Json preview = app.call("get_local_year_end_close_preview", close_request());
    EXPECT_EQ(err(preview), kTooLarge);
    EXPECT_EQ(err(app.call("start_local_year_end_close", close_request())), kTooLarge);
    EXPECT_EQ(app.finish(), 0);
  }
  // The deposit paid out again: the year closes.
  book.reopen();
  book.post("x3", {{"a2850", 300'000'000'000'000, 0}, {"a1020", 0, 300'000'000'000'000}});
  book.close();
  Headless app(book.home());
  EXPECT_EQ(bound_check(app), "0 can close");
  const Json preview = app.call("get_local_year_end_close_preview", close_request());
  ASSERT_TRUE(preview.contains("ok")) << preview.dump();
  EXPECT_EQ(preview["ok"]["resultMinor"], 600'000'000'000'000);
  const Json started = app.call("start_local_year_end_close", close_request());
  EXPECT_TRUE(started.contains("ok")) << started.dump();
  EXPECT_EQ(app.finish(), 0);
}

}  // namespace
}  // namespace vt
