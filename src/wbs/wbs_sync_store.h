// The local-store side of a WBS sync run: the stored connection secret, the
// persistent sync lease in the tenant's connection row, the content hashes of
// the current document revisions, the writing of the fetched revisions
// (which releases the lease) and the record of a failed run.
//
// The lease (`sync_locked_at`, `sync_lock_token`) lets at most one run write
// revisions for a tenant and outlives the process: a run that ends without
// releasing it blocks every later run until one takes it over with
// `restart`. A run whose lease was taken over can neither write revisions
// nor record its failure (both check its token).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shared/failure.h"
#include "shared/sqlite.h"
#include "wbs/wbs_credentials.h"
#include "wbs/wbs_normalize.h"

namespace vt {

inline constexpr std::string_view kWbsConnectionInsecureText = "WBS-Verbindung ist nicht sicher konfiguriert.";
inline constexpr std::string_view kWbsConnectionNotSetUpText = "WBS-Verbindung ist nicht eingerichtet.";
inline constexpr std::string_view kWbsDocumentsInvalidText = "WBS-Dokumente enthalten ungültige Daten.";
inline constexpr std::string_view kWbsSyncNoLongerValidText = "WBS-Synchronisation ist nicht mehr gültig.";

// The connection row joined with its key row of the same key version,
// checked (validate_wbs_connection_secret) but not decrypted. Nothing when
// either row is missing; a row that fails the check is
// kWbsConnectionInsecureText; a store failure the engine's text.
Outcome<std::optional<WbsConnectionSecret>> load_wbs_connection_secret(sql::Connection& db, std::string_view tenant_id);

// Takes the lease in one transaction and answers its new token: refused
// with kWbsConnectionNotSetUpText without a connection row and with
// kWbsSyncBusyText when it is held and `restart` is false (a lease never
// expires); `restart` takes over a held lease. Writes "wbs_sync_started" or
// "wbs_sync_restarted".
Outcome<std::string> acquire_wbs_sync_lock(sql::Connection& db, std::string_view tenant_id, std::string_view actor_id,
                                           bool restart);

// WBS id -> hash of the current revisions of the tenant under the company.
Outcome<WbsRevisionHashes> load_current_wbs_revision_hashes(sql::Connection& db, std::string_view tenant_id,
                                                            std::string_view company_id);

struct WbsSyncCounts {
  std::uint64_t imported = 0;
  std::uint64_t updated = 0;
  std::uint64_t unchanged = 0;
};

// Writes every document as the current revision of its id (an unchanged one
// is rewritten under its revision id with a fresh `imported_at`, a content
// seen before becomes current again under its old id), flags posted sales
// documents whose content changed, releases the lease with `last_synced_at`
// and writes "wbs_sync_completed", all in one transaction under the lease of
// `lease_token`. Refused without writing anything: a document that fails
// validation (kWbsDocumentsInvalidText, the lease stays held), a lease no
// longer this run's (kWbsSyncNoLongerValidText). `before_commit`, when
// given, runs inside the transaction after every revision was written (the
// run's payment observations), so that one commit writes them all.
Outcome<void> sync_wbs_documents_store(sql::Connection& db, std::string_view tenant_id, std::string_view company_id,
                                       std::string_view actor_id, const std::vector<WbsDocumentRevision>& documents,
                                       const WbsSyncCounts& counts, std::string_view lease_token,
                                       const std::function<void()>& before_commit = {});
// The same for documents as normalize_wbs_document answered them (each one
// validated there): they are not validated a second time.
Outcome<void> sync_normalized_wbs_documents_store(sql::Connection& db, std::string_view tenant_id,
                                                  std::string_view company_id, std::string_view actor_id,
                                                  const std::vector<WbsDocumentRevision>& documents,
                                                  const WbsSyncCounts& counts, std::string_view lease_token,
                                                  const std::function<void()>& before_commit = {});

// Where `lease_token` still holds the lease: the error columns set, the
// lease released and "wbs_sync_failed" written. Elsewhere nothing changes
// (and it succeeds).
Outcome<void> store_wbs_sync_failure(sql::Connection& db, std::string_view tenant_id, std::string_view actor_id,
                                     std::string_view error_code, std::string_view error_message,
                                     std::string_view lease_token);

// A failure after the revisions were stored (the lease is free by then):
// the error columns set and "wbs_sync_failed" written on the tenant's row
// while its lease is free; `last_synced_at` stays.
Outcome<void> store_wbs_sync_failure_after_release(sql::Connection& db, std::string_view tenant_id,
                                                   std::string_view actor_id, std::string_view error_code,
                                                   std::string_view error_message);

}  // namespace vt
