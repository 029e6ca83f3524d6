#include "attachment_fixture.h"

#include "phase6_attachments/attachment_blob.h"
#include "phase6_attachments/attachment_files.h"
#include "phase6_attachments/attachment_keys.h"

namespace vt::attachments::testing {

Bytes pdf_bytes(std::size_t size, std::uint8_t fill) {
  Bytes b(size, fill);
  const char sig[] = "%PDF-";
  for (std::size_t i = 0; i < 5 && i < size; ++i) b[i] = static_cast<std::uint8_t>(sig[i]);
  return b;
}

Bytes png_bytes(std::size_t size) {
  Bytes b(size, 0);
  const std::uint8_t sig[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  for (std::size_t i = 0; i < 8 && i < size; ++i) b[i] = sig[i];
  return b;
}

AttachmentAccess booker(std::string user, std::string tenant) {
  return {std::move(tenant), std::move(user), {"read", "book"}};
}
AttachmentAccess reader(std::string user, std::string tenant) {
  return {std::move(tenant), std::move(user), {"read"}};
}
AttachmentAccess reviewer(std::string user, std::string tenant) {
  return {std::move(tenant), std::move(user), {"read", "review"}};
}

void AttachmentStoreTest::SetUp() {
  store_ = vt::testing::open_fresh_store(home_);
  ASSERT_TRUE(store_.db.is_open());
  config_ = configure_attachment_store(store_.data_dir);
}

void AttachmentStoreTest::TearDown() {}

void AttachmentStoreTest::exec_unchecked(const std::string& sql) {
  ASSERT_TRUE(db().exec("PRAGMA foreign_keys = OFF"));
  auto r = db().exec(sql);
  ASSERT_TRUE(db().exec("PRAGMA foreign_keys = ON"));
  ASSERT_TRUE(r) << r.error().message << "\n" << sql;
}

std::int64_t AttachmentStoreTest::count(const std::string& sql) {
  auto v = sql::query_int64(db(), sql);
  EXPECT_TRUE(v) << (v ? "" : v.error().message) << "\n" << sql;
  return v ? *v : -1;
}

std::string AttachmentStoreTest::text(const std::string& sql) {
  auto v = sql::query_text(db(), sql);
  EXPECT_TRUE(v) << (v ? "" : v.error().message) << "\n" << sql;
  return v ? *v : std::string();
}

void AttachmentStoreTest::add_entry(const std::string& id, const std::string& status,
                                    std::optional<std::string> creator, std::optional<std::string> reversal_of,
                                    const std::string& tenant) {
  ASSERT_TRUE(db().exec("PRAGMA foreign_keys = OFF"));
  auto r = sql::execute(db(),
                        "INSERT INTO local_accounting_journal_entries (id, tenant_id, booked_on, description, status, "
                        "reversal_of_id, created_at) VALUES (?1, ?2, '2026-03-01', 'Beleg', ?3, ?4, '1767225600')",
                        id, tenant, status, reversal_of);
  ASSERT_TRUE(db().exec("PRAGMA foreign_keys = ON"));
  ASSERT_TRUE(r) << r.error().message;
  if (creator) {
    auto e = sql::execute(db(),
                          "INSERT INTO local_accounting_audit_events (id, tenant_id, entry_id, actor_id, event_type, "
                          "details, occurred_at) VALUES (?1, ?2, ?3, ?4, 'journal.drafted', NULL, '1767225600')",
                          "drafted-" + id, tenant, id, *creator);
    ASSERT_TRUE(e) << e.error().message;
  }
}

void AttachmentStoreTest::add_creditor_document(const std::string& id, const std::string& status,
                                                const std::string& tenant) {
  ASSERT_TRUE(db().exec("PRAGMA foreign_keys = OFF"));
  auto r = sql::execute(db(),
                        "INSERT INTO local_creditor_documents (document_id, tenant_id, fiscal_year_id, supplier_id, "
                        "invoice_number, invoice_date, currency, total_minor, document_status, created_by, "
                        "created_at, updated_by, updated_at) VALUES (?1, ?2, 'fy', 'supplier', ?1, '2026-03-01', "
                        "'CHF', 1000, ?3, 'u', '0', 'u', '0')",
                        id, tenant, status);
  ASSERT_TRUE(db().exec("PRAGMA foreign_keys = ON"));
  ASSERT_TRUE(r) << r.error().message;
}

void AttachmentStoreTest::add_source_reference(const std::string& entry_id, const std::string& kind,
                                               const std::string& reference, const std::string& tenant) {
  auto r = sql::execute(db(),
                        "INSERT INTO local_journal_source_references (journal_source_reference_id, tenant_id, "
                        "entry_id, source_kind, source_reference, created_at) VALUES (?1, ?2, ?3, ?4, ?5, '0')",
                        new_attachment_identifier(), tenant, entry_id, kind, reference);
  ASSERT_TRUE(r) << r.error().message;
}

CreditorAttachmentRow AttachmentStoreTest::add_creditor_receipt(const std::string& document_id, const Bytes& plain,
                                                                std::string_view status, bool file_in_blobs,
                                                                const std::string& tenant) {
  CreditorAttachmentRow row;
  auto master = ensure_attachment_master_key(*config_.key_provider, db(), tenant, 1);
  EXPECT_TRUE(master);
  if (!master) return row;
  auto key = derive_attachment_data_key(*master);
  EXPECT_TRUE(ensure_attachment_store_directories(root()));
  row.attachment_id = new_attachment_identifier();
  row.tenant_id = tenant;
  row.owner_id = document_id;
  row.blob_id = new_attachment_identifier();
  row.original_file_name = "rechnung.pdf";
  row.media_type = "application/pdf";
  row.plaintext_size = static_cast<std::int64_t>(plain.size());
  row.crypto_version = 1;
  row.key_version = 1;
  row.storage_status = std::string(status);
  auto sealed = seal_receipt(*key, plain,
                             build_creditor_attachment_aad(tenant, document_id, row.attachment_id, row.blob_id, 1));
  EXPECT_TRUE(sealed);
  row.nonce = sealed->nonce;
  row.plaintext_sha256.assign(sealed->sha256.begin(), sealed->sha256.end());
  const auto path = file_in_blobs ? blob_of(row.blob_id) : staging_of(row.blob_id);
  EXPECT_TRUE(create_new_file_with(path, sealed->sealed));
  auto r = sql::execute(db(),
                        "INSERT INTO local_creditor_attachments (attachment_id, tenant_id, document_id, blob_id, "
                        "original_file_name, media_type, plaintext_size, crypto_version, key_version, nonce, "
                        "plaintext_sha256, storage_status, created_by, created_at, updated_at) VALUES "
                        "(?1, ?2, ?3, ?4, ?5, ?6, ?7, 1, 1, ?8, ?9, ?10, 'u', ?11, ?11)",
                        row.attachment_id, tenant, document_id, row.blob_id, row.original_file_name, row.media_type,
                        row.plaintext_size, sql::Blob{row.nonce}, sql::Blob{row.plaintext_sha256}, row.storage_status,
                        rfc3339_utc_now());
  EXPECT_TRUE(r) << (r ? "" : r.error().message);
  return row;
}

std::filesystem::path AttachmentStoreTest::staging_of(const std::string& blob_id) const {
  return *attachment_staging_path(config_.root, blob_id);
}
std::filesystem::path AttachmentStoreTest::blob_of(const std::string& blob_id) const {
  return *attachment_blob_path(config_.root, blob_id);
}

}  // namespace vt::attachments::testing
