// The book the archive's tests close and archive: the posting tenant "t1"
// (its display name from the seed, open active year "fy1" 2025-01-01 to
// 2025-12-31, chart "cv1") with the equity account "a2800" 2800
// Eigenkapital as closing account, revenue of 10,000.00 on "a3000" and an
// expense of 2,500.00 on "a6000", the workpaper reviewed and empty, and
// receipts on a posted entry, on a reversed entry (with its counter-entry)
// and on a booked supplier invoice "inv1" of supplier "s1". The store lies
// where vantorine-headless of this build finds it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "authorization/access.h"
#include "database/store.h"
#include "fixtures/backup_store.h"
#include "fixtures/temp_home.h"

namespace vt::year_archive::testing {

class ArchiveBook {
 public:
  // With `receipts` false the book carries no receipt at all.
  explicit ArchiveBook(bool receipts = true);

  const vt::testing::TempHome& home() const { return home_; }
  LocalStore& store() { return book_->store(); }
  sql::Connection& db() { return book_->store().db; }
  vt::testing::BackupStore& rows() { return *book_; }
  void close() { book_->store().db.close(); }
  void reopen();

  void sign_in(const std::vector<std::string>& permissions = {"read", "book", "review", "close"},
               const std::string& role = "admin");
  static AccessContext access(const std::vector<std::string>& permissions = {"read", "book", "close"});

  void post(const std::string& id, const std::vector<std::tuple<std::string, std::int64_t, std::int64_t>>& lines,
            const std::string& status = "posted", const std::optional<std::string>& reversal_of = std::nullopt,
            const std::string& year = "fy1");

  std::int64_t count(const std::string& sql);
  std::string text(const std::string& sql);
  // Every row of the tables a close, an archive or a reopening writes.
  std::string snapshot();

  // The receipts' attachment ids: on the posted entry, the reversed entry
  // and the booked supplier invoice.
  std::string posted_receipt, reversed_receipt, invoice_receipt;

 private:
  vt::testing::TempHome home_;
  std::optional<vt::testing::BackupStore> book_;
};

}  // namespace vt::year_archive::testing
