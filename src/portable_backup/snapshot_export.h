// The tenant's plain snapshot database ("snapshot.sqlite" of a backup): the
// whole encrypted store is exported into a new plain file by SQLCipher, then
// a private connection empties every device-bound table and deletes every
// other tenant's rows and journal lines, and the result passes the snapshot
// check. The live store is only read.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "database/store.h"
#include "shared/failure.h"

namespace vt::backup {

// The snapshot path must not exist; on success the file is the caller's, on
// any failure after its creation it is deleted again.
Outcome<void> export_portable_snapshot(LocalStore& store, std::string_view tenant_id,
                                       const std::filesystem::path& snapshot_path);

}  // namespace vt::backup
