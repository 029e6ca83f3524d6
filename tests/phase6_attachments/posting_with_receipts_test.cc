#include <gtest/gtest.h>

#include <tuple>

#include "attachment_fixture.h"
#include "fixtures/book_rows.h"
#include "phase6_attachments/attachment_files.h"
#include "fixtures/crash_harness.h"
#include "fixtures/test_session.h"
#include "phase6_attachments/attachment_recovery.h"
#include "phase6_attachments/journal_posting_with_receipts.h"
#include "shared/crash_point.h"

namespace vt::attachments::testing {
namespace {

class PostingWithReceipts : public AttachmentStoreTest {
 protected:
  void SetUp() override {
    AttachmentStoreTest::SetUp();
    namespace rows = vt::testing::rows;
    // The fixture's tenant has no profile row: written with foreign keys off.
    ASSERT_TRUE(db().exec("PRAGMA foreign_keys = OFF"));
    rows::insert_fiscal_year(db(), {"fy-2026", "tenant-a", "2026-01-01", "2026-12-31", "open", "0"});
    rows::activate_fiscal_year(db(), "tenant-a", "fy-2026", "0");
    for (const auto& [id, number, name, kind, bookable] :
         {std::tuple{"acc-bank", "1020", "Bank", "asset", 1}, std::tuple{"acc-rent", "6000", "Miete", "expense", 1},
          std::tuple{"acc-group", "6", "Aufwand", "expense", 0}})
      rows::insert_account(db(), {.id = id,
                                  .tenant_id = "tenant-a",
                                  .number = number,
                                  .name = name,
                                  .kind = kind,
                                  .is_standard = 1,
                                  .is_directly_bookable = bookable,
                                  .stamp = "0"});
    ASSERT_TRUE(db().exec("PRAGMA foreign_keys = ON"));
  }
  JournalDraftInput booking(const std::string& debit_account = "acc-rent") {
    return {"2026-03-05", "Miete März", std::nullopt, std::nullopt,
            {{debit_account, 150000, 0}, {"acc-bank", 0, 150000}}};
  }
  Session access() { return vt::testing::test_session(store_, kTenant, {"read", "book"}, kUser); }
  std::size_t blob_files() {
    std::size_t n = 0;
    if (is_existing_directory(root() / "blobs"))
      for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(root() / "blobs")) ++n;
    return n;
  }
  const std::vector<NewJournalReceipt> receipts_ = {{"Vertrag.pdf", pdf_bytes(900)}, {"Foto.png", png_bytes(400)}};
};

TEST_F(PostingWithReceipts, PostsEntryAndReadyReceiptsInOneStep) {
  auto posted = post_new_journal_entry_with_receipts(access(), booking(), receipts_);
  ASSERT_TRUE(posted) << posted.error().text;
  EXPECT_EQ(posted->id.size(), 32u);
  EXPECT_EQ(posted->id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(posted->status, "posted");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_journal_entry_attachments WHERE storage_status = 'ready' AND "
                  "journal_entry_id = '" + posted->id + "'"),
            2);
  EXPECT_EQ(text("SELECT group_concat(event_type, ',') FROM (SELECT event_type FROM local_accounting_audit_events "
                 "WHERE entry_id = '" + posted->id + "' ORDER BY rowid)"),
            "journal_attachment.ready,journal_attachment.ready,journal.posted");
  EXPECT_EQ(blob_files(), 2u);
  auto list = list_journal_attachments(config_, db(), reader(), posted->id);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  for (const auto& s : *list)
    EXPECT_EQ(read_journal_attachment(config_, db(), reader(), posted->id, s.attachment_id),
              s.original_file_name == "Vertrag.pdf" ? receipts_[0].bytes : receipts_[1].bytes);
}

TEST_F(PostingWithReceipts, FailedPostingLeavesNoBlob) {
  auto refused = post_new_journal_entry_with_receipts(access(), booking("acc-group"), receipts_);
  ASSERT_FALSE(refused);
  EXPECT_EQ(blob_files(), 0u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_journal_entry_attachments"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_journal_entries"), 0);
}

TEST_F(PostingWithReceipts, KilledBeforeItsCommitLeavesNoFileAfterTheNextStartsSweep) {
  const int status = vt::testing::run_until_crash_point("journal-posting-receipts-moved", [&] {
    auto child = open_and_migrate_store(store_.data_dir);
    if (child)
      (void)post_new_journal_entry_with_receipts(vt::testing::test_session(*child, kTenant, {"read", "book"}, kUser),
                                                 booking(), receipts_);
  });
  ASSERT_EQ(status, kCrashPointExitStatus);
  EXPECT_EQ(blob_files(), 2u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_journal_entries"), 0);
  // A start right after keeps them (they could belong to a posting under way
  // in the last moments); a start after the cut-off deletes them.
  ASSERT_TRUE(run_attachment_startup_recovery(store_.data_dir, db()));
  EXPECT_EQ(blob_files(), 2u);
  for (const auto& e : std::filesystem::directory_iterator(root() / "blobs"))
    std::filesystem::last_write_time(e.path(), std::filesystem::file_time_type::clock::now() - std::chrono::hours(25));
  ASSERT_TRUE(run_attachment_startup_recovery(store_.data_dir, db()));
  EXPECT_EQ(blob_files(), 0u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_journal_entry_attachments"), 0);
}

TEST_F(PostingWithReceipts, OldBlobsThatARowNamesStay) {
  auto posted = post_new_journal_entry_with_receipts(access(), booking(), receipts_);
  ASSERT_TRUE(posted) << posted.error().text;
  for (const auto& e : std::filesystem::directory_iterator(root() / "blobs"))
    std::filesystem::last_write_time(e.path(), std::filesystem::file_time_type::clock::now() - std::chrono::hours(72));
  ASSERT_TRUE(run_attachment_startup_recovery(store_.data_dir, db()));
  EXPECT_EQ(blob_files(), 2u);
}

TEST_F(PostingWithReceipts, BadReceiptRefusedBeforeAnythingIsWritten) {
  auto with_text = receipts_;
  with_text.push_back({"notiz.txt", Bytes{'n', 'o', 't', 'e'}});
  auto refused = post_new_journal_entry_with_receipts(access(), booking(), with_text);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, "Nur PDF-, JPEG- und PNG-Dateien sind als Beleganhang zulässig.");
  EXPECT_FALSE(path_entry_exists(root()));
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_journal_entries"), 0);
}

TEST_F(PostingWithReceipts, WithoutReceiptsTheStoreIsNotTouched) {
  auto posted = post_new_journal_entry_with_receipts(access(), booking(), {});
  ASSERT_TRUE(posted) << posted.error().text;
  EXPECT_EQ(posted->id.size(), 36u);
  EXPECT_FALSE(path_entry_exists(root()));
}

// The posting commits and then fails to reload the entry: the committed rows
// must keep their blob files.
TEST_F(PostingWithReceipts, ErrorAfterCommitKeepsTheCommittedFiles) {
  // An account name the store does not hold as text: the entry is booked,
  // reading it back fails.
  ASSERT_TRUE(db().exec("UPDATE local_accounting_accounts SET name = X'42616E6B' WHERE id = 'acc-bank'"));
  auto result = post_new_journal_entry_with_receipts(access(), booking(), receipts_);
  ASSERT_FALSE(result) << "the reload was expected to fail";
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_journal_entry_attachments WHERE storage_status = 'ready'"), 2);
  EXPECT_EQ(blob_files(), 2u);
}

}  // namespace
}  // namespace vt::attachments::testing
