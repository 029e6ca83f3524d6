// The dashboard's three commands through the dispatcher: their argument
// readers, the workspace access they need, and their answers' JSON.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixtures/command_harness.h"
#include "fixtures/login_tokens.h"
#include "reporting/dashboard_commands.h"
#include "reporting_book.h"

namespace vt {
namespace {

using testing::ReportingBook;

class DashboardCommands : public ::testing::Test {
 protected:
  void start(const std::vector<std::string>& permissions = {"read", "book"}) {
    book_.entry({.booked_on = "2025-03-03", .lines = {{"a1020", 50000, 0}, {"a3000", 0, 50000}}, .id = "x1"});
    book_.entry({.booked_on = "2025-03-04", .lines = {{"a6000", 12000, 0}, {"a1020", 0, 12000}}, .id = "x2"});
    book_.sign_in(permissions);
    register_dashboard_commands(registry_);
    app_ = std::make_unique<testing::CommandHarness>(std::move(book_.store()), registry_);
  }
  void sign_in_again(const std::vector<std::string>& permissions, const std::string& user = "user-1") {
    auto store = app_->state().store.lock();
    ASSERT_TRUE(store);
    testing::sign_in(**store, "t1", "bookkeeper", permissions, user);
  }
  std::string save(const std::string& input) { return app_->run("save_local_dashboard_preferences", R"({"input":)" + input + "}"); }
  std::string stored() {
    return app_->text("SELECT COALESCE(group_concat(widget_id || ':' || visible || ',' || position || ',' || size || ',' || "
                      "COALESCE(period, 'null'), ' | '), '') FROM (SELECT * FROM local_dashboard_widget_preferences "
                      "ORDER BY user_id, widget_id)");
  }

  ReportingBook book_;
  CommandRegistry registry_;
  std::unique_ptr<testing::CommandHarness> app_;
};

bool invalid_args(const std::string& answer, const std::string& key, const std::string& command) {
  return answer.starts_with("err \"invalid args `" + key + "` for command `" + command + "`");
}

TEST_F(DashboardCommands, TheDashboardReadsYearThenMonthBeforeTheBody) {
  start({});  // a body that ran would refuse with the access text
  const std::string c = "get_local_accounting_dashboard";
  struct Case {
    const char* args;
    const char* refused_key;
  } cases[] = {
      {R"({})", "year"},
      {R"({"month":3})", "year"},
      {R"({"year":2025.5,"month":300})", "year"},
      {R"({"year":2025})", "month"},
      {R"({"year":2147483648,"month":3})", "year"},
      {R"({"year":-2147483649,"month":3})", "year"},
      {R"({"year":"2025","month":3})", "year"},
      {R"({"year":null,"month":3})", "year"},
      {R"({"year":2025,"month":256})", "month"},
      {R"({"year":2025,"month":-1})", "month"},
      {R"({"year":2025,"month":1.5})", "month"},
      {R"({"year":2025,"month":3.0})", "month"},
      {R"({"year":2025,"month":null})", "month"},
      {R"({"year":2025,"month":"3"})", "month"},
  };
  for (const auto& k : cases) {
    const std::string answer = app_->run(c, k.args);
    EXPECT_TRUE(invalid_args(answer, k.refused_key, c)) << k.args << ": " << answer;
  }
  EXPECT_EQ(app_->run(c, R"({"year":-2147483648,"month":13})"), R"(err "Für diesen Mandanten fehlt die Leseberechtigung.")");
  sign_in_again({"read"});
  EXPECT_EQ(app_->run(c, R"({"year":2025,"month":13})"), R"(err "Dashboard-Monat ist ungültig.")");
  EXPECT_EQ(app_->run(c, R"({"year":2025,"month":0})"), R"(err "Dashboard-Monat ist ungültig.")");
}

TEST_F(DashboardCommands, TheDashboardAnswersItsKeysInOrder) {
  start({"review"});  // review alone reads the dashboard
  const std::string answer = app_->run("get_local_accounting_dashboard", R"({"year":1990,"month":3})");
  ASSERT_TRUE(answer.starts_with(
      R"(ok {"year":2025,"currentMonth":{"revenueMinor":50000,"expenseMinor":12000,"resultMinor":38000,"entryCount":2},)"
      R"("currentYear":{"revenueMinor":50000,"expenseMinor":12000,"resultMinor":38000,"entryCount":2},)"
      R"("months":[{"month":1,"revenueMinor":0,"expenseMinor":0,"resultMinor":0,"entryCount":0},)"))
      << answer;
  EXPECT_NE(answer.find(R"({"month":3,"revenueMinor":50000,"expenseMinor":12000,"resultMinor":38000,"entryCount":2},)"),
            std::string::npos);
  EXPECT_NE(answer.find(R"({"month":12,"revenueMinor":0,"expenseMinor":0,"resultMinor":0,"entryCount":0}],)"
                        R"("openDraftCount":0,"recentEntries":[{"id":"x2","fiscalYearId":"fy2025",)"),
            std::string::npos);
  EXPECT_TRUE(answer.ends_with(R"(],"expenseStructure":[{"accountId":"a6000","accountNumber":"6000","accountName":"Miete",)"
                               R"("amountMinor":12000}],"statusCounts":{"draftCount":0,"postedCount":2,"reversedCount":0},)"
                               R"("hasNoPostedEntries":false})"))
      << answer;
}

TEST_F(DashboardCommands, EveryCommandNeedsReadOrReviewAndTheSaveReadItself) {
  start({"book", "close"});
  const std::string refused = R"(err "Für diesen Mandanten fehlt die Leseberechtigung.")";
  EXPECT_EQ(app_->run("get_local_accounting_dashboard", R"({"year":2025,"month":3})"), refused);
  EXPECT_EQ(app_->run("get_local_dashboard_preferences"), refused);
  EXPECT_EQ(save(R"({"preferences":[]})"), refused);
  // A reviewer sees the dashboard and a layout but cannot save one.
  sign_in_again({"review"});
  EXPECT_TRUE(app_->run("get_local_accounting_dashboard", R"({"year":2025,"month":3})").starts_with("ok {"));
  EXPECT_EQ(app_->run("get_local_dashboard_preferences"), "ok []");
  EXPECT_EQ(save(R"({"preferences":[["w",true,1,"wide",null]]})"),
            R"(err "Für diese Buchhaltungsaktion fehlt die erforderliche Berechtigung.")");
  EXPECT_EQ(stored(), "");
  sign_in_again({"read"});
  EXPECT_EQ(save(R"({"preferences":[["w",true,1,"wide",null]]})"), "ok null");
  EXPECT_EQ(app_->run("get_local_dashboard_preferences"),
            R"(ok [{"widgetId":"w","visible":true,"position":1,"size":"wide","period":null}])");
  // Another user of the tenant has a set of their own.
  sign_in_again({"read"}, "user-2");
  EXPECT_EQ(app_->run("get_local_dashboard_preferences"), "ok []");
  {
    auto store = app_->state().store.lock();
    ASSERT_TRUE((*store)->db.exec("DELETE FROM desktop_authorization"));
  }
  EXPECT_EQ(app_->run("get_local_dashboard_preferences"),
            R"(err "Für die lokale Buchhaltung ist eine frühere Desktop-Anmeldung erforderlich.")");
}

TEST_F(DashboardCommands, ThePreferenceInputIsReadLeniently) {
  start();
  const std::string c = "save_local_dashboard_preferences";
  struct Case {
    const char* input;
    const char* stored;  // nullptr: refused by the reader
  } cases[] = {
      {R"({"preferences":[]})", ""},
      {R"([[]])", ""},
      {R"({"preferences":[],"layout":"x"})", ""},
      {R"({"preferences":[{"widgetId":"a","visible":false,"position":2,"size":"small"}]})", "a:0,2,small,null"},
      {R"({"preferences":[{"widgetId":"a","visible":true,"position":2,"size":"small","period":null,"extra":[1]}]})",
       "a:1,2,small,null"},
      {R"([[["b",true,100,"medium","year"]]])", "b:1,100,medium,year"},
      {R"({"preferences":[["b",true,100,"medium","year"],{"widgetId":"c","visible":true,"position":0,"size":"wide","period":"month"}]})",
       "b:1,100,medium,year | c:1,0,wide,month"},
      {R"([])", nullptr},
      {R"([[],[]])", nullptr},
      {R"({})", nullptr},
      {R"({"preferences":{}})", nullptr},
      {R"({"preferences":null})", nullptr},
      {R"({"preferences":[],"preferences":[]})", nullptr},
      {R"({"preferences":[{"widgetId":"a","visible":true,"position":2}]})", nullptr},
      {R"({"preferences":[{"widgetId":"a","visible":1,"position":2,"size":"small"}]})", nullptr},
      {R"({"preferences":[{"widgetId":"a","visible":true,"position":2.0,"size":"small"}]})", nullptr},
      {R"({"preferences":[{"widgetId":"a","visible":true,"position":9223372036854775808,"size":"small"}]})", nullptr},
      {R"({"preferences":[{"widgetId":"a","visible":true,"position":2,"size":"small","period":5}]})", nullptr},
      {R"({"preferences":[["b",true,100,"medium"]]})", nullptr},
      {R"({"preferences":[["b",true,100,"medium",null,1]]})", nullptr},
      {R"("preferences")", nullptr},
  };
  for (const auto& k : cases) {
    ASSERT_EQ(save(R"({"preferences":[["z",true,1,"wide",null]]})"), "ok null");
    const std::string answer = save(k.input);
    if (k.stored) {
      EXPECT_EQ(answer, "ok null") << k.input;
      EXPECT_EQ(stored(), k.stored) << k.input;
    } else {
      EXPECT_TRUE(invalid_args(answer, "input", c)) << k.input << ": " << answer;
      EXPECT_EQ(stored(), "z:1,1,wide,null") << k.input;
    }
  }
  // Negative positions pass the reader and are refused by the checks.
  EXPECT_EQ(save(R"([[["b",true,-1,"medium",null]]])"), R"(err "Dashboard-Konfiguration ist ungültig.")");
  EXPECT_TRUE(invalid_args(app_->run(c, "{}"), "input", c));
}

// What the readers accept they write back in the object form, which reads
// again to the same record.
TEST(DashboardArguments, AcceptedArgumentsAreWrittenBackAndReadAgainUnchanged) {
  CommandRegistry registry;
  register_dashboard_commands(registry);
  const std::vector<std::pair<std::string, std::string>> calls = {
      {"get_local_accounting_dashboard", R"({"month":13,"year":-2147483648})"},
      {"save_local_dashboard_preferences", R"({"input":[[["w",true,0,"wide",null],{"size":"x","position":-1,"visible":false,"widgetId":" ","z":1}]]})"},
  };
  const std::vector<std::string> written = {
      R"({"year":-2147483648,"month":13})",
      R"({"input":{"preferences":[{"widgetId":"w","visible":true,"position":0,"size":"wide","period":null},)"
      R"({"widgetId":" ","visible":false,"position":-1,"size":"x","period":null}]}})",
  };
  for (std::size_t i = 0; i < calls.size(); ++i) {
    auto first = testing::decode_arguments(registry, calls[i].first, calls[i].second);
    ASSERT_TRUE(first) << calls[i].first << ": " << first.error().dump();
    EXPECT_EQ(first->dump(), written[i]);
    auto again = testing::decode_arguments(registry, calls[i].first, first->dump());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->dump(), written[i]);
  }
}

}  // namespace
}  // namespace vt
