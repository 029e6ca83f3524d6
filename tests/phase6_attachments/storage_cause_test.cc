#include <gtest/gtest.h>

#include <cerrno>

#include "phase6_attachments/attachment_error_text.h"
#include "shared/sqlite.h"
#include "shared/storage_cause.h"

namespace vt::attachments {
namespace {

constexpr auto kInvalid = AccountingError::AttachmentStorageInvalid;

TEST(StorageCause, NamesAGenericStorageFailureOnce) {
  // A store that cannot grow fails as a full disk would.
  auto db = sql::Connection::open_memory();
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->exec("CREATE TABLE t (b BLOB); PRAGMA max_page_count = 4"));
  begin_storage_step();
  bool full = false;
  for (int i = 0; i < 100 && !full; ++i) full = !sql::execute(*db, "INSERT INTO t VALUES (zeroblob(4000))");
  ASSERT_TRUE(full);
  EXPECT_EQ(attachment_error_text(kInvalid), "Auf dem Datenträger ist kein Speicherplatz mehr frei.");
  // Taken once: the next failure without a cause stays generic.
  EXPECT_EQ(attachment_error_text(kInvalid), "Der sichere Belegspeicher befindet sich in einem ungültigen Zustand.");

  struct Case { int err; const char* text; };
  const Case cases[] = {
      {ENOSPC, "Auf dem Datenträger ist kein Speicherplatz mehr frei."},
      {EROFS, "Der Datenordner ist schreibgeschützt."},
      {EIO, "Der sichere Belegspeicher befindet sich in einem ungültigen Zustand."},
  };
  for (const auto& c : cases) {
    begin_storage_step();
    note_storage_cause_from_errno(c.err);
    EXPECT_EQ(attachment_error_text(kInvalid), c.text) << c.err;
  }
  note_storage_cause_from_sqlite(SQLITE_CORRUPT);
  EXPECT_EQ(attachment_error_text(kInvalid), "Die Datenbank ist beschädigt.");
  note_storage_cause_from_sqlite(SQLITE_NOTADB);
  note_storage_cause_from_sqlite(SQLITE_BUSY);  // the first cause stays
  EXPECT_EQ(attachment_error_text(kInvalid), "Die Datenbank ist beschädigt.");
  // A refusal of another kind keeps its own text; a cause noted before the
  // step is forgotten.
  note_storage_cause_from_sqlite(SQLITE_BUSY);
  EXPECT_EQ(attachment_error_text(AccountingError::CrossTenantReference),
            "Die angeforderten Daten gehören nicht zum aktiven Mandanten.");
  note_storage_cause_from_sqlite(SQLITE_BUSY);
  begin_storage_step();
  EXPECT_EQ(attachment_error_text(kInvalid), "Der sichere Belegspeicher befindet sich in einem ungültigen Zustand.");
}

}  // namespace
}  // namespace vt::attachments
