// The three archive commands of the year-end panel: creating and sealing the
// archive of a waiting close through the save dialog (shown without the store
// lock, the access and the prerequisites checked again after it), the list of
// a year's finished archive versions and one report read back from a sealed
// or superseded version.
#pragma once

#include <string>
#include <string_view>

#include "authorization/session.h"
#include "commands/app_state.h"
#include "commands/command.h"
#include "shared/app_handle.h"
#include "shared/decode.h"
#include "shared/failure.h"
#include "year_end/year_end_arguments.h"

namespace vt::year_archive {

inline constexpr const char* kAcknowledgeUnencryptedArchiveText =
    "Das unverschlüsselte Jahresarchiv muss ausdrücklich bestätigt werden.";
inline constexpr const char* kArchiveDialogFailedText = "Der native Jahresarchivdialog konnte nicht geöffnet werden.";
inline constexpr const char* kArchivePathInvalidText = "Der gewählte Archivpfad ist ungültig.";
inline constexpr const char* kArchivePreparationPrefix = "Jahresarchiv konnte nicht vorbereitet werden: ";
inline constexpr const char* kArchiveDialogTitle = "Vantorine-Jahresarchiv speichern";
inline constexpr const char* kArchiveDialogFilter = "Vantorine-Jahresarchive (*.vtarchive)";

struct CreateLocalYearEndArchiveCommand {
  std::string fiscal_year_id;
  std::string close_run_id;
  bool acknowledge_unencrypted = false;

  static constexpr auto decoding() {
    using C = CreateLocalYearEndArchiveCommand;
    return decode::record<C>("CreateLocalYearEndArchiveCommand", decode::UnknownKeys::Reject,
                             decode::field("fiscalYearId", &C::fiscal_year_id),
                             decode::field("closeRunId", &C::close_run_id),
                             decode::field("acknowledgeUnencrypted", &C::acknowledge_unencrypted));
  }
};

struct LocalYearEndArchiveReportCommand {
  std::string fiscal_year_id;
  std::string archive_version_id;
  std::string report_key;

  static constexpr auto decoding() {
    using C = LocalYearEndArchiveReportCommand;
    return decode::record<C>("LocalYearEndArchiveReportCommand", decode::UnknownKeys::Reject,
                             decode::field("fiscalYearId", &C::fiscal_year_id),
                             decode::field("archiveVersionId", &C::archive_version_id),
                             decode::field("reportKey", &C::report_key));
  }
};

// The backup's default name made an archive's: "Vantorine-Jahresarchiv-",
// the cleaned display name, "-", the year label, "-v", the version and
// ".vtarchive".
std::string suggested_year_archive_file_name(std::string_view tenant_display_name, std::string_view year_label,
                                             std::int64_t archive_version);

// The writer's summary, null after a cancelled dialog, or a text.
Outcome<Json> create_local_year_end_archive(AppHandle& app, AppState& state, CreateLocalYearEndArchiveCommand request);
Outcome<Json> get_local_year_end_archives(Session& session, LocalYearEndFiscalYearCommand request);
Outcome<Json> get_local_year_end_archive_report(Session& session, LocalYearEndArchiveReportCommand request);

void register_year_archive_commands(CommandRegistry& registry);

}  // namespace vt::year_archive
