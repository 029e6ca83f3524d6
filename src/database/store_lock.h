// One process per store: an exclusive lock on "vantorine.lock" in the data
// directory, held until the process ends. A second desktop window or headless
// shell on the same directory is refused at start, before it opens the store.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "shared/failure.h"

namespace vt {

inline constexpr const char* kStoreLockFileName = "vantorine.lock";
inline constexpr const char* kStoreInUseText =
    "Vantorine Desktop ist mit diesem Datenordner bereits geöffnet. Bitte verwenden Sie das geöffnete Fenster.";

// Creates the data directory when needed (0700) and takes the lock. Taking it
// again in the same process succeeds; another process holding it gives
// kStoreInUseText (a refusal); a directory or file that cannot be made is of
// kind Store.
Outcome<void> lock_store_for_this_process(const std::filesystem::path& data_dir);

}  // namespace vt
