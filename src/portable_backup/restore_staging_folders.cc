#include "portable_backup/restore_staging_folders.h"

#include <fcntl.h>
#include <unistd.h>

#include "shared/text_rules.h"
#include "phase6_attachments/attachment_files.h"
#include "portable_backup/backup_files.h"
#include "portable_backup/backup_folders.h"
#include "portable_backup/restore_activation.h"
#include "portable_backup/restore_state_files.h"
#include "shared/crash_point.h"
#include "shared/files.h"
#include "shared/time.h"
#include "shared/uuid.h"

namespace vt::backup {
namespace {

namespace fs = std::filesystem;

constexpr int kNameAttempts = 8;
constexpr const char* kRescueUnavailableText = "Der lokale Rettungsordner ist nicht verfügbar.";
constexpr const char* kRescueNotCreatedText = "Der lokale Rettungsordner konnte nicht angelegt werden.";
constexpr const char* kRescueNotPreparedText = "Der lokale Rettungsordner konnte nicht vorbereitet werden.";
constexpr const char* kStagingUnavailableText = "Das Wiederherstellungs-Staging ist nicht verfügbar.";
constexpr const char* kStagingNotPreparedText = "Das Wiederherstellungs-Staging konnte nicht vorbereitet werden.";
constexpr const char* kTenantMissingText = "Der Mandant für die Wiederherstellung fehlt.";
constexpr const char* kRestorePendingText = "Eine Wiederherstellung wartet bereits auf einen Neustart.";
constexpr const char* kNotScheduledText = "Die Wiederherstellung konnte nicht für den Neustart vorgemerkt werden.";

// Flushes a file (opened read-only, as a folder is) and reports failure.
bool sync_entry(const fs::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

// Everything the staging folder holds reaches the disk before the marker
// names it: both store files, every receipt and every folder.
bool sync_staged_store(const fs::path& staging) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(staging, fs::directory_options::none, ec), end; !ec && it != end;
       it.increment(ec)) {
    const auto status = it->symlink_status(ec);
    if (ec) return false;
    if (fs::is_directory(status)) {
      if (!sync_entry(it->path(), O_RDONLY | O_DIRECTORY)) return false;
    } else if (fs::is_regular_file(status)) {
      if (!sync_entry(it->path(), O_RDONLY)) return false;
    }
  }
  return !ec && sync_entry(staging, O_RDONLY | O_DIRECTORY);
}

}  // namespace

Outcome<fs::path> prepare_rescue_backup_folder(const fs::path& data_dir) {
  auto parent = require_local_data_directory(data_dir);
  if (!parent) return std::unexpected(std::move(parent.error()));
  if (!attachments::is_existing_directory(*parent)) return std::unexpected(kRescueUnavailableText);
  const auto folder = *parent / kRescueFolderName;
  if (path_entry_exists(folder)) {
    auto plain = require_plain_directory(folder);
    if (!plain) return std::unexpected(std::move(plain.error()));
    if (!*plain) return std::unexpected(kRescueUnavailableText);
  }
  if (!create_private_directories(folder)) return std::unexpected(kRescueNotCreatedText);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const auto file = folder / ("Vantorine-Rettung-" + utc_date_text(now()) + "-" + new_uuid_v4() + ".vtbackup");
    if (!path_entry_exists(file)) return file;
  }
  return std::unexpected(kRescueNotPreparedText);
}

Outcome<fs::path> prepare_restore_staging_directory(const fs::path& data_dir) {
  auto parent = require_local_data_directory(data_dir);
  if (!parent) return std::unexpected(std::move(parent.error()));
  if (!attachments::is_existing_directory(*parent)) return std::unexpected(kStagingUnavailableText);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const auto staging = *parent / (std::string(kRestoreStagePrefix) + new_uuid_v4());
    if (!path_entry_exists(staging)) return staging;
  }
  return std::unexpected(kStagingNotPreparedText);
}

Outcome<void> stage_portable_restore(const fs::path& data_dir, const fs::path& staging, std::string_view tenant_id_in) {
  const std::string tenant_id(trim_unicode_white_space(tenant_id_in));
  if (tenant_id.empty()) return std::unexpected(kTenantMissingText);
  auto parent = require_local_data_directory(data_dir);
  if (!parent) return std::unexpected(std::move(parent.error()));
  if (!attachments::is_existing_directory(*parent) || !staging.is_absolute() ||
      staging.parent_path().lexically_normal() != parent->lexically_normal())
    return std::unexpected(kStagingUnavailableText);
  auto plain = require_plain_directory(staging);
  if (!plain) return std::unexpected(std::move(plain.error()));
  if (!*plain || !staging.has_filename()) return std::unexpected(kStagingUnavailableText);
  const std::string name = staging.filename().string();
  if (auto valid = validate_restore_directory_name(name, kRestoreStagePrefix); !valid) return valid;

  const auto marker_path = *parent / kPendingRestoreMarkerName;
  if (path_entry_exists(marker_path)) return std::unexpected(kRestorePendingText);

  std::string activation_id;
  for (int attempt = 0; attempt < kNameAttempts && activation_id.empty(); ++attempt) {
    auto id = new_uuid_v4();
    if (!path_entry_exists(*parent / (std::string(kRestoreRecoveryPrefix) + id))) activation_id = std::move(id);
  }
  if (activation_id.empty()) return std::unexpected(kNotScheduledText);
  if (!sync_staged_store(staging)) return std::unexpected(kRestoreMarkerNotCreatedText);
  if (auto synced = sync_directory(*parent); !synced) return std::unexpected(kRestoreMarkerNotCreatedText);
  crash_point("restore-staging-before-marker");

  const PendingPortableRestore marker{std::string(kPortableBackupFormat),
                                      1,
                                      activation_id,
                                      tenant_id,
                                      name,
                                      std::string(kRestoreRecoveryPrefix) + activation_id,
                                      rfc3339_millis_utc()};
  if (auto written = write_pending_restore_marker(marker_path, marker); !written) return written;
  crash_point("restore-staging-after-marker");
  return {};
}

}  // namespace vt::backup
