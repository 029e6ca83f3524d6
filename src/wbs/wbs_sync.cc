#include "wbs/wbs_sync.h"

#include <string>

#include "shared/crash_point.h"
#include "wbs/wbs_fetch.h"
#include "wbs/wbs_observations.h"
#include "wbs/wbs_sync_store.h"

namespace vt {

WbsSyncErrorCode record_wbs_sync_failure(sql::Connection& db, std::string_view actor_id, std::string_view tenant_id,
                                         std::string_view lease_token, WbsSyncErrorCode code, const WbsTrace& trace) {
  trace("failed phase=sync error=" + std::string(wbs_error_code_text(code)));
  (void)store_wbs_sync_failure(db, tenant_id, actor_id, wbs_error_code_text(code), wbs_error_user_text(code),
                               lease_token);
  return code;
}

std::expected<WbsSyncResult, WbsSyncErrorCode> run_wbs_sync(sql::Connection& db, WbsClient& client,
                                                            std::string_view actor_id, std::string_view tenant_id,
                                                            bool restart, const WbsTrace& trace) {
  trace("start");
  auto secret = load_wbs_connection_secret(db, tenant_id);
  if (!secret) return std::unexpected(WbsSyncErrorCode::CredentialsUnavailable);
  if (!*secret) return std::unexpected(WbsSyncErrorCode::ConnectionMissing);
  trace("phase=connection_loaded");
  const std::string company_id = (*secret)->wbs_company_id;

  auto lease = acquire_wbs_sync_lock(db, tenant_id, actor_id, restart);
  if (!lease) {
    return std::unexpected(lease.error().text == kWbsSyncBusyText ? WbsSyncErrorCode::SyncBusy
                                                                  : WbsSyncErrorCode::LocalStorageFailed);
  }
  const std::string token = std::move(*lease);
  trace("phase=lock_acquired");
  crash_point("wbs-sync-lease-taken");

  auto fetched = fetch_wbs_documents(db, client, tenant_id, company_id, **secret, trace);
  if (!fetched) return std::unexpected(record_wbs_sync_failure(db, actor_id, tenant_id, token, fetched.error(), trace));

  // Each document's observation is a savepoint inside the store's
  // transaction: the revisions, the lease's release and every observation
  // are written by one commit. The first failing observation is undone on
  // its own and ends the observations; what came before it is committed.
  // A document whose status is neither "PAID" nor "PARTIAL_PAID" (the
  // status the store has just written for it) gives no observation: it is
  // not read again.
  bool observed = true;
  const auto observe = [&] {
    bool first = true;
    for (const auto& document : fetched->documents) {
      if (document.wbs_status != "PAID" && document.wbs_status != "PARTIAL_PAID") continue;
      if (!record_wbs_payment_observation_within(db, tenant_id, actor_id, document.wbs_document_id)) {
        observed = false;
        return;
      }
      if (first) {
        first = false;
        crash_point("wbs-sync-observation");
      }
    }
  };
  if (!sync_normalized_wbs_documents_store(db, tenant_id, company_id, actor_id, fetched->documents, fetched->counts,
                                           token, observe)) {
    trace("failed phase=local_cache_write error=local_storage_failed");
    return std::unexpected(
        record_wbs_sync_failure(db, actor_id, tenant_id, token, WbsSyncErrorCode::LocalStorageFailed, trace));
  }
  const auto& counts = fetched->counts;
  trace("phase=local_cache_written imported=" + std::to_string(counts.imported) +
        " updated=" + std::to_string(counts.updated) + " unchanged=" + std::to_string(counts.unchanged));

  if (!observed) {
    trace("failed phase=payment_observation error=local_storage_failed");
    // The store released the lease: the failure goes on the tenant's row
    // while the lease stays free, so that the settings do not show the run
    // as clean.
    constexpr auto kind = WbsSyncErrorCode::LocalStorageFailed;
    trace("failed phase=sync error=" + std::string(wbs_error_code_text(kind)));
    (void)store_wbs_sync_failure_after_release(db, tenant_id, actor_id, wbs_error_code_text(kind),
                                               wbs_error_user_text(kind));
    return std::unexpected(kind);
  }
  trace("complete");
  return WbsSyncResult{static_cast<std::int64_t>(counts.imported), static_cast<std::int64_t>(counts.updated),
                       static_cast<std::int64_t>(counts.unchanged), 0};
}

}  // namespace vt
