#include "wbs/wbs_documents.h"

#include <utility>

#include "shared/encode.h"
#include "shared/json_strict.h"
#include "wbs/wbs_observations.h"

namespace vt {
namespace {

// The local status and the three link tests of every document id that has
// either, gathered once (a few rows beside the revisions), then one lookup
// per listed revision: the tests over the id's sales documents are a sales
// document, one linked to a journal entry by a source reference, one whose
// linked entry has a ready receipt; a later test holds only where the
// earlier ones do.
constexpr const char* kList =
    "WITH marks AS (SELECT id, MAX(status) AS status, MAX(links) AS links FROM ("
    "SELECT s.wbs_document_id AS id, s.local_status AS status, 0 AS links FROM local_wbs_document_local_statuses s "
    "WHERE s.tenant_id = ?1 "
    "UNION ALL SELECT d.wbs_document_id, NULL, 1 + (j.entry_id IS NOT NULL) + EXISTS (SELECT 1 FROM "
    "local_journal_entry_attachments a WHERE a.tenant_id = j.tenant_id AND a.journal_entry_id = j.entry_id AND "
    "a.storage_status = 'ready') FROM local_wbs_sales_documents d LEFT JOIN local_journal_source_references j "
    "ON j.tenant_id = d.tenant_id AND j.source_kind = 'wbs_sales_document' AND j.source_reference = "
    "d.sales_document_id WHERE d.tenant_id = ?1) GROUP BY id) "
    "SELECT r.wbs_document_id, r.document_number, r.document_type, r.customer_name, r.document_date, r.due_date, "
    "r.amount_cents, r.currency, r.wbs_status, COALESCE(m.status, 'active'), COALESCE(m.links, 0) "
    "FROM local_wbs_document_revisions r LEFT JOIN marks m ON m.id = r.wbs_document_id "
    "WHERE r.tenant_id = ?1 AND r.is_current = 1 "
    "ORDER BY r.document_date DESC, r.imported_at DESC";

// Statements 2 to 4 of the detail, over the tenant (?1) and the id (?2).
constexpr const char* kHasSales =
    "SELECT EXISTS (SELECT 1 FROM local_wbs_sales_documents d WHERE d.tenant_id = ?1 AND d.wbs_document_id = ?2)";
constexpr const char* kHasJournalEntry =
    "SELECT EXISTS (SELECT 1 FROM local_wbs_sales_documents d JOIN local_journal_source_references j "
    "ON j.tenant_id = d.tenant_id AND j.source_kind = 'wbs_sales_document' AND j.source_reference = d.sales_document_id "
    "JOIN local_accounting_journal_entries e ON e.tenant_id = j.tenant_id AND e.id = j.entry_id "
    "WHERE d.tenant_id = ?1 AND d.wbs_document_id = ?2)";
constexpr const char* kHasReceipt =
    "SELECT EXISTS (SELECT 1 FROM local_wbs_sales_documents d JOIN local_journal_source_references j "
    "ON j.tenant_id = d.tenant_id AND j.source_kind = 'wbs_sales_document' AND j.source_reference = d.sales_document_id "
    "JOIN local_journal_entry_attachments a ON a.tenant_id = j.tenant_id AND a.journal_entry_id = j.entry_id "
    "AND a.storage_status = 'ready' WHERE d.tenant_id = ?1 AND d.wbs_document_id = ?2)";

struct DetailRow {
  WbsDocumentSummary document;
  std::string sanitized_detail_json;
  bool review = false;
};

sql::Result<bool> exists(sql::Connection& db, const char* sql, std::string_view tenant_id, std::string_view id) {
  auto v = sql::query_int64(db, sql, tenant_id, id);
  if (!v) return std::unexpected(std::move(v.error()));
  return *v != 0;
}

}  // namespace

void to_json(nlohmann::ordered_json& out, const WbsDocumentDetail& detail) {
  const auto& d = detail.document;
  out = nlohmann::ordered_json::object();
  out["documentId"] = d.document_id;
  out["documentNumber"] = d.document_number;
  out["documentType"] = d.document_type;
  out["customerName"] = d.customer_name;
  out["documentDate"] = decode::Encoder<std::optional<std::string>>::write(d.document_date);
  out["dueDate"] = decode::Encoder<std::optional<std::string>>::write(d.due_date);
  out["amountCents"] = decode::Encoder<std::optional<std::int64_t>>::write(d.amount_cents);
  out["currency"] = d.currency;
  out["wbsStatus"] = d.wbs_status;
  out["localStatus"] = d.local_status;
  out["wbsChangeRequiresReview"] = detail.wbs_change_requires_review;
  out["sanitizedDetail"] = detail.sanitized_detail;
  out["linkedRecords"] = decode::Encoder<std::vector<WbsLinkedRecord>>::write(detail.linked_records);
}

const char* wbs_document_list_statement() { return kList; }

Outcome<std::vector<WbsDocumentSummary>> list_wbs_documents(sql::Connection& db, std::string_view tenant_id) {
  auto st = db.prepare(kList);
  if (!st) return std::unexpected(std::move(st.error()));
  st->bind(1, tenant_id);
  auto rows = sql::read_rows<WbsDocumentSummary>(*st);
  if (!rows) return std::unexpected(std::move(rows.error()));
  return std::move(*rows);
}

Outcome<std::optional<WbsDocumentDetail>> load_wbs_document_detail(sql::Connection& db, std::string_view tenant_id,
                                                                   std::string_view document_id) {
  std::optional<DetailRow> row;
  {
    auto st = db.prepare(wbs_current_revision_select(
        "r.wbs_document_id, r.document_number, r.document_type, r.customer_name, r.document_date, r.due_date, "
        "r.amount_cents, r.currency, r.wbs_status, "
        "COALESCE((SELECT s.local_status FROM local_wbs_document_local_statuses s WHERE s.tenant_id = r.tenant_id "
        "AND s.wbs_document_id = r.wbs_document_id), 'active'), r.sanitized_detail_json, "
        "EXISTS (SELECT 1 FROM local_wbs_sales_documents d WHERE d.tenant_id = r.tenant_id AND d.wbs_document_id = "
        "r.wbs_document_id AND d.lifecycle_status = 'posted' AND d.wbs_change_requires_review = 1)"));
    if (!st) return std::unexpected(std::move(st.error()));
    st->bind(1, tenant_id).bind(2, document_id);
    auto has = st->step();
    if (!has) return std::unexpected(std::move(has.error()));
    if (!*has) return std::optional<WbsDocumentDetail>{};
    DetailRow r;
    // The summary's first ten columns (the count is not selected here).
    constexpr auto cols = sql::columns(
        &WbsDocumentSummary::document_id, &WbsDocumentSummary::document_number, &WbsDocumentSummary::document_type,
        &WbsDocumentSummary::customer_name, &WbsDocumentSummary::document_date, &WbsDocumentSummary::due_date,
        &WbsDocumentSummary::amount_cents, &WbsDocumentSummary::currency, &WbsDocumentSummary::wbs_status,
        &WbsDocumentSummary::local_status);
    if (auto read = sql::read_columns(*st, cols, r.document); !read) return std::unexpected(std::move(read.error()));
    auto text = sql::text_column(*st, 10);
    if (!text) return std::unexpected(std::move(text.error()));
    auto review = sql::integer_column(*st, 11);
    if (!review) return std::unexpected(std::move(review.error()));
    r.sanitized_detail_json = std::move(*text);
    r.review = *review != 0;
    row = std::move(r);
  }
  auto parsed = json::parse(row->sanitized_detail_json);
  if (!parsed || json::first_duplicate_key(*parsed)) {
    return std::unexpected(Failure::refused(kWbsDocumentDetailUnavailableText));
  }
  auto has_sales = exists(db, kHasSales, tenant_id, document_id);
  if (!has_sales) return std::unexpected(std::move(has_sales.error()));
  auto has_entry = exists(db, kHasJournalEntry, tenant_id, document_id);
  if (!has_entry) return std::unexpected(std::move(has_entry.error()));
  auto has_receipt = exists(db, kHasReceipt, tenant_id, document_id);
  if (!has_receipt) return std::unexpected(std::move(has_receipt.error()));

  WbsDocumentDetail detail;
  detail.document = std::move(row->document);
  detail.wbs_change_requires_review = row->review;
  detail.sanitized_detail = json::to_nlohmann(*parsed);
  if (*has_sales) detail.linked_records.push_back({"Lokale Einnahme", "local_sales"});
  if (*has_entry) detail.linked_records.push_back({"Journalbuchung", "journal_entry"});
  if (*has_receipt) detail.linked_records.push_back({"Lokaler Beleg", "attachment"});
  return std::optional<WbsDocumentDetail>(std::move(detail));
}

}  // namespace vt
