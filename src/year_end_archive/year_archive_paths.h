// The names a ".vtarchive" entry may have and the two rules every name
// passes, in the writer before anything is written and in the verification
// on the names the zip reports: "archive.sqlite", "manifest.json", the six
// report files under "reports/" and one file per receipt under
// "attachments/<32 characters 0-9 a-z>/<file name>". Comparisons are byte for
// byte and case-sensitive.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/failure.h"

namespace vt::year_archive {

inline constexpr std::string_view kDatabaseEntry = "archive.sqlite";
inline constexpr std::string_view kManifestEntry = "manifest.json";
inline constexpr std::string_view kReportsPrefix = "reports/";
inline constexpr std::string_view kAttachmentsPrefix = "attachments/";

inline constexpr std::string_view kJournalReport = "reports/journal.json";
inline constexpr std::string_view kAccountLedgersReport = "reports/account-ledgers.json";
inline constexpr std::string_view kTrialBalanceReport = "reports/trial-balance.json";
inline constexpr std::string_view kBalanceSheetReport = "reports/balance-sheet.json";
inline constexpr std::string_view kIncomeStatementReport = "reports/income-statement.json";
inline constexpr std::string_view kDepreciationWorkpaperReport = "reports/depreciation-workpaper.json";

// The six report paths, and the five of them every archive holds (the
// workpaper is written by the archive creation but not required of a file).
inline constexpr std::array<std::string_view, 6> kReportPaths{kJournalReport,         kAccountLedgersReport,
                                                               kTrialBalanceReport,    kBalanceSheetReport,
                                                               kIncomeStatementReport, kDepreciationWorkpaperReport};
inline constexpr std::array<std::string_view, 5> kRequiredReportPaths{
    kJournalReport, kAccountLedgersReport, kTrialBalanceReport, kBalanceSheetReport, kIncomeStatementReport};

// Limits, each inclusive.
inline constexpr std::uint64_t kMaxEntries = 25'000;
inline constexpr std::uint64_t kMaxEntryBytes = 536'870'912;        // 512 MiB
inline constexpr std::uint64_t kMaxTotalBytes = 10'737'418'240ULL;  // 10 GiB
inline constexpr std::uint64_t kMaxManifestBytes = 16'777'216;      // 16 MiB
inline constexpr std::size_t kMaxPathBytes = 512;

inline constexpr const char* kUnsafePathText = "Jahresarchiv enthält einen unsicheren Archivpfad.";
inline constexpr const char* kUnsupportedPathText = "Jahresarchiv enthält einen nicht unterstützten Archivpfad.";
inline constexpr const char* kTooManyEntriesText = "Jahresarchiv enthält zu viele Einträge.";
inline constexpr const char* kDuplicateEntriesText = "Jahresarchiv enthält doppelte Einträge.";

bool is_report_path(std::string_view path);

// Exactly 32 bytes, each 0-9 or a-z.
bool is_archive_attachment_id(std::string_view text);

// 1 to 512 bytes, no leading "/" or "\", no "\" or ":" anywhere, no control
// character (decoded: below U+0020, U+007F to U+009F); every component split
// at "/" (empty ones included) safe; then one of the shapes above.
Outcome<void> validate_year_archive_entry_path(std::string_view path);

// More than 25,000 paths first, then each path in order: the path rule, and
// no path repeated byte for byte.
Outcome<void> check_year_archive_entries(const std::vector<std::string>& paths);

}  // namespace vt::year_archive
