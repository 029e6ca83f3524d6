#include "year_end_archive/year_archive_writer.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include "shared/text_rules.h"
#include "phase6_attachments/attachment_store_config.h"
#include "portable_backup/backup_files.h"
#include "shared/crash_point.h"
#include "shared/files.h"
#include "shared/plaintext_temporaries.h"
#include "shared/storage_cause.h"
#include "shared/uuid.h"
#include "year_end_archive/year_archive_verification.h"

namespace vt::year_archive {
namespace {

constexpr const char* kPrepareMessage = "Jahresarchiv wird vorbereitet.";
constexpr const char* kAttachmentsMessage = "Originalbelege werden in das Jahresarchiv aufgenommen.";
constexpr const char* kVerifyMessage = "Jahresarchiv wird vollständig geprüft.";
constexpr const char* kCompleteMessage = "Jahresarchiv wurde erstellt und geprüft.";

bool blank(std::string_view text) { return trim_unicode_white_space(text).empty(); }

// Steps 1 to 4: the input whole, before any file exists. Answers the entry
// paths in the order they are written (without "manifest.json").
Outcome<std::vector<std::string>> check_input(const YearArchiveWriteInput& input) {
  if (blank(input.tenant_id) || blank(input.tenant_display_name) || blank(input.fiscal_year_id) ||
      blank(input.fiscal_year_starts_on) || blank(input.fiscal_year_ends_on) || blank(input.close_run_id) ||
      input.archive_version < 1 || input.database.empty())
    return fail(kIncompleteInputText);
  for (const auto& [path, bytes] : input.report_files)
    if (!is_report_path(path)) return fail(kIncompleteReportsText);
  for (std::string_view required : kRequiredReportPaths)
    if (!input.report_files.contains(std::string(required))) return fail(kIncompleteReportsText);
  std::vector<std::string> paths;
  paths.reserve(1 + input.report_files.size() + input.attachments.size());
  paths.emplace_back(kDatabaseEntry);
  for (const auto& [path, bytes] : input.report_files) paths.push_back(path);
  for (const auto& receipt : input.attachments) {
    const auto& r = receipt.record;
    if (auto ok = validate_year_archive_entry_path(r.relative_path); !ok) return fail(std::move(ok.error()));
    if (!r.relative_path.starts_with(kAttachmentsPrefix) || r.plaintext_size != receipt.bytes.size() ||
        sha256_hex(ByteView(receipt.bytes)) != r.sha256)
      return fail(kInvalidReceiptText);
    paths.push_back(r.relative_path);
  }
  if (auto ok = check_year_archive_entries(paths); !ok) return fail(std::move(ok.error()));
  return paths;
}

bool target_exists(const std::filesystem::path& target) { return backup::path_entry_exists(target); }

// The digests of archives moved into place, one record per move in the data
// folder: the close run, the target and the SHA-256 of the whole file.
constexpr std::string_view kMoveRecordFolder = "year-archive-moves";

std::optional<std::string> file_sha256_hex(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  std::vector<std::uint8_t> buffer(1 << 16);
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    crypto_hash_sha256_update(&state, buffer.data(), static_cast<unsigned long long>(n));
  }
  ::close(fd);
  std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256_final(&state, digest.data());
  if (!ok) return std::nullopt;
  return to_lower_hex(ByteView(digest.data(), digest.size()));
}

std::string move_record_text(std::string_view close_run_id, const std::filesystem::path& target,
                             std::string_view digest) {
  std::string text(close_run_id);
  text += '\n';
  text += target.string();
  text += '\n';
  text.append(digest);
  text += '\n';
  return text;
}

// Every record of a move to `target`: its path and its text.
std::vector<std::pair<std::filesystem::path, std::string>> move_records(const std::filesystem::path& data_dir,
                                                                        const std::filesystem::path& target) {
  std::vector<std::pair<std::filesystem::path, std::string>> found;
  if (data_dir.empty()) return found;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(data_dir / kMoveRecordFolder, ec), end; !ec && it != end;
       it.increment(ec)) {
    auto bytes = read_file_bytes(it->path());
    if (!bytes) continue;
    std::string text(bytes->begin(), bytes->end());
    const auto first = text.find('\n');
    const auto second = first == std::string::npos ? first : text.find('\n', first + 1);
    if (second == std::string::npos || text.substr(first + 1, second - first - 1) != target.string()) continue;
    found.emplace_back(it->path(), std::move(text));
  }
  return found;
}

// The file at `target` is the archive this close run moved there itself.
bool moved_there_by_this_run(const YearArchiveWriteInput& input, const std::filesystem::path& target) {
  auto records = move_records(input.data_dir, target);
  if (records.empty()) return false;
  struct stat st{};
  if (::lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  auto digest = file_sha256_hex(target);
  if (!digest) return false;
  const std::string expected = move_record_text(input.close_run_id, target, *digest);
  for (const auto& [path, text] : records)
    if (text == expected) return true;
  return false;
}

// Records the move of the verified file to `target` before it happens, with
// the digest the verification took of the whole file (the file is not
// written again in between, so it is not read a second time for it).
bool record_move(const YearArchiveWriteInput& input, std::string_view verified_sha256,
                 const std::filesystem::path& target) {
  if (input.data_dir.empty()) return true;
  if (verified_sha256.empty()) return false;
  const auto folder = input.data_dir / kMoveRecordFolder;
  if (!create_private_directories(folder)) return false;
  const std::string text = move_record_text(input.close_run_id, target, verified_sha256);
  if (create_new_file_with(folder / (new_uuid_v4() + ".move"), as_bytes(text)) != NewFile::Written) return false;
  return static_cast<bool>(sync_directory(folder));
}

// Steps 11 to 17 on the created temporary file.
Outcome<void> write_entries(const YearArchiveWriteInput& input, backup::UniqueFd& file, AppHandle* app,
                            std::string_view operation_id) {
  auto zip = backup::BackupZipWriter::start(file.get(), kYearArchiveZipFormat);
  if (!zip) return fail(std::move(zip.error()));
  const std::uint64_t n = input.attachments.size();
  std::uint64_t written_receipts = 0;  // outlives the queueing: entries stream in finish()
  const auto ahead = [&](const std::string& path) -> std::shared_ptr<backup::DeflatedEntry> {
    auto found = input.deflated.find(path);
    return found == input.deflated.end() ? nullptr : found->second;
  };
  auto queued = [&]() -> Outcome<void> {
    if (auto ok = write_year_archive_entry(*zip, kDatabaseEntry, input.database, {}, ahead(std::string(kDatabaseEntry)));
        !ok)
      return ok;
    for (const auto& [path, bytes] : input.report_files)
      if (auto ok = write_year_archive_entry(*zip, path, bytes, {}, ahead(path)); !ok) return ok;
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
      if (auto ok = validate_year_archive_manifest(m); !ok) return fail(std::move(ok.error()));
      auto json = encode_year_archive_manifest(m);
      if (!json) return fail(kNotPreparedText);
      return json;
    });
  }();
  if (!queued) {
    zip->discard();
    return fail(std::move(queued.error()));
  }
  if (auto finished = zip->finish(); !finished) return fail(std::move(finished.error()));
  if (!file.reset()) return fail(kNotFinishedText);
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
                                       backup::BackupZipWriter::EntryDone written,
                                       std::shared_ptr<backup::DeflatedEntry> deflated) {
  if (auto ok = validate_year_archive_entry_path(path); !ok) return ok;
  if (content.size() > kMaxEntryBytes)
    return fail("Jahresarchiv enthält einen zu grossen Eintrag " + std::string(path) + ".");
  // A job of other bytes than the entry's is never written for it.
  const bool same = deflated && deflated->bytes().data() == content.data() && deflated->bytes().size() == content.size();
  if (same) return zip.add_deflated_entry(std::string(path), std::move(deflated), std::move(written));
  return zip.add_bytes_entry(std::string(path), content, std::move(written));
}

Outcome<YearEndArchiveSummary> write_year_archive(const YearArchiveWriteInput& input,
                                                  const std::filesystem::path& target, AppHandle* app,
                                                  std::string_view operation_id) {
  if (auto paths = check_input(input); !paths) return fail(std::move(paths.error()));
  if (!backup::is_absolute_path(target) || !backup::has_extension(target, kArchiveExtension))
    return fail(kWrongExtensionText);
  if (target_exists(target) && !moved_there_by_this_run(input, target)) return fail(kTargetExistsText);
  const auto folder = target.parent_path();
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return fail(kFolderUnavailableText);
  const auto partial = folder / (std::string(kPartialPrefix) + new_uuid_v4() + ".partial");
  const std::uint64_t n = input.attachments.size();
  emit_year_end_archive_progress(app, operation_id, {{}, "prepare", 0, n, kPrepareMessage});

  // The ".partial" holds the books in plain form outside the data folder:
  // recorded first, so that the next start removes what a crash left.
  auto record = PlaintextTemporaryRecord::keep(input.data_dir, {partial});
  if (!record) {
    note_storage_cause_from_errno(record.error());
    return fail(kNotCreatedText);
  }
  auto file = backup::create_exclusive_file(partial);
  if (!file) return fail(kNotCreatedText);
  // From here on the temporary file goes with every failure.
  auto result = [&]() -> Outcome<YearEndArchiveSummary> {
    if (auto ok = write_entries(input, *file, app, operation_id); !ok) return fail(std::move(ok.error()));
    emit_year_end_archive_progress(app, operation_id, {{}, "verify", n, n, kVerifyMessage});
    crash_point("year-archive-before-verify");
    auto summary = verify_year_archive(partial, input.tenant_id, input.fiscal_year_id, input.archive_version,
                                       input.data_dir);
    if (!summary) return fail(std::move(summary.error()));
    const bool replaces_own = target_exists(target) && moved_there_by_this_run(input, target);
    if (target_exists(target) && !replaces_own) return fail(kTargetExistsText);
    if (!record_move(input, summary->archive_sha256, target)) return fail(kNotSavedText);
    crash_point("year-archive-before-rename");
    if (replaces_own) {
      // The archive this run moved there before: replaced in one step.
      if (::rename(partial.c_str(), target.c_str()) != 0) return fail(kNotSavedText);
      return summary;
    }
    // A file that appeared at the target meanwhile is never replaced.
    if (auto moved = rename_no_replace(partial, target); !moved)
      return fail(moved.error() == WriteFileError::TargetExists ? kTargetExistsText : kNotSavedText);
    return summary;
  }();
  if (!result) {
    file->reset();
    backup::remove_file_quietly(partial);
    return result;
  }
  record->release();
  // The move must survive a power loss before success is answered; the
  // verified file then lies at the target already.
  if (injected_failure("year-archive-folder-flush") || !sync_directory(folder)) return fail(kNotSavedText);
  emit_year_end_archive_progress(app, operation_id, {{}, "complete", n, n, kCompleteMessage});
  return result;
}

void forget_year_archive_move(const std::filesystem::path& data_dir, const std::filesystem::path& target) {
  for (const auto& [path, text] : move_records(data_dir, target)) ::unlink(path.c_str());
}

}  // namespace vt::year_archive
