// The users' dashboard layouts: the checks before anything is written, the
// whole-set replace of one user in one tenant, the load order, and a crash
// inside the replace that leaves the previous set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/store.h"
#include "fixtures/crash_harness.h"
#include "reporting/dashboard_preferences.h"
#include "reporting_book.h"
#include "shared/crash_point.h"

namespace vt {
namespace {

using testing::ReportingBook;
using Pref = LocalDashboardWidgetPreference;

AccessContext reader(const std::string& user = "user-1", const std::string& tenant = "t1") {
  return AccessContext{tenant, user, {"read"}};
}

std::string failure(const Outcome<void>& r) { return r ? "ok" : r.error().text; }

Pref pref(std::string id, std::int64_t position = 50, std::string size = "wide", bool visible = true,
          std::optional<std::string> period = std::nullopt) {
  return Pref{std::move(id), visible, position, std::move(size), std::move(period)};
}

// The stored rows of all users and tenants, "tenant/user/widget:visible,position,size,period".
std::string stored(sql::Connection& db) {
  return sql::query_text(db,
                         "SELECT COALESCE(group_concat(r, ' | '), '') FROM (SELECT tenant_id || '/' || user_id || '/' || "
                         "widget_id || ':' || visible || ',' || position || ',' || size || ',' || COALESCE(period, "
                         "'null') AS r FROM local_dashboard_widget_preferences ORDER BY tenant_id, user_id, widget_id)")
      .value_or("<failed>");
}

std::vector<std::string> loaded_ids(sql::Connection& db, const std::string& user = "user-1") {
  auto loaded = reporting::load_dashboard_preferences(db, "t1", user);
  EXPECT_TRUE(loaded) << loaded.error().text;
  std::vector<std::string> out;
  for (const auto& p : loaded.value_or(std::vector<Pref>{})) out.push_back(p.widget_id);
  return out;
}

TEST(DashboardPreferences, EachPreferenceIsCheckedBeforeAnythingIsWritten) {
  ReportingBook book;
  ASSERT_EQ(failure(reporting::replace_dashboard_preferences(book.db(), reader(), {pref("kept", 1)})), "ok");
  const std::string before = stored(book.db());
  const std::string id120(120, 'w');
  struct Case {
    Pref preference;
    bool valid;
  } cases[] = {
      {pref(id120), true},
      {pref(id120 + "w"), false},
      // 120 bytes untrimmed: 118 letters and two spaces.
      {pref(" " + std::string(118, 'w') + " "), true},
      {pref(std::string(40, 'w') + std::string(27, ' ') + "\u00e4\u00e4\u00e4" + std::string(47, 'w')), true},  // 120 bytes
      {pref(""), false},
      {pref("   "), false},
      {pref("\u3000\u2003\t\n"), false},  // ideographic and em spaces, tab, line feed
      {pref("\u200b"), true},             // a zero-width space is no White_Space
      {pref("w", -1), false},
      {pref("w", 0), true},
      {pref("w", 50, "Wide"), false},
      {pref("w", 50, "large"), false},
      {pref("w", 50, ""), false},
      {pref("w", 50, "small"), true},
      {pref("w", 50, "medium"), true},
      {pref("w", 50, "wide", true, "quarter"), true},  // the period is not checked
  };
  for (const auto& c : cases) {
    // The invalid preference comes after a valid one: nothing of the list is written.
    const std::string answer =
        failure(reporting::replace_dashboard_preferences(book.db(), reader(), {pref("first", 1), c.preference}));
    const std::string shown = "'" + c.preference.widget_id + "' " + std::to_string(c.preference.position) + " " +
                              c.preference.size;
    if (c.valid) {
      EXPECT_EQ(answer, "ok") << shown;
    } else {
      EXPECT_EQ(answer, "Dashboard-Konfiguration ist ungültig.") << shown;
      EXPECT_EQ(stored(book.db()), before) << shown;
    }
    ASSERT_EQ(failure(reporting::replace_dashboard_preferences(book.db(), reader(), {pref("kept", 1)})), "ok");
  }
}

TEST(DashboardPreferences, ASaveReplacesTheWholeSetOfOneUserInOneTenantOnly) {
  ReportingBook book;
  book.add_tenant("t2");
  auto& db = book.db();
  ASSERT_EQ(failure(reporting::replace_dashboard_preferences(db, reader("user-2"), {pref("other-user", 3)})), "ok");
  ASSERT_EQ(failure(reporting::replace_dashboard_preferences(db, reader("user-1", "t2"), {pref("other-tenant", 4)})), "ok");
  ASSERT_EQ(failure(reporting::replace_dashboard_preferences(
                db, reader(), {pref("old-a", 1), pref("old-b", 2)})),
            "ok");
  ASSERT_EQ(failure(reporting::replace_dashboard_preferences(
                db, reader(), {pref("  spaced  ", 7, "small", false, "month"), pref("plain", 7, "medium", true)})),
            "ok");
  EXPECT_EQ(stored(db),
            "t1/user-1/  spaced  :0,7,small,month | t1/user-1/plain:1,7,medium,null | t1/user-2/other-user:1,3,wide,null | "
            "t2/user-1/other-tenant:1,4,wide,null");
  auto loaded = reporting::load_dashboard_preferences(db, "t1", "user-1");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded, (std::vector<Pref>{pref("  spaced  ", 7, "small", false, "month"), pref("plain", 7, "medium", true)}));
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_dashboard_widget_preferences WHERE updated_at GLOB '[0-9]*'"), 4);
  // An empty list removes that user's set and nothing else.
  ASSERT_EQ(failure(reporting::replace_dashboard_preferences(db, reader(), {})), "ok");
  EXPECT_EQ(loaded_ids(db), std::vector<std::string>{});
  EXPECT_EQ(stored(db), "t1/user-2/other-user:1,3,wide,null | t2/user-1/other-tenant:1,4,wide,null");
}

TEST(DashboardPreferences, LoadOrdersByPositionThenWidgetIdAndReadsVisibleAsOne) {
  ReportingBook book;
  ASSERT_EQ(failure(reporting::replace_dashboard_preferences(
                book.db(), reader(), {pref("z", 10), pref("b", 5), pref("a", 10), pref("c", 0)})),
            "ok");
  EXPECT_EQ(loaded_ids(book.db()), (std::vector<std::string>{"c", "b", "a", "z"}));
  book.exec("UPDATE local_dashboard_widget_preferences SET visible = 0 WHERE widget_id = 'a'");
  auto loaded = reporting::load_dashboard_preferences(book.db(), "t1", "user-1");
  ASSERT_TRUE(loaded);
  EXPECT_FALSE((*loaded)[2].visible);
  EXPECT_TRUE((*loaded)[3].visible);
}

TEST(DashboardPreferences, ARepeatedWidgetIdFailsOnTheKeyAndChangesNothing) {
  ReportingBook book;
  ASSERT_EQ(failure(reporting::replace_dashboard_preferences(book.db(), reader(), {pref("kept", 1)})), "ok");
  const std::string answer =
      failure(reporting::replace_dashboard_preferences(book.db(), reader(), {pref("x", 1), pref("y", 2), pref("x", 3)}));
  EXPECT_EQ(answer,
            "UNIQUE constraint failed: local_dashboard_widget_preferences.tenant_id, "
            "local_dashboard_widget_preferences.user_id, local_dashboard_widget_preferences.widget_id");
  EXPECT_EQ(stored(book.db()), "t1/user-1/kept:1,1,wide,null");
  EXPECT_FALSE(book.db().in_transaction());
}

TEST(DashboardPreferences, SavingNeedsTheReadPermissionItself) {
  ReportingBook book;
  for (const auto& permissions : std::vector<std::vector<std::string>>{{"review"}, {"book", "review", "close"}, {}}) {
    AccessContext access{"t1", "user-1", {}};
    for (const auto& p : permissions) access.accounting_permissions.insert(p);
    EXPECT_EQ(failure(reporting::replace_dashboard_preferences(book.db(), access, {pref("w")})),
              "Für diese Buchhaltungsaktion fehlt die erforderliche Berechtigung.");
  }
  // The permission comes before the checks of the list.
  EXPECT_EQ(failure(reporting::replace_dashboard_preferences(book.db(), AccessContext{"t1", "user-1", {"review"}},
                                                             {pref("w", -1)})),
            "Für diese Buchhaltungsaktion fehlt die erforderliche Berechtigung.");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_dashboard_widget_preferences"), 0);
}

TEST(DashboardPreferences, ACrashBetweenTheDeleteAndTheCommitLeavesThePreviousSet) {
  ReportingBook book;
  ASSERT_EQ(failure(reporting::replace_dashboard_preferences(book.db(), reader(), {pref("old-a", 1), pref("old-b", 2)})),
            "ok");
  const auto dir = book.store().data_dir;
  book.close();
  const int status = testing::run_until_crash_point("dashboard-preferences-deleted", [&] {
    auto child = open_and_migrate_store(dir);
    if (child) (void)reporting::replace_dashboard_preferences(child->db, reader(), {pref("new", 1)});
  });
  ASSERT_EQ(status, kCrashPointExitStatus);
  auto reopened = open_and_migrate_store(dir);
  ASSERT_TRUE(reopened) << reopened.error().text;
  EXPECT_EQ(loaded_ids(reopened->db), (std::vector<std::string>{"old-a", "old-b"}));
}

}  // namespace
}  // namespace vt
