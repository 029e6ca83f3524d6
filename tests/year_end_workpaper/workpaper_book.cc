#include "workpaper_book.h"

#include <gtest/gtest.h>

#include "fixtures/book_rows.h"
#include "fixtures/login_tokens.h"
#include "fixtures/posting_store.h"
#include "fixtures/store_fixture.h"

namespace vt::testing {

WorkpaperBook::WorkpaperBook() : store_(open_headless_store(home_)) {
  seed_posting_tenant(db(), "accrual");
  rows::insert_fiscal_year(db(), {"fy0", "t1", "2024-01-01", "2024-12-31", "closed"});
  rows::insert_chart_configuration(db(), "t1", "fy0", "cv1");
  const auto add = [&](const char* id, const char* number, const char* name, const char* kind, int active,
                       int bookable, bool charted = true) {
    rows::Account account{.id = id, .tenant_id = "t1", .number = number, .name = name, .kind = kind};
    account.is_active = active;
    account.is_directly_bookable = bookable;
    if (charted) account.chart_version_id = "cv1";
    rows::insert_account(db(), account);
  };
  add("a6800", "6800", "Abschreibungen", "expense", 1, 1);
  add("a2800", "2800", "Eigenkapital", "equity", 1, 1);
  add("a200", "200", "Kurzkonto", "asset", 1, 1);
  add("a2850", "2850", "Reserven", "equity", 1, 0);
  add("a9000", "9000", "Alt", "expense", 0, 1);
  add("a1000", "1000", "Kasse", "asset", 1, 1, false);
}

void WorkpaperBook::reopen() { store_ = open_headless_store(home_); }

void WorkpaperBook::sign_in(const std::vector<std::string>& permissions, const std::string& role,
                            const std::string& user_id) {
  vt::testing::sign_in(store_, "t1", role, permissions, user_id);
}

AccessContext WorkpaperBook::access(const std::vector<std::string>& permissions, const std::string& user_id) {
  AccessContext context{"t1", user_id, {}};
  for (const auto& p : permissions) context.accounting_permissions.insert(p);
  return context;
}

std::int64_t WorkpaperBook::count(const std::string& sql) {
  auto r = sql::query_int64(db(), sql);
  EXPECT_TRUE(r.has_value()) << sql;
  return r.value_or(-1);
}

std::string WorkpaperBook::text(const std::string& sql) {
  auto r = sql::query_optional_text(db(), sql);
  EXPECT_TRUE(r.has_value()) << sql;
  return r && *r ? **r : "<none>";
}

void WorkpaperBook::exec(const std::string& sql) {
  auto r = db().exec(sql);
  ASSERT_TRUE(r) << r.error().message << "\n" << sql;
}

Json work_item(const std::string& id, const std::string& description) {
  return Json{{"id", id},
              {"description", description},
              {"kind", "scheduled"},
              {"reference", "INV-7"},
              {"note", ""},
              {"calculation",
               {{"method", "fixed"},
                {"bookValueMinor", 100000},
                {"residualMinor", 0},
                {"baseMinor", nullptr},
                {"fixedMinor", 20000},
                {"rateBasisPoints", nullptr},
                {"usefulMonths", nullptr},
                {"periodMonths", nullptr},
                {"remainingMonths", nullptr},
                {"targetMinor", nullptr}}},
              {"confirmedMinor", nullptr},
              {"acceptedKey", nullptr},
              {"overrideReason", ""},
              {"decision", "open"},
              {"debitAccountId", "a6800"},
              {"creditAccountId", "a1500"},
              {"bookedOn", "2025-12-31"}};
}

Json work_input(const Json& items, bool reviewed, const std::string& step) {
  return Json{{"step", step}, {"closingAccountId", nullptr}, {"reviewed", reviewed}, {"items", items}};
}

Json accepted(Json item, const Json& view) {
  for (const auto& state : view["items"]) {
    if (state["itemId"] != item["id"]) continue;
    item["confirmedMinor"] = state["calculation"]["amountMinor"];
    item["acceptedKey"] = state["calculation"]["key"];
    item["decision"] = "ready";
  }
  return item;
}

}  // namespace vt::testing
