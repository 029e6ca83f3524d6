#include "wbs_test_rows.h"

#include <gtest/gtest.h>

#include "shared/bytes.h"

namespace vt::testing::wbs_rows {
namespace {

template <class... A>
void run(sql::Connection& db, const char* sql, A&&... args) {
  auto done = sql::execute(db, sql, std::forward<A>(args)...);
  ASSERT_TRUE(done) << sql << ": " << done.error().message;
}

}  // namespace

void connection(sql::Connection& db, const std::string& tenant_id, const std::string& company_id,
                const std::optional<std::string>& lease_token) {
  const Bytes blob(40, 7);
  const Bytes nonce(24, 1);
  run(db,
      "INSERT INTO local_wbs_connections (tenant_id, wbs_company_id, encrypted_credentials, nonce, crypto_version, "
      "key_version, verified_at, sync_locked_at, sync_lock_token, updated_at) VALUES (?1, ?2, ?3, ?4, 1, 1, "
      "'1700000000', ?5, ?6, '1700000000')",
      tenant_id, company_id, sql::Blob{blob}, sql::Blob{nonce},
      lease_token ? std::optional<std::string>("1700000001") : std::nullopt, lease_token);
}

void revision(sql::Connection& db, const Revision& r) {
  run(db,
      "INSERT INTO local_wbs_document_revisions (revision_id, tenant_id, wbs_company_id, wbs_document_id, "
      "content_sha256, document_number, document_type, customer_name, document_date, due_date, amount_cents, currency, "
      "wbs_status, sanitized_detail_json, imported_at, is_current) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
      "?11, ?12, ?13, ?14, ?15, ?16)",
      r.revision_id.empty() ? "rev-" + r.document_id + "-" + r.hash : r.revision_id, r.tenant_id, r.company_id,
      r.document_id, r.hash, r.number, r.type, r.customer, r.date, r.due_date, r.amount_cents, r.currency, r.status,
      r.detail_json, r.imported_at, r.current ? 1 : 0);
}

void sales_document(sql::Connection& db, const std::string& sales_document_id, const std::string& hash,
                    const std::string& lifecycle, const std::string& document_id, std::int64_t amount_cents,
                    int requires_review) {
  ASSERT_TRUE(db.exec("PRAGMA foreign_keys = OFF"));
  run(db,
      "INSERT INTO local_wbs_sales_documents (sales_document_id, tenant_id, fiscal_year_id, wbs_document_id, "
      "content_sha256, document_number, document_type, customer_name, document_date, amount_cents, currency, "
      "wbs_status, lifecycle_status, wbs_change_requires_review, posted_at, created_by, created_at, updated_by, "
      "updated_at) VALUES (?1, 't1', 'fy1', ?2, ?3, 'R-17', 'D', 'Muster AG', '2025-03-01', ?4, 'CHF', 'OPEN', ?5, ?6, "
      "?7, 'u', '1', 'u', '1740000100')",
      sales_document_id, document_id, hash, amount_cents, lifecycle, requires_review,
      lifecycle == "posted" ? std::optional<std::string>("1740000100") : std::nullopt);
  ASSERT_TRUE(db.exec("PRAGMA foreign_keys = ON"));
}

void payment(sql::Connection& db, const std::string& payment_id, const std::string& sales_document_id,
             std::int64_t amount_cents, const std::optional<std::string>& reversal) {
  ASSERT_TRUE(db.exec("PRAGMA foreign_keys = OFF"));
  run(db,
      "INSERT INTO local_wbs_payments (payment_id, tenant_id, sales_document_id, payment_draft_id, amount_cents, "
      "payment_date, payment_account_id, reversal_payment_id, posted_at, posted_by) VALUES (?1, 't1', ?2, 'd', ?3, "
      "'2025-03-10', 'a1020', ?4, '1', 'u')",
      payment_id, sales_document_id, amount_cents, reversal);
  ASSERT_TRUE(db.exec("PRAGMA foreign_keys = ON"));
}

void journal_link(sql::Connection& db, const std::string& entry_id, const std::string& sales_document_id,
                  const std::optional<std::string>& receipt_status) {
  ASSERT_TRUE(db.exec("PRAGMA foreign_keys = OFF"));
  run(db,
      "INSERT INTO local_accounting_journal_entries (id, tenant_id, booked_on, description, status, created_at) "
      "VALUES (?1, 't1', '2025-03-01', 'WBS Rechnung', 'posted', '1')",
      entry_id);
  run(db,
      "INSERT INTO local_journal_source_references (journal_source_reference_id, tenant_id, entry_id, source_kind, "
      "source_reference, created_at) VALUES (?1, 't1', ?2, 'wbs_sales_document', ?3, '1')",
      "link-" + entry_id, entry_id, sales_document_id);
  if (receipt_status) {
    const auto hash = sha256(as_bytes(entry_id));
    const Bytes nonce(hash.begin(), hash.begin() + 24);
    const Bytes digest(32, 4);
    run(db,
        "INSERT INTO local_journal_entry_attachments (attachment_id, tenant_id, journal_entry_id, blob_id, "
        "original_file_name, media_type, plaintext_size, crypto_version, key_version, nonce, plaintext_sha256, "
        "storage_status, created_by, created_at, updated_at) VALUES (?1, 't1', ?2, ?3, 'Beleg.pdf', "
        "'application/pdf', 10, 1, 1, ?4, ?5, ?6, 'u', '1', '1')",
        "att-" + entry_id, entry_id, "blob-" + entry_id, sql::Blob{nonce}, sql::Blob{digest}, *receipt_status);
  }
  ASSERT_TRUE(db.exec("PRAGMA foreign_keys = ON"));
}

WbsDocumentRevision normalized(const std::string& id, const std::string& status, const std::string& extra_members) {
  const std::string detail = R"({"bill":{"nr":"R-)" + id + R"(","type":"D","client":{"company":"Muster AG"},)" +
                             R"("currency":"CHF","date":"2025-03-01","amount_cents":90000,"status":")" + status +
                             "\"" + (extra_members.empty() ? "" : "," + extra_members) + "}}";
  auto document = normalize_wbs_document(nlohmann::json::parse(detail), id, {});
  EXPECT_TRUE(document) << detail;
  return document ? document->revision : WbsDocumentRevision{};
}

}  // namespace vt::testing::wbs_rows
