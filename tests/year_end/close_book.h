// The book of the close's tests: the posting tenant "t1" (open active year
// "fy1", 2025-01-01 to 2025-12-31, chart version "cv1", VAT "not_liable")
// with the equity accounts "a2800" 2800 Eigenkapital and "a2850" 2850
// Reserven, the revenue account "a3400" 3400 Ertrag, its workpaper reviewed
// and empty, and the signed-in tenant administrator "admin-1". The store lies
// where vantorine-headless of this build finds it in the book's home.
#pragma once

#include <array>
#include <cstdint>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include "authorization/access.h"
#include "database/store.h"
#include "fixtures/temp_home.h"

namespace vt::testing {

class CloseBook {
 public:
  CloseBook();

  const TempHome& home() const { return home_; }
  LocalStore& store() { return store_; }
  sql::Connection& db() { return store_.db; }
  void close() { store_.db.close(); }
  void reopen();

  void sign_in(const std::vector<std::string>& permissions = {"read", "book", "close"},
               const std::string& role = "admin");
  static AccessContext access(const std::vector<std::string>& permissions = {"read", "book", "close"});

  // A posted (or other status) entry of the year with (account, debit, credit) lines.
  void post(const std::string& id, const std::vector<std::tuple<std::string, std::int64_t, std::int64_t>>& lines,
            const std::string& year = "fy1", const std::string& status = "posted",
            const std::string& booked_on = "2025-06-30", const std::string& reference = "");
  void review_workpaper(const std::string& year = "fy1");

  std::int64_t count(const std::string& sql);
  std::string text(const std::string& sql);
  void exec(const std::string& sql);
  // Every row of the tables a close or reopening writes, as one text: what
  // "nothing changed" is compared with.
  std::string snapshot();

 private:
  TempHome home_;
  LocalStore store_;
};

}  // namespace vt::testing
