// The cash book of a closed year, read through vantorine-headless with the
// year's expense documents: its movements with their balances as they
// stand, none reversible and nothing to refund; a year on another method has
// none; the read writes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cash_book_calls.h"
#include "fixtures/book_rows.h"
#include "fixtures/cash_book.h"
#include "fixtures/headless_app.h"

namespace vt {
namespace {

using testing::CashBook;
using testing::Headless;
using namespace testing::cash_calls;

constexpr const char* kDocuments = "get_local_fiscal_year_expense_documents";
constexpr const char* kDraft = "create_local_cash_book_expense_draft";
constexpr const char* kFinalize = "finalize_local_cash_book_expense";
constexpr const char* kRefund = "record_local_cash_book_refund";
constexpr const char* kReverse = "reverse_local_cash_book_movement";
constexpr const char* kClosed = "Das Geschäftsjahr ist geschlossen.";
constexpr const char* kAlreadyReversed = "Die Kassenbewegung wurde bereits storniert.";

std::string recorded(const Json& answer) {
  EXPECT_TRUE(answer.contains("ok")) << answer.dump();
  return answer.value("ok", Json::object()).value("movementId", "");
}

std::string spend(Headless& app, std::int64_t amount, const std::string& date, const std::string& text) {
  const Json draft_answer = app.call(kDraft, draft(amount, nullptr, date, text));
  EXPECT_TRUE(draft_answer.contains("ok")) << draft_answer.dump();
  return recorded(app.call(kFinalize, finalize(draft_answer.value("ok", Json::object()).value("documentId", ""))));
}

Json year(const std::string& id) { return request({{"fiscalYearId", id}}); }

// Every value of every table, to see that a read left the store as it was.
std::string store_rows(CashBook& book) {
  book.reopen();
  std::vector<std::string> names;
  {
    auto tables = book.db().prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    if (!tables) return "<no tables>";
    while (true) {
      auto more = tables->step();
      if (!more || !*more) break;
      names.push_back(tables->text(0));
    }
  }
  std::string all;
  for (const auto& name : names) {
    // Table names come from the schema itself, never from input.
    auto rows = book.db().prepare("SELECT * FROM \"" + name + "\"");
    if (!rows) return "<unreadable " + name + ">";
    all += name + "\n";
    while (true) {
      auto more = rows->step();
      if (!more || !*more) break;
      for (int col = 0; col < rows->column_count(); ++col)
        all += (rows->is_null(col) ? std::string("NULL") : rows->text(col)) + "|";
      all += "\n";
    }
  }
  book.close();
  return all;
}

TEST(ClosedYearCashBook, ListedAsItStandsWithNothingToReverseOrRefund) {
  CashBook book;
  // Reversals are dated today: the year reaches past it.
  book.exec("UPDATE local_tenant_fiscal_years SET ends_on = '2099-12-31'");
  book.opening_balance(125000);
  book.sign_in({"read", "book", "review"});
  book.close();
  {
    Headless app(book.home());
    const std::string paper = spend(app, 4280, "2025-03-10", "Papier");
    EXPECT_FALSE(recorded(app.call(kRefund, refund(paper, 1000, nullptr, "2025-03-20"))).empty());
    const std::string toner = spend(app, 700, "2025-04-01", "Toner");
    EXPECT_FALSE(recorded(app.call(kReverse, reverse(toner, "Doppelt erfasst"))).empty());
    EXPECT_EQ(app.finish(), 0);
  }
  // The year closed, 2026 the working year; the reader may only read.
  book.reopen();
  book.set_year_status("closed");
  ASSERT_TRUE(testing::rows::insert_fiscal_year(book.db(), {"fy2026", "t1", "2100-01-01", "2100-12-31"}));
  ASSERT_TRUE(testing::rows::activate_fiscal_year(book.db(), "t1", "fy2026"));
  book.sign_in({"read"});
  book.close();
  const std::string before = store_rows(book);
  {
    Headless app(book.home());
    const Json answer = app.call(kDocuments, year("fy2025"));
    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    const Json& documents = answer["ok"];
    EXPECT_EQ(documents["status"], "closed");
    const Json& cash = documents["cashBook"];
    ASSERT_TRUE(cash.is_object()) << documents.dump();
    std::vector<std::string> keys;
    for (const auto& [key, value] : cash.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"cashAccountLabel", "balanceMinor", "openingBalanceConfigured",
                                              "movements", "refundCandidates"}));
    EXPECT_EQ(cash["cashAccountLabel"], "1000 – Kasse");
    EXPECT_EQ(cash["openingBalanceConfigured"], true);
    EXPECT_EQ(cash["balanceMinor"], 125000 - 4280 + 1000 - 700 + 700);
    EXPECT_TRUE(cash["refundCandidates"].empty()) << cash.dump();

    struct Expected {
      std::string description;
      std::string direction;
      std::int64_t amount;
      std::int64_t balance;
      std::string status;
      std::string reason;
    };
    const std::vector<Expected> expected{
        {"Papier", "out", 4280, 120720, "erfasst", kClosed},
        {"Bar-Rückerstattung zu Papier", "in", 1000, 121720, "erfasst", kClosed},
        {"Toner", "out", 700, 121020, "storniert", kAlreadyReversed},
        {"Storno zu Toner", "in", 700, 121720, "erfasst", kClosed},
    };
    ASSERT_EQ(cash["movements"].size(), expected.size()) << cash.dump();
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(i);
      const Json& row = cash["movements"][i];
      EXPECT_EQ(row["description"], expected[i].description);
      EXPECT_EQ(row["direction"], expected[i].direction);
      EXPECT_EQ(row["amountMinor"], expected[i].amount);
      EXPECT_EQ(row["balanceAfterMinor"], expected[i].balance);
      EXPECT_EQ(row["status"], expected[i].status);
      EXPECT_EQ(row["canReverse"], false);
      EXPECT_EQ(row["reversalBlockReason"], expected[i].reason);
    }
    // The closed year's movement stays closed to the reversal.
    EXPECT_TRUE(app.call(kReverse, reverse(cash["movements"][0]["movementId"].get<std::string>(), "Nachtrag"))
                    .contains("err"));
    EXPECT_EQ(app.finish(), 0);
  }
  EXPECT_EQ(store_rows(book), before);

  // A year kept on another method has no cash book in its read.
  book.reopen();
  book.exec("UPDATE local_accounting_profiles SET accounting_method = 'accrual' WHERE fiscal_year_id = 'fy2025'");
  book.close();
  {
    Headless app(book.home());
    const Json answer = app.call(kDocuments, year("fy2025"));
    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    EXPECT_TRUE(answer["ok"]["cashBook"].is_null()) << answer.dump();
    EXPECT_EQ(app.finish(), 0);
  }
}

}  // namespace
}  // namespace vt
