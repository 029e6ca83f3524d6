// What the sync has mirrored, read-only: every current document revision of
// the tenant with its local status and the count of local records that hang
// on it, and one document with its sanitised WBS detail, whether a change on
// the WBS side needs review, and its linked records. Only current revisions
// are shown; revisions of every WBS company the tenant synchronised appear.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shared/decode.h"
#include "shared/encode_text.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

inline constexpr std::string_view kWbsDocumentsUnavailableText = "WBS-Dokumente konnten nicht geladen werden.";
inline constexpr std::string_view kWbsDocumentMissingText = "Das WBS-Dokument ist im aktiven Mandanten nicht verfügbar.";
inline constexpr std::string_view kWbsDocumentDetailUnavailableText =
    "WBS-Dokumentdetails konnten nicht geladen werden.";

struct WbsDocumentSummary {
  std::string document_id;
  std::string document_number;
  std::string document_type;
  std::string customer_name;
  std::optional<std::string> document_date;
  std::optional<std::string> due_date;
  std::optional<std::int64_t> amount_cents;
  std::string currency;
  std::string wbs_status;
  std::string local_status;  // "active" or "historical"
  std::int64_t linked_records_count = 0;

  static constexpr auto decoding() {
    return decode::record<WbsDocumentSummary>(
        "WbsDocumentSummary", decode::UnknownKeys::Reject, decode::field("documentId", &WbsDocumentSummary::document_id),
        decode::field("documentNumber", &WbsDocumentSummary::document_number),
        decode::field("documentType", &WbsDocumentSummary::document_type),
        decode::field("customerName", &WbsDocumentSummary::customer_name),
        decode::field("documentDate", &WbsDocumentSummary::document_date),
        decode::field("dueDate", &WbsDocumentSummary::due_date),
        decode::field("amountCents", &WbsDocumentSummary::amount_cents),
        decode::field("currency", &WbsDocumentSummary::currency),
        decode::field("wbsStatus", &WbsDocumentSummary::wbs_status),
        decode::field("localStatus", &WbsDocumentSummary::local_status),
        decode::field("linkedRecordsCount", &WbsDocumentSummary::linked_records_count));
  }
  static constexpr auto columns() {
    return sql::columns(&WbsDocumentSummary::document_id, &WbsDocumentSummary::document_number,
                        &WbsDocumentSummary::document_type, &WbsDocumentSummary::customer_name,
                        &WbsDocumentSummary::document_date, &WbsDocumentSummary::due_date,
                        &WbsDocumentSummary::amount_cents, &WbsDocumentSummary::currency,
                        &WbsDocumentSummary::wbs_status, &WbsDocumentSummary::local_status,
                        &WbsDocumentSummary::linked_records_count);
  }
};

struct WbsLinkedRecord {
  std::string label;
  std::string kind;
  static constexpr auto decoding() {
    return decode::record<WbsLinkedRecord>("WbsLinkedRecord", decode::UnknownKeys::Reject,
                                           decode::field("label", &WbsLinkedRecord::label),
                                           decode::field("kind", &WbsLinkedRecord::kind));
  }
};

struct WbsDocumentDetail {
  WbsDocumentSummary document;  // its first nine fields and the local status
  bool wbs_change_requires_review = false;
  nlohmann::ordered_json sanitized_detail;
  std::vector<WbsLinkedRecord> linked_records;
};

// documentId, ..., wbsStatus, localStatus, wbsChangeRequiresReview,
// sanitizedDetail (a JSON value), linkedRecords.
void to_json(nlohmann::ordered_json& out, const WbsDocumentDetail& detail);

// The request of the detail (and of the booking state): exactly
// `documentId`, used as sent (not trimmed).
struct LocalWbsDocumentHandleCommand {
  std::string document_id;
  static constexpr auto decoding() {
    return decode::record<LocalWbsDocumentHandleCommand>(
        "LocalWbsDocumentHandleCommand", decode::UnknownKeys::Reject,
        decode::field("documentId", &LocalWbsDocumentHandleCommand::document_id));
  }
};

// One statement with the tenant as its only parameter, newest document date
// first (undated last), then the later import.
const char* wbs_document_list_statement();
Outcome<std::vector<WbsDocumentSummary>> list_wbs_documents(sql::Connection& db, std::string_view tenant_id);

// The current revision of the id and its links, in four statements; nothing
// when the tenant has no current revision with exactly this id.
Outcome<std::optional<WbsDocumentDetail>> load_wbs_document_detail(sql::Connection& db, std::string_view tenant_id,
                                                                   std::string_view document_id);

}  // namespace vt

template <>
inline constexpr bool vt::decode::answer_written_in_one_pass<vt::WbsDocumentSummary> = true;
