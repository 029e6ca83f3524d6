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
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shared/failure.h"
#include "shared/sqlite.h"
#include "wbs/wbs_credentials.h"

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

}  // namespace vt
