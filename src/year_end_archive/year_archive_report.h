// Reading one report of a sealed or superseded archive version back: the
// version row of the tenant and year, the whole file verified against the
// tenant, year and version, its manifest digest compared with the one stored
// at sealing (another valid archive of the same year and version put in its
// place is refused), and the report entry read from the file just proven.
// Needs only the read permission. Only reads.
#pragma once

#include <filesystem>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "authorization/access.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt::year_archive {

inline constexpr const char* kArchiveReadPermissionText = "Für die Archivansicht fehlt die Leseberechtigung.";
inline constexpr const char* kArchiveYearNotTenantsText = "Das Geschäftsjahr gehört nicht zum aktiven Mandanten.";
inline constexpr const char* kArchiveOfOtherYearText =
    "Das ausgewählte Jahresarchiv gehört nicht zu diesem Geschäftsjahr.";
inline constexpr const char* kArchiveUnreadableText = "Das Jahresarchiv konnte nicht gelesen werden.";
inline constexpr const char* kArchiveNotSealedText = "Dieses Jahresarchiv ist noch nicht versiegelt.";
inline constexpr const char* kArchivePathMissingText = "Der lokale Speicherort dieses Jahresarchivs fehlt.";
inline constexpr const char* kArchiveDigestMissingText = "Die Integritätsprüfung dieses Jahresarchivs fehlt.";
inline constexpr const char* kArchiveDigestMismatchText =
    "Jahresarchiv beschädigt – die gespeicherte Prüfsumme stimmt nicht.";
inline constexpr const char* kArchiveReportNotJsonText =
    "Jahresarchiv beschädigt – die Auswertung ist kein gültiges JSON.";

// The archive entry of a report key ("journal" -> "reports/journal.json"),
// exact and case-sensitive; nothing for any other key.
std::optional<std::string_view> archive_report_entry(std::string_view report_key);

struct YearEndArchiveReport {
  std::string archive_version_id;
  std::int64_t version = 0;
  std::string status;
  std::string report_key;
  nlohmann::ordered_json content;
};

// `archiveVersionId`, `version`, `status`, `reportKey`, `content` (the
// report as JSON, not as a string).
nlohmann::ordered_json year_end_archive_report_json(const YearEndArchiveReport& report);

// The three texts trimmed; the first failure's German text. `data_dir`
// records the plain check file of the archive's database while it exists.
Outcome<YearEndArchiveReport> read_year_archive_report(sql::Connection& db, const AccessContext& access,
                                                       std::string_view fiscal_year_id,
                                                       std::string_view archive_version_id,
                                                       std::string_view report_key,
                                                       const std::filesystem::path& data_dir = {});

}  // namespace vt::year_archive
