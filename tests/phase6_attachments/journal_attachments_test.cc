#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "attachment_fixture.h"
#include "phase6_attachments/attachment_files.h"
#include "phase6_attachments/attachment_keys.h"
#include "phase6_attachments/journal_attachments.h"

namespace vt::attachments::testing {
namespace {

class JournalAttachments : public AttachmentStoreTest {
 protected:
  Outcome<JournalAttachmentRow> import(const AttachmentAccess& who, const std::string& entry, const Bytes& bytes,
                                      bool after_posting = false, std::string name = "beleg.pdf") {
    auto stored = store_journal_attachment(config_, db(), who, entry, name, bytes, after_posting);
    if (!stored) return stored;
    return commit_journal_attachment(config_, db(), who, stored->attachment_id, after_posting);
  }
  std::int64_t events(const std::string& type) {
    return count("SELECT COUNT(*) FROM local_accounting_audit_events WHERE event_type = '" + type + "'");
  }
};

TEST_F(JournalAttachments, ImportStoresEncryptedAndReadsBack) {
  add_entry("e1", "draft");
  const Bytes plain = pdf_bytes(5000);
  auto row = import(booker(), "e1", plain);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->storage_status, "ready");
  EXPECT_EQ(row->media_type, "application/pdf");
  EXPECT_EQ(row->plaintext_size, 5000);
  EXPECT_FALSE(path_entry_exists(staging_of(row->blob_id)));
  // The file on disk is the ciphertext and tag only.
  auto on_disk = read_whole_file(blob_of(row->blob_id));
  ASSERT_TRUE(on_disk);
  EXPECT_EQ(on_disk->size(), plain.size() + 16);
  EXPECT_NE(Bytes(on_disk->begin(), on_disk->begin() + 5), Bytes(plain.begin(), plain.begin() + 5));

  EXPECT_EQ(read_journal_attachment(config_, db(), reader(), "e1", row->attachment_id), plain);
  EXPECT_EQ(events("journal_attachment.staged"), 1);
  EXPECT_EQ(events("journal_attachment.ready"), 1);
  // One key version and one envelope for the tenant, also after a second import.
  ASSERT_TRUE(import(booker(), "e1", png_bytes(100)));
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_attachment_key_versions"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_attachment_key_envelopes WHERE envelope_id = "
                  "'local-dpapi-current-user' AND wrapping_provider = 'dpapi_current_user'"),
            1);
  EXPECT_EQ(count("SELECT COUNT(DISTINCT nonce) FROM local_journal_entry_attachments"), 2);
  // Time stamps carry the numeric offset.
  EXPECT_TRUE(text("SELECT created_at FROM local_journal_entry_attachments LIMIT 1").ends_with("+00:00"));
}

TEST_F(JournalAttachments, CreatorRuleOnDrafts) {
  add_entry("e1", "draft", "anna");
  EXPECT_TRUE(import(booker("anna"), "e1", pdf_bytes(10)));
  EXPECT_EQ(import(booker("beat"), "e1", pdf_bytes(10)), std::unexpected(AccountingError::PermissionReviewRequired));
  EXPECT_TRUE(import(reviewer("beat"), "e1", pdf_bytes(10)));
  // Without a "journal.drafted" event nobody can be told the creator.
  add_entry("e2", "draft", std::nullopt);
  EXPECT_EQ(import(booker(), "e2", pdf_bytes(10)), std::unexpected(AccountingError::AttachmentStorageInvalid));
}

TEST_F(JournalAttachments, EntryStatesAndPermissionOrder) {
  add_entry("posted", "posted");
  add_entry("reversed", "reversed");
  add_entry("draft", "draft");
  EXPECT_EQ(import(reader(), "posted", pdf_bytes(10)), std::unexpected(AccountingError::DocumentAlreadyPosted));
  EXPECT_EQ(import(booker(), "draft", pdf_bytes(10), true),
            std::unexpected(AccountingError::JournalAttachmentAppendNotAllowed));
  auto appended = import(booker(), "reversed", pdf_bytes(10), true);
  ASSERT_TRUE(appended);
  EXPECT_EQ(events("journal_attachment.appended_after_posting.staged"), 1);
  EXPECT_EQ(events("journal_attachment.appended_after_posting"), 1);
  // The permission is tested before the entry is looked up.
  EXPECT_EQ(import(reader(), "missing", pdf_bytes(10), true),
            std::unexpected(AccountingError::PermissionBookRequired));
  EXPECT_EQ(import(booker(), "missing", pdf_bytes(10), true), std::unexpected(AccountingError::CrossTenantReference));
  add_entry("foreign", "draft", kUser, std::nullopt, "tenant-b");
  EXPECT_EQ(import(booker(), "foreign", pdf_bytes(10)), std::unexpected(AccountingError::CrossTenantReference));
  EXPECT_EQ(list_journal_attachments(config_, db(), reader(), "foreign"),
            std::unexpected(AccountingError::CrossTenantReference));
}

TEST_F(JournalAttachments, ContentAndSizeRules) {
  add_entry("e1", "draft");
  EXPECT_EQ(import(booker(), "e1", {}), std::unexpected(AccountingError::AttachmentInvalidFileType));
  EXPECT_EQ(import(booker(), "e1", pdf_bytes(kMaxReceiptBytes + 1)), std::unexpected(AccountingError::AttachmentTooLarge));
  auto largest = import(booker(), "e1", pdf_bytes(kMaxReceiptBytes));
  ASSERT_TRUE(largest);
  // A PDF named .png is a PDF.
  auto named_png = import(booker(), "e1", pdf_bytes(20), false, "scan.png");
  ASSERT_TRUE(named_png);
  EXPECT_EQ(named_png->media_type, "application/pdf");
  EXPECT_EQ(import(booker(), "e1", pdf_bytes(20), false, "  "), std::unexpected(AccountingError::AttachmentInvalidFileType));
  // Nothing of a refused import is left behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_journal_entry_attachments"), 2);
}

TEST_F(JournalAttachments, FileNameIsMadeSafeForLaterBackups) {
  add_entry("e1", "draft");
  auto row = import(booker(), "e1", pdf_bytes(20), false, "C:\\Scans\\Rechnung 03/2026: \"Miete\"?.pdf");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->original_file_name, "2026_ _Miete__.pdf");
  auto long_row = import(booker(), "e1", pdf_bytes(20), false, std::string(600, 'x') + ".pdf");
  ASSERT_TRUE(long_row);
  EXPECT_EQ(long_row->original_file_name.size(), 467u);
}

// A stored value of another storage class than its column's is an invalid
// receipt store (kind AttachmentStorageInvalid, not a store failure),
// wherever it is read: a receipt row, a clean-up item's id, a key envelope.
TEST_F(JournalAttachments, AValueOfTheWrongStorageClassIsAnInvalidStore) {
  add_entry("e1", "draft");
  auto row = import(booker(), "e1", pdf_bytes(20));
  ASSERT_TRUE(row);
  const Failure invalid = AccountingError::AttachmentStorageInvalid;
  const std::string rows = "UPDATE local_journal_entry_attachments SET ";
  const std::string where = " WHERE attachment_id = '" + row->attachment_id + "'";
  struct Case {
    const char* what;
    std::string damage, repair;
  };
  const std::vector<Case> cases = {
      {"file name as BLOB", rows + "original_file_name = X'61'" + where, rows + "original_file_name = 'beleg.pdf'" + where},
      {"size as REAL", rows + "plaintext_size = 20.5" + where, rows + "plaintext_size = 20" + where},
      {"nonce as TEXT", rows + "nonce = '" + std::string(24, 'n') + "'" + where,
       rows + "nonce = X'" + to_lower_hex(row->nonce) + "'" + where},
      {"blob id as BLOB", rows + "blob_id = CAST(blob_id AS BLOB)" + where, rows + "blob_id = CAST(blob_id AS TEXT)" + where},
  };
  for (const auto& c : cases) {
    exec_unchecked(c.damage);
    auto one = load_journal_attachment_row(db(), kTenant, row->attachment_id);
    ASSERT_FALSE(one) << c.what;
    EXPECT_EQ(one.error(), invalid) << c.what;
    auto listed = list_journal_attachments(config_, db(), reader(), "e1");
    ASSERT_FALSE(listed) << c.what;
    EXPECT_EQ(listed.error(), invalid) << c.what;
    exec_unchecked(c.repair);
    EXPECT_TRUE(load_journal_attachment_row(db(), kTenant, row->attachment_id)) << c.what;
  }
  EXPECT_TRUE(read_journal_attachment(config_, db(), reader(), "e1", row->attachment_id));

  const std::string envelope = "UPDATE local_attachment_key_envelopes SET wrapped_master_key = ";
  const std::string saved = "X'" + text("SELECT hex(wrapped_master_key) FROM local_attachment_key_envelopes") + "'";
  exec_unchecked(envelope + "'not a blob'");
  auto wrapped = load_wrapped_attachment_master_key(db(), kTenant, kCurrentKeyVersion);
  ASSERT_FALSE(wrapped);
  EXPECT_EQ(wrapped.error(), invalid);
  auto read = read_journal_attachment(config_, db(), reader(), "e1", row->attachment_id);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), invalid);
  exec_unchecked(envelope + saved);
  EXPECT_TRUE(read_journal_attachment(config_, db(), reader(), "e1", row->attachment_id));

  // A removal request whose id is a BLOB.
  exec_unchecked("INSERT INTO local_journal_attachment_cleanup_pending (cleanup_id, tenant_id, journal_entry_id, "
                 "requested_by, requested_at, reason) VALUES (X'01', 'tenant-a', 'e1', 'user-a', '0', "
                 "'draft_attachment_removed');"
                 "INSERT INTO local_journal_attachment_cleanup_items (cleanup_id, tenant_id, journal_entry_id, "
                 "attachment_id, blob_id) VALUES (X'01', 'tenant-a', 'e1', '" + row->attachment_id + "', '" +
                 row->blob_id + "');" + rows + "storage_status = 'cleanup_pending'" + where);
  auto items = load_journal_cleanup_items(db(), kTenant, "e1");
  ASSERT_FALSE(items);
  EXPECT_EQ(items.error(), invalid);
}

TEST_F(JournalAttachments, FailedInsertLeavesNeitherRowNorStagingFile) {
  add_entry("e1", "draft");
  ASSERT_TRUE(db().exec("CREATE TEMP TRIGGER refuse_staged_event BEFORE INSERT ON local_accounting_audit_events "
                        "WHEN NEW.event_type = 'journal_attachment.staged' BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
  // The failed insert is a store failure answered with the store's sentence.
  auto refused = store_journal_attachment(config_, db(), booker(), "e1", "a.pdf", pdf_bytes(10), false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, FailureKind::Store);
  EXPECT_EQ(refused.error().text, accounting_error_text(AccountingError::AttachmentStorageInvalid));
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_journal_entry_attachments"), 0);
  EXPECT_TRUE(std::filesystem::is_empty(root() / "staging"));
  // The tenant's key stays: it was made before the receipt.
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_attachment_key_envelopes"), 1);
}

TEST_F(JournalAttachments, CommitTwiceWritesOneEvent) {
  add_entry("e1", "draft");
  auto row = import(booker(), "e1", pdf_bytes(30));
  ASSERT_TRUE(row);
  auto again = commit_journal_attachment(config_, db(), booker(), row->attachment_id, false);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->storage_status, "ready");
  EXPECT_EQ(events("journal_attachment.ready"), 1);
}

TEST_F(JournalAttachments, ListShowsOwnThenLinkedCreditorReceipts) {
  add_entry("e1", "posted");
  add_entry("rev", "posted", kUser, "e1");
  add_creditor_document("doc1", "posted");
  add_creditor_document("doc2", "posted");
  add_source_reference("e1", "creditor_document", "doc1");
  const Bytes invoice = pdf_bytes(77, 'i');
  auto linked = add_creditor_receipt("doc1", invoice, "ready", true);
  auto unlinked = add_creditor_receipt("doc2", pdf_bytes(10), "ready", true);
  auto own = import(booker(), "e1", png_bytes(40), true);
  ASSERT_TRUE(own);

  auto list = list_journal_attachments(config_, db(), reader(), "e1");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].attachment_id, own->attachment_id);
  EXPECT_EQ((*list)[1].attachment_id, "creditor:" + linked.attachment_id);
  const auto json = attachment_summary_json((*list)[1]);
  EXPECT_EQ(json.dump(), "{\"attachmentId\":\"creditor:" + linked.attachment_id +
                             "\",\"journalEntryId\":\"e1\",\"originalFileName\":\"rechnung.pdf\","
                             "\"mediaType\":\"application/pdf\",\"plaintextSize\":77,\"storageStatus\":\"ready\"}");

  // A reversal entry shows the receipts of the entry it reverses.
  auto rev_list = list_journal_attachments(config_, db(), reader(), "rev");
  ASSERT_TRUE(rev_list);
  ASSERT_EQ(rev_list->size(), 1u);
  EXPECT_EQ((*rev_list)[0].owner_id, "rev");
  EXPECT_TRUE((*rev_list)[0].journal_list);

  EXPECT_EQ(read_journal_attachment(config_, db(), reader(), "rev", "creditor:" + linked.attachment_id), invoice);
  EXPECT_EQ(read_journal_attachment(config_, db(), reader(), "e1", "creditor:" + unlinked.attachment_id),
            std::unexpected(AccountingError::CrossTenantReference));
  // "creditor" without the colon is an own receipt id.
  EXPECT_EQ(read_journal_attachment(config_, db(), reader(), "e1", "creditor"),
            std::unexpected(AccountingError::CrossTenantReference));
}

TEST_F(JournalAttachments, PaymentLinksFollowLiveAllocationsOnly) {
  add_entry("alloc-entry", "posted");
  add_entry("payment-entry", "posted");
  add_creditor_document("doc1", "posted");
  auto receipt = add_creditor_receipt("doc1", pdf_bytes(10), "ready", true);
  exec_unchecked(
      "INSERT INTO local_supplier_open_items (open_item_id, tenant_id, fiscal_year_id, document_id, "
      "supplier_contact_id, currency, original_amount_minor, invoice_date, created_by, created_at, updated_by, "
      "updated_at) VALUES ('oi1', 'tenant-a', 'fy', 'doc1', 's', 'CHF', 1000, '2026-03-01', 'u', '0', 'u', '0');"
      "INSERT INTO local_payments (payment_id, tenant_id, fiscal_year_id, direction, payment_date, currency, "
      "amount_minor, payment_account_id, supplier_contact_id, source, posting_status, allocation_status, "
      "created_by, created_at, updated_by, updated_at) VALUES ('pay1', 'tenant-a', 'fy', 'supplier_payment', "
      "'2026-03-02', 'CHF', 1000, 'acc', 's', 'manual', 'posted', 'fully_allocated', 'u', '0', 'u', '0');"
      "INSERT INTO local_payment_allocations (payment_allocation_id, tenant_id, payment_id, open_item_id, "
      "amount_minor, created_by, created_at) VALUES ('pa1', 'tenant-a', 'pay1', 'oi1', 1000, 'u', '0');");
  add_source_reference("alloc-entry", "payment_allocation", "pa1");
  add_source_reference("payment-entry", "creditor_payment", "pay1");
  auto linked_ids = [&](const std::string& entry) {
    std::vector<std::string> ids;
    auto list = list_journal_attachments(config_, db(), reader(), entry);
    EXPECT_TRUE(list);
    if (list)
      for (const auto& s : *list) ids.push_back(s.attachment_id);
    return ids;
  };
  const std::vector<std::string> expected = {"creditor:" + receipt.attachment_id};
  EXPECT_EQ(linked_ids("alloc-entry"), expected);
  EXPECT_EQ(linked_ids("payment-entry"), expected);
  exec_unchecked("UPDATE local_payment_allocations SET voided_at = '1' WHERE payment_allocation_id = 'pa1'");
  EXPECT_TRUE(linked_ids("alloc-entry").empty());
  EXPECT_TRUE(linked_ids("payment-entry").empty());
}

TEST_F(JournalAttachments, RemovalFromDraft) {
  add_entry("e1", "draft");
  add_entry("e2", "draft");
  auto row = import(booker(), "e1", pdf_bytes(10));
  ASSERT_TRUE(row);
  EXPECT_EQ(request_journal_attachment_removal(config_, db(), booker(), "e2", row->attachment_id),
            std::unexpected(AccountingError::DocumentAlreadyPosted));
  ASSERT_TRUE(request_journal_attachment_removal(config_, db(), booker(), "e1", row->attachment_id));
  EXPECT_FALSE(path_entry_exists(blob_of(row->blob_id)));
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_journal_entry_attachments"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_journal_attachment_cleanup_pending"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_journal_attachment_cleanup_items"), 0);
  EXPECT_EQ(events("journal_attachment.remove_requested"), 1);
  EXPECT_EQ(events("journal_attachment.removed"), 1);
  EXPECT_TRUE(list_journal_attachments(config_, db(), reader(), "e1")->empty());
}

TEST_F(JournalAttachments, ExportWritesPlainCopyAndNeverOverwrites) {
  add_entry("e1", "posted");
  const Bytes plain = png_bytes(300);
  auto row = import(booker(), "e1", plain, true);
  ASSERT_TRUE(row);
  vt::testing::TempDir out;

  const auto existing = out.path() / "vorhanden.png";
  { std::ofstream(existing) << "keep me"; }
  EXPECT_EQ(export_journal_attachment(config_, db(), reader(), "e1", row->attachment_id, existing),
            std::unexpected(AccountingError::AttachmentStorageInvalid));
  std::ifstream in(existing);
  std::string kept((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(kept, "keep me");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_journal_attachment_export_audit"), 0);
  EXPECT_EQ(export_journal_attachment(config_, db(), reader(), "e1", row->attachment_id, out.path() / "no/such/x.png"),
            std::unexpected(AccountingError::AttachmentStorageInvalid));

  const auto target = out.path() / "Beleg ohne Endung";
  ASSERT_TRUE(export_journal_attachment(config_, db(), reader(), "e1", row->attachment_id, target));
  EXPECT_EQ(read_whole_file(target), plain);
  struct stat st{};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(text("SELECT export_status FROM local_journal_attachment_export_audit"), "completed");
  // No temporary file remains beside the target.
  std::size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(out.path())) {
    ++files;
    EXPECT_FALSE(e.path().filename().string().starts_with(".vantorine-export-"));
  }
  EXPECT_EQ(files, 2u);
}

TEST_F(JournalAttachments, NewEntryReceiptsArePreparedOrLeaveNothing) {
  const std::string entry = "0123456789abcdef0123456789abcdef";
  EXPECT_EQ(store_new_journal_entry_attachments(config_, db(), booker(), "0123-hyphen", {}),
            std::unexpected(AccountingError::AttachmentStorageInvalid));
  auto none = store_new_journal_entry_attachments(config_, db(), booker(), entry, {});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_FALSE(path_entry_exists(root()));  // no folder, no key
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_attachment_key_versions"), 0);

  std::vector<NewJournalReceipt> receipts = {{"a.pdf", pdf_bytes(10)}, {"b.png", png_bytes(10)}, {"c.txt", Bytes{'h', 'i', '!'}}};
  EXPECT_EQ(store_new_journal_entry_attachments(config_, db(), booker(), entry, receipts),
            std::unexpected(AccountingError::AttachmentInvalidFileType));
  EXPECT_FALSE(path_entry_exists(root()));
  EXPECT_EQ(store_new_journal_entry_attachments(config_, db(), reader(), entry, {receipts[0]}),
            std::unexpected(AccountingError::PermissionBookRequired));

  receipts.pop_back();
  std::vector<std::filesystem::path> paths;
  {
    auto prepared = store_new_journal_entry_attachments(config_, db(), booker(), entry, receipts);
    ASSERT_TRUE(prepared);
    ASSERT_EQ(prepared->records().size(), 2u);
    EXPECT_EQ(prepared->records()[1].media_type, "image/png");
    EXPECT_EQ(prepared->records()[0].nonce.size(), 24u);
    paths = prepared->blob_paths();
    for (const auto& p : paths) EXPECT_TRUE(is_existing_regular_file(p));
  }  // dropped uncommitted: the blobs go
  for (const auto& p : paths) EXPECT_FALSE(path_entry_exists(p));

  auto kept = store_new_journal_entry_attachments(config_, db(), booker(), entry, receipts);
  ASSERT_TRUE(kept);
  kept->mark_committed();
  paths = kept->blob_paths();
  *kept = PreparedJournalAttachments{};
  for (const auto& p : paths) EXPECT_TRUE(is_existing_regular_file(p));
}

}  // namespace
}  // namespace vt::attachments::testing
