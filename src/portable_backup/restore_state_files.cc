#include "portable_backup/restore_state_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <nlohmann/json.hpp>

#include "shared/text_rules.h"
#include "phase6_attachments/attachment_files.h"
#include "shared/crash_point.h"
#include "shared/files.h"
#include "shared/json_strict.h"
#include "shared/time.h"
#include "shared/uuid.h"

namespace vt::backup {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kMarkerKeys[] = {"format", "formatVersion", "activationId", "tenantId",
                                            "stagingDirectoryName", "recoveryDirectoryName", "createdAt"};

bool digits(std::string_view s, std::size_t at, std::size_t n, int& value) {
  if (at + n > s.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  return true;
}

// date "T"|"t"|" " time-with-seconds [fraction] ("Z"|"z"|±hh:mm)
bool is_rfc3339_date_time(std::string_view s) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!digits(s, 0, 4, year) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, month) || s[7] != '-' ||
      !digits(s, 8, 2, day))
    return false;
  if (s[10] != 'T' && s[10] != 't' && s[10] != ' ') return false;
  if (!digits(s, 11, 2, hour) || s[13] != ':' || !digits(s, 14, 2, minute) || s[16] != ':' ||
      !digits(s, 17, 2, second))
    return false;
  if (month < 1 || month > 12 || hour > 23 || minute > 59 || second > 60) return false;
  const std::chrono::year_month_day ymd{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                        std::chrono::day(static_cast<unsigned>(day))};
  if (!ymd.ok()) return false;
  std::size_t at = 19;
  if (at < s.size() && s[at] == '.') {
    const std::size_t first = ++at;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    if (at == first) return false;
  }
  if (at >= s.size()) return false;
  if (s[at] == 'Z' || s[at] == 'z') return at + 1 == s.size();
  if (s[at] != '+' && s[at] != '-') return false;
  int oh = 0, om = 0;
  return s.size() == at + 6 && digits(s, at + 1, 2, oh) && s[at + 3] == ':' && digits(s, at + 4, 2, om) &&
         oh <= 23 && om <= 59;
}

std::string compact(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::strict); }

}  // namespace

bool is_restore_date_time(std::string_view text) { return is_rfc3339_date_time(text); }

Outcome<void> validate_restore_directory_name(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix) || !is_canonical_uuid(name.substr(prefix.size())) ||
      name.find_first_of("/\\") != std::string_view::npos || name.find("..") != std::string_view::npos)
    return std::unexpected(kRestoreMarkerInvalidText);
  return {};
}

std::string pending_restore_marker_json(const PendingPortableRestore& m) {
  Json j = Json::object();
  j["format"] = m.format;
  j["formatVersion"] = m.format_version;
  j["activationId"] = m.activation_id;
  j["tenantId"] = m.tenant_id;
  j["stagingDirectoryName"] = m.staging_directory_name;
  j["recoveryDirectoryName"] = m.recovery_directory_name;
  j["createdAt"] = m.created_at;
  return compact(j);
}

Outcome<void> write_pending_restore_marker(const std::filesystem::path& marker_path,
                                           const PendingPortableRestore& marker) {
  const auto folder = marker_path.parent_path();
  if (folder.empty() || !attachments::is_existing_directory(folder))
    return std::unexpected(kRestoreMarkerUnavailableText);
  std::string bytes;
  try {
    bytes = pending_restore_marker_json(marker);
  } catch (const std::exception&) {
    return std::unexpected(kRestoreMarkerNotCreatedText);
  }
  const auto temp = folder / (std::string(kRestoreMarkerTempPrefix) + new_uuid_v4() + ".partial");
  if (!attachments::create_new_file_with(temp, as_bytes(bytes))) {
    (void)attachments::remove_file_ignoring_missing(temp);
    return std::unexpected(kRestoreMarkerNotCreatedText);
  }
  if (::rename(temp.c_str(), marker_path.c_str()) != 0) {
    (void)attachments::remove_file_ignoring_missing(temp);
    return std::unexpected(kRestoreMarkerNotActivatedText);
  }
  // From the rename on the marker exists whole. An error answer must not
  // leave it behind: the next start would replace the live store after the
  // user was told that nothing was scheduled. When the folder cannot be
  // flushed the marker is taken back (and that removal flushed); only if it
  // cannot be taken back does the restore stand, and success is answered.
  if (!injected_failure("restore-marker-folder-flush") && sync_directory(folder)) return {};
  if (::unlink(marker_path.c_str()) != 0 && errno != ENOENT) return {};
  (void)sync_directory(folder);
  return std::unexpected(kRestoreMarkerNotActivatedText);
}

Outcome<PendingPortableRestore> parse_pending_restore_marker(std::string_view bytes) {
  const auto invalid = std::unexpected(std::string(kRestoreMarkerInvalidText));
  // The JSON reader allows only blank, tab, line feed and carriage return
  // around the value, so a byte-order mark is refused there.
  auto parsed = json::parse(bytes);
  if (!parsed) return invalid;
  std::vector<json::Value> fields;
  if (const auto* object = parsed->object()) {
    if (object->members.size() != std::size(kMarkerKeys)) return invalid;
    for (const auto key : kMarkerKeys) {
      if (object->count(key) != 1) return invalid;
      fields.push_back(*object->find(key));
    }
  } else if (const auto* array = parsed->array()) {
    if (array->size() != std::size(kMarkerKeys)) return invalid;
    for (std::size_t i = 0; i < array->size(); ++i) fields.push_back(json::array_element(*array, i));
  } else {
    return invalid;
  }
  PendingPortableRestore m;
  std::string* texts[] = {&m.format, nullptr, &m.activation_id, &m.tenant_id, &m.staging_directory_name,
                          &m.recovery_directory_name, &m.created_at};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (texts[i] == nullptr) {
      const auto& v = fields[i].v;
      if (const auto* u = std::get_if<std::uint64_t>(&v); u != nullptr && *u <= 0xFFFFFFFFu) {
        m.format_version = static_cast<std::uint32_t>(*u);
      } else if (const auto* s = std::get_if<std::int64_t>(&v); s != nullptr && *s >= 0 && *s <= 0xFFFFFFFFll) {
        m.format_version = static_cast<std::uint32_t>(*s);
      } else {
        return invalid;
      }
    } else {
      const auto* text = fields[i].string();
      if (text == nullptr) return invalid;
      *texts[i] = *text;
    }
  }
  if (m.format != kPortableBackupFormat || m.format_version != 1 ||
      trim_unicode_white_space(m.tenant_id).empty() || !is_canonical_uuid(m.activation_id) ||
      !is_rfc3339_date_time(m.created_at) ||
      !validate_restore_directory_name(m.staging_directory_name, kRestoreStagePrefix) ||
      !validate_restore_directory_name(m.recovery_directory_name, kRestoreRecoveryPrefix))
    return invalid;
  return m;
}

Outcome<PendingPortableRestore> read_pending_restore_marker(const std::filesystem::path& marker_path) {
  struct stat st{};
  if (::lstat(marker_path.c_str(), &st) != 0) return std::unexpected(kRestoreMarkerUnreadableText);
  if (!S_ISREG(st.st_mode)) return std::unexpected(kRestoreMarkerInvalidText);
  auto bytes = read_file_bytes(marker_path);
  if (!bytes) return std::unexpected(kRestoreMarkerUnreadableText);
  return parse_pending_restore_marker(
      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

void write_restore_failure_note(const PendingPortableRestore& marker, const std::filesystem::path& marker_path,
                                std::string_view message) {
  const auto folder = marker_path.parent_path();
  if (folder.empty()) return;
  const auto note = folder / (std::string(kRestoreFailureNotePrefix) + marker.activation_id + ".json");
  std::error_code ec;
  if (std::filesystem::exists(note, ec) || ec) return;
  std::string bytes;
  try {
    Json j = Json::object();
    j["activationId"] = marker.activation_id;
    j["tenantId"] = marker.tenant_id;
    j["createdAt"] = rfc3339_millis_utc();
    j["message"] = std::string(message);
    bytes = compact(j);
  } catch (const std::exception&) {
    return;
  }
  if (attachments::create_new_file_with(note, as_bytes(bytes))) (void)sync_directory(folder);
}

}  // namespace vt::backup
