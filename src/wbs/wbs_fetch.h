// The remote half of a sync run: unlock the stored credentials, log in,
// collect the ids of all documents page by page, fetch each document's
// detail and normalise it against the stored hashes. Every document is
// collected before anything is written: the first failing request or
// document ends the fetch and nothing of it survives. Each step writes its
// trace line; the credentials and the session are wiped on every path.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shared/sqlite.h"
#include "wbs/wbs_api.h"
#include "wbs/wbs_credentials.h"
#include "wbs/wbs_normalize.h"
#include "wbs/wbs_sync_store.h"
#include "wbs/wbs_trace.h"

namespace vt {

inline constexpr int kWbsListPageSize = 100;
inline constexpr std::size_t kWbsDetailBatchSize = 4;

struct WbsFetchResult {
  std::vector<WbsDocumentRevision> documents;  // in list order
  WbsSyncCounts counts;
};

// The id of a list row: the first of "id", "document_id", "bill_id" that is
// a string with a non-white character (unchanged) or an integer above 0.
std::optional<std::string> extract_wbs_document_id(const nlohmann::json& row);

// "null", "bool", "number", "string", "array", "object".
std::string_view wbs_json_type_name(const nlohmann::json& value);

// The trace summaries of a list page and of a detail reply.
std::string summarize_wbs_list_page(const nlohmann::json& reply);
std::string summarize_wbs_detail_reply(const nlohmann::json& reply);

// The page's ids and its total, or nothing when the page does not have the
// expected form (the rows and the total read from "data" or "result" when
// that object holds "aaData", else from the top).
struct WbsListPage {
  std::vector<std::string> ids;
  std::uint64_t total = 0;
};
std::optional<WbsListPage> read_wbs_list_page(const nlohmann::json& reply);

// The detail value of a reply object (consumed): its "bill" when that is an
// object, else its "result" when that is an object, else the reply without
// both.
nlohmann::json wbs_detail_of_reply(nlohmann::json reply);

std::expected<WbsFetchResult, WbsSyncErrorCode> fetch_wbs_documents(sql::Connection& db, WbsClient& client,
                                                                    std::string_view tenant_id,
                                                                    std::string_view company_id,
                                                                    const WbsConnectionSecret& secret,
                                                                    const WbsTrace& trace);

}  // namespace vt
