// What a killed backup or restore leaves in plain form: the tenant's books
// as an unencrypted SQLite file beside the data folder
// (".vantorine-restore-<uuid>.snapshot.sqlite"), a staging folder that no
// marker names, the snapshot and unverified zip of a rescue copy or safety
// backup in the application's own backup folders, and the check files of
// backup verification in the temporary folder, a year archive's database
// being built in the data folder, and every plain temporary a record in the
// data folder names (a backup's snapshot and zip, a year archive's
// ".partial" beside the chosen target). The start removes them once the pending restore (if any) has been
// handled and before any command runs. A staging folder that a marker still
// names, the recovery folders and the rescue backups are never touched.
#pragma once

#include <cstdint>
#include <filesystem>

namespace vt::backup {

struct RestoreLeftoverSweep {
  std::int64_t snapshots = 0;
  std::int64_t staging_folders = 0;
  std::int64_t check_files = 0;
  std::int64_t archive_databases = 0;      // a year archive's database being built in the data folder
  std::int64_t recorded_temporaries = 0;   // plain files beside a chosen target (shared/plaintext_temporaries.h)
};

// Never fails: what cannot be removed now is tried again at the next start.
RestoreLeftoverSweep sweep_restore_leftovers(const std::filesystem::path& data_dir);

}  // namespace vt::backup
