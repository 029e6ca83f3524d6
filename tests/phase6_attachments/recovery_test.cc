#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fstream>

#include "attachment_fixture.h"
#include "fixtures/crash_harness.h"
#include "shared/crash_point.h"
#include "phase6_attachments/attachment_files.h"
#include "phase6_attachments/attachment_recovery.h"
#include "phase6_attachments/journal_attachments.h"
#include "shared/time.h"

namespace vt::attachments::testing {
namespace {

// Each test leaves the store as a crash at one point of a receipt operation
// would, then runs the start-up sweeps.
class Recovery : public AttachmentStoreTest {
 protected:
  void TearDown() override { set_clock_for_tests({}); }

  AttachmentSweepSummary sweep() {
    auto s = sweep_pending_attachment_cleanups(config_, db());
    EXPECT_TRUE(s);
    return s ? *s : AttachmentSweepSummary{.completed = -1};
  }
  std::string status_of(const std::string& table, const std::string& attachment_id) {
    auto v = sql::query_optional_text(db(), "SELECT storage_status FROM " + table + " WHERE attachment_id = ?1",
                                      attachment_id);
    return v && *v ? **v : std::string("(none)");
  }
  JournalAttachmentRow staged_journal(const std::string& entry, bool after_posting = false) {
    auto r = store_journal_attachment(config_, db(), booker(), entry, "a.pdf", pdf_bytes(64), after_posting);
    EXPECT_TRUE(r);
    return r ? *r : JournalAttachmentRow{};
  }
  void touch(const std::filesystem::path& p, SystemTime when) {
    std::ofstream(p) << "x";
    std::filesystem::last_write_time(
        p, std::chrono::file_clock::from_sys(std::chrono::time_point_cast<std::chrono::nanoseconds>(when)));
  }
  void request_creditor_cleanup(const std::string& cleanup_id, const CreditorAttachmentRow& row,
                                const std::string& reason, const std::string& requested_by = kUser) {
    ASSERT_TRUE(sql::execute(db(),
                             "INSERT OR IGNORE INTO local_creditor_attachment_cleanup_pending (cleanup_id, tenant_id, "
                             "document_id, requested_by, requested_at, reason) VALUES (?1, ?2, ?3, ?4, 'now', ?5)",
                             cleanup_id, row.tenant_id, row.owner_id, requested_by, reason));
    ASSERT_TRUE(sql::execute(db(),
                             "INSERT INTO local_creditor_attachment_cleanup_items (cleanup_id, tenant_id, document_id, "
                             "attachment_id, blob_id) VALUES (?1, ?2, ?3, ?4, ?5)",
                             cleanup_id, row.tenant_id, row.owner_id, row.attachment_id, row.blob_id));
    ASSERT_TRUE(sql::execute(db(),
                             "UPDATE local_creditor_attachments SET storage_status = 'cleanup_pending' "
                             "WHERE attachment_id = ?1",
                             row.attachment_id));
  }
};

TEST_F(Recovery, CrashAfterStoreBeforeCommitPromotesTheStagingFile) {
  add_entry("e1", "draft");
  auto row = staged_journal("e1");
  const auto s = sweep();
  EXPECT_EQ(s.completed, 1);
  EXPECT_EQ(s.unresolved, 0);
  EXPECT_EQ(status_of("local_journal_entry_attachments", row.attachment_id), "ready");
  EXPECT_FALSE(path_entry_exists(staging_of(row.blob_id)));
  EXPECT_EQ(read_journal_attachment(config_, db(), reader(), "e1", row.attachment_id), pdf_bytes(64));
  // The trail shows the completed receipt in the importer's name.
  EXPECT_EQ(text("SELECT actor_id || ' ' || event_type FROM local_accounting_audit_events WHERE entry_id = 'e1' "
                 "ORDER BY rowid DESC LIMIT 1"),
            std::string(kUser) + " journal_attachment.ready");
}

TEST_F(Recovery, CrashAfterRenameBeforeStatusUpdateMarksReadyWithoutMoving) {
  add_entry("e1", "draft");
  auto row = staged_journal("e1");
  std::filesystem::rename(staging_of(row.blob_id), blob_of(row.blob_id));
  EXPECT_EQ(sweep().completed, 1);
  EXPECT_EQ(status_of("local_journal_entry_attachments", row.attachment_id), "ready");
  EXPECT_TRUE(is_existing_regular_file(blob_of(row.blob_id)));
}

TEST_F(Recovery, StagedCreditorReceiptsCompleteWhateverTheDocumentState) {
  add_creditor_document("doc", "posted");
  auto in_staging = add_creditor_receipt("doc", pdf_bytes(50), "staged", false);
  auto in_blobs = add_creditor_receipt("doc", pdf_bytes(60), "staged", true);
  auto missing = add_creditor_receipt("doc", pdf_bytes(70), "ready", true);
  std::filesystem::remove(blob_of(missing.blob_id));
  const auto s = sweep();
  EXPECT_EQ(s.completed, 2);
  EXPECT_EQ(s.missing_ready_blobs, 1);
  EXPECT_EQ(status_of("local_creditor_attachments", in_staging.attachment_id), "ready");
  EXPECT_EQ(status_of("local_creditor_attachments", in_blobs.attachment_id), "ready");
  EXPECT_TRUE(is_existing_regular_file(blob_of(in_staging.blob_id)));
}

// A tampered file stays staged; a staged row whose file is gone (and that
// has no blob) can never be completed and is dropped.
TEST_F(Recovery, TamperedFileStaysStagedAMissingOneIsDroppedAndTheStartGoesOn) {
  add_entry("e1", "draft");
  auto tampered = staged_journal("e1");
  auto content = *read_whole_file(staging_of(tampered.blob_id));
  content[10] ^= 1;
  std::filesystem::remove(staging_of(tampered.blob_id));
  ASSERT_TRUE(create_new_file_with(staging_of(tampered.blob_id), content));
  auto without_file = staged_journal("e1");
  std::filesystem::remove(staging_of(without_file.blob_id));
  // A blob that does not verify is not replaced by a valid staging file.
  add_creditor_document("doc", "draft");
  auto both = add_creditor_receipt("doc", pdf_bytes(50), "staged", false);
  ASSERT_TRUE(create_new_file_with(blob_of(both.blob_id), Bytes(80, 0)));

  const auto s = sweep();
  EXPECT_EQ(s.completed, 0);
  EXPECT_EQ(s.unresolved, 2);
  EXPECT_EQ(s.dropped, 1);
  EXPECT_EQ(status_of("local_journal_entry_attachments", tampered.attachment_id), "staged");
  EXPECT_EQ(sql::query_int64(db(), "SELECT COUNT(*) FROM local_journal_entry_attachments WHERE attachment_id = ?1",
                             without_file.attachment_id)
                .value_or(-1),
            0);
  EXPECT_EQ(status_of("local_creditor_attachments", both.attachment_id), "staged");
  EXPECT_TRUE(is_existing_regular_file(staging_of(both.blob_id)));
}

TEST_F(Recovery, StagedDraftReceiptOfAPostedEntryStaysStagedAndKeepsItsFile) {
  add_entry("e1", "draft");
  auto row = staged_journal("e1");
  ASSERT_TRUE(sql::execute(db(), "UPDATE local_accounting_journal_entries SET status = 'posted'"));
  set_clock_for_tests([] { return std::chrono::system_clock::now() + std::chrono::hours(24 * 30); });
  for (int start = 0; start < 2; ++start) {
    EXPECT_EQ(sweep().unresolved, 1);
    EXPECT_EQ(sweep_stale_attachment_staging_files(config_, db()), 0);
  }
  EXPECT_EQ(status_of("local_journal_entry_attachments", row.attachment_id), "staged");
  EXPECT_TRUE(is_existing_regular_file(staging_of(row.blob_id)));
}

// An append to a posted entry interrupted between store and commit would
// otherwise stay staged for good and block every backup of the tenant.
TEST_F(Recovery, InterruptedAppendToAPostedEntryIsCompleted) {
  add_entry("posted", "posted");
  add_entry("reversed", "reversed");
  auto appended = staged_journal("posted", true);
  auto moved = staged_journal("reversed", true);
  std::filesystem::rename(staging_of(moved.blob_id), blob_of(moved.blob_id));
  const auto s = sweep();
  EXPECT_EQ(s.completed, 2);
  EXPECT_EQ(s.unresolved, 0);
  EXPECT_EQ(status_of("local_journal_entry_attachments", appended.attachment_id), "ready");
  EXPECT_EQ(status_of("local_journal_entry_attachments", moved.attachment_id), "ready");
  EXPECT_EQ(read_journal_attachment(config_, db(), reader(), "posted", appended.attachment_id), pdf_bytes(64));
}

TEST_F(Recovery, CrashAfterRemovalRequestFinishesTheRemoval) {
  add_entry("e1", "draft");
  auto a = store_journal_attachment(config_, db(), booker(), "e1", "a.pdf", pdf_bytes(10), false);
  ASSERT_TRUE(a);
  ASSERT_TRUE(commit_journal_attachment(config_, db(), booker(), a->attachment_id, false));
  auto b = store_journal_attachment(config_, db(), booker(), "e1", "b.pdf", pdf_bytes(10), false);
  ASSERT_TRUE(b);
  ASSERT_TRUE(commit_journal_attachment(config_, db(), booker(), b->attachment_id, false));
  // Transaction 1 of a removal of both, then the crash: files possibly deleted.
  ASSERT_TRUE(db().exec(
      "INSERT INTO local_journal_attachment_cleanup_pending VALUES ('c1', 'tenant-a', 'e1', 'user-a', 'now', "
      "'draft_attachment_removed');"
      "INSERT INTO local_journal_attachment_cleanup_items (cleanup_id, tenant_id, journal_entry_id, attachment_id, "
      "blob_id) SELECT 'c1', tenant_id, journal_entry_id, attachment_id, blob_id FROM local_journal_entry_attachments;"
      "UPDATE local_journal_entry_attachments SET storage_status = 'cleanup_pending';"));
  std::filesystem::remove(blob_of(b->blob_id));
  const auto s = sweep();
  EXPECT_EQ(s.cleaned, 2);
  EXPECT_FALSE(path_entry_exists(blob_of(a->blob_id)));
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_journal_entry_attachments"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_journal_attachment_cleanup_items"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_journal_attachment_cleanup_pending"), 0);
}

TEST_F(Recovery, JournalRemovalOfAnEntryNoLongerDraftStaysUntouched) {
  add_entry("e1", "draft");
  auto a = store_journal_attachment(config_, db(), booker(), "e1", "a.pdf", pdf_bytes(10), false);
  ASSERT_TRUE(a);
  ASSERT_TRUE(commit_journal_attachment(config_, db(), booker(), a->attachment_id, false));
  ASSERT_TRUE(db().exec(
      "INSERT INTO local_journal_attachment_cleanup_pending VALUES ('c1', 'tenant-a', 'e1', 'user-a', 'now', "
      "'draft_attachment_removed');"
      "INSERT INTO local_journal_attachment_cleanup_items (cleanup_id, tenant_id, journal_entry_id, attachment_id, "
      "blob_id) SELECT 'c1', tenant_id, journal_entry_id, attachment_id, blob_id FROM local_journal_entry_attachments;"
      "UPDATE local_journal_entry_attachments SET storage_status = 'cleanup_pending';"
      "UPDATE local_accounting_journal_entries SET status = 'posted';"));
  EXPECT_EQ(sweep().cleaned, 0);
  EXPECT_EQ(status_of("local_journal_entry_attachments", a->attachment_id), "cleanup_pending");
  EXPECT_TRUE(is_existing_regular_file(blob_of(a->blob_id)));
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_journal_attachment_cleanup_pending"), 1);
}

TEST_F(Recovery, RowsOfAnotherTenantLookLikeNoRows) {
  auto foreign = add_creditor_receipt("doc", pdf_bytes(10), "ready", true, "tenant-b");
  EXPECT_EQ(load_creditor_attachment_row(db(), kTenant, foreign.attachment_id),
            std::unexpected(AccountingError::CrossTenantReference));
  EXPECT_TRUE(load_creditor_attachment_row(db(), "tenant-b", foreign.attachment_id));
  EXPECT_EQ(load_journal_attachment_row(db(), kTenant, foreign.attachment_id),
            std::unexpected(AccountingError::CrossTenantReference));
}

TEST_F(Recovery, CreditorCleanupsFinishOnlyWhenTheirRequestStillHolds) {
  add_creditor_document("kept-draft", "draft");
  add_creditor_document("posted-doc", "posted");
  auto of_existing_draft = add_creditor_receipt("kept-draft", pdf_bytes(10), "ready", true);
  auto of_deleted_draft_1 = add_creditor_receipt("gone", pdf_bytes(10), "ready", true);
  auto of_deleted_draft_2 = add_creditor_receipt("gone", pdf_bytes(10), "ready", false);
  auto of_posted = add_creditor_receipt("posted-doc", pdf_bytes(10), "ready", true);
  auto blank_requester = add_creditor_receipt("kept-draft", pdf_bytes(10), "ready", true);
  request_creditor_cleanup("c-existing", of_existing_draft, "draft_deleted");
  request_creditor_cleanup("c-gone", of_deleted_draft_1, "draft_deleted");
  request_creditor_cleanup("c-gone", of_deleted_draft_2, "draft_deleted");
  request_creditor_cleanup("c-posted", of_posted, "draft_attachment_removed");
  request_creditor_cleanup("c-blank", blank_requester, "draft_attachment_removed", "  ");

  const auto s = sweep();
  // The removal from a document finalized since is finished as well: it was
  // committed, and its row would block every backup.
  EXPECT_EQ(s.cleaned, 3);
  EXPECT_EQ(s.unresolved, 2);
  EXPECT_EQ(status_of("local_creditor_attachments", of_deleted_draft_1.attachment_id), "(none)");
  EXPECT_EQ(status_of("local_creditor_attachments", of_deleted_draft_2.attachment_id), "(none)");
  EXPECT_FALSE(path_entry_exists(blob_of(of_deleted_draft_1.blob_id)));
  EXPECT_FALSE(path_entry_exists(staging_of(of_deleted_draft_2.blob_id)));
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_attachment_cleanup_pending WHERE cleanup_id = 'c-gone'"), 0);
  EXPECT_EQ(status_of("local_creditor_attachments", of_posted.attachment_id), "(none)");
  EXPECT_FALSE(path_entry_exists(blob_of(of_posted.blob_id)));
  for (const auto* row : {&of_existing_draft, &blank_requester}) {
    EXPECT_EQ(status_of("local_creditor_attachments", row->attachment_id), "cleanup_pending");
    EXPECT_TRUE(is_existing_regular_file(blob_of(row->blob_id)));
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_attachment_cleanup_pending"), 2);
}

TEST_F(Recovery, OneOfTwoItemsFinishedKeepsTheRequest) {
  auto first = add_creditor_receipt("gone", pdf_bytes(10), "ready", true);
  auto second = add_creditor_receipt("gone", pdf_bytes(10), "ready", true);
  request_creditor_cleanup("c1", first, "draft_deleted");
  request_creditor_cleanup("c1", second, "draft_deleted");
  auto items = load_creditor_cleanup_items(db(), std::string_view(kTenant), std::string_view("gone"));
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 2u);
  ASSERT_TRUE(finish_creditor_attachment_cleanup(db(), (*items)[0]));
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_attachment_cleanup_pending"), 1);
  ASSERT_TRUE(finish_creditor_attachment_cleanup(db(), (*items)[1]));
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_attachment_cleanup_pending"), 0);
  // A row already finished cannot be finished twice.
  EXPECT_EQ(finish_creditor_attachment_cleanup(db(), (*items)[1]),
            std::unexpected(AccountingError::AttachmentStorageInvalid));
}

TEST_F(Recovery, MarkingReadyChangesOnlyStagedRows) {
  auto pending = add_creditor_receipt("gone", pdf_bytes(10), "ready", true);
  request_creditor_cleanup("c1", pending, "draft_deleted");
  EXPECT_EQ(mark_creditor_attachment_ready(db(), pending.attachment_id),
            std::unexpected(AccountingError::AttachmentStorageInvalid));
  EXPECT_EQ(status_of("local_creditor_attachments", pending.attachment_id), "cleanup_pending");
  EXPECT_EQ(mark_creditor_attachment_ready(db(), "no-such-id"),
            std::unexpected(AccountingError::AttachmentStorageInvalid));
}

TEST_F(Recovery, StaleStagingFilesGoAfterADayUnlessARowKnowsThem) {
  ASSERT_TRUE(ensure_attachment_store_directories(root()));
  const SystemTime now = std::chrono::sys_days{std::chrono::year{2026} / 3 / 1} + std::chrono::hours(9);
  set_clock_for_tests([now] { return now; });
  const auto stage = root() / "staging";
  const std::string a = new_attachment_identifier(), b = new_attachment_identifier();
  const std::string folder = new_attachment_identifier() + ".stage";
  touch(stage / (a + ".stage"), now - std::chrono::seconds(86'399));
  touch(stage / (b + ".stage"), now - std::chrono::seconds(86'400));
  // A row carries the lower-case id; the upper-case file name is no reference.
  add_creditor_document("doc", "draft");
  auto known = add_creditor_receipt("doc", pdf_bytes(10), "ready", false);
  std::string upper = known.blob_id;
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  touch(stage / (upper + ".stage"), now - std::chrono::hours(48));
  std::filesystem::last_write_time(
      staging_of(known.blob_id),
      std::chrono::file_clock::from_sys(std::chrono::time_point_cast<std::chrono::nanoseconds>(now - std::chrono::hours(72))));
  touch(stage / "notes.txt", now - std::chrono::hours(48));
  touch(stage / (a + ".stage.bak"), now - std::chrono::hours(48));
  ASSERT_TRUE(std::filesystem::create_directory(stage / folder));

  EXPECT_EQ(sweep_stale_attachment_staging_files(config_, db()), 2);
  EXPECT_TRUE(path_entry_exists(stage / (a + ".stage")));
  EXPECT_FALSE(path_entry_exists(stage / (b + ".stage")));
  EXPECT_FALSE(path_entry_exists(stage / (upper + ".stage")));
  EXPECT_TRUE(path_entry_exists(staging_of(known.blob_id)));
  EXPECT_TRUE(path_entry_exists(stage / "notes.txt"));
  EXPECT_TRUE(path_entry_exists(stage / (a + ".stage.bak")));
  EXPECT_TRUE(is_existing_directory(stage / folder));
}

TEST_F(Recovery, ExportEndedAbruptlyLeavesNoPlainCopyAfterTheNextExportOrStart) {
  add_entry("e1", "draft");
  auto row = staged_journal("e1");
  ASSERT_TRUE(commit_journal_attachment(config_, db(), booker(), row.attachment_id, false));
  vt::testing::TempDir out;
  auto partial_copies = [&] {
    std::size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(out.path()))
      if (e.path().filename().string().starts_with(".vantorine-export-")) ++n;
    return n;
  };
  for (const bool next_is_a_start : {true, false}) {
    SCOPED_TRACE(next_is_a_start ? "start" : "export");
    const int status = vt::testing::run_until_crash_point("journal-attachment-export-copy-written", [&] {
      auto child = open_and_migrate_store(store_.data_dir);
      if (child) (void)export_journal_attachment(config_, child->db, reader(), "e1", row.attachment_id, out.path() / "a.pdf");
    });
    ASSERT_EQ(status, kCrashPointExitStatus);
    EXPECT_EQ(partial_copies(), 1u);
    EXPECT_FALSE(path_entry_exists(out.path() / "a.pdf"));
    if (next_is_a_start) {
      ASSERT_TRUE(run_attachment_startup_recovery(store_.data_dir, db()));
    } else {
      ASSERT_TRUE(export_journal_attachment(config_, db(), reader(), "e1", row.attachment_id, out.path() / "b.pdf"));
      std::filesystem::remove(out.path() / "b.pdf");
    }
    EXPECT_EQ(partial_copies(), 0u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM local_journal_attachment_export_audit WHERE export_status = 'prepared'"), 0);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_journal_attachment_export_audit WHERE export_status = 'failed'"), 2);
  EXPECT_TRUE(std::filesystem::is_empty(root() / "exports"));
}

// Sets or clears the immutable flag (a file nobody, not even root, can
// delete); false where the file system or the user's rights do not allow it.
bool set_immutable(const std::filesystem::path& p, bool on) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return ok;
}

TEST_F(Recovery, OldFilesThatCannotBeDeletedAreLeftForTheNextSweep) {
  ASSERT_TRUE(ensure_attachment_store_directories(root()));
  const auto stage = root() / "staging" / (new_attachment_identifier() + ".stage");
  const auto blob = root() / "blobs" / (new_attachment_identifier() + ".blob");
  const SystemTime old = vt::now() - std::chrono::hours(48);
  touch(stage, old);
  touch(blob, old);
  if (!set_immutable(stage, true) || !set_immutable(blob, true)) {
    (void)set_immutable(stage, false);
    GTEST_SKIP() << "the file system cannot make a file undeletable here";
  }
  const auto started = run_attachment_startup_recovery(store_.data_dir, db());
  const bool stage_stayed = path_entry_exists(stage), blob_stayed = path_entry_exists(blob);
  ASSERT_TRUE(set_immutable(stage, false) && set_immutable(blob, false));
  EXPECT_TRUE(started);
  EXPECT_TRUE(stage_stayed);
  EXPECT_TRUE(blob_stayed);
  EXPECT_EQ(sweep_stale_attachment_staging_files(config_, db()), 2);
  EXPECT_FALSE(path_entry_exists(stage));
  EXPECT_FALSE(path_entry_exists(blob));
}

TEST_F(Recovery, DatabaseFailureAbortsTheStart) {
  ASSERT_TRUE(db().exec("DROP TABLE local_journal_attachment_cleanup_items"));
  auto started = run_attachment_startup_recovery(store_.data_dir, db());
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().kind, FailureKind::Store);
  EXPECT_EQ(started.error().text, accounting_error_text(AccountingError::AttachmentStorageInvalid));
  EXPECT_EQ(accounting_error_text(AccountingError::AttachmentStorageInvalid),
            "Der sichere Belegspeicher befindet sich in einem ungültigen Zustand.");
}

TEST_F(Recovery, CleanStoreRecoversToNothing) {
  EXPECT_TRUE(run_attachment_startup_recovery(store_.data_dir, db()));
  EXPECT_TRUE(is_existing_directory(root() / "staging"));
  EXPECT_TRUE(is_existing_directory(root() / "blobs"));
}

}  // namespace
}  // namespace vt::attachments::testing
