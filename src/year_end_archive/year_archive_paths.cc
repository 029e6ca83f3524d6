#include "year_end_archive/year_archive_paths.h"

#include <unordered_set>

#include "shared/text_rules.h"
#include "portable_backup/backup_format.h"

namespace vt::year_archive {
namespace {

}  // namespace

bool is_report_path(std::string_view path) {
  for (std::string_view report : kReportPaths)
    if (path == report) return true;
  return false;
}

bool is_archive_attachment_id(std::string_view text) {
  if (text.size() != 32) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

Outcome<void> validate_year_archive_entry_path(std::string_view path) {
  if (path.empty() || path.size() > kMaxPathBytes || path.front() == '/' || path.front() == '\\' ||
      path.find_first_of("\\:") != std::string_view::npos || contains_control_character(path))
    return fail(kUnsafePathText);
  // Every component is looked at before the shape; an empty one (a trailing
  // slash, two slashes in a row) is unsafe.
  std::vector<std::string_view> components;
  for (std::size_t start = 0;;) {
    const std::size_t slash = path.find('/', start);
    components.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (!backup::is_safe_path_component(components.back())) return fail(kUnsafePathText);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  switch (components.size()) {
    case 1:
      if (path == kDatabaseEntry || path == kManifestEntry) return {};
      break;
    case 2:
      if (components[0] == "reports" && is_report_path(path)) return {};
      break;
    case 3:
      if (components[0] == "attachments" && is_archive_attachment_id(components[1])) return {};
      break;
    default:
      break;
  }
  return fail(kUnsupportedPathText);
}

Outcome<void> check_year_archive_entries(const std::vector<std::string>& paths) {
  if (paths.size() > kMaxEntries) return fail(kTooManyEntriesText);
  std::unordered_set<std::string_view> seen;
  seen.reserve(paths.size());
  for (const std::string& path : paths) {
    if (auto ok = validate_year_archive_entry_path(path); !ok) return ok;
    if (!seen.insert(path).second) return fail(kDuplicateEntriesText);
  }
  return {};
}

}  // namespace vt::year_archive
