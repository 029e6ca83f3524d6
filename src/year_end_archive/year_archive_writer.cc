#include "year_end_archive/year_archive_writer.h"

#include "chart_catalog_data/text_rules.h"
#include "phase6_attachments/attachment_store_config.h"
#include "portable_backup/backup_files.h"
#include "shared/crash_point.h"
#include "shared/files.h"
#include "shared/uuid.h"
#include "year_end_archive/year_archive_verification.h"

namespace vt::year_archive {
namespace {

using U = std::unexpected<Failure>;

constexpr const char* kPrepareMessage = "Jahresarchiv wird vorbereitet.";
constexpr const char* kAttachmentsMessage = "Originalbelege werden in das Jahresarchiv aufgenommen.";
constexpr const char* kVerifyMessage = "Jahresarchiv wird vollständig geprüft.";
constexpr const char* kCompleteMessage = "Jahresarchiv wurde erstellt und geprüft.";

bool blank(std::string_view text) { return chart::trim_unicode_white_space(text).empty(); }

// Steps 1 to 4: the input whole, before any file exists. Answers the entry
// paths in the order they are written (without "manifest.json").
Outcome<std::vector<std::string>> check_input(const YearArchiveWriteInput& input) {
  if (blank(input.tenant_id) || blank(input.tenant_display_name) || blank(input.fiscal_year_id) ||
      blank(input.fiscal_year_starts_on) || blank(input.fiscal_year_ends_on) || blank(input.close_run_id) ||
      input.archive_version < 1 || input.database.empty())
    return U(kIncompleteInputText);
  for (const auto& [path, bytes] : input.report_files)
    if (!is_report_path(path)) return U(kIncompleteReportsText);
  for (std::string_view required : kRequiredReportPaths)
    if (!input.report_files.contains(std::string(required))) return U(kIncompleteReportsText);
  std::vector<std::string> paths;
  paths.reserve(1 + input.report_files.size() + input.attachments.size());
  paths.emplace_back(kDatabaseEntry);
  for (const auto& [path, bytes] : input.report_files) paths.push_back(path);
  for (const auto& receipt : input.attachments) {
    const auto& r = receipt.record;
    if (auto ok = validate_year_archive_entry_path(r.relative_path); !ok) return U(std::move(ok.error()));
    if (!r.relative_path.starts_with(kAttachmentsPrefix) || r.plaintext_size != receipt.bytes.size() ||
        sha256_hex(ByteView(receipt.bytes)) != r.sha256)
      return U(kInvalidReceiptText);
    paths.push_back(r.relative_path);
  }
  if (auto ok = check_year_archive_entries(paths); !ok) return U(std::move(ok.error()));
  return paths;
}

bool target_exists(const std::filesystem::path& target) { return backup::path_entry_exists(target); }

// Steps 11 to 17 on the created temporary file.
Outcome<void> write_entries(const YearArchiveWriteInput& input, backup::UniqueFd& file, AppHandle* app,
                            std::string_view operation_id) {
  auto zip = backup::BackupZipWriter::start(file.get(), kYearArchiveZipFormat);
  if (!zip) return U(std::move(zip.error()));
  const std::uint64_t n = input.attachments.size();
  std::uint64_t written_receipts = 0;  // outlives the queueing: entries stream in finish()
  auto queued = [&]() -> Outcome<void> {
    if (auto ok = write_year_archive_entry(*zip, kDatabaseEntry, input.database); !ok) return ok;
    for (const auto& [path, bytes] : input.report_files)
      if (auto ok = write_year_archive_entry(*zip, path, bytes); !ok) return ok;
    for (const auto& receipt : input.attachments) {
      auto after = [&](const YearEndArchiveFileDigest&) -> Outcome<void> {
        emit_year_end_archive_progress(app, operation_id, {{}, "attachments", ++written_receipts, n, kAttachmentsMessage});
        return {};
      };
      if (auto ok = write_year_archive_entry(*zip, receipt.record.relative_path, receipt.bytes, after); !ok) return ok;
    }
    return zip->add_manifest_entry([&](const std::vector<YearEndArchiveFileDigest>& digests) -> Outcome<std::string> {
      crash_point("year-archive-after-entries");
      YearEndArchiveManifest m;
      m.format = std::string(kArchiveFormat);
      m.format_version = kArchiveFormatVersion;
      m.encrypted = false;
      m.created_at = attachments::rfc3339_utc_now();
      m.application_version = std::string(kArchiveApplicationVersion);
      m.tenant_id = input.tenant_id;
      m.tenant_display_name = input.tenant_display_name;
      m.fiscal_year_id = input.fiscal_year_id;
      m.fiscal_year_starts_on = input.fiscal_year_starts_on;
      m.fiscal_year_ends_on = input.fiscal_year_ends_on;
      m.close_run_id = input.close_run_id;
      m.archive_version = input.archive_version;
      m.entries = digests;
      sort_year_archive_file_digests(m.entries);
      m.attachments.reserve(input.attachments.size());
      for (const auto& receipt : input.attachments) m.attachments.push_back(receipt.record);
      if (auto ok = validate_year_archive_manifest(m); !ok) return U(std::move(ok.error()));
      auto json = encode_year_archive_manifest(m);
      if (!json) return U(kNotPreparedText);
      return json;
    });
  }();
  if (!queued) {
    zip->discard();
    return U(std::move(queued.error()));
  }
  if (auto finished = zip->finish(); !finished) return U(std::move(finished.error()));
  if (!file.reset()) return U(kNotFinishedText);
  return {};
}

}  // namespace

nlohmann::ordered_json year_end_archive_progress_json(const YearEndArchiveProgress& p) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["operationId"] = p.operation_id;
  j["phase"] = p.phase;
  j["completedItems"] = p.completed_items;
  j["totalItems"] = p.total_items;
  j["message"] = p.message;
  return j;
}

void emit_year_end_archive_progress(AppHandle* app, std::string_view operation_id, YearEndArchiveProgress payload) {
  if (!app) return;
  payload.operation_id = std::string(operation_id);
  try {
    app->emit(kProgressEvent, year_end_archive_progress_json(payload));
  } catch (...) {
    // An event that cannot be sent changes nothing of the archive.
  }
}

Outcome<void> write_year_archive_entry(backup::BackupZipWriter& zip, std::string_view path, ByteView content,
                                       backup::BackupZipWriter::EntryDone written) {
  if (auto ok = validate_year_archive_entry_path(path); !ok) return ok;
  if (content.size() > kMaxEntryBytes)
    return U("Jahresarchiv enthält einen zu grossen Eintrag " + std::string(path) + ".");
  return zip.add_bytes_entry(std::string(path), content, std::move(written));
}

Outcome<YearEndArchiveSummary> write_year_archive(const YearArchiveWriteInput& input,
                                                  const std::filesystem::path& target, AppHandle* app,
                                                  std::string_view operation_id) {
  if (auto paths = check_input(input); !paths) return U(std::move(paths.error()));
  if (!backup::is_absolute_path(target) || !backup::has_extension(target, kArchiveExtension))
    return U(kWrongExtensionText);
  if (target_exists(target)) return U(kTargetExistsText);
  const auto folder = target.parent_path();
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return U(kFolderUnavailableText);
  const auto partial = folder / (std::string(kPartialPrefix) + new_uuid_v4() + ".partial");
  const std::uint64_t n = input.attachments.size();
  emit_year_end_archive_progress(app, operation_id, {{}, "prepare", 0, n, kPrepareMessage});

  auto file = backup::create_exclusive_file(partial);
  if (!file) return U(kNotCreatedText);
  // From here on the temporary file goes with every failure.
  auto result = [&]() -> Outcome<YearEndArchiveSummary> {
    if (auto ok = write_entries(input, *file, app, operation_id); !ok) return U(std::move(ok.error()));
    emit_year_end_archive_progress(app, operation_id, {{}, "verify", n, n, kVerifyMessage});
    crash_point("year-archive-before-verify");
    auto summary = verify_year_archive(partial, input.tenant_id, input.fiscal_year_id, input.archive_version);
    if (!summary) return U(std::move(summary.error()));
    if (target_exists(target)) return U(kTargetExistsText);
    crash_point("year-archive-before-rename");
    // A file that appeared at the target meanwhile is never replaced.
    if (auto moved = rename_no_replace(partial, target); !moved)
      return U(moved.error() == WriteFileError::TargetExists ? kTargetExistsText : kNotSavedText);
    return summary;
  }();
  if (!result) {
    file->reset();
    backup::remove_file_quietly(partial);
    return result;
  }
  // The move must survive a power loss before success is answered; the
  // verified file then lies at the target already.
  if (injected_failure("year-archive-folder-flush") || !sync_directory(folder)) return U(kNotSavedText);
  emit_year_end_archive_progress(app, operation_id, {{}, "complete", n, n, kCompleteMessage});
  return result;
}

}  // namespace vt::year_archive
