// The backup commands of the "Daten & Sicherung" page: the export summary of
// the active tenant and the creation of a verified backup through the save
// dialog, which is shown without the store lock.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "authorization/requirements.h"
#include "authorization/session.h"
#include "shared/app_handle.h"
#include "commands/app_state.h"
#include "commands/command.h"
#include "portable_backup/tenant_facts.h"
#include "shared/decode.h"
#include "shared/failure.h"

namespace vt::backup {

inline constexpr const char* kAcknowledgeUnencryptedText =
    "Die unverschlüsselte Sicherung muss ausdrücklich bestätigt werden.";
inline constexpr const char* kBackupDialogFailedText = "Der native Sicherungsdialog konnte nicht geöffnet werden.";
inline constexpr const char* kBackupPathInvalidText = "Der gewählte Sicherungspfad ist ungültig.";
inline constexpr const char* kBackupExtensionText = "Bitte einen Speicherort mit der Endung .vtbackup wählen.";
inline constexpr const char* kTenantChangedText =
    "Der aktive Mandant hat sich geändert. Bitte die Sicherung erneut starten.";
// Backups and their summary: the review permission alone
// ("Für diese Aktion fehlt die Prüfberechtigung.").
inline constexpr Requirement kBackupRequirement = requirement::kReviewMember.named("backup");

// Paths from the dialog of this length or longer are refused.
inline constexpr std::size_t kMaxDialogPathBytes = 32'768;

struct CreateLocalPortableBackupInput {
  bool acknowledge_unencrypted = false;
  static constexpr auto decoding() {
    return decode::record<CreateLocalPortableBackupInput>(
        "CreateLocalPortableBackupInput", decode::UnknownKeys::Reject,
        decode::field("acknowledgeUnencrypted", &CreateLocalPortableBackupInput::acknowledge_unencrypted));
  }
};

// "Vantorine-Sicherung-<name part>-<UTC date>.vtbackup".
std::string default_backup_file_name(std::string_view tenant_display_name);

// The summary of the written file, null after a cancelled dialog, or a text.
Outcome<Json> create_local_portable_backup(AppHandle& app, AppState& state, CreateLocalPortableBackupInput request);
Outcome<Json> get_local_portable_backup_export_summary(Session& session);

// "Lokale Datenbank ist gesperrt." for a store lock left unusable.
std::string local_database_locked_error();

void register_backup_commands(CommandRegistry& registry);

}  // namespace vt::backup
