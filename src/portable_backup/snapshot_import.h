// A backup's plain snapshot turned back into an encrypted store in a new
// staging directory: the snapshot is checked as a file and its schema against
// the schema chain, the directory is created, a fresh key is made for this PC,
// SQLCipher imports the snapshot into the new encrypted database, the schema
// is brought to the current version and the result is checked again. The live
// store is never touched; on failure no directory made by the call remains.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "database/store.h"
#include "shared/failure.h"

namespace vt::backup {

// The staging path must be absolute, must not exist, and its parent must be
// an existing directory.
Outcome<LocalStore> import_snapshot_into_staging(const std::filesystem::path& snapshot,
                                                 const std::filesystem::path& staging, std::string_view tenant_id);

// The import proper into the empty, existing staging directory (the tenant id
// already trimmed); leaves what it created on failure.
Outcome<LocalStore> import_portable_snapshot(const std::filesystem::path& staging, const std::string& snapshot_path,
                                             const std::string& tenant_id);

// Every schema entry of the snapshot (type, name, table, SQL; statistics
// tables aside) must be one that the schema chain creates up to the
// snapshot's highest recorded version, which must not be newer than this
// build's: SQLCipher's export copies triggers, views and table definitions
// unchecked.
Outcome<void> check_snapshot_schema(const std::filesystem::path& snapshot);

}  // namespace vt::backup
