// The one check that a SQLite database holds the portable data of exactly one
// tenant: every table classified, no other tenant's rows, nothing bound to
// this PC (the re-encrypted receipt tables aside where allowed), no journal
// line without its entry, integrity and references intact. Reads only.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "database/store.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt::backup {

// The tenant id is used unchanged (callers trim it).
Outcome<void> verify_snapshot_database(sql::Connection& db, const std::string& tenant_id,
                                       bool allow_reencrypted_attachments);
// A snapshot file: header, own connection, the check without re-encrypted receipts.
Outcome<void> verify_portable_snapshot_file(const std::filesystem::path& path, std::string_view tenant_id);
// A staged encrypted store, re-encrypted receipts allowed.
Outcome<void> verify_staged_store(LocalStore& store, std::string_view tenant_id);

// True when the bytes begin with "SQLite format 3" and a NUL byte.
bool has_sqlite_header(ByteView bytes);

}  // namespace vt::backup
