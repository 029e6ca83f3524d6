#include <gtest/gtest.h>

#include "fixtures/cash_book.h"
#include "portable_backup/tenant_facts.h"

// The backup summary of a tenant whose method keeps its books outside the
// journal counts those records: each cash-book movement stands for one
// posting, beside the journal entries (a cash book tenant has none).
namespace vt::backup {
namespace {

TEST(SummaryMethodRecords, CashMovementsCountWithTheJournalEntries) {
  testing::CashBook book;
  book.set_method("cash_book");
  auto before = load_backup_tenant_profile(book.db(), "t1");
  ASSERT_TRUE(before) << before.error().text;
  const auto journal = before->journal_entry_count;

  book.movement({.movement_id = "m1", .amount_minor = 4280, .source_record_id = "d1"});
  book.movement({.movement_id = "m2", .amount_minor = 30000, .source_record_id = "d2", .created_at = "2025-05-02T00:00:00.000Z"});
  book.movement({.movement_id = "m3", .direction = "in", .amount_minor = 1000, .source_record_id = "d3",
                 .created_at = "2025-05-03T00:00:00.000Z"});
  auto after = load_backup_tenant_profile(book.db(), "t1");
  ASSERT_TRUE(after) << after.error().text;
  EXPECT_EQ(after->journal_entry_count, journal + 3);
  // The other counts are those of before.
  EXPECT_EQ(after->draft_count, before->draft_count);
  EXPECT_EQ(after->creditor_document_count, before->creditor_document_count);

  // A snapshot of an older store without the method tables counts its journal alone.
  ASSERT_TRUE(book.db().exec("PRAGMA foreign_keys = OFF; DROP TABLE local_cash_book_method_records; "
                             "PRAGMA foreign_keys = ON;"));
  auto old = load_backup_tenant_profile(book.db(), "t1");
  ASSERT_TRUE(old) << old.error().text;
  EXPECT_EQ(old->journal_entry_count, journal);
}

}  // namespace
}  // namespace vt::backup
