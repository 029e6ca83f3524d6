// The opening balance through vantorine-headless: created and updated with
// their audit rows, the settings with their edit rule and texts, the lock by
// any movement of the year, and the requests refused before the body.
#include <gtest/gtest.h>

#include "cash_book_calls.h"
#include "fixtures/book_rows.h"
#include "fixtures/cash_book.h"
#include "fixtures/headless_app.h"

namespace vt {
namespace {

using testing::CashBook;
using testing::Headless;
using namespace testing::cash_calls;

constexpr const char* kSettings = "get_local_cash_book_opening_balance_settings";
constexpr const char* kSet = "set_local_cash_book_opening_balance";

TEST(CashBookOpeningBalance, CreatedThenUpdatedWithTheirAuditRows) {
  CashBook book;
  book.sign_in({"read", "book", "review"});
  book.close();
  {
    Headless app(book.home());
    Json settings = app.call(kSettings);
    ASSERT_TRUE(settings.contains("ok")) << settings.dump() << app.stderr_text();
    EXPECT_EQ(settings["ok"].dump(),
              R"({"cashAccountLabel":"1000 – Kasse","fiscalYearLabel":"2025","openingDate":"2025-01-01",)"
              R"("openingBalanceMinor":null,"canEdit":true,"blockReason":null})");
    EXPECT_EQ(app.call(kSet, opening(25000)).dump(), R"({"id":2,"ok":null})");
    EXPECT_EQ(app.call(kSettings)["ok"]["openingBalanceMinor"], 25000);
    EXPECT_EQ(app.call(kSet, opening(0))["ok"], nullptr);
    // A stored 0 is an opening balance, not none.
    EXPECT_EQ(app.call(kSettings)["ok"]["openingBalanceMinor"], 0);
    EXPECT_EQ(err(app.call(kSet, opening(-1))), kAmbiguous);

    // Only the amount: a date, another key, a repeated key or a float never
    // reach the body.
    const std::string refused = "invalid args `request` for command `set_local_cash_book_opening_balance`: ";
    EXPECT_EQ(err(app.call(kSet, request({{"amountMinor", 5}, {"occurredOn", "2025-02-01"}}))).rfind(refused + "unknown field `occurredOn`", 0), 0u);
    EXPECT_EQ(err(app.call(kSet, request(Json::object()))), refused + "missing field `amountMinor`");
    EXPECT_EQ(err(app.call(kSet, request(Json::array({5, 6})))).rfind(refused + "invalid length 2", 0), 0u);
    EXPECT_EQ(err(app.call(kSet, request({{"amountMinor", 5.0}}))).rfind(refused + "invalid type", 0), 0u);
    Json twice = request({{"amountMinor", 1}});
    using Base = std::vector<std::pair<const std::string, Json>>;
    static_cast<Base&>(*twice["request"].get_ptr<Json::object_t*>()).emplace_back("amountMinor", 2);
    EXPECT_EQ(err(app.call(kSet, twice)), refused + "duplicate field `amountMinor`");
    EXPECT_EQ(app.call(kSet, request(Json::array({700})))["ok"], nullptr);
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  EXPECT_EQ(book.text("SELECT opening_balance_minor || '|' || occurred_on || '|' || created_by FROM "
                      "local_cash_book_opening_balances"),
            "700|2025-01-01|user-1");
  const std::string first = book.text("SELECT occurred_at FROM local_creditor_document_audit_events ORDER BY rowid LIMIT 1");
  EXPECT_EQ(book.text("SELECT created_at FROM local_cash_book_opening_balances"), first);
  EXPECT_EQ(book.text("SELECT group_concat(event_type || '>' || details, '\n') FROM (SELECT * FROM "
                      "local_creditor_document_audit_events WHERE document_id IS NULL AND actor_id = 'user-1' ORDER BY rowid)"),
            "cash_book.opening_balance_created>fiscal_year_id=fy2025;cash_account_id=a1000;opening_date=2025-01-01;"
            "previous_amount_minor=none;new_amount_minor=25000\n"
            "cash_book.opening_balance_updated>fiscal_year_id=fy2025;cash_account_id=a1000;opening_date=2025-01-01;"
            "previous_amount_minor=25000;new_amount_minor=0\n"
            "cash_book.opening_balance_updated>fiscal_year_id=fy2025;cash_account_id=a1000;opening_date=2025-01-01;"
            "previous_amount_minor=0;new_amount_minor=700");
}

TEST(CashBookOpeningBalance, EditRuleTextsAndTheLockByAnyMovementOfTheYear) {
  struct Case {
    const char* name;
    std::vector<std::string> permissions;
    bool stored;
    const char* movement;  // none, "other account", "other year", "reversal"
    bool can_edit;
    Json block_reason;
    std::string set_answer;  // empty: accepted
  };
  const Case cases[] = {
      {"book only", {"read", "book"}, false, nullptr, false,
       "Zum Ändern des Eröffnungsbestands ist ein Review-Recht erforderlich.", kReviewRequired},
      {"another year's movement", {"read", "review"}, true, "other year", true, nullptr, ""},
      {"a movement on another account", {"read", "review"}, true, "other account", false, kLocked, kLocked},
      {"a reversal, without opening balance", {"read", "review"}, false, "reversal", false,
       "Eröffnungsbestand fehlt, kann aber nicht mehr normal gesetzt werden, da bereits definitive "
       "Kassenbewegungen vorhanden sind.",
       kLocked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CashBook book;
    if (c.stored) book.opening_balance(900);
    if (c.movement && std::string(c.movement) == "other year") {
      testing::rows::insert_fiscal_year(book.db(), {"fy2024", "t1", "2024-01-01", "2024-12-31", "closed"});
      book.movement({.movement_id = "old", .fiscal_year = "fy2024"});
    } else if (c.movement && std::string(c.movement) == "other account") {
      book.movement({.movement_id = "m", .account = "a1020"});
    } else if (c.movement) {
      book.movement({.movement_id = "m", .case_id = "CB-09", .direction = "in", .source_kind = "cash_book",
                     .reversal_of = "x"});
    }
    book.sign_in(c.permissions);
    book.close();
    Headless app(book.home());
    const Json settings = app.call(kSettings);
    ASSERT_TRUE(settings.contains("ok")) << settings.dump();
    EXPECT_EQ(settings["ok"]["canEdit"], c.can_edit);
    EXPECT_EQ(settings["ok"]["blockReason"], c.block_reason);
    EXPECT_EQ(settings["ok"]["openingBalanceMinor"], c.stored ? Json(900) : Json(nullptr));
    const Json set = app.call(kSet, opening(100));
    if (c.set_answer.empty()) EXPECT_TRUE(set.contains("ok")) << set.dump();
    else EXPECT_EQ(err(set), c.set_answer);
    EXPECT_EQ(app.finish(), 0);
  }
}

TEST(CashBookOpeningBalance, GuardsOfTheMethodAndTheCashAccount) {
  CashBook book;
  book.sign_in({"read", "review"});
  book.exec("DELETE FROM local_tenant_fiscal_year_account_defaults WHERE default_key = 'cash'");
  book.close();
  {
    Headless app(book.home());
    // The starter set-up gives no cash account: every command answers kind 1.
    EXPECT_EQ(err(app.call(kSettings)), kNotConfigured);
    EXPECT_EQ(err(app.call(kSet, opening(100))), kNotConfigured);
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  book.set_method("accrual");
  book.close();
  {
    Headless app(book.home());
    EXPECT_EQ(err(app.call(kSettings)), "Für das aktive Geschäftsjahr fehlt eine gültige Buchhaltungsprofil-Konfiguration.");
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  book.set_method("cash_book");
  book.sign_in({});
  book.close();
  {
    Headless app(book.home());
    EXPECT_EQ(err(app.call(kSettings)), "Für diese Aktion fehlt die Leseberechtigung.");
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_cash_book_opening_balances"), 0);
}

}  // namespace
}  // namespace vt
