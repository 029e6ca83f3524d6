// A year whose closing or opening entry would carry a line beyond the bound
// of an amount (10^15 minor units): the preview and the close refuse it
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

TEST(CloseAmountBound, ARevenuePastTheBoundIsRefusedByThePreviewAndTheCloseAlike) {
  CloseBook book;
  // Two revenues within the bound each, 12'000'000'000'000.00 together.
  book.post("r1", {{"a1020", kSix, 0}, {"a3400", 0, kSix}});
  book.post("r2", {{"a1020", kSix, 0}, {"a3400", 0, kSix}});
  book.sign_in({"read", "book", "review", "close"});
  book.close();
  {
    Headless app(book.home());
    const Json preflight = app.call("get_local_year_end_preflight", {{"request", Json::array({"fy1"})}});
    ASSERT_TRUE(preflight.contains("ok")) << preflight.dump();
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
  const Json preview = app.call("get_local_year_end_close_preview", close_request());
  ASSERT_TRUE(preview.contains("ok")) << preview.dump();
  EXPECT_EQ(preview["ok"]["resultMinor"], 600'000'000'000'000);
  const Json started = app.call("start_local_year_end_close", close_request());
  EXPECT_TRUE(started.contains("ok")) << started.dump();
  EXPECT_EQ(app.finish(), 0);
}

}  // namespace
}  // namespace vt
