// One sync of the tenant's WBS documents, the spine of the subsystem: load
// the sealed connection, take the persistent lease, fetch and normalise every
// document, write them as revisions (which releases the lease) and note the
// payments WBS reports, all in one commit, and count. Every step leaves its
// "WBS_SYNC" line.
//
// Interrupted anywhere, nothing is lost or doubled: the fetch collects every
// document before the store writes; a failure or a kill before the store's
// COMMIT leaves no revision and no observation of the run; a failure after
// the lease was taken is stored in the connection row and frees the lease, a
// killed run leaves its lease held until a run with `restart` takes it over;
// a failing observation is undone alone and ends the observations, those
// before it and the revisions are committed; observations are keyed, so the
// next run records the ones left out and none twice.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

#include "shared/decode.h"
#include "shared/sqlite.h"
#include "wbs/wbs_api.h"
#include "wbs/wbs_trace.h"
#include "wbs/wbs_types.h"

namespace vt {

// The command's result; "failed" is always 0 (one document that cannot be
// fetched or normalised fails the whole run).
struct WbsSyncResult {
  std::int64_t imported = 0;
  std::int64_t updated = 0;
  std::int64_t unchanged = 0;
  std::int64_t failed = 0;

  static constexpr auto decoding() {
    return decode::record<WbsSyncResult>("WbsSyncResult", decode::UnknownKeys::Reject,
                                         decode::field("imported", &WbsSyncResult::imported),
                                         decode::field("updated", &WbsSyncResult::updated),
                                         decode::field("unchanged", &WbsSyncResult::unchanged),
                                         decode::field("failed", &WbsSyncResult::failed));
  }
};

// The request of `sync_local_wbs_documents`: exactly the boolean `restart`.
struct SyncLocalWbsDocumentsCommand {
  bool restart = false;
  static constexpr auto decoding() {
    return decode::record<SyncLocalWbsDocumentsCommand>(
        "SyncLocalWbsDocumentsCommand", decode::UnknownKeys::Reject,
        decode::field("restart", &SyncLocalWbsDocumentsCommand::restart));
  }
};

std::expected<WbsSyncResult, WbsSyncErrorCode> run_wbs_sync(sql::Connection& db, WbsClient& client,
                                                            std::string_view actor_id, std::string_view tenant_id,
                                                            bool restart, const WbsTrace& trace = wbs_stderr_trace());

// Traces "failed phase=sync error={code}", stores the failure under the
// lease token (its own failure ignored) and answers the kind.
WbsSyncErrorCode record_wbs_sync_failure(sql::Connection& db, std::string_view actor_id, std::string_view tenant_id,
                                         std::string_view lease_token, WbsSyncErrorCode code, const WbsTrace& trace);

}  // namespace vt
