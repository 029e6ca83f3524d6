#include "year_end_archive/year_archive_verification.h"

#include <fcntl.h>
#include <sodium.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>

#include "portable_backup/backup_files.h"
#include "shared/crash_point.h"
#include "shared/entries_beside.h"
#include "shared/sqlite.h"
#include "shared/uuid.h"
#include "year_end_archive/year_archive_paths.h"

namespace vt::year_archive {
namespace {

constexpr std::size_t kPieceBytes = 65'536;
constexpr std::uintmax_t kEndRecordBytes = 22;

std::string hex_digest(crypto_hash_sha256_state& state) {
  std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256_final(&state, digest.data());
  return to_lower_hex(ByteView(digest.data(), digest.size()));
}

// The words of the local security tables (authorization, credential and key
// tables) that no table of an archive database may carry in its name.
bool names_security_data(std::string_view table) {
  std::string lower(table);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (std::string_view word : {"authorization", "credential", "secret", "session", "attachment_key", "wbs_connection"})
    if (lower.find(word) != std::string::npos) return true;
  return false;
}

// The checks on the open copy; the caller closes and removes it.
Outcome<void> check_database_copy(sql::Connection& db) {
  {
    auto st = db.prepare("PRAGMA integrity_check");
    if (!st) return fail(kDatabaseInvalidText);
    auto has = st->step();
    if (!has || !*has) return fail(kDatabaseInvalidText);
    auto first = sql::text_column(*st, 0);
    if (!first) return fail(kDatabaseInvalidText);
    if (*first != "ok") return fail(kDatabaseDamagedText);
  }
  auto st = db.prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  if (!st) return fail(kDatabaseInvalidText);
  std::vector<std::string> tables;
  for (;;) {
    auto has = st->step();
    if (!has) return fail(kDatabaseInvalidText);
    if (!*has) break;
    auto name = sql::text_column(*st, 0);
    if (!name) return fail(kDatabaseInvalidText);
    tables.push_back(std::move(*name));
  }
  if (tables.empty() || std::any_of(tables.begin(), tables.end(), names_security_data))
    return fail(kDatabaseSecurityDataText);
  return {};
}

// SHA-256 of the file at the path, read to its end.
Outcome<std::string> whole_file_sha256(const std::filesystem::path& path) {
  backup::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st{};
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return fail(kIncompleteReadText);
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  std::vector<std::uint8_t> piece(1u << 20);
  for (;;) {
    const ssize_t n = ::read(fd.get(), piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(kIncompleteReadText);
    if (n == 0) break;
    crypto_hash_sha256_update(&state, piece.data(), static_cast<unsigned long long>(n));
  }
  return hex_digest(state);
}

// One listed entry as its reader found it: nothing when it was read to its
// end and matches its digest.
struct EntryCheck {
  std::optional<Failure> failure;
  bool done = false;
};

// Every listed entry against its digest, the answer that of the first
// failing one in the manifest's order. The entries are shared among the
// archive's own reader (on this thread) and readers beside it on threads of
// their own; where a reader cannot be opened or its thread not started, the
// others read its share, and once an entry has failed no later one is begun.
// The database streams into a check file of its own, a piece at a time
// (memory never holds the entry, whatever it inflates to), and is checked
// by its reader as soon as it is there; its check is answered after every
// entry.
Outcome<void> check_entries(const OpenYearArchive& archive, const std::vector<YearEndArchiveFileDigest>& entries,
                            const std::filesystem::path& record_in) {
  const std::size_t n = entries.size();
  std::size_t database_at = n;
  for (std::size_t i = 0; i < n && database_at == n; ++i)
    if (entries[i].relative_path == kDatabaseEntry) database_at = i;
  std::optional<DatabaseCheckFile> database;
  std::optional<Failure> not_created;
  if (database_at < n) {
    auto created = DatabaseCheckFile::create(record_in);
    if (created) database.emplace(std::move(*created));
    else not_created = std::move(created.error());
  }
  std::uint64_t database_size = 0;
  std::optional<Outcome<void>> database_checked;

  std::vector<EntryCheck> checks(n);
  const auto check = [&](const OpenYearArchive& reader, std::size_t i) {
    const auto& e = entries[i];
    EntryCheck& c = checks[i];
    const bool is_database = i == database_at;
    if (is_database && !database) {
      c.failure = *not_created;
    } else if (auto entry = hash_year_archive_entry(reader, e.relative_path, false, is_database ? database->fd() : -1);
               !entry) {
      c.failure = std::move(entry.error());
    } else if (entry->size != e.plaintext_size || entry->sha256 != e.sha256) {
      c.failure = digest_mismatch_text(e.relative_path);
    } else if (is_database) {
      database_size = entry->size;
      if (database_size > 0) database_checked.emplace(database->check());
    }
    c.done = true;
    return c.failure.has_value();
  };
  read_entries_beside(archive, n, [&] { return archive.beside(); }, check);

  for (auto& c : checks) {
    if (c.failure) return fail(std::move(*c.failure));
    // An entry not begun comes after a failed one.
    if (!c.done) return fail(kIncompleteReadText);
  }
  if (!database || database_size == 0) return fail(kNoDatabaseText);
  if (!database_checked) return fail(kDatabaseUncheckableText);
  return std::move(*database_checked);
}

struct VerifiedYearArchive {
  YearEndArchiveSummary summary;
  YearEndArchiveManifest manifest;
};

Outcome<VerifiedYearArchive> verify(const std::filesystem::path& path, std::string_view tenant_id,
                                    std::string_view fiscal_year_id, std::int64_t archive_version,
                                    const std::filesystem::path& record_in = {}) {
  auto archive = OpenYearArchive::open(path);
  if (!archive) {
    // libzip refuses a repeated name only when it compares the local headers
    // on opening. The listing is then read without that comparison, so that
    // the file is refused for what its listing shows (a name given twice
    // above all); a file whose listing shows nothing wrong is no valid zip.
    if (archive.error().text == kNotAZipText) {
      if (auto plain = OpenYearArchive::open(path, backup::BackupArchive::Consistency::Plain)) {
        if (auto listing = read_year_archive_listing(*plain); !listing) return fail(std::move(listing.error()));
      }
    }
    return fail(std::move(archive.error()));
  }
  auto names = read_year_archive_listing(*archive);
  if (!names) return fail(std::move(names.error()));
  const std::unordered_set<std::string> name_set(names->begin(), names->end());

  auto manifest_entry = hash_year_archive_entry(*archive, kManifestEntry, true);
  if (!manifest_entry) return fail(std::move(manifest_entry.error()));
  if (manifest_entry->size > kMaxManifestBytes) return fail(kManifestTooLargeText);
  auto manifest = parse_year_archive_manifest(as_chars(manifest_entry->bytes));
  if (!manifest) return fail(kManifestInvalidText);
  Bytes().swap(manifest_entry->bytes);
  if (auto ok = validate_year_archive_manifest(*manifest); !ok) return fail(std::move(ok.error()));
  if (manifest->tenant_id != tenant_id || manifest->fiscal_year_id != fiscal_year_id ||
      manifest->archive_version != archive_version)
    return fail(kOtherCloseText);
  if (auto ok = match_year_archive_listing(manifest->entries, name_set); !ok) return fail(std::move(ok.error()));

  // The digest of the whole file, taken beside the entries; answered after them.
  std::optional<Outcome<std::string>> archive_sha256;
  std::thread whole;
  try {
    whole = std::thread([&] {
      try {
        archive_sha256.emplace(whole_file_sha256(path));
      } catch (...) {
        archive_sha256.reset();  // taken again below
      }
    });
  } catch (const std::system_error&) {
    // Taken below, after the entries.
  }
  struct Join {
    std::thread& t;
    ~Join() {
      if (t.joinable()) t.join();
    }
  } join_whole{whole};

  auto checked = check_entries(*archive, manifest->entries, record_in);
  if (!checked) return fail(std::move(checked.error()));
  if (whole.joinable()) whole.join();
  if (!archive_sha256) archive_sha256.emplace(whole_file_sha256(path));
  if (!*archive_sha256) return fail(std::move(archive_sha256->error()));
  VerifiedYearArchive out;
  out.summary = YearEndArchiveSummary{manifest->tenant_display_name,
                                      manifest->fiscal_year_id,
                                      manifest->fiscal_year_starts_on,
                                      manifest->fiscal_year_ends_on,
                                      manifest->close_run_id,
                                      manifest->archive_version,
                                      count_archive_attachment_entries(manifest->entries),
                                      manifest_entry->sha256,
                                      std::move(**archive_sha256)};
  out.manifest = std::move(*manifest);
  return out;
}

}  // namespace

std::string missing_entry_text(std::string_view name) {
  return "Jahresarchiv beschädigt – " + std::string(name) + " fehlt.";
}

std::string digest_mismatch_text(std::string_view path) {
  return "Jahresarchiv beschädigt – Prüfsumme für " + std::string(path) + " stimmt nicht.";
}

Outcome<OpenYearArchive> OpenYearArchive::open(const std::filesystem::path& path,
                                               backup::BackupArchive::Consistency consistency) {
  auto archive = backup::BackupArchive::open(path, consistency, kYearArchiveReadFormat);
  if (!archive) return fail(std::move(archive.error()));
  // libzip reads a file of fewer bytes than an end record as an empty
  // archive; without that record it is no zip.
  if (zip_get_num_entries(archive->get(), 0) == 0) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size < kEndRecordBytes) return fail(kNotAZipText);
  }
  return OpenYearArchive(std::move(*archive));
}

Outcome<OpenYearArchive> OpenYearArchive::beside() const {
  auto other = archive_.beside();
  if (!other) return fail(std::move(other.error()));
  OpenYearArchive out(std::move(*other));
  out.names_ = names_;
  out.index_ = index_;
  return out;
}

const std::string* OpenYearArchive::name(std::uint64_t index) const {
  return index < names_.size() ? &names_[index] : nullptr;
}

std::optional<std::uint64_t> OpenYearArchive::find(std::string_view name) const {
  auto found = index_.find(std::string(name));
  if (found == index_.end()) return std::nullopt;
  return found->second;
}

Outcome<std::vector<std::string>> read_year_archive_listing(OpenYearArchive& archive) {
  zip_t* za = archive.get();
  archive.names_.clear();
  archive.index_.clear();
  const zip_int64_t count = zip_get_num_entries(za, 0);
  if (count < 0) return fail(kNotAZipText);
  if (static_cast<std::uint64_t>(count) > kMaxEntries) return fail(kTooManyEntriesText);
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(count));
  std::uint64_t total = 0;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, i, ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE))
      return fail(kInvalidEntryText);
    // Opened as stored bytes: the local header is read and an encrypted
    // entry refused, and its method is one that is read.
    if (backup::zip_entry_encrypted(st) || !backup::zip_entry_method_readable(st) || !backup::zip_entry_opens(za, i))
      return fail(kInvalidEntryText);
    if (backup::zip_entry_directory(st.name) || backup::zip_entry_symbolic_link(za, i)) return fail(kUnsupportedEntryText);
    if (st.size > kMaxEntryBytes) return fail(kEntryTooLargeText);
    total += st.size;  // at most 25,000 entries of at most 512 MiB each
    if (total > kMaxTotalBytes) return fail(kTotalTooLargeText);
    names.emplace_back(st.name);
  }
  if (auto ok = check_year_archive_entries(names); !ok) return fail(std::move(ok.error()));
  archive.names_ = names;
  archive.index_.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) archive.index_.emplace(names[i], i);
  return names;
}

Outcome<HashedYearArchiveEntry> hash_year_archive_entry(const OpenYearArchive& archive, std::string_view name,
                                                        bool keep, int sink_fd) {
  zip_t* za = archive.get();
  const auto index = archive.find(name);
  if (!index) return fail(missing_entry_text(name));
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(za, *index, ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
      backup::zip_entry_encrypted(st) || !backup::zip_entry_method_readable(st))
    return fail(missing_entry_text(name));
  zip_file_t* file = zip_fopen_index(za, *index, 0);
  if (!file) return fail(missing_entry_text(name));
  struct Closer {
    zip_file_t* f;
    ~Closer() { zip_fclose(f); }
  } closer{file};
  if (backup::zip_entry_directory(name) || backup::zip_entry_symbolic_link(za, *index) || st.size > kMaxEntryBytes)
    return fail(kUnsupportedEntryText);

  // Read up to one byte past the declared size: reaching the end there lets
  // libzip compare the CRC-32; a byte more is an entry of another size.
  const std::uint64_t declared = st.size;
  const std::uint64_t limit = declared + 1;
  HashedYearArchiveEntry out;
  crypto_hash_sha256_state hash;
  crypto_hash_sha256_init(&hash);
  std::vector<std::uint8_t> piece(keep ? 0 : kPieceBytes);
  // One buffer of the declared size (at most the format's bound) and the
  // byte past it: the entry is never held twice while it grows.
  if (keep) out.bytes.reserve(static_cast<std::size_t>(limit));
  std::uint64_t read = 0;
  while (read < limit) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kPieceBytes, limit - read));
    std::uint8_t* into = piece.data();
    if (keep) {
      out.bytes.resize(static_cast<std::size_t>(read) + want);
      into = out.bytes.data() + read;
    }
    const zip_int64_t n = zip_fread(file, into, want);
    if (n < 0) return fail(kUnreadableEntryText);
    if (keep) out.bytes.resize(static_cast<std::size_t>(read) + static_cast<std::size_t>(n));
    if (n == 0) break;
    crypto_hash_sha256_update(&hash, into, static_cast<unsigned long long>(n));
    // Up to the declared size only: a byte past it refuses the entry below.
    if (sink_fd >= 0 && read + static_cast<std::uint64_t>(n) <= declared &&
        !backup::write_all(sink_fd, ByteView(into, static_cast<std::size_t>(n))))
      return fail(kDatabaseUncheckableText);
    read += static_cast<std::uint64_t>(n);
  }
  if (read != declared) return fail(kEntrySizeText);
  out.sha256 = hex_digest(hash);
  out.size = read;
  return out;
}

Outcome<void> match_year_archive_listing(const std::vector<YearEndArchiveFileDigest>& entries,
                                         const std::unordered_set<std::string>& names) {
  std::unordered_set<std::string_view> paths;
  paths.reserve(entries.size());
  for (const auto& e : entries)
    if (!paths.insert(e.relative_path).second) return fail(kListingMismatchText);
  std::size_t listed = 0;
  for (const std::string& name : names) {
    if (name == kManifestEntry) continue;
    if (!paths.contains(name)) return fail(kListingMismatchText);
    ++listed;
  }
  if (listed != paths.size()) return fail(kListingMismatchText);
  return {};
}

Outcome<DatabaseCheckFile> DatabaseCheckFile::create(const std::filesystem::path& record_in) {
  DatabaseCheckFile out;
  const auto path = backup::temporary_folder() / (std::string(kCheckFilePrefix) + new_uuid_v4() + ".sqlite");
  auto record = PlaintextTemporaryRecord::keep(record_in, {path});
  if (!record) return fail(kDatabaseUncheckableText);
  out.record_ = std::move(*record);
  out.path_ = path;
  auto file = backup::create_exclusive_file(out.path_);
  if (!file) {
    out.path_.clear();  // nothing of ours lies at the path
    return fail(kDatabaseUncheckableText);
  }
  out.file_ = std::move(*file);
  return out;
}

DatabaseCheckFile& DatabaseCheckFile::operator=(DatabaseCheckFile&& o) noexcept {
  if (this != &o) {
    remove();
    path_ = std::exchange(o.path_, {});
    file_ = std::move(o.file_);
    record_ = std::move(o.record_);
  }
  return *this;
}

void DatabaseCheckFile::remove() {
  file_.reset();
  if (path_.empty()) return;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) backup::remove_file_quietly(path_.string() + suffix);
  path_.clear();
  record_.release();
}

Outcome<void> DatabaseCheckFile::check() {
  if (!file_.reset()) return fail(kDatabaseUncheckableText);
  crash_point("year-archive-check-file-written");
  auto db = sql::Connection::open_with_flags(path_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
  if (!db) return fail(kDatabaseInvalidText);
  auto checked = check_database_copy(*db);
  db->close();
  return checked;
}

Outcome<void> verify_year_archive_database(ByteView content) {
  if (content.empty()) return fail(kNoDatabaseText);
  auto file = DatabaseCheckFile::create();
  if (!file) return fail(std::move(file.error()));
  if (!backup::write_all(file->fd(), content)) return fail(kDatabaseUncheckableText);
  return file->check();
}

Outcome<YearEndArchiveSummary> verify_year_archive(const std::filesystem::path& path, std::string_view tenant_id,
                                                   std::string_view fiscal_year_id, std::int64_t archive_version,
                                                   const std::filesystem::path& record_in) {
  auto verified = verify(path, tenant_id, fiscal_year_id, archive_version, record_in);
  if (!verified) return fail(std::move(verified.error()));
  return std::move(verified->summary);
}

Outcome<VerifiedYearArchiveSummary> verify_year_archive_entries(const std::filesystem::path& path,
                                                                std::string_view tenant_id,
                                                                std::string_view fiscal_year_id,
                                                                std::int64_t archive_version,
                                                                const std::filesystem::path& record_in) {
  auto verified = verify(path, tenant_id, fiscal_year_id, archive_version, record_in);
  if (!verified) return fail(std::move(verified.error()));
  return VerifiedYearArchiveSummary{std::move(verified->summary), std::move(verified->manifest.entries)};
}

Outcome<Bytes> read_listed_report_entry(const std::filesystem::path& path,
                                        const std::vector<YearEndArchiveFileDigest>& verified_entries,
                                        std::string_view report_path) {
  const auto listed = std::find_if(verified_entries.begin(), verified_entries.end(),
                                   [&](const auto& e) { return e.relative_path == report_path; });
  if (listed == verified_entries.end()) return fail(missing_entry_text(report_path));
  auto archive = OpenYearArchive::open(path);
  if (!archive) return fail(std::move(archive.error()));
  if (auto names = read_year_archive_listing(*archive); !names) return fail(std::move(names.error()));
  auto entry = hash_year_archive_entry(*archive, report_path, true);
  if (!entry) return fail(std::move(entry.error()));
  if (entry->size != listed->plaintext_size || entry->sha256 != listed->sha256)
    return fail(digest_mismatch_text(report_path));
  return std::move(entry->bytes);
}

Outcome<Bytes> read_archived_depreciation_workpaper(const std::filesystem::path& path, std::string_view tenant_id,
                                                    std::string_view fiscal_year_id, std::int64_t archive_version,
                                                    std::string_view report_path) {
  if (!is_report_path(report_path)) return fail(kUnknownReportText);
  auto verified = verify(path, tenant_id, fiscal_year_id, archive_version);
  if (!verified) return fail(std::move(verified.error()));
  return read_listed_report_entry(path, verified->manifest.entries, report_path);
}

}  // namespace vt::year_archive
