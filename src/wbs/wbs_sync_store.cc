#include "wbs/wbs_sync_store.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "shared/crash_point.h"
#include "shared/time.h"
#include "shared/uuid.h"
#include "wbs/wbs_types.h"

namespace vt {
namespace {

struct SecretRow {
  std::string company_id;
  Bytes encrypted_credentials;
  Bytes nonce;
  Bytes wrapped_master_key;
  std::int64_t crypto_version = 0;
  std::int64_t key_version = 0;
  std::string wrapping_provider;
  static constexpr auto columns() {
    return sql::columns(&SecretRow::company_id, &SecretRow::encrypted_credentials, &SecretRow::nonce,
                        &SecretRow::wrapped_master_key, &SecretRow::crypto_version, &SecretRow::key_version,
                        &SecretRow::wrapping_provider);
  }
};

// Document id -> the content hashes of its rows; a hash that is not text
// stands as none, so that its document's statement runs.
using HashesByDocument = std::unordered_map<std::string, std::vector<std::optional<std::string>>>;

// The current revisions' hashes of a company's documents.
constexpr const char* kCurrentHashesSql =
    "SELECT wbs_document_id, content_sha256 FROM local_wbs_document_revisions "
    "WHERE tenant_id = ?1 AND wbs_company_id = ?2 AND is_current = 1";

// Runs a statement of (document id, content hash) rows, handing each id on
// with its hash as read (an error for a hash that is not text); an id that
// is not text fails.
template <class Visit>
Outcome<void> each_id_and_hash(sql::Connection& db, const char* sql, std::string_view tenant_id,
                               std::optional<std::string_view> company_id, Visit&& visit) {
  auto st = db.prepare(sql);
  if (!st) return std::unexpected(std::move(st.error()));
  st->bind(1, tenant_id);
  if (company_id) st->bind(2, *company_id);
  while (true) {
    auto has = st->step();
    if (!has) return std::unexpected(std::move(has.error()));
    if (!*has) return {};
    auto id = sql::text_column(*st, 0);
    if (!id) return std::unexpected(std::move(id.error()));
    if (auto handed = visit(std::move(*id), sql::text_column(*st, 1)); !handed) return handed;
  }
}

Outcome<HashesByDocument> read_hashes_by_document(sql::Connection& db, const char* sql, std::string_view tenant_id,
                                                  std::optional<std::string_view> company_id) {
  HashesByDocument hashes;
  auto read = each_id_and_hash(db, sql, tenant_id, company_id, [&](std::string id, auto hash) -> Outcome<void> {
    hashes[std::move(id)].push_back(hash ? std::optional<std::string>(std::move(*hash)) : std::nullopt);
    return {};
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return hashes;
}

// Whether `d`'s id has a row whose hash is another than `d`'s (the rows a
// statement guarded by "content_sha256 <> ?" would find).
bool finds_other_hash(const HashesByDocument& hashes, const WbsDocumentRevision& d) {
  auto found = hashes.find(d.wbs_document_id);
  if (found == hashes.end()) return false;
  return std::any_of(found->second.begin(), found->second.end(),
                     [&](const auto& hash) { return !hash || *hash != d.content_sha256; });
}

// After such a statement: only the rows with `d`'s hash are left as they were.
void keep_only(HashesByDocument& hashes, const WbsDocumentRevision& d) {
  auto found = hashes.find(d.wbs_document_id);
  if (found == hashes.end()) return;
  std::erase_if(found->second, [&](const auto& hash) { return !hash || *hash != d.content_sha256; });
}

std::string sync_completed_metadata(const WbsSyncCounts& c) {
  return "{\"imported\":" + std::to_string(c.imported) + ",\"unchanged\":" + std::to_string(c.unchanged) +
         ",\"updated\":" + std::to_string(c.updated) + "}";
}

}  // namespace

Outcome<std::optional<WbsConnectionSecret>> load_wbs_connection_secret(sql::Connection& db, std::string_view tenant_id) {
  auto st = db.prepare(
      "SELECT c.wbs_company_id, c.encrypted_credentials, c.nonce, k.wrapped_master_key, c.crypto_version, "
      "c.key_version, k.wrapping_provider FROM local_wbs_connections c "
      "JOIN local_wbs_connection_keys k ON k.tenant_id = c.tenant_id AND k.key_version = c.key_version "
      "WHERE c.tenant_id = ?1");
  if (!st) return std::unexpected(std::move(st.error()));
  st->bind(1, tenant_id);
  auto has = st->step();
  if (!has) return std::unexpected(std::move(has.error()));
  if (!*has) return std::optional<WbsConnectionSecret>{};
  // A column of another storage class is a row that fails the check.
  auto row = sql::read_row<SecretRow>(*st);
  if (!row) return std::unexpected(Failure::refused(kWbsConnectionInsecureText));
  auto secret = validate_wbs_connection_secret(std::move(row->company_id), std::move(row->encrypted_credentials),
                                               std::move(row->nonce), std::move(row->wrapped_master_key),
                                               row->crypto_version, row->key_version, row->wrapping_provider);
  if (!secret) return std::unexpected(Failure::refused(kWbsConnectionInsecureText));
  return std::optional<WbsConnectionSecret>(std::move(*secret));
}

}  // namespace vt

namespace vt {

Outcome<std::string> acquire_wbs_sync_lock(sql::Connection& db, std::string_view tenant_id, std::string_view actor_id,
                                           bool restart) {
  const std::string now = unix_seconds_text();
  const std::string token = new_uuid_v4();
  auto tx = sql::Transaction::begin(db);
  if (!tx) return std::unexpected(std::move(tx.error()));
  auto st = db.prepare("SELECT sync_locked_at FROM local_wbs_connections WHERE tenant_id = ?1");
  if (!st) return std::unexpected(std::move(st.error()));
  st->bind(1, tenant_id);
  auto has = st->step();
  if (!has) return std::unexpected(std::move(has.error()));
  if (!*has) return std::unexpected(Failure::refused(kWbsConnectionNotSetUpText));
  const bool held = !st->is_null(0);
  st = sql::Statement();
  if (held && !restart) return std::unexpected(Failure::refused(kWbsSyncBusyText));
  auto taken = sql::execute(db,
                            "UPDATE local_wbs_connections SET sync_locked_at = ?2, sync_lock_token = ?3, "
                            "updated_at = ?2 WHERE tenant_id = ?1",
                            tenant_id, now, token);
  if (!taken) return std::unexpected(std::move(taken.error()));
  if (auto audit = insert_wbs_audit_event(db, tenant_id, actor_id, restart ? "wbs_sync_restarted" : "wbs_sync_started",
                                          "{}", now);
      !audit) {
    return std::unexpected(std::move(audit.error()));
  }
  if (auto committed = tx->commit(); !committed) return std::unexpected(std::move(committed.error()));
  return token;
}

Outcome<WbsRevisionHashes> load_current_wbs_revision_hashes(sql::Connection& db, std::string_view tenant_id,
                                                            std::string_view company_id) {
  WbsRevisionHashes hashes;
  const auto take = [&](std::string id, auto hash) -> Outcome<void> {
    if (!hash) return std::unexpected(std::move(hash.error()));
    hashes.insert_or_assign(std::move(id), std::move(*hash));
    return {};
  };
  if (auto read = each_id_and_hash(db, kCurrentHashesSql, tenant_id, company_id, take); !read)
    return std::unexpected(std::move(read.error()));
  return hashes;
}

Outcome<void> sync_wbs_documents_store(sql::Connection& db, std::string_view tenant_id, std::string_view company_id,
                                       std::string_view actor_id, const std::vector<WbsDocumentRevision>& documents,
                                       const WbsSyncCounts& counts, std::string_view lease_token,
                                       const std::function<void()>& before_commit) {
  for (const auto& d : documents) {
    if (!validate_wbs_document_revision(d)) return std::unexpected(Failure::refused(kWbsDocumentsInvalidText));
  }
  return sync_normalized_wbs_documents_store(db, tenant_id, company_id, actor_id, documents, counts, lease_token,
                                             before_commit);
}

Outcome<void> sync_normalized_wbs_documents_store(sql::Connection& db, std::string_view tenant_id,
                                                  std::string_view company_id, std::string_view actor_id,
                                                  const std::vector<WbsDocumentRevision>& documents,
                                                  const WbsSyncCounts& counts, std::string_view lease_token,
                                                  const std::function<void()>& before_commit) {
  const std::string now = unix_seconds_text();
  auto tx = sql::Transaction::begin(db);
  if (!tx) return std::unexpected(std::move(tx.error()));
  auto held = sql::query_optional_int64(
      db, "SELECT 1 FROM local_wbs_connections WHERE tenant_id = ?1 AND sync_lock_token = ?2", tenant_id, lease_token);
  if (!held) return std::unexpected(std::move(held.error()));
  if (!*held) return std::unexpected(Failure::refused(kWbsSyncNoLongerValidText));
  // What the flag and the retirement below would find, read once: the
  // content hashes of every document's posted sales documents not yet
  // flagged and of its current revisions. Either statement runs only for a
  // document where it finds a row; the loop keeps both up to date as it
  // writes.
  auto unflagged = read_hashes_by_document(db,
                                           "SELECT wbs_document_id, content_sha256 FROM local_wbs_sales_documents "
                                           "WHERE tenant_id = ?1 AND lifecycle_status = 'posted' "
                                           "AND wbs_change_requires_review = 0",
                                           tenant_id, std::nullopt);
  if (!unflagged) return std::unexpected(std::move(unflagged.error()));
  auto current = read_hashes_by_document(db, kCurrentHashesSql, tenant_id, company_id);
  if (!current) return std::unexpected(std::move(current.error()));
  for (const auto& d : documents) {
    if (finds_other_hash(*unflagged, d)) {
      auto flagged = sql::execute(db,
                                  "UPDATE local_wbs_sales_documents SET wbs_change_requires_review = 1, "
                                  "updated_at = ?4 WHERE tenant_id = ?1 AND wbs_document_id = ?2 "
                                  "AND lifecycle_status = 'posted' AND content_sha256 <> ?3 "
                                  "AND wbs_change_requires_review = 0",
                                  tenant_id, d.wbs_document_id, d.content_sha256, now);
      if (!flagged) return std::unexpected(std::move(flagged.error()));
      keep_only(*unflagged, d);
    }
    if (finds_other_hash(*current, d)) {
      auto retired = sql::execute(db,
                                  "UPDATE local_wbs_document_revisions SET is_current = 0 WHERE tenant_id = ?1 AND "
                                  "wbs_company_id = ?2 AND wbs_document_id = ?3 AND content_sha256 <> ?4 "
                                  "AND is_current = 1",
                                  tenant_id, company_id, d.wbs_document_id, d.content_sha256);
      if (!retired) return std::unexpected(std::move(retired.error()));
    }
    // Either way below, this revision is the document's one current one.
    (*current)[d.wbs_document_id] = {d.content_sha256};
    // A revision stored with exactly these values (an unchanged document)
    // takes only its fresh time stamp: what the upsert below would leave,
    // without writing the other columns again.
    if (counts.unchanged > 0) {
      auto touched = sql::execute(
          db,
          "UPDATE local_wbs_document_revisions SET imported_at = ?14, is_current = 1 WHERE tenant_id = ?1 AND "
          "wbs_company_id = ?2 AND wbs_document_id = ?3 AND content_sha256 = ?4 AND document_number = ?5 AND "
          "document_type = ?6 AND customer_name = ?7 AND document_date IS ?8 AND due_date IS ?9 AND "
          "amount_cents IS ?10 AND currency = ?11 AND wbs_status = ?12 AND sanitized_detail_json = ?13",
          tenant_id, company_id, d.wbs_document_id, d.content_sha256, d.document_number, d.document_type,
          d.customer_name, d.document_date, d.due_date, d.amount_cents, d.currency, d.wbs_status,
          d.sanitized_detail_json, now);
      if (!touched) return std::unexpected(std::move(touched.error()));
      if (*touched == 1) continue;
    }
    auto upserted = sql::execute(
        db,
        "INSERT INTO local_wbs_document_revisions (revision_id, tenant_id, wbs_company_id, wbs_document_id, "
        "content_sha256, document_number, document_type, customer_name, document_date, due_date, amount_cents, "
        "currency, wbs_status, sanitized_detail_json, imported_at, is_current) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, 1) "
        "ON CONFLICT (tenant_id, wbs_company_id, wbs_document_id, content_sha256) DO UPDATE SET "
        "document_number = excluded.document_number, document_type = excluded.document_type, "
        "customer_name = excluded.customer_name, document_date = excluded.document_date, "
        "due_date = excluded.due_date, amount_cents = excluded.amount_cents, currency = excluded.currency, "
        "wbs_status = excluded.wbs_status, sanitized_detail_json = excluded.sanitized_detail_json, "
        "imported_at = excluded.imported_at, is_current = 1",
        new_uuid_v4(), tenant_id, company_id, d.wbs_document_id, d.content_sha256, d.document_number, d.document_type,
        d.customer_name, d.document_date, d.due_date, d.amount_cents, d.currency, d.wbs_status,
        d.sanitized_detail_json, now);
    if (!upserted) return std::unexpected(std::move(upserted.error()));
  }
  auto released = sql::execute(db,
                               "UPDATE local_wbs_connections SET last_synced_at = ?3, last_error_code = NULL, "
                               "last_error_message = NULL, sync_locked_at = NULL, sync_lock_token = NULL, "
                               "updated_at = ?3 WHERE tenant_id = ?1 AND sync_lock_token = ?2",
                               tenant_id, lease_token, now);
  if (!released) return std::unexpected(std::move(released.error()));
  if (*released != 1) return std::unexpected(Failure::refused(kWbsSyncNoLongerValidText));
  if (auto audit = insert_wbs_audit_event(db, tenant_id, actor_id, "wbs_sync_completed", sync_completed_metadata(counts),
                                          now);
      !audit) {
    return std::unexpected(std::move(audit.error()));
  }
  crash_point("wbs-sync-revisions-written");
  if (before_commit) before_commit();
  if (auto committed = tx->commit(); !committed) return std::unexpected(std::move(committed.error()));
  crash_point("wbs-sync-committed");
  return {};
}

namespace {

Outcome<void> store_failure(sql::Connection& db, std::string_view tenant_id, std::string_view actor_id,
                            std::string_view error_code, std::string_view error_message,
                            const std::optional<std::string_view>& lease_token) {
  const std::string now = unix_seconds_text();
  auto tx = sql::Transaction::begin(db);
  if (!tx) return std::unexpected(std::move(tx.error()));
  auto changed =
      lease_token
          ? sql::execute(db,
                         "UPDATE local_wbs_connections SET last_error_code = ?3, last_error_message = ?4, "
                         "sync_locked_at = NULL, sync_lock_token = NULL, updated_at = ?5 "
                         "WHERE tenant_id = ?1 AND sync_lock_token = ?2",
                         tenant_id, *lease_token, error_code, error_message, now)
          : sql::execute(db,
                         "UPDATE local_wbs_connections SET last_error_code = ?2, last_error_message = ?3, "
                         "updated_at = ?4 WHERE tenant_id = ?1 AND sync_locked_at IS NULL",
                         tenant_id, error_code, error_message, now);
  if (!changed) return std::unexpected(std::move(changed.error()));
  if (*changed > 0) {
    nlohmann::ordered_json metadata = {{"code", std::string(error_code)}};
    if (auto audit = insert_wbs_audit_event(db, tenant_id, actor_id, "wbs_sync_failed", metadata.dump(), now); !audit) {
      return std::unexpected(std::move(audit.error()));
    }
  }
  if (auto committed = tx->commit(); !committed) return std::unexpected(std::move(committed.error()));
  return {};
}

}  // namespace

Outcome<void> store_wbs_sync_failure(sql::Connection& db, std::string_view tenant_id, std::string_view actor_id,
                                     std::string_view error_code, std::string_view error_message,
                                     std::string_view lease_token) {
  return store_failure(db, tenant_id, actor_id, error_code, error_message, lease_token);
}

Outcome<void> store_wbs_sync_failure_after_release(sql::Connection& db, std::string_view tenant_id,
                                                   std::string_view actor_id, std::string_view error_code,
                                                   std::string_view error_message) {
  return store_failure(db, tenant_id, actor_id, error_code, error_message, std::nullopt);
}

}  // namespace vt
