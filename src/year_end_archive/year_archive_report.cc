#include "year_end_archive/year_archive_report.h"

#include <array>
#include <utility>

#include "shared/text_rules.h"
#include "fiscal_years/fiscal_year.h"
#include "year_end_archive/year_archive_paths.h"
#include "year_end_archive/year_archive_verification.h"

namespace vt::year_archive {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kReportKeys{{
    {"journal", kJournalReport},
    {"account-ledgers", kAccountLedgersReport},
    {"trial-balance", kTrialBalanceReport},
    {"balance-sheet", kBalanceSheetReport},
    {"income-statement", kIncomeStatementReport},
    {"depreciation-workpaper", kDepreciationWorkpaperReport},
}};

struct StoredVersion {
  std::int64_t version = 0;
  std::string status;
  std::optional<std::string> archive_path;
  std::optional<std::string> manifest_sha256;
  static constexpr auto columns() {
    using V = StoredVersion;
    return sql::columns(&V::version, &V::status, &V::archive_path, &V::manifest_sha256);
  }
};

}  // namespace

std::optional<std::string_view> archive_report_entry(std::string_view report_key) {
  for (const auto& [key, entry] : kReportKeys)
    if (key == report_key) return entry;
  return std::nullopt;
}

nlohmann::ordered_json year_end_archive_report_json(const YearEndArchiveReport& report) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["archiveVersionId"] = report.archive_version_id;
  j["version"] = report.version;
  j["status"] = report.status;
  j["reportKey"] = report.report_key;
  j["content"] = report.content;
  return j;
}

Outcome<YearEndArchiveReport> read_year_archive_report(sql::Connection& db, const AccessContext& access,
                                                       std::string_view fiscal_year_id,
                                                       std::string_view archive_version_id,
                                                       std::string_view report_key,
                                                       const std::filesystem::path& data_dir) {
  if (!check_accounting_permission(access, "read")) return fail(kArchiveReadPermissionText);
  const auto year_id = trim_unicode_white_space(fiscal_year_id);
  const auto version_id = trim_unicode_white_space(archive_version_id);
  const auto key = trim_unicode_white_space(report_key);
  if (year_id.empty()) return fail(kArchiveYearNotTenantsText);
  auto year = load_fiscal_year(db, access.tenant_id, year_id);
  if (!year || !*year) return fail(kArchiveYearNotTenantsText);
  const auto entry = archive_report_entry(key);
  if (!entry) return fail(kUnknownReportText);

  auto st = db.prepare(
      "SELECT version, status, archive_path, manifest_sha256 FROM local_year_end_archive_versions "
      "WHERE tenant_id = ?1 AND fiscal_year_id = ?2 AND archive_version_id = ?3");
  if (!st) return fail(kArchiveUnreadableText);
  st->bind_all(access.tenant_id, year_id, version_id);
  auto has = st->step();
  if (!has) return fail(kArchiveUnreadableText);
  if (!*has) return fail(kArchiveOfOtherYearText);
  auto row = sql::read_row<StoredVersion>(*st);
  if (!row) return fail(kArchiveUnreadableText);
  if (row->status != "sealed" && row->status != "superseded") return fail(kArchiveNotSealedText);
  if (!row->archive_path || trim_unicode_white_space(*row->archive_path).empty())
    return fail(kArchivePathMissingText);
  if (!row->manifest_sha256 || row->manifest_sha256->size() != 64) return fail(kArchiveDigestMissingText);

  // The stored path as it was sealed, untrimmed.
  const std::filesystem::path path(*row->archive_path);
  auto verified = verify_year_archive_entries(path, access.tenant_id, year_id, row->version, data_dir);
  if (!verified) return fail(std::move(verified.error()));
  if (verified->summary.manifest_sha256 != *row->manifest_sha256) return fail(kArchiveDigestMismatchText);
  // The entry is read from the file once more and held to its digest in the
  // manifest just verified: a file replaced meanwhile gives no unverified
  // content, without a second pass over every entry.
  auto bytes = read_listed_report_entry(path, verified->entries, *entry);
  if (!bytes) return fail(std::move(bytes.error()));

  nlohmann::ordered_json content = nlohmann::ordered_json::parse(bytes->begin(), bytes->end(), nullptr, false);
  if (content.is_discarded()) return fail(kArchiveReportNotJsonText);
  return YearEndArchiveReport{std::string(version_id), row->version, std::move(row->status), std::string(key),
                              std::move(content)};
}

}  // namespace vt::year_archive
