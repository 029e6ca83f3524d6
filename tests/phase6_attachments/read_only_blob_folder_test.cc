// A receipt imported while the blob folder is a read-only mount: the move
// into "blobs" fails, the take-back's removal of the blob that is not there
// is refused with EROFS, and the receipt is taken back all the same. The
// import answers the cause, nothing stays staged, and the next backup
// succeeds once the folder is writable again. The test runs in a mount
// namespace of its own (one test per process under CTest).
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include "fixtures/backup_store.h"
#include "fixtures/command_harness.h"
#include "fixtures/login_tokens.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "portable_backup/backup_writer.h"

namespace vt::attachments {
namespace {

namespace fs = std::filesystem;

TEST(ReadOnlyBlobFolder, TheImportIsTakenBackAndTheNextBackupSucceeds) {
  testing::TempHome home;
  LocalStore store = testing::open_fresh_store(home);
  ASSERT_TRUE(store.db.is_open());
  std::optional<testing::BackupStore> book;
  book.emplace(std::move(store));
  book->add_tenant("t1", "Muster AG");
  book->add_fiscal_year("t1", "fy1", "2026-01-01", "2026-12-31");
  book->add_entry("t1", "e1", "fy1", "draft");
  book->add_journal_receipt("t1", "e1", "vorher.pdf", testing::receipt_bytes(1000, 'a'));
  // The draft's author, as its drafting recorded it.
  book->exec("INSERT INTO local_accounting_audit_events (id, tenant_id, entry_id, actor_id, event_type, occurred_at) "
             "VALUES ('ev-e1', 't1', 'e1', 'user-1', 'journal.drafted', '0')");
  testing::sign_in(book->store(), "t1", "bookkeeper", {"read", "book"});
  const fs::path blobs = book->config().root / "blobs";
  testing::CommandHarness app(std::move(book->store()));

  const std::string before = app.run("import_local_journal_attachment",
                                     R"({"request":{"journalEntryId":"e1","originalFileName":"zuvor.pdf","bytes":[37,80,68,70,45,49,10]}})");
  ASSERT_TRUE(before.starts_with("ok ")) << before;

  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    GTEST_SKIP() << "no mount namespace of its own here";
  ASSERT_EQ(::mount(blobs.c_str(), blobs.c_str(), nullptr, MS_BIND, nullptr), 0);
  ASSERT_EQ(::mount(nullptr, blobs.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0);
  const std::string answer = app.run("import_local_journal_attachment",
                                     R"({"request":{"journalEntryId":"e1","originalFileName":"neu.pdf","bytes":[37,80,68,70,45,49,10]}})");
  ASSERT_EQ(::umount(blobs.c_str()), 0);

  EXPECT_EQ(answer, R"(err "Der Datenordner ist schreibgeschützt.")");
  EXPECT_EQ(app.count("SELECT COUNT(*) FROM local_journal_entry_attachments WHERE storage_status <> 'ready'"), 0);
  EXPECT_EQ(app.count("SELECT COUNT(*) FROM local_journal_entry_attachments"), 2);
  std::size_t staged_files = 0;
  for (const auto& e : fs::directory_iterator(book->config().root / "staging")) staged_files += e.is_regular_file();
  EXPECT_EQ(staged_files, 0u);

  auto locked = app.state().store.lock();
  ASSERT_TRUE(locked);
  auto written = backup::write_migration_safety_backup(**locked, book->config(), "t1", home.root() / "Nachher.vtbackup");
  ASSERT_TRUE(written) << written.error().text;
  EXPECT_EQ(written->attachment_count, 2u);
}

}  // namespace
}  // namespace vt::attachments
