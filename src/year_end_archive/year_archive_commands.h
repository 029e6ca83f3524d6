// The three archive commands of the year-end panel: creating and sealing the
// archive of a waiting close through the save dialog (shown without the store
// lock, the access and the prerequisites checked again after it), the list of
// a year's finished archive versions and one report read back from a sealed
// or superseded version.
#pragma once

#include <string>

#include "commands/command.h"
#include "shared/decode.h"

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

void register_year_archive_commands(CommandRegistry& registry);

}  // namespace vt::year_archive
