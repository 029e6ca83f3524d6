// A process that ends abruptly just before the COMMIT of "draft" or
// "discard": after the next start the journal entry, the workpaper's link
// and its revision are there together or not at all.
#include <gtest/gtest.h>

#include <functional>

#include "fixtures/crash_harness.h"
#include "shared/crash_point.h"
#include "workpaper_book.h"
#include "year_end_workpaper/workpaper_actions.h"
#include "year_end_workpaper/workpaper_calculation.h"
#include "year_end_workpaper/workpaper_save.h"
#include "year_end_workpaper/workpaper_view.h"

namespace vt {
namespace {

using testing::WorkpaperBook;

WorkpaperInput ready_input() {
  WorkItemInput item;
  item.id = "i1";
  item.description = "Maschine";
  item.kind = "scheduled";
  item.calculation.method = "fixed";
  item.calculation.book_value_minor = 100000;
  item.calculation.residual_minor = 0;
  item.calculation.fixed_minor = 20000;
  item.confirmed_minor = 20000;
  item.accepted_key = calculation_key(item.calculation, "scheduled", 12);
  item.decision = "ready";
  item.debit_account_id = "a6800";
  item.credit_account_id = "a1500";
  item.booked_on = "2025-12-31";
  WorkpaperInput input;
  input.items = {item};
  return input;
}

// Entry count, the link's entry id (or "-") and the revision, as the store holds them.
std::string state_of(WorkpaperBook& book) {
  auto loaded = load_stored_workpaper(book.db(), "t1", "fy1");
  EXPECT_TRUE(loaded) << loaded.error().text;
  const auto link = loaded->stored.links.find("i1");
  return std::to_string(book.count("SELECT COUNT(*) FROM local_accounting_journal_entries")) + " entries, " +
         std::to_string(book.count("SELECT COUNT(*) FROM local_accounting_journal_lines")) + " lines, link " +
         (link == loaded->stored.links.end() ? std::string("-") : link->second) + ", revision " +
         std::to_string(loaded->revision);
}

// Runs `work` on its own connection in a child that ends at `point`.
int crash_in_child(WorkpaperBook& book, const char* point,
                   const std::function<void(sql::Connection&, const AccessContext&)>& work) {
  const auto data_dir = book.store().data_dir;
  book.close();
  const int status = testing::run_until_crash_point(point, [&] {
    auto child = open_and_migrate_store(data_dir);
    if (child) work(child->db, WorkpaperBook::access());
  });
  book.reopen();
  return status;
}

TEST(WorkpaperCrash, DraftAndDiscardCommitWholeOrNotAtAll) {
  WorkpaperBook book;
  ASSERT_TRUE(save_year_end_workpaper(book.db(), WorkpaperBook::access(), "fy1", 0, ready_input()));
  EXPECT_EQ(state_of(book), "0 entries, 0 lines, link -, revision 1");

  const auto draft = [](sql::Connection& db, const AccessContext& access) {
    (void)draft_workpaper_item_entry(db, access, "fy1", 1, "i1");
  };
  ASSERT_EQ(crash_in_child(book, kWorkpaperDraftCrashPoint, draft), kCrashPointExitStatus);
  EXPECT_EQ(state_of(book), "0 entries, 0 lines, link -, revision 1");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_audit_events"), 0);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_fiscal_year_audit_events"), 1);

  // The same draft without the crash: all three together.
  auto drafted = draft_workpaper_item_entry(book.db(), WorkpaperBook::access(), "fy1", 1, "i1");
  ASSERT_TRUE(drafted) << drafted.error().text;
  const std::string entry = *drafted->items[0].journal_entry_id;
  EXPECT_EQ(state_of(book), "1 entries, 2 lines, link " + entry + ", revision 2");

  const auto discard = [](sql::Connection& db, const AccessContext& access) {
    (void)discard_workpaper_item_draft(db, access, "fy1", 2, "i1");
  };
  ASSERT_EQ(crash_in_child(book, kWorkpaperDiscardCrashPoint, discard), kCrashPointExitStatus);
  EXPECT_EQ(state_of(book), "1 entries, 2 lines, link " + entry + ", revision 2");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_audit_events"), 1);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_fiscal_year_audit_events WHERE action LIKE '%discarded%'"), 0);

  auto discarded = discard_workpaper_item_draft(book.db(), WorkpaperBook::access(), "fy1", 2, "i1");
  ASSERT_TRUE(discarded) << discarded.error().text;
  EXPECT_EQ(state_of(book), "0 entries, 0 lines, link -, revision 3");
}

}  // namespace
}  // namespace vt
