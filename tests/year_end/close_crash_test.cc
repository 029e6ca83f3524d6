// The start of a close and the reopening ended abruptly just before and just
// after their COMMIT: the next start finds the store as before or fully after.
#include <gtest/gtest.h>

#include <functional>

#include "close_book.h"
#include "database/store.h"
#include "fixtures/book_rows.h"
#include "fixtures/crash_harness.h"
#include "shared/crash_point.h"
#include "year_end/close_start.h"
#include "year_end/reopen.h"

namespace vt {
namespace {

using testing::CloseBook;

int crash_in_child(CloseBook& book, const char* point, const std::function<void(sql::Connection&)>& work) {
  const auto data_dir = book.store().data_dir;
  book.close();
  const int status = testing::run_until_crash_point(point, [&] {
    auto child = open_and_migrate_store(data_dir);
    if (child) work(child->db);
  });
  book.reopen();
  return status;
}

void book_a_year(CloseBook& book) {
  book.post("r1", {{"a1020", 100000, 0}, {"a3400", 0, 100000}});
  book.post("x1", {{"a6000", 40000, 0}, {"a1020", 0, 40000}});
}

TEST(YearEndCloseCrash, StartAndReopenCommitWholeOrNotAtAll) {
  CloseBook book;
  book_a_year(book);
  const auto start = [](sql::Connection& db) { (void)start_year_end_close(db, CloseBook::access(), "fy1", "a2800"); };
  const auto before = book.snapshot();
  ASSERT_EQ(crash_in_child(book, "year-end-close-before-commit", start), kCrashPointExitStatus);
  EXPECT_EQ(book.snapshot(), before);

  ASSERT_EQ(crash_in_child(book, "year-end-close-committed", start), kCrashPointExitStatus);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_year_end_close_runs WHERE status = 'archive_pending'"), 1);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_year_end_archive_versions WHERE status = 'pending'"), 1);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_entries"), 4);
  EXPECT_EQ(book.text("SELECT status FROM local_tenant_fiscal_years WHERE fiscal_year_id = 'fy1'"), "closing");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_fiscal_year_audit_events WHERE action GLOB 'year_end_*'"), 2);

  const std::string run = book.text("SELECT close_run_id FROM local_year_end_close_runs");
  ASSERT_TRUE(testing::rows::seal_year_end_close(book.db(), "t1", run));
  const auto reopen = [](sql::Connection& db) { (void)reopen_year_end(db, CloseBook::access(), "fy1", "Grund"); };
  const auto sealed = book.snapshot();
  ASSERT_EQ(crash_in_child(book, "year-end-reopen-before-commit", reopen), kCrashPointExitStatus);
  EXPECT_EQ(book.snapshot(), sealed);

  ASSERT_EQ(crash_in_child(book, "year-end-reopen-committed", reopen), kCrashPointExitStatus);
  EXPECT_EQ(book.text("SELECT status FROM local_tenant_fiscal_years WHERE fiscal_year_id = 'fy1'"), "open");
  EXPECT_EQ(book.text("SELECT status FROM local_year_end_close_runs"), "superseded");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_year_end_reopen_events"), 1);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_entries WHERE reversal_of_id IS NOT NULL"), 2);
  EXPECT_EQ(book.text("SELECT fiscal_year_id FROM local_active_fiscal_years"), "fy1");
}

}  // namespace
}  // namespace vt
