#include "portable_backup/attachment_restore.h"

#include <gtest/gtest.h>

#include "fixtures/backup_store.h"
#include "fixtures/temp_home.h"
#include "phase6_attachments/attachment_files.h"
#include "portable_backup/backup_attachments.h"

namespace vt::attachments {
namespace {

namespace fs = std::filesystem;
using backup::PortableAttachmentOwnerKind;
using backup::PortableAttachmentRecord;

constexpr const char* kInvalidReceipt = "Die Sicherung enthält einen ungültigen Beleg.";

Bytes png_bytes(std::size_t size) {
  Bytes b(size, 'p');
  const std::uint8_t sig[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  std::copy(std::begin(sig), std::end(sig), b.begin());
  return b;
}

PortableAttachmentRecord record_for(const std::string& id, PortableAttachmentOwnerKind kind, const std::string& owner,
                                    const std::string& name, const std::string& media, const Bytes& bytes) {
  return {id, kind, owner, name, media, "attachments/" + id + "/" + name, bytes.size(), sha256_hex(bytes)};
}

// A staged store (never started) holding one tenant with a journal entry and
// a creditor document, and its attachment configuration for the folder.
class AttachmentRestore : public ::testing::Test {
 protected:
  AttachmentRestore() : staged(open_staged(home)) {
    staged.add_tenant("t1", "Muster AG");
    staged.add_fiscal_year("t1", "fy1", "2026-01-01", "2026-12-31");
    staged.add_entry("t1", "e1", "fy1");
    staged.add_document("t1", "d1", "fy1");
  }
  static LocalStore open_staged(const testing::TempHome& home) {
    auto store = open_and_migrate_store(home.root() / "stage");
    EXPECT_TRUE(store) << store.error().text;
    return std::move(*store);
  }
  Outcome<void> restore(const PortableAttachmentRecord& r, const Bytes& bytes, std::string_view tenant = " t1 ") {
    return restore_attachments_from_backup(staged.config(), staged.db(), tenant, r, bytes);
  }
  std::int64_t count(const char* sql) { return *sql::query_int64(staged.db(), sql); }
  std::size_t files_under(const char* folder) {
    std::size_t n = 0;
    std::error_code ec;
    for (fs::directory_iterator it(staged.config().root / folder, ec), end; !ec && it != end; it.increment(ec)) ++n;
    return n;
  }

  testing::TempHome home;
  testing::BackupStore staged;
};

TEST_F(AttachmentRestore, ReceiptsComeBackSealedForThisPcWithTheirRecords) {
  const Bytes pdf = testing::receipt_bytes(3000);
  const Bytes png = png_bytes(40);
  const auto journal = record_for("000000000000000000000000000000a1", PortableAttachmentOwnerKind::JournalEntry, "e1", "beleg.pdf",
                                  "application/pdf", pdf);
  const auto creditor = record_for("000000000000000000000000000000a2", PortableAttachmentOwnerKind::CreditorDocument, "d1", "rechnung.png",
                                   "image/png", png);
  ASSERT_TRUE(restore(journal, pdf)) << restore(journal, pdf).error().text;
  ASSERT_TRUE(restore(creditor, png));

  auto back = collect_backup_attachments(staged.config(), staged.db(), "t1");
  ASSERT_TRUE(back) << back.error().text;
  ASSERT_EQ(back->size(), 2u);
  EXPECT_EQ((*back)[0].record, creditor);
  EXPECT_EQ((*back)[0].bytes, png);
  EXPECT_EQ((*back)[1].record, journal);
  EXPECT_EQ((*back)[1].bytes, pdf);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_journal_entry_attachments WHERE storage_status = 'ready' "
                  "AND created_by = 'portable-restore' AND tenant_id = 't1' AND created_at = updated_at"),
            1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_audit_events WHERE event_type = "
                  "'portable_restore.attachment_rehydrated' AND details = '000000000000000000000000000000a1' AND entry_id = 'e1' "
                  "AND actor_id = 'portable-restore'"),
            1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_document_audit_events WHERE event_type = "
                  "'portable_restore.attachment_rehydrated' AND details = '000000000000000000000000000000a2' AND document_id = 'd1'"),
            1);
  EXPECT_EQ(files_under("blobs"), 2u);
  EXPECT_EQ(files_under("staging"), 0u);
}

TEST_F(AttachmentRestore, RefusalsLeaveNoFileAndNoRow) {
  const Bytes pdf = testing::receipt_bytes(100);
  Bytes blank_first = pdf;
  blank_first.insert(blank_first.begin(), ' ');
  const Bytes too_large = testing::receipt_bytes(kMaxReceiptBytes + 1);
  const auto journal = [](const std::string& id, const std::string& owner, const Bytes& b,
                          const std::string& media = "application/pdf") {
    return record_for(id, PortableAttachmentOwnerKind::JournalEntry, owner, "beleg.pdf", media, b);
  };
  auto sized = [&](std::uint64_t size) {
    auto r = journal("000000000000000000000000000000a9", "e1", pdf);
    r.plaintext_size = size;
    return r;
  };
  auto other_digest = journal("000000000000000000000000000000a8", "e1", pdf);
  other_digest.sha256 = std::string(64, 'a');
  struct Case {
    const char* name;
    PortableAttachmentRecord record;
    Bytes bytes;
    std::string tenant;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"PDF announced as PNG", journal("000000000000000000000000000000a1", "e1", pdf, "image/png"), pdf, "t1", kInvalidReceipt},
      {"leading blank hides the signature", journal("000000000000000000000000000000a2", "e1", blank_first), blank_first, "t1", kInvalidReceipt},
      {"no bytes", sized(1), Bytes{}, "t1", kInvalidReceipt},
      {"25 MiB and one byte", journal("000000000000000000000000000000a3", "e1", too_large), too_large, "t1", kInvalidReceipt},
      {"size differs from the record", sized(99), pdf, "t1", kInvalidReceipt},
      {"digest differs from the record", other_digest, pdf, "t1", kInvalidReceipt},
      {"missing journal entry", journal("000000000000000000000000000000a4", "e-missing", pdf), pdf, "t1",
       "Die Sicherung enthält eine fehlende Belegverknüpfung."},
      {"missing creditor document",
       record_for("000000000000000000000000000000a5", PortableAttachmentOwnerKind::CreditorDocument, "d-missing", "x.pdf", "application/pdf", pdf),
       pdf, "t1", "Die Sicherung enthält eine fehlende Belegverknüpfung."},
      {"owner of another tenant", journal("000000000000000000000000000000a6", "e1", pdf), pdf, "t2",
       "Die Sicherung enthält eine fehlende Belegverknüpfung."},
      {"blank tenant", journal("000000000000000000000000000000a7", "e1", pdf), pdf, " \t", "Der Mandant für die Belegwiederherstellung fehlt."},
  };
  for (const auto& c : cases) {
    auto r = restore(c.record, c.bytes, c.tenant);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().text, c.text) << c.name;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_journal_entry_attachments"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_attachments"), 0);
  EXPECT_EQ(files_under("blobs"), 0u);
  EXPECT_EQ(files_under("staging"), 0u);
}

// The digest the reader computed stands for the bytes' own: it is compared
// with the record and stored with the row, which the read-back checks.
TEST_F(AttachmentRestore, DigestComputedWhileReadingIsComparedAndStored) {
  const Bytes pdf = testing::receipt_bytes(500);
  const auto record =
      record_for("000000000000000000000000000000b1", PortableAttachmentOwnerKind::JournalEntry, "e1", "b.pdf", "application/pdf", pdf);
  auto wrong = sha256(pdf);
  wrong[0] ^= 1;
  auto refused = restore_attachments_from_backup(staged.config(), staged.db(), "t1", record, pdf, wrong);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, kInvalidReceipt);
  EXPECT_EQ(files_under("staging"), 0u);
  ASSERT_TRUE(restore_attachments_from_backup(staged.config(), staged.db(), "t1", record, pdf, sha256(pdf)));

  auto kept = collect_backup_attachments(staged.config(), staged.db(), "t1");
  auto dropped = collect_backup_attachments(staged.config(), staged.db(), "t1", ReceiptBytes::Drop);
  ASSERT_TRUE(kept && dropped);
  ASSERT_EQ(kept->size(), 1u);
  ASSERT_EQ(dropped->size(), 1u);
  EXPECT_EQ((*kept)[0].bytes, pdf);
  EXPECT_EQ((*dropped)[0].record, record);
  EXPECT_TRUE((*dropped)[0].bytes.empty());
}

TEST_F(AttachmentRestore, DuplicateIdIsRefusedWhicheverOwnerKind) {
  const Bytes pdf = testing::receipt_bytes(100);
  ASSERT_TRUE(restore(record_for("000000000000000000000000000000a1", PortableAttachmentOwnerKind::JournalEntry, "e1", "a.pdf", "application/pdf", pdf), pdf));
  auto again = restore(
      record_for("000000000000000000000000000000a1", PortableAttachmentOwnerKind::CreditorDocument, "d1", "b.pdf", "application/pdf", pdf), pdf);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().text, "Die Sicherung enthält einen doppelten Beleg.");
  EXPECT_EQ(files_under("blobs"), 1u);
}

TEST_F(AttachmentRestore, ConfigurationOtherThanTheFixedOneIsRefused) {
  auto config = configure_attachment_store(home.root() / "stage");
  config.algorithm = "aes";
  const Bytes pdf = testing::receipt_bytes(100);
  auto r = restore_attachments_from_backup(
      config, staged.db(), "t1",
      record_for("000000000000000000000000000000a1", PortableAttachmentOwnerKind::JournalEntry, "e1", "a.pdf", "application/pdf", pdf), pdf);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "Die Belegsicherheit des Wiederherstellungs-Stagings ist ungültig.");
}

// A store that cannot answer fails with kind Store and the text it always
// had; a finding about the receipt stays a refusal.
TEST_F(AttachmentRestore, StoreFailuresKeepKindStore) {
  const Bytes pdf = testing::receipt_bytes(100);
  const auto record = record_for("000000000000000000000000000000a1", PortableAttachmentOwnerKind::JournalEntry, "e1",
                                 "a.pdf", "application/pdf", pdf);
  sql::Connection closed;
  auto unanswered = restore_attachments_from_backup(staged.config(), closed, "t1", record, pdf);
  ASSERT_FALSE(unanswered);
  EXPECT_EQ(unanswered.error().kind, FailureKind::Store);
  EXPECT_EQ(unanswered.error().text, "Die Belegverknüpfung der Sicherung ist ungültig.");
  ASSERT_TRUE(restore(record, pdf));
  auto again = restore(record, pdf);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind, FailureKind::Refused);
  EXPECT_EQ(again.error().text, "Die Sicherung enthält einen doppelten Beleg.");
}

}  // namespace
}  // namespace vt::attachments
