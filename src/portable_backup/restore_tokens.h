// Backup files chosen for a restore, kept under a restore token until the
// restore command consumes them, they expire or the map is cleared. The map
// lives only in memory; its expiry runs on the monotonic clock, so a change
// of the wall-clock time never prolongs or shortens a token.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "shared/failure.h"

namespace vt {

using SteadyTime = std::chrono::steady_clock::time_point;

// The monotonic clock of restore tokens. Tests replace it with
// set_steady_clock_for_tests(); an empty function restores the real clock.
SteadyTime steady_now();
void set_steady_clock_for_tests(std::function<SteadyTime()> clock);

inline constexpr std::chrono::seconds kChosenBackupLifetime{300};

inline constexpr const char* kChosenBackupUnavailableText =
    "Die ausgewählte Sicherung ist nicht mehr verfügbar. Bitte erneut auswählen.";
inline constexpr const char* kChosenBackupOtherTenantText =
    "Die ausgewählte Sicherung gehört nicht zum aktiven Mandanten.";

struct ChosenPortableBackup {
  std::filesystem::path path;  // exactly as the open dialog returned it
  std::string tenant_id;       // the active tenant of the choice
  SteadyTime expires_at;       // kChosenBackupLifetime after the choice
};

// Restore token -> chosen backup; empty at start. Several tokens may live at once.
using ChosenPortableBackups = std::map<std::string, ChosenPortableBackup>;

// Drops every entry whose expiry is at or before `at` (an entry lives while
// `at` is strictly before its expiry).
void drop_expired_chosen_backups(ChosenPortableBackups& backups, SteadyTime at);

// Drops the expired entries, then stores the token for the path and tenant,
// expiring kChosenBackupLifetime after `at`.
void remember_chosen_portable_backup(ChosenPortableBackups& backups, const std::string& token,
                                     const std::filesystem::path& path, const std::string& tenant_id,
                                     SteadyTime at);

// Drops the expired entries, then answers a copy of the token's path when it
// was chosen for `tenant_id` (both compared byte for byte). The entry stays in
// the map: the restore removes it itself once it consumes the token.
Outcome<std::filesystem::path> lookup_chosen_portable_backup(ChosenPortableBackups& backups, std::string_view token,
                                                             std::string_view tenant_id, SteadyTime at);

}  // namespace vt
