#include "portable_backup/backup_format.h"

#include <array>
#include <limits>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "shared/text_rules.h"
#include "portable_backup/strict_records.h"
#include "shared/json_strict.h"

namespace vt::backup {
namespace {

bool blank(std::string_view text) { return trim_unicode_white_space(text).empty(); }

}  // namespace

nlohmann::ordered_json portable_fiscal_year_json(const PortableBackupFiscalYear& year) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["fiscalYearId"] = year.fiscal_year_id;
  j["startsOn"] = year.starts_on;
  j["endsOn"] = year.ends_on;
  j["status"] = std::string(fiscal_year_status_text(year.status));
  return j;
}

namespace {

nlohmann::ordered_json digest_json(const PortableBackupFileDigest& digest) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["relativePath"] = digest.relative_path;
  j["plaintextSize"] = digest.plaintext_size;
  j["sha256"] = digest.sha256;
  return j;
}

std::optional<PortableBackupFiscalYear> read_fiscal_year(const json::Value& value) {
  auto f = strict::record_fields(value, {"fiscalYearId", "startsOn", "endsOn", "status"});
  if (!f) return std::nullopt;
  auto id = strict::text((*f)[0]);
  auto starts = strict::text((*f)[1]);
  auto ends = strict::text((*f)[2]);
  auto status = strict::unit_enum((*f)[3], {"open", "closed"});
  if (!id || !starts || !ends || !status) return std::nullopt;
  return PortableBackupFiscalYear{*id, *starts, *ends, *status == 0 ? FiscalYearStatus::Open : FiscalYearStatus::Closed};
}

std::optional<PortableBackupFileDigest> read_digest(const json::Value& value) {
  auto f = strict::record_fields(value, {"relativePath", "plaintextSize", "sha256"});
  if (!f) return std::nullopt;
  auto path = strict::text((*f)[0]);
  auto size = strict::unsigned_integer((*f)[1], std::numeric_limits<std::uint64_t>::max());
  auto sha = strict::text((*f)[2]);
  if (!path || !size || !sha) return std::nullopt;
  return PortableBackupFileDigest{*path, *size, *sha};
}

std::optional<PortableBackupManifest> parse_manifest(std::string_view bytes) {
  auto parsed = json::parse(bytes);
  if (!parsed) return std::nullopt;
  auto f = strict::record_fields(*parsed, {"format", "formatVersion", "createdAt", "applicationVersion", "tenantId",
                                           "tenantDisplayName", "fiscalYears", "entries"});
  if (!f) return std::nullopt;
  PortableBackupManifest m;
  auto format = strict::text((*f)[0]);
  auto version = strict::unsigned_integer((*f)[1], std::numeric_limits<std::uint32_t>::max());
  auto created = strict::text((*f)[2]);
  auto app = strict::text((*f)[3]);
  auto tenant = strict::text((*f)[4]);
  auto name = strict::text((*f)[5]);
  auto years = strict::array_items((*f)[6]);
  auto entries = strict::array_items((*f)[7]);
  if (!format || !version || !created || !app || !tenant || !name || !years || !entries) return std::nullopt;
  m.format = *format;
  m.format_version = static_cast<std::uint32_t>(*version);
  m.created_at = *created;
  m.application_version = *app;
  m.tenant_id = *tenant;
  m.tenant_display_name = *name;
  for (const auto& y : *years) {
    auto year = read_fiscal_year(y);
    if (!year) return std::nullopt;
    m.fiscal_years.push_back(std::move(*year));
  }
  for (const auto& e : *entries) {
    auto digest = read_digest(e);
    if (!digest) return std::nullopt;
    m.entries.push_back(std::move(*digest));
  }
  return m;
}

}  // namespace

std::string_view fiscal_year_status_text(FiscalYearStatus status) {
  return status == FiscalYearStatus::Open ? "open" : "closed";
}

bool is_safe_path_component(std::string_view component) {
  if (component.empty() || component == "." || component == "..") return false;
  if (contains_control_character(component)) return false;
  for (char c : component) {
    switch (c) {
      case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
        return false;
      default:
        break;
    }
  }
  return true;
}

namespace {

// The ASCII bytes that no entry path holds: controls, DEL and the characters
// a path component refuses (the separator "/" aside).
constexpr std::array<bool, 128> kRefusedAscii = [] {
  std::array<bool, 128> refused{};
  for (int c = 0; c < 0x20; ++c) refused[static_cast<std::size_t>(c)] = true;
  for (unsigned char c : std::string_view("\x7f\"*:<>?\\|")) refused[c] = true;
  return refused;
}();

// True when the path is ASCII; false when it holds other characters, which
// the full rule then decides. Sets `refused` for an ASCII path with a byte
// that no path may hold.
bool ascii_path(std::string_view path, bool& refused) {
  refused = false;
  for (unsigned char c : path) {
    if (c >= 0x80) return false;
    if (kRefusedAscii[c]) refused = true;
  }
  return true;
}

}  // namespace

Outcome<void> validate_archive_entry_path(std::string_view path) {
  const auto unsafe = [] { return std::unexpected(std::string(kUnsafePathText)); };
  if (path.empty() || path.size() > 512 || path.front() == '/' || path.front() == '\\') return unsafe();
  // The listing of every receipt's reopen runs this for each entry: an ASCII
  // path (every name the writer makes) is checked in one pass, its components
  // then only for being empty, "." or "..". Nothing is allocated.
  bool refused = false;
  const bool ascii = ascii_path(path, refused);
  if (refused) return unsafe();
  if (!ascii) {
    if (path.find('\\') != std::string_view::npos || path.find(':') != std::string_view::npos) return unsafe();
    if (contains_control_character(path)) return unsafe();
  }
  // Every component is checked before the shape is looked at.
  std::size_t components = 0;
  std::string_view first;
  for (std::size_t start = 0;;) {
    const std::size_t slash = path.find('/', start);
    const std::string_view c =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    const bool safe = ascii ? !(c.empty() || c == "." || c == "..") : is_safe_path_component(c);
    if (!safe) return unsafe();
    if (components++ == 0) first = c;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (components == 1 && (path == kAttachmentsEntry || path == kSnapshotEntry || path == kManifestEntry)) return {};
  if (components == 3 && first == "attachments") return {};
  return std::unexpected(std::string(kUnsupportedPathText));
}

Outcome<void> check_manifest_entries(const std::vector<std::pair<std::string, std::uint64_t>>& entries,
                                     const EntryLimits& limits) {
  if (entries.size() > limits.most_entries) return std::unexpected(std::string(kTooManyEntriesText));
  std::unordered_set<std::string_view> seen;
  seen.reserve(entries.size());
  std::uint64_t total = 0;
  for (const auto& [path, size] : entries) {
    if (auto ok = validate_archive_entry_path(path); !ok) return ok;
    if (size > limits.largest_entry) return std::unexpected(kEntryTooLargePrefix + path);
    if (size > std::numeric_limits<std::uint64_t>::max() - total || total + size > limits.largest_total)
      return std::unexpected(std::string(kTotalTooLargeText));
    total += size;
    if (!seen.insert(path).second) return std::unexpected(kDuplicateEntryPrefix + path);
  }
  return {};
}

bool same_portable_fiscal_years(const std::vector<PortableBackupFiscalYear>& a,
                                const std::vector<PortableBackupFiscalYear>& b) {
  return a == b;
}

bool is_lower_sha256_hex(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

Outcome<void> validate_portable_backup_manifest(const PortableBackupManifest& m) {
  if (m.format != kBackupFormat) return std::unexpected(std::string("Sicherungsdatei hat kein unterstütztes Format"));
  if (m.format_version != kBackupFormatVersion)
    return std::unexpected(std::string("Sicherungsdatei hat eine nicht unterstützte Version"));
  if (blank(m.created_at) || blank(m.application_version) || blank(m.tenant_id) || blank(m.tenant_display_name))
    return std::unexpected(std::string("Sicherungsdatei enthält unvollständige Mandantendaten"));
  std::vector<std::pair<std::string, std::uint64_t>> pairs;
  pairs.reserve(m.entries.size());
  for (const auto& e : m.entries) pairs.emplace_back(e.relative_path, e.plaintext_size);
  if (auto ok = check_manifest_entries(pairs, kBackupEntryLimits); !ok) return ok;
  for (const auto& e : m.entries)
    if (!is_lower_sha256_hex(e.sha256))
      return std::unexpected("Sicherungsdatei enthält eine ungültige Prüfsumme für " + e.relative_path);
  return {};
}

Outcome<PortableBackupManifest> read_portable_backup_manifest(std::string_view bytes) {
  auto m = parse_manifest(bytes);
  if (!m) return std::unexpected(std::string("Sicherungsdatei beschädigt – das Manifest ist ungültig"));
  if (auto ok = validate_portable_backup_manifest(*m); !ok) return std::unexpected(std::move(ok.error()));
  return std::move(*m);
}

Outcome<std::string> encode_portable_backup_manifest(const PortableBackupManifest& m) {
  if (auto ok = validate_portable_backup_manifest(m); !ok) return std::unexpected(std::move(ok.error()));
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["format"] = m.format;
  j["formatVersion"] = m.format_version;
  j["createdAt"] = m.created_at;
  j["applicationVersion"] = m.application_version;
  j["tenantId"] = m.tenant_id;
  j["tenantDisplayName"] = m.tenant_display_name;
  j["fiscalYears"] = nlohmann::ordered_json::array();
  for (const auto& y : m.fiscal_years) j["fiscalYears"].push_back(portable_fiscal_year_json(y));
  j["entries"] = nlohmann::ordered_json::array();
  for (const auto& e : m.entries) j["entries"].push_back(digest_json(e));
  try {
    return j.dump();
  } catch (const nlohmann::json::exception&) {
    return std::unexpected(std::string("Sicherungsdatei konnte nicht vorbereitet werden"));
  }
}

}  // namespace vt::backup
