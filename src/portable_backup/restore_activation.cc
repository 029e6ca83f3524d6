#include "portable_backup/restore_activation.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "shared/text_rules.h"
#include "database/store.h"
#include "portable_backup/backup_folders.h"
#include "portable_backup/snapshot_check.h"
#include "shared/crash_point.h"
#include "shared/files.h"

namespace vt::backup {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMoveFailedText = "Die lokalen Buchhaltungsdaten konnten nicht verschoben werden.";
constexpr const char* kMoveLinkText = "Die lokalen Buchhaltungsdaten enthalten einen ungültigen Pfad.";
constexpr const char* kMoveUnclearText = "Die Wiederherstellung enthält einen unklaren Datenzustand.";
constexpr const char* kStateUncheckedText = "Der Wiederherstellungszustand konnte nicht geprüft werden.";
constexpr const char* kStateLinkText = "Der Wiederherstellungszustand enthält einen ungültigen Pfad.";
constexpr const char* kStateNotClearedText =
    "Der unvollständige Wiederherstellungszustand konnte nicht bereinigt werden.";
constexpr const char* kRecoveryNotCreatedText =
    "Die vorhandene lokale Buchhaltung konnte nicht für die Wiederherstellung gesichert werden.";
constexpr const char* kPreviousNotRestoredText = "Die vorherige lokale Buchhaltung konnte nicht wiederhergestellt werden.";
constexpr const char* kPreviousLinkText = "Die vorherige lokale Buchhaltung enthält einen ungültigen Pfad.";
constexpr const char* kIncompleteLinkText = "Die unvollständige Wiederherstellung enthält einen ungültigen Pfad.";
constexpr const char* kIncompleteNotClearedText = "Die unvollständige Wiederherstellung konnte nicht bereinigt werden.";
constexpr const char* kMarkerKeptNoteText =
    "Die Wiederherstellung wurde abgeschlossen, aber ihr Neustart-Marker wird beim nächsten Start erneut bereinigt.";
constexpr const char* kStagingMissingText = "Das Wiederherstellungs-Staging wurde vor der Aktivierung nicht gefunden.";

constexpr const char* kR1 =
    "Die vorherige lokale Buchhaltung wurde nach einer unvollständigen Wiederherstellung wieder aktiviert.";
constexpr const char* kR2 =
    "Das Wiederherstellungs-Staging ist ungültig; die vorherige lokale Buchhaltung wurde wiederhergestellt.";
constexpr const char* kR3 =
    "Die vorherige lokale Buchhaltung wurde nach einem unvollständigen Wiederherstellungsstart wieder aktiviert.";
constexpr const char* kR4 =
    "Die vorherige lokale Buchhaltung wurde nach einer fehlgeschlagenen Wiederherstellung wieder aktiviert.";
constexpr const char* kR5 =
    "Die vorherige lokale Buchhaltung wurde nach einer fehlgeschlagenen Wiederherstellungsprüfung wieder aktiviert.";

enum class EntryKind { Missing, File, Folder, Link, Unreadable };

// The entry itself, links not followed.
EntryKind inspect_entry(const fs::path& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? EntryKind::Missing : EntryKind::Unreadable;
  if (S_ISLNK(st.st_mode)) return EntryKind::Link;
  if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
  return EntryKind::File;
}

bool is_regular_file_following_links(const fs::path& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool anything_at_following_links(const fs::path& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0;
}

bool make_folder_with_parents(const fs::path& path) {
  return create_private_directories(path).has_value() && inspect_entry(path) == EntryKind::Folder;
}

// The folder and each of its ancestors up to the parent folder hold their
// entries durably.
void sync_folders(std::initializer_list<const fs::path*> folders) {
  for (const auto* folder : folders) (void)sync_directory(*folder);
}

Outcome<void> both_store_files_in(const fs::path& folder) {
  if (!is_regular_file_following_links(folder / kDatabaseFileName) ||
      !is_regular_file_following_links(folder / kDatabaseKeyFileName))
    return std::unexpected(kStagingInvalidText);
  return {};
}

// A store folder's guard, with a missing folder as the staging-invalid text.
Outcome<void> require_existing_plain_directory(const fs::path& folder) {
  auto present = require_plain_directory(folder);
  if (!present) return std::unexpected(std::move(present.error()));
  if (!*present) return std::unexpected(kStagingInvalidText);
  return {};
}

bool holds_no_store_entries(const fs::path& folder) {
  for (const auto name : kLocalStoreEntries)
    if (inspect_entry(folder / name) != EntryKind::Missing) return false;
  return true;
}

Outcome<PortableRestoreOutcome> swap_stores(const fs::path& data_dir, const PendingPortableRestore& marker,
                                            const PortableRestorePaths& paths, std::string_view tenant_id) {
  if (::mkdir(paths.recovery.c_str(), 0700) != 0) return std::unexpected(kRecoveryNotCreatedText);
  (void)sync_directory(paths.recovery.parent_path());
  crash_point("restore-activation-recovery-folder-created");

  if (!move_local_store_files(data_dir, paths.recovery)) {
    sync_folders({&data_dir, &paths.recovery, &paths.staging});
    return roll_back_portable_restore(data_dir, marker, paths, kR3);
  }
  sync_folders({&data_dir, &paths.recovery, &paths.staging});
  crash_point("restore-activation-moved-out");

  if (!move_local_store_files(paths.staging, data_dir)) {
    sync_folders({&data_dir, &paths.recovery, &paths.staging});
    return roll_back_portable_restore(data_dir, marker, paths, kR4);
  }
  sync_folders({&data_dir, &paths.recovery, &paths.staging});
  crash_point("restore-activation-moved-in");

  if (!verify_store_directory(data_dir, tenant_id)) return roll_back_portable_restore(data_dir, marker, paths, kR5);
  crash_point("restore-activation-checked");
  return remove_pending_restore_marker(marker, paths.marker, PortableRestoreOutcome::Activated);
}

}  // namespace

Outcome<void> move_local_store_files(const fs::path& source, const fs::path& target) {
  if (!make_folder_with_parents(target)) return std::unexpected(kMoveFailedText);
  for (const auto name : kLocalStoreEntries) {
    const auto from = source / name;
    const auto to = target / name;
    switch (inspect_entry(from)) {
      case EntryKind::Missing: continue;
      case EntryKind::Unreadable: return std::unexpected(kMoveFailedText);
      case EntryKind::Link: return std::unexpected(kMoveLinkText);
      case EntryKind::File:
      case EntryKind::Folder: break;
    }
    if (anything_at_following_links(to)) return std::unexpected(kMoveUnclearText);
    // Never rename(2): it would silently replace an empty folder at the
    // target. A move across volumes fails; it is never turned into a copy.
    if (auto moved = rename_no_replace(from, to); !moved) {
      return std::unexpected(moved.error() == WriteFileError::TargetExists ? kMoveUnclearText : kMoveFailedText);
    }
    crash_point(std::string(target.filename().string().starts_with(kRestoreRecoveryPrefix) ? "restore-move-out-"
                                                                                             : "restore-move-in-") +
                std::string(name));
  }
  return {};
}

Outcome<void> verify_store_directory(const fs::path& folder, std::string_view tenant_id) {
  if (auto plain = require_existing_plain_directory(folder); !plain) return plain;
  if (auto files = both_store_files_in(folder); !files) return files;
  auto store = open_and_migrate_store(folder);
  if (!store) return std::unexpected(kStagingInvalidText);
  const std::string trimmed(trim_unicode_white_space(tenant_id));
  if (!verify_snapshot_database(store->db, trimmed, true)) return std::unexpected(kStagingInvalidText);
  return {};
}

Outcome<void> verify_used_store_directory(const fs::path& folder) {
  if (auto plain = require_existing_plain_directory(folder); !plain) return plain;
  if (auto files = both_store_files_in(folder); !files) return files;
  auto store = open_encrypted_store(folder);
  if (!store) return std::unexpected(kStagingInvalidText);
  auto integrity = sql::query_text(store->db, "PRAGMA integrity_check");
  if (!integrity) return std::unexpected(Failure::store(kStagingInvalidText));
  if (*integrity != "ok") return std::unexpected(kStagingInvalidText);
  auto foreign = store->db.prepare("PRAGMA foreign_key_check");
  if (!foreign) return std::unexpected(Failure::store(kStagingInvalidText));
  auto row = foreign->step();
  if (!row) return std::unexpected(Failure::store(kStagingInvalidText));
  if (*row) return std::unexpected(kStagingInvalidText);
  return {};
}

Outcome<bool> check_restore_state_directory(const fs::path& folder) {
  switch (inspect_entry(folder)) {
    case EntryKind::Missing:
    case EntryKind::Unreadable: return std::unexpected(kStateUncheckedText);
    case EntryKind::Link:
    case EntryKind::File: return std::unexpected(kStateLinkText);
    case EntryKind::Folder: break;
  }
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return std::unexpected(kStateUncheckedText);
  bool empty = true;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) {
        ::closedir(dir);
        return std::unexpected(kStateUncheckedText);
      }
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    empty = false;
    break;
  }
  ::closedir(dir);
  return empty;
}

Outcome<PortableRestoreOutcome> roll_back_portable_restore(const fs::path& data_dir,
                                                           const PendingPortableRestore& marker,
                                                           const PortableRestorePaths& paths,
                                                           std::string_view note_text) {
  auto present = require_plain_directory(paths.recovery);
  if (!present) return std::unexpected(std::move(present.error()));
  if (!*present) return std::unexpected(kPreviousNotRestoredText);
  if (!make_folder_with_parents(data_dir)) return std::unexpected(kPreviousNotRestoredText);
  for (const auto name : kLocalStoreEntries) {
    const auto kept = paths.recovery / name;
    switch (inspect_entry(kept)) {
      case EntryKind::Missing: continue;
      case EntryKind::Unreadable: return std::unexpected(kPreviousNotRestoredText);
      case EntryKind::Link: return std::unexpected(kPreviousLinkText);
      case EntryKind::File:
      case EntryKind::Folder: break;
    }
    const auto current = data_dir / name;
    std::error_code ec;
    switch (inspect_entry(current)) {
      case EntryKind::Missing: break;
      case EntryKind::Unreadable: return std::unexpected(kIncompleteNotClearedText);
      case EntryKind::Link: return std::unexpected(kIncompleteLinkText);
      case EntryKind::Folder:
        fs::remove_all(current, ec);
        if (ec) return std::unexpected(kIncompleteNotClearedText);
        break;
      case EntryKind::File:
        if (::unlink(current.c_str()) != 0) return std::unexpected(kIncompleteNotClearedText);
        break;
    }
    if (!rename_no_replace(kept, current)) return std::unexpected(kPreviousNotRestoredText);
    crash_point(std::string("restore-rollback-") + std::string(name));
  }
  sync_folders({&data_dir, &paths.recovery});
  if (!verify_used_store_directory(data_dir)) return std::unexpected(kPreviousNotRestoredText);
  write_restore_failure_note(marker, paths.marker, note_text);
  return remove_pending_restore_marker(marker, paths.marker, PortableRestoreOutcome::PreviousStoreReactivated);
}

PortableRestoreOutcome remove_pending_restore_marker(const PendingPortableRestore& marker,
                                                     const fs::path& marker_path, PortableRestoreOutcome outcome) {
  crash_point("restore-activation-before-marker-removal");
  if (::unlink(marker_path.c_str()) == 0) {
    (void)sync_directory(marker_path.parent_path());
    return outcome;
  }
  if (errno != ENOENT) write_restore_failure_note(marker, marker_path, kMarkerKeptNoteText);
  return outcome;
}

PortableRestoreOutcome reject_staged_restore(const PendingPortableRestore& marker, const fs::path& marker_path,
                                             std::string_view note_text) {
  write_restore_failure_note(marker, marker_path, note_text);
  return remove_pending_restore_marker(marker, marker_path, PortableRestoreOutcome::StagingRejected);
}

Outcome<PortableRestoreOutcome> activate_pending_portable_restore(const fs::path& data_dir) {
  auto parent = require_local_data_directory(data_dir);
  if (!parent) return std::unexpected(std::move(parent.error()));
  const auto marker_path = *parent / kPendingRestoreMarkerName;
  if (!anything_at_following_links(marker_path)) return PortableRestoreOutcome::NoRestorePending;

  auto read = read_pending_restore_marker(marker_path);
  if (!read) return std::unexpected(std::move(read.error()));
  const PendingPortableRestore marker = *read;
  const std::string tenant_id(trim_unicode_white_space(marker.tenant_id));
  const PortableRestorePaths paths{marker_path, *parent / marker.staging_directory_name,
                                   *parent / marker.recovery_directory_name};

  auto staging_present = require_plain_directory(paths.staging);
  if (!staging_present) return std::unexpected(std::move(staging_present.error()));
  auto recovery_present = require_plain_directory(paths.recovery);
  if (!recovery_present) return std::unexpected(std::move(recovery_present.error()));

  // A swap that finished but whose marker could not be removed: the restored
  // store has been in use since and must never be rolled back.
  if (*staging_present && *recovery_present && holds_no_store_entries(paths.staging) &&
      inspect_entry(paths.recovery / kDatabaseFileName) == EntryKind::File && verify_used_store_directory(data_dir))
    return remove_pending_restore_marker(marker, marker_path, PortableRestoreOutcome::Activated);

  if (*staging_present) {
    const bool staging_usable = verify_store_directory(paths.staging, tenant_id).has_value();
    if (staging_usable && !*recovery_present) return swap_stores(data_dir, marker, paths, tenant_id);
    if (staging_usable) {
      if (verify_used_store_directory(paths.recovery)) {
        if (verify_used_store_directory(data_dir))
          return remove_pending_restore_marker(marker, marker_path, PortableRestoreOutcome::Activated);
        return roll_back_portable_restore(data_dir, marker, paths, kR1);
      }
      auto empty = check_restore_state_directory(paths.recovery);
      if (!empty) return std::unexpected(std::move(empty.error()));
      if (!*empty) return roll_back_portable_restore(data_dir, marker, paths, kR1);
      if (::rmdir(paths.recovery.c_str()) != 0) return std::unexpected(kStateNotClearedText);
      (void)sync_directory(*parent);
      return swap_stores(data_dir, marker, paths, tenant_id);
    }
    if (*recovery_present) return roll_back_portable_restore(data_dir, marker, paths, kR2);
    std::error_code ignored;
    fs::remove_all(paths.staging, ignored);
    (void)sync_directory(*parent);
    return reject_staged_restore(marker, marker_path, kStagingInvalidText);
  }
  if (*recovery_present) {
    if (verify_used_store_directory(data_dir))
      return remove_pending_restore_marker(marker, marker_path, PortableRestoreOutcome::Activated);
    return roll_back_portable_restore(data_dir, marker, paths, kR1);
  }
  return reject_staged_restore(marker, marker_path, kStagingMissingText);
}

}  // namespace vt::backup
