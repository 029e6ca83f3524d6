#include <gtest/gtest.h>

#include "commands/accounting_error.h"

#include <cerrno>

#include "shared/storage_cause.h"

namespace vt {
namespace {

TEST(AccountingErrorText, Table) {
  struct Case { AccountingError kind; const char* text; };
  const Case cases[] = {
      {AccountingError::PermissionReadRequired, "Für diese Aktion fehlt die Leseberechtigung."},
      {AccountingError::PermissionCloseRequired, "Für diese Aktion fehlt die Abschlussberechtigung."},
      {AccountingError::CrossTenantReference, "Die angeforderten Daten gehören nicht zum aktiven Mandanten."},
      {AccountingError::DocumentAlreadyPosted, "Die Kreditorenaktion konnte nicht ausgeführt werden."},
      {AccountingError::InvalidDoubleEntry, "Die Kreditorenaktion konnte nicht ausgeführt werden."},
      {AccountingError::AttachmentTooLarge, "Der Beleganhang überschreitet die maximale Dateigrösse von 25 MiB."},
      {AccountingError::JournalAttachmentAppendNotAllowed,
       "Ein Beleg kann nachträglich nur einer definitiv gebuchten oder stornierten Buchung hinzugefügt werden."},
  };
  for (const auto& c : cases) EXPECT_EQ(accounting_error_text(c.kind), c.text);
}

TEST(AccountingErrorText, VatTextIsTheTwoSentenceText) {
  const auto text = accounting_error_text(AccountingError::VatProcessingNotConfigured);
  EXPECT_EQ(text.size(), 175u);
  EXPECT_EQ(text.rfind("Die native MWST-Verarbeitung", 0), 0u);
}

TEST(AccountingErrorText, KindOutsideTheListGivesFallback) {
  EXPECT_EQ(accounting_error_text(static_cast<AccountingError>(200)), kAccountingFallbackText);
}

TEST(AccountingErrorText, DuplicateTextCarriesTheOverridePhrase) {
  EXPECT_NE(accounting_error_text(AccountingError::DuplicateInvoiceRequiresOverride).find("möglicherweise bereits vorhanden"),
            std::string::npos);
}

TEST(AccountingErrorName, RoundTripsEveryKind) {
  for (int i = 0; i <= static_cast<int>(AccountingError::StoreDamaged); ++i) {
    const auto kind = static_cast<AccountingError>(i);
    const auto name = accounting_error_name(kind);
    ASSERT_FALSE(name.empty()) << i;
    EXPECT_EQ(accounting_error_from_name(name), kind);
  }
  EXPECT_EQ(accounting_error_name(AccountingError::PermissionBookRequired), "PermissionBookRequired");
}

TEST(StorageCause, NamesAGenericStorageFailureOnce) {
  // A store that cannot grow fails as a full disk would.
  auto db = sql::Connection::open_memory();
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->exec("CREATE TABLE t (b BLOB); PRAGMA max_page_count = 4"));
  (void)take_storage_cause();
  bool full = false;
  for (int i = 0; i < 100 && !full; ++i) full = !sql::execute(*db, "INSERT INTO t VALUES (zeroblob(4000))");
  ASSERT_TRUE(full);
  EXPECT_EQ(with_storage_cause(AccountingError::AttachmentStorageInvalid), AccountingError::StorageDiskFull);
  // Taken once: the next failure without a cause stays generic.
  EXPECT_EQ(with_storage_cause(AccountingError::AttachmentStorageInvalid), AccountingError::AttachmentStorageInvalid);

  struct Case { int err; AccountingError kind; const char* text; };
  const Case cases[] = {
      {ENOSPC, AccountingError::StorageDiskFull, "Auf dem Datenträger ist kein Speicherplatz mehr frei."},
      {EROFS, AccountingError::StorageReadOnly, "Der Datenordner ist schreibgeschützt."},
      {EIO, AccountingError::AttachmentStorageInvalid,
       "Der sichere Belegspeicher befindet sich in einem ungültigen Zustand."},
  };
  for (const auto& c : cases) {
    note_storage_cause_from_errno(c.err);
    const auto kind = with_storage_cause(AccountingError::AttachmentStorageInvalid);
    EXPECT_EQ(kind, c.kind) << c.err;
    EXPECT_EQ(accounting_error_text(kind), c.text);
  }
  note_storage_cause_from_sqlite(SQLITE_CORRUPT);
  EXPECT_EQ(accounting_error_text(with_storage_cause(AccountingError::AttachmentStorageInvalid)),
            "Die Datenbank ist beschädigt.");
  // A refusal of another kind keeps its own text.
  note_storage_cause_from_sqlite(SQLITE_BUSY);
  EXPECT_EQ(with_storage_cause(AccountingError::CrossTenantReference), AccountingError::CrossTenantReference);
}

}  // namespace
}  // namespace vt
