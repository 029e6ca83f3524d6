// Backup files chosen for a restore, kept under a restore token until the
// restore command consumes them or they expire.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "shared/time.h"

namespace vt {

inline constexpr std::chrono::seconds kChosenBackupLifetime{300};

struct ChosenPortableBackup {
  std::string tenant_id;
  std::filesystem::path path;  // the verified backup file
  bool local_data_existed = false;
  SystemTime expires_at;       // kChosenBackupLifetime after the choice
};

// Restore token -> chosen backup; empty at start.
using ChosenPortableBackups = std::map<std::string, ChosenPortableBackup>;

// Drops every entry whose expiry is not after `at`.
void drop_expired_chosen_backups(ChosenPortableBackups& backups, SystemTime at);

}  // namespace vt
