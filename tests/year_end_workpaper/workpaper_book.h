// The book of the workpaper's tests: the posting tenant "t1" (open active
// year "fy1", 2025, chart version "cv1") with the accounts a depreciation
// needs, a closed year "fy0" (2024) on the same chart, and the signed-in
// tenant administrator "admin-1". The store lies where vantorine-headless of
// this build finds it in the book's home.
//
// Accounts of cv1 beside the posting tenant's: "a6800" 6800 Abschreibungen
// (expense), "a2800" 2800 Eigenkapital (equity), "a200" 200 Kurzkonto
// (asset), "a2850" 2850 Reserven (equity, not directly bookable), "a9000"
// 9000 Alt (expense, inactive); "a1000" 1000 Kasse has no chart version.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "authorization/access.h"
#include "database/store.h"
#include "fixtures/temp_home.h"

namespace vt::testing {

using Json = nlohmann::ordered_json;

class WorkpaperBook {
 public:
  WorkpaperBook();

  const TempHome& home() const { return home_; }
  LocalStore& store() { return store_; }
  sql::Connection& db() { return store_.db; }
  // Before and after vantorine-headless works on the store.
  void close() { store_.db.close(); }
  void reopen();

  void sign_in(const std::vector<std::string>& permissions = {"read", "book", "close"},
               const std::string& role = "admin", const std::string& user_id = "admin-1");
  static AccessContext access(const std::vector<std::string>& permissions = {"read", "book", "close"},
                              const std::string& user_id = "admin-1");

  std::int64_t count(const std::string& sql);
  std::string text(const std::string& sql);
  void exec(const std::string& sql);

 private:
  TempHome home_;
  LocalStore store_;
};

// A position as the screen makes it: fixed 20000 on a book value of
// 100000 and residual 0, booked on the year's last day from 6800 to 1500.
Json work_item(const std::string& id, const std::string& description = "Maschine A");
// A workpaper input with these items.
Json work_input(const Json& items = Json::array(), bool reviewed = false, const std::string& step = "workpaper");
// The item with the proposal taken over (confirmed amount and key of `view`'s state).
Json accepted(Json item, const Json& view);

}  // namespace vt::testing
