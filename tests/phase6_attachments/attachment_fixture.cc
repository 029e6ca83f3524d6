#include "attachment_fixture.h"

#include "phase6_attachments/attachment_blob.h"
#include "phase6_attachments/attachment_files.h"
#include "phase6_attachments/attachment_keys.h"

namespace vt::attachments::testing {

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
  return write_creditor_receipt(config_, db(), document_id, plain, status, file_in_blobs, tenant);
}

std::filesystem::path AttachmentStoreTest::staging_of(const std::string& blob_id) const {
  return *attachment_staging_path(config_.root, blob_id);
}
std::filesystem::path AttachmentStoreTest::blob_of(const std::string& blob_id) const {
  return *attachment_blob_path(config_.root, blob_id);
}

}  // namespace vt::attachments::testing
