#include "year_end_archive/year_archive_manifest.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "accounts/account_usage.h"
#include "shared/text_rules.h"
#include "portable_backup/strict_records.h"
#include "shared/json_strict.h"
#include "year_end_archive/year_archive_paths.h"

namespace vt::year_archive {
namespace {

namespace strict = backup::strict;

bool blank(std::string_view text) { return trim_unicode_white_space(text).empty(); }

std::optional<std::int64_t> signed_integer(const json::Value& value) {
  if (const auto* i = std::get_if<std::int64_t>(&value.v)) return *i;
  if (const auto* u = std::get_if<std::uint64_t>(&value.v)) {
    if (*u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(*u);
  }
  return std::nullopt;
}

std::optional<bool> boolean(const json::Value& value) {
  if (const auto* b = std::get_if<bool>(&value.v)) return *b;
  return std::nullopt;
}

std::optional<YearEndArchiveFileDigest> read_digest(const json::Value& value) {
  auto f = strict::record_fields(value, {"relativePath", "plaintextSize", "sha256"});
  if (!f) return std::nullopt;
  auto path = strict::text((*f)[0]);
  auto size = strict::unsigned_integer((*f)[1], std::numeric_limits<std::uint64_t>::max());
  auto sha = strict::text((*f)[2]);
  if (!path || !size || !sha) return std::nullopt;
  return YearEndArchiveFileDigest{std::move(*path), *size, std::move(*sha)};
}

nlohmann::ordered_json digest_json(const YearEndArchiveFileDigest& digest) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["relativePath"] = digest.relative_path;
  j["plaintextSize"] = digest.plaintext_size;
  j["sha256"] = digest.sha256;
  return j;
}

bool path_before(const YearEndArchiveFileDigest& a, const YearEndArchiveFileDigest& b) {
  const std::string& x = a.relative_path;
  const std::string& y = b.relative_path;
  const int c = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
  return c != 0 ? c < 0 : x.size() < y.size();
}

}  // namespace

std::optional<YearEndArchiveManifest> parse_year_archive_manifest(std::string_view bytes) {
  auto parsed = json::parse(bytes);
  if (!parsed) return std::nullopt;
  auto f = strict::record_fields(*parsed, {"format", "formatVersion", "encrypted", "createdAt", "applicationVersion",
                                           "tenantId", "tenantDisplayName", "fiscalYearId", "fiscalYearStartsOn",
                                           "fiscalYearEndsOn", "closeRunId", "archiveVersion", "entries",
                                           "attachments"});
  if (!f) return std::nullopt;
  const auto& v = *f;
  auto format = strict::text(v[0]);
  auto format_version = strict::unsigned_integer(v[1], std::numeric_limits<std::uint32_t>::max());
  auto encrypted = boolean(v[2]);
  auto created_at = strict::text(v[3]);
  auto application_version = strict::text(v[4]);
  auto tenant_id = strict::text(v[5]);
  auto tenant_display_name = strict::text(v[6]);
  auto fiscal_year_id = strict::text(v[7]);
  auto starts_on = strict::text(v[8]);
  auto ends_on = strict::text(v[9]);
  auto close_run_id = strict::text(v[10]);
  auto archive_version = signed_integer(v[11]);
  auto entries = strict::array_items(v[12]);
  auto attachments = strict::array_items(v[13]);
  if (!format || !format_version || !encrypted || !created_at || !application_version || !tenant_id ||
      !tenant_display_name || !fiscal_year_id || !starts_on || !ends_on || !close_run_id || !archive_version ||
      !entries || !attachments)
    return std::nullopt;
  YearEndArchiveManifest m;
  m.format = std::move(*format);
  m.format_version = static_cast<std::uint32_t>(*format_version);
  m.encrypted = *encrypted;
  m.created_at = std::move(*created_at);
  m.application_version = std::move(*application_version);
  m.tenant_id = std::move(*tenant_id);
  m.tenant_display_name = std::move(*tenant_display_name);
  m.fiscal_year_id = std::move(*fiscal_year_id);
  m.fiscal_year_starts_on = std::move(*starts_on);
  m.fiscal_year_ends_on = std::move(*ends_on);
  m.close_run_id = std::move(*close_run_id);
  m.archive_version = *archive_version;
  m.entries.reserve(entries->size());
  for (const auto& e : *entries) {
    auto digest = read_digest(e);
    if (!digest) return std::nullopt;
    m.entries.push_back(std::move(*digest));
  }
  m.attachments.reserve(attachments->size());
  for (const auto& a : *attachments) {
    auto record = backup::read_portable_attachment_record(a);
    if (!record) return std::nullopt;
    m.attachments.push_back(std::move(*record));
  }
  return m;
}

Outcome<void> validate_year_archive_manifest(const YearEndArchiveManifest& m) {
  // 1. What the file is and whose.
  if (m.format != kArchiveFormat || m.format_version != kArchiveFormatVersion || m.encrypted || blank(m.created_at) ||
      blank(m.application_version) || blank(m.tenant_id) || blank(m.tenant_display_name) ||
      blank(m.fiscal_year_id) || blank(m.fiscal_year_starts_on) || blank(m.fiscal_year_ends_on) ||
      blank(m.close_run_id) || m.archive_version < 1)
    return fail(kInvalidClosingDataText);
  // 2. The listed paths.
  std::vector<std::string> paths;
  paths.reserve(m.entries.size());
  for (const auto& e : m.entries) paths.push_back(e.relative_path);
  if (auto ok = check_year_archive_entries(paths); !ok) return ok;
  // 3. Sizes: each, then their sum.
  std::uint64_t total = 0;
  bool overflow = false;
  for (const auto& e : m.entries) {
    if (e.plaintext_size > kMaxEntryBytes) return fail(kEntryTooLargeText);
    overflow = overflow || __builtin_add_overflow(total, e.plaintext_size, &total);
  }
  if (overflow || total > kMaxTotalBytes) return fail(kTotalTooLargeText);
  // 4. The required entries, no manifest, digests of their form.
  const std::vector<std::string> required{std::string(kDatabaseEntry),         std::string(kJournalReport),
                                          std::string(kAccountLedgersReport),  std::string(kTrialBalanceReport),
                                          std::string(kBalanceSheetReport),    std::string(kIncomeStatementReport)};
  if (find_key_not_in_list(required, paths)) return fail(kInvalidFileListText);
  for (const auto& e : m.entries)
    if (e.relative_path == kManifestEntry || !backup::is_lower_sha256_hex(e.sha256)) return fail(kInvalidFileListText);
  // 5. Each receipt record, against its entry.
  std::unordered_map<std::string_view, const YearEndArchiveFileDigest*> by_path;
  by_path.reserve(m.entries.size());
  for (const auto& e : m.entries) by_path.emplace(e.relative_path, &e);
  std::unordered_set<std::string_view> record_paths;
  record_paths.reserve(m.attachments.size());
  for (const auto& r : m.attachments) {
    const auto found = by_path.find(r.relative_path);
    if (blank(r.attachment_id) || blank(r.owner_id) || blank(r.original_file_name) || blank(r.media_type) ||
        r.plaintext_size == 0 || !backup::is_lower_sha256_hex(r.sha256) ||
        !validate_year_archive_entry_path(r.relative_path) || !r.relative_path.starts_with(kAttachmentsPrefix) ||
        !record_paths.insert(r.relative_path).second || found == by_path.end() ||
        found->second->plaintext_size != r.plaintext_size || found->second->sha256 != r.sha256)
      return fail(kInvalidReceiptRecordsText);
  }
  // 6. Records and receipt entries one to one.
  std::uint64_t receipt_entries = 0;
  std::unordered_set<std::string_view> receipt_paths;
  for (const auto& e : m.entries)
    if (e.relative_path.starts_with(kAttachmentsPrefix)) {
      ++receipt_entries;
      receipt_paths.insert(e.relative_path);
    }
  if (record_paths.size() != receipt_entries) return fail(kIncompleteReceiptRecordsText);
  for (std::string_view path : record_paths)
    if (!receipt_paths.contains(path)) return fail(kIncompleteReceiptRecordsText);
  return {};
}

Outcome<std::string> encode_year_archive_manifest(const YearEndArchiveManifest& m) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["format"] = m.format;
  j["formatVersion"] = m.format_version;
  j["encrypted"] = m.encrypted;
  j["createdAt"] = m.created_at;
  j["applicationVersion"] = m.application_version;
  j["tenantId"] = m.tenant_id;
  j["tenantDisplayName"] = m.tenant_display_name;
  j["fiscalYearId"] = m.fiscal_year_id;
  j["fiscalYearStartsOn"] = m.fiscal_year_starts_on;
  j["fiscalYearEndsOn"] = m.fiscal_year_ends_on;
  j["closeRunId"] = m.close_run_id;
  j["archiveVersion"] = m.archive_version;
  auto& entries = j["entries"] = nlohmann::ordered_json::array();
  for (const auto& e : m.entries) entries.push_back(digest_json(e));
  auto& attachments = j["attachments"] = nlohmann::ordered_json::array();
  for (const auto& r : m.attachments) attachments.push_back(backup::portable_attachment_record_json(r));
  try {
    return j.dump();
  } catch (const nlohmann::json::exception&) {
    return fail("Das Jahresarchiv konnte nicht vorbereitet werden.");
  }
}

void sort_year_archive_file_digests(std::vector<YearEndArchiveFileDigest>& digests) {
  std::stable_sort(digests.begin(), digests.end(), path_before);
}

std::uint64_t count_archive_attachment_entries(const std::vector<YearEndArchiveFileDigest>& entries) {
  return static_cast<std::uint64_t>(std::count_if(entries.begin(), entries.end(), [](const auto& e) {
    return e.relative_path.starts_with(kAttachmentsPrefix);
  }));
}

nlohmann::ordered_json year_end_archive_summary_json(const YearEndArchiveSummary& s) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["tenantDisplayName"] = s.tenant_display_name;
  j["fiscalYearId"] = s.fiscal_year_id;
  j["fiscalYearStartsOn"] = s.fiscal_year_starts_on;
  j["fiscalYearEndsOn"] = s.fiscal_year_ends_on;
  j["closeRunId"] = s.close_run_id;
  j["archiveVersion"] = s.archive_version;
  j["attachmentCount"] = s.attachment_count;
  j["manifestSha256"] = s.manifest_sha256;
  j["archiveSha256"] = s.archive_sha256;
  return j;
}

}  // namespace vt::year_archive
