#include "portable_backup/backup_verification.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "shared/text_rules.h"
#include "phase6_attachments/attachment_store_config.h"
#include "portable_backup/attachment_records.h"
#include "portable_backup/backup_files.h"
#include "portable_backup/snapshot_check.h"
#include "shared/entries_beside.h"
#include "shared/uuid.h"

namespace vt::backup {
namespace {

constexpr const char* kUnsupportedEntryText = "Sicherungsdatei enthält einen nicht unterstützten Archiv-Eintrag.";

bool unsupported_entry(zip_t* archive, zip_uint64_t index, const zip_stat_t& st) {
  return zip_entry_encrypted(st) || zip_entry_directory(st.name ? st.name : "") ||
         zip_entry_symbolic_link(archive, index);
}

bool readable_method(const zip_stat_t& st) { return zip_entry_method_readable(st); }

// The archive file as libzip reads it: positioned reads, and the size taken
// once when the file is opened. (Through a stdio stream every entry opened
// costs a status call and a buffer refill, and the restore opens every entry
// once per receipt.) Where the central directory does not fit libzip's first
// read of the file's end, libzip reads it entry by entry in small pieces,
// each continuing where the last ended: such a run of small reads is served
// from a window read ahead by this open of the file. A small read elsewhere
// (an entry's local header) reads exactly what is asked, and larger reads go
// to the file directly.
struct ArchiveFile {
  static constexpr zip_uint64_t kSmallRead = 4096;
  static constexpr zip_uint64_t kWindowBytes = 65536;
  int fd = -1;
  zip_uint64_t size = 0;
  zip_uint64_t offset = 0;
  zip_error_t error{};
  std::unique_ptr<std::uint8_t[]> window;
  zip_uint64_t window_start = 0;
  zip_uint64_t window_length = 0;
  zip_uint64_t last_read_end = 0;
};

// Reads up to `len` bytes at `at`; fewer only at the end of the file.
zip_int64_t read_at(ArchiveFile& f, std::uint8_t* into, zip_uint64_t len, zip_uint64_t at) {
  zip_uint64_t done = 0;
  while (done < len) {
    const ssize_t n = ::pread(f.fd, into + done, static_cast<std::size_t>(len - done), static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      zip_error_set(&f.error, ZIP_ER_READ, errno);
      return -1;
    }
    if (n == 0) break;
    done += static_cast<zip_uint64_t>(n);
  }
  return static_cast<zip_int64_t>(done);
}

// `len` bytes at the current offset, fewer only at the end of the file.
zip_int64_t read_archive(ArchiveFile& f, std::uint8_t* into, zip_uint64_t len) {
  zip_uint64_t done = 0;
  if (len >= ArchiveFile::kSmallRead) {
    const zip_int64_t n = read_at(f, into, len, f.offset);
    if (n < 0) return -1;
    done = static_cast<zip_uint64_t>(n);
  }
  while (done < len) {
    const zip_uint64_t at = f.offset + done;
    if (at >= f.window_start && at < f.window_start + f.window_length) {
      const zip_uint64_t take = std::min(len - done, f.window_start + f.window_length - at);
      std::memcpy(into + done, f.window.get() + (at - f.window_start), static_cast<std::size_t>(take));
      done += take;
      continue;
    }
    if (at != f.last_read_end) {
      const zip_int64_t n = read_at(f, into + done, len - done, at);
      if (n < 0) return -1;
      done += static_cast<zip_uint64_t>(n);
      break;
    }
    if (!f.window) f.window = std::make_unique<std::uint8_t[]>(ArchiveFile::kWindowBytes);
    f.window_length = 0;
    const zip_int64_t n = read_at(f, f.window.get(), ArchiveFile::kWindowBytes, at);
    if (n <= 0) {
      if (n < 0) return -1;
      break;
    }
    f.window_start = at;
    f.window_length = static_cast<zip_uint64_t>(n);
  }
  f.last_read_end = f.offset + done;
  return static_cast<zip_int64_t>(done);
}

zip_int64_t archive_file_callback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto& f = *static_cast<ArchiveFile*>(userdata);
  switch (cmd) {
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                            ZIP_SOURCE_SUPPORTS, -1);
    case ZIP_SOURCE_OPEN:
      f.offset = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const zip_int64_t n = read_archive(f, static_cast<std::uint8_t*>(data), len);
      if (n < 0) return -1;
      f.offset += static_cast<zip_uint64_t>(n);
      return n;
    }
    case ZIP_SOURCE_SEEK: {
      const zip_int64_t at = zip_source_seek_compute_offset(f.offset, f.size, data, len, &f.error);
      if (at < 0) return -1;
      f.offset = static_cast<zip_uint64_t>(at);
      return 0;
    }
    case ZIP_SOURCE_TELL:
      return static_cast<zip_int64_t>(f.offset);
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->valid = ZIP_STAT_SIZE;
      st->size = f.size;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&f.error, data, len);
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_FREE:
      ::close(f.fd);
      zip_error_fini(&f.error);
      delete &f;
      return 0;
    default:
      zip_error_set(&f.error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace

bool zip_entry_method_readable(const zip_stat_t& st) {
  return (st.valid & ZIP_STAT_COMP_METHOD) && (st.comp_method == ZIP_CM_STORE || st.comp_method == ZIP_CM_DEFLATE);
}

bool zip_entry_opens(zip_t* archive, std::uint64_t index) {
  zip_file_t* file = zip_fopen_index(archive, index, ZIP_FL_COMPRESSED);
  if (!file) return false;
  zip_fclose(file);
  return true;
}

bool zip_entry_encrypted(const zip_stat_t& st) {
  return (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
}

bool zip_entry_directory(std::string_view name) {
  return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

bool zip_entry_symbolic_link(zip_t* archive, std::uint64_t index) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) != 0 || opsys != ZIP_OPSYS_UNIX)
    return false;
  const zip_uint32_t mode = attributes >> 16;
  return (mode & 0120000) == 0120000;
}

std::filesystem::path temporary_folder() {
  std::error_code ec;
  auto dir = std::filesystem::temp_directory_path(ec);
  if (ec) return "/tmp";
  return dir;
}

namespace {

// The archive read through `fd`, which the returned archive's source owns
// from here on (it is closed on every failure too).
zip_t* open_archive_on(int fd, zip_uint64_t size, BackupArchive::Consistency consistency) {
  auto* file = new ArchiveFile;
  file->fd = fd;
  file->size = size;
  zip_error_init(&file->error);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_function_create(archive_file_callback, file, &error);
  if (!source) {
    zip_error_fini(&error);
    zip_error_fini(&file->error);
    ::close(fd);
    delete file;
    return nullptr;
  }
  // From here on the source owns the file: freeing it closes the descriptor.
  const int flags = ZIP_RDONLY | (consistency == BackupArchive::Consistency::Checked ? ZIP_CHECKCONS : 0);
  zip_t* archive = zip_open_from_source(source, flags, &error);
  zip_error_fini(&error);
  if (!archive) zip_source_free(source);
  return archive;
}

}  // namespace

Outcome<BackupArchive> BackupArchive::open(const std::filesystem::path& path, Consistency consistency,
                                           const ZipReadFormat& format) {
  const int wait = format.regular_files_only ? O_NONBLOCK : 0;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | wait);
  if (fd < 0) return fail(format.cannot_open);
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(format.regular_files_only ? format.cannot_open : format.not_a_zip);
  }
  zip_t* archive = open_archive_on(fd, static_cast<zip_uint64_t>(st.st_size), consistency);
  if (!archive) return fail(format.not_a_zip);
  return BackupArchive(archive, fd);
}

Outcome<BackupArchive> BackupArchive::beside() const {
  constexpr const char* kNotBeside = "Die Sicherungsdatei konnte nicht erneut geöffnet werden.";
  if (fd_ < 0) return fail(kNotBeside);
  const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return fail(kNotBeside);
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(kNotBeside);
  }
  zip_t* archive = open_archive_on(fd, static_cast<zip_uint64_t>(st.st_size), Consistency::Plain);
  if (!archive) return fail(kNotBeside);
  return BackupArchive(archive, fd);
}

BackupArchive::~BackupArchive() {
  if (archive_) zip_discard(archive_);
}

Outcome<BackupListing> read_backup_listing(zip_t* archive, const EntryLimits& limits) {
  zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0) return fail("Sicherungsdatei beschädigt – das ZIP-Archiv ist ungültig.");
  if (static_cast<std::uint64_t>(count) > limits.most_entries) return fail("Sicherungsdatei enthält zu viele Einträge.");
  BackupListing listing;
  listing.reserve(static_cast<std::size_t>(count));
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE))
      return fail("Sicherungsdatei beschädigt – ein Archiv-Eintrag ist ungültig.");
    // Opened as stored, without the decompressor that is not read from
    // here: the local header is read and an encrypted entry refused as on
    // any opening, and the method is one that is read.
    if (!readable_method(st)) return fail("Sicherungsdatei beschädigt – ein Archiv-Eintrag ist ungültig.");
    if (!zip_entry_opens(archive, i)) return fail("Sicherungsdatei beschädigt – ein Archiv-Eintrag ist ungültig.");
    if (unsupported_entry(archive, i, st)) return fail(kUnsupportedEntryText);
    listing.emplace_back(st.name, st.size);
  }
  if (auto ok = check_manifest_entries(listing, limits); !ok) return fail(std::move(ok.error()));
  return listing;
}

Outcome<void> match_backup_listing(const std::vector<PortableBackupFileDigest>& entries,
                                   const std::set<std::string, std::less<>>& listing_names) {
  for (const auto& e : entries)
    if (e.relative_path == kManifestEntry)
      return fail("Sicherungsdatei beschädigt – manifest.json darf nicht sich selbst enthalten.");
  std::set<std::string, std::less<>> paths;
  bool repeated = false;
  for (const auto& e : entries)
    if (!paths.insert(e.relative_path).second) repeated = true;
  if (entries.empty() || repeated || !paths.contains(kSnapshotEntry) || !paths.contains(kAttachmentsEntry))
    return fail("Sicherungsdatei beschädigt – die Dateiliste ist unvollständig.");
  std::set<std::string, std::less<>> names = listing_names;
  names.erase(std::string(kManifestEntry));
  if (names != paths) return fail("Sicherungsdatei beschädigt – die Dateiliste stimmt nicht mit dem Archiv überein.");
  return {};
}

namespace {

// The digest of an entry's pieces, taken on a second thread while the next
// piece is read and inflated: two pieces take turns, one being filled while
// the other is hashed, and the pieces are hashed one at a time in the order
// they were read, so the digest is the one of the bytes in order. Where no
// thread can be started, each piece is hashed as it is handed over.
class PieceDigest {
 public:
  PieceDigest() : pieces_{Bytes(kPieceBytes), Bytes(kPieceBytes)} {
    crypto_hash_sha256_init(&hash_);
    try {
      worker_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
    }
  }
  PieceDigest(const PieceDigest&) = delete;
  PieceDigest& operator=(const PieceDigest&) = delete;
  ~PieceDigest() {
    if (!worker_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    worker_.join();
  }

  // The piece to read into next: never the one being hashed.
  std::uint8_t* room() { return pieces_[filling_].data(); }
  // Hands over the first `n` bytes of room() to be hashed.
  void hand_over(std::size_t n) {
    if (!worker_.joinable()) {
      crypto_hash_sha256_update(&hash_, pieces_[filling_].data(), n);
      return;
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !handed_; });
    handed_ = pieces_[filling_].data();
    handed_size_ = n;
    lock.unlock();
    changed_.notify_all();
    filling_ ^= 1;
  }
  // The digest of every piece handed over.
  void finish(unsigned char* digest) {
    if (worker_.joinable()) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return !handed_; });
    }
    crypto_hash_sha256_final(&hash_, digest);
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return handed_ || stop_; });
      if (!handed_) return;
      const std::uint8_t* piece = handed_;
      const std::size_t n = handed_size_;
      lock.unlock();
      crypto_hash_sha256_update(&hash_, piece, n);
      lock.lock();
      handed_ = nullptr;
      changed_.notify_all();
    }
  }

  Bytes pieces_[2];
  int filling_ = 0;
  crypto_hash_sha256_state hash_;
  std::mutex mutex_;
  std::condition_variable changed_;
  const std::uint8_t* handed_ = nullptr;  // the piece being hashed, until done
  std::size_t handed_size_ = 0;
  bool stop_ = false;
  std::thread worker_;
};

}  // namespace

namespace {

// hash_backup_entry, which may hash beside the reading (`beside`) and notes
// in `read_out` the bytes read until it returns, whatever it returns.
Outcome<HashedBackupEntry> hash_entry(zip_t* archive, std::string_view name, bool keep, std::uint64_t& running_total,
                                      bool beside, std::uint64_t& read_out) {
  read_out = 0;
  const std::string missing = "Sicherungsdatei beschädigt – " + std::string(name) + " fehlt.";
  const std::string name_text(name);
  zip_int64_t index = zip_name_locate(archive, name_text.c_str(), 0);
  if (index < 0) return fail(missing);
  const auto i = static_cast<zip_uint64_t>(index);
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || !readable_method(st))
    return fail(missing);
  zip_file_t* file = zip_fopen_index(archive, i, 0);
  if (!file) return fail(missing);
  struct Closer {
    zip_file_t* f;
    ~Closer() { zip_fclose(f); }
  } closer{file};
  if (unsupported_entry(archive, i, st)) return fail(kUnsupportedEntryText);
  if (st.size > kMaxEntryBytes) return fail(kEntryTooLargePrefix + name_text);
  HashedBackupEntry out;
  crypto_hash_sha256_state hash;
  crypto_hash_sha256_init(&hash);
  // Kept bytes are read in place, in pieces of at most 64 KiB, into room made
  // for the declared size (within the entry bound), and hashed as read;
  // others through two pieces, hashed on the side (PieceDigest) from the
  // second piece on.
  std::optional<PieceDigest> side;
  if (beside && !keep && st.size > kPieceBytes) side.emplace();
  std::vector<std::uint8_t> piece(keep || side ? 0 : kPieceBytes);
  if (keep) out.bytes.reserve(static_cast<std::size_t>(st.size) + kPieceBytes);
  std::uint64_t read = 0;
  for (;;) {
    std::uint8_t* into = side ? side->room() : piece.data();
    if (keep) {
      out.bytes.resize(static_cast<std::size_t>(read) + kPieceBytes);
      into = out.bytes.data() + read;
    }
    zip_int64_t n = zip_fread(file, into, kPieceBytes);
    if (n < 0) return fail("Sicherungsdatei beschädigt – ein Eintrag konnte nicht gelesen werden.");
    if (keep) out.bytes.resize(static_cast<std::size_t>(read) + static_cast<std::size_t>(n));
    if (n == 0) break;
    const auto got = static_cast<std::uint64_t>(n);
    const bool overflow = got > std::numeric_limits<std::uint64_t>::max() - running_total;
    read += got;
    read_out = read;
    running_total += overflow ? 0 : got;
    if (overflow || read > kMaxEntryBytes || running_total > kMaxTotalBytes)
      return fail("Sicherungsdatei überschreitet die Grössengrenze.");
    if (side) side->hand_over(static_cast<std::size_t>(got));
    else crypto_hash_sha256_update(&hash, into, got);
  }
  if (read != st.size) return fail("Sicherungsdatei beschädigt – ein Eintrag hat eine ungültige Grösse.");
  static_assert(sizeof out.sha256_raw == crypto_hash_sha256_BYTES);
  if (side) side->finish(out.sha256_raw.data());
  else crypto_hash_sha256_final(&hash, out.sha256_raw.data());
  out.sha256 = to_lower_hex(ByteView(out.sha256_raw.data(), out.sha256_raw.size()));
  out.size = read;
  return out;
}

}  // namespace

Outcome<HashedBackupEntry> hash_backup_entry(zip_t* archive, std::string_view name, bool keep,
                                             std::uint64_t& running_total) {
  std::uint64_t read = 0;
  return hash_entry(archive, name, keep, running_total, true, read);
}

namespace {

// One entry read by hash_entries_beside: its outcome as read with a running
// total of its own, and the bytes read until that outcome.
struct EntryRead {
  Outcome<HashedBackupEntry> outcome = std::unexpected(Failure(""));
  std::uint64_t read = 0;
  bool done = false;
};

// Every named entry read to its end and hashed, "snapshot.sqlite" kept, the
// others dropped: the entries are shared among the archive's own reader (on
// this thread) and readers beside it on threads of their own, each entry read
// once by one of them. Where a reader cannot be opened or its thread not
// started, the others read its share. Once an entry has failed, no later one
// is begun: the caller takes the outcomes in order and stops at the first
// failure. Each outcome is as hash_backup_entry gives it with a running
// total of its own (take_in_turn adds it to the check's).
std::vector<EntryRead> hash_entries_beside(const BackupArchive& archive, const std::vector<std::string_view>& names) {
  std::vector<EntryRead> reads(names.size());
  read_entries_beside(archive, names.size(), [&] { return archive.beside(); },
                      [&](const BackupArchive& reader, std::size_t i) {
                        std::uint64_t own_total = 0;
                        EntryRead& r = reads[i];
                        r.outcome = hash_entry(reader.get(), names[i], names[i] == kSnapshotEntry, own_total, false,
                                               r.read);
                        r.done = true;
                        return !r.outcome;
                      });
  return reads;
}

// An entry's outcome as reading it in its turn, with the check's running
// total, would have given it: the total counts the bytes as they are read,
// so it passes the bound within the entry exactly when the bytes read before
// the outcome take it past.
Outcome<HashedBackupEntry> take_in_turn(EntryRead&& r, std::uint64_t& running_total) {
  // An entry that was not begun comes after a failed one, where the caller
  // has stopped.
  if (!r.done) return fail("Sicherungsdatei beschädigt – ein Eintrag konnte nicht gelesen werden.");
  if (r.read > kMaxTotalBytes - std::min(running_total, kMaxTotalBytes))
    return fail("Sicherungsdatei überschreitet die Grössengrenze.");
  running_total += r.read;
  return std::move(r.outcome);
}

}  // namespace

Outcome<PortableBackupExportSummary> verify_snapshot_entry(ByteView bytes, const std::string& tenant_id) {
  if (!has_sqlite_header(bytes)) return fail("Sicherungsdatei beschädigt – snapshot.sqlite ist nicht lesbar.");
  const auto path = temporary_folder() / (std::string(kBackupCheckFilePrefix) + new_uuid_v4() + ".sqlite");
  const std::string unwritable = "Die Sicherungsdatei konnte nicht geprüft werden.";
  auto file = create_exclusive_file(path);
  if (!file) return fail(unwritable);
  // Removed whatever happens from here on; locked while in use, so that the
  // start's sweep of check files left by killed processes passes this one.
  struct Remove {
    std::filesystem::path p;
    ~Remove() { remove_file_quietly(p); }
  } remove{path};
  (void)::flock(file->get(), LOCK_EX | LOCK_NB);
  if (!write_all(file->get(), bytes) || ::fsync(file->get()) != 0) return fail(unwritable);
  if (auto ok = verify_portable_snapshot_file(path, tenant_id); !ok) return fail(std::move(ok.error()));
  return read_backup_tenant_facts(path, tenant_id);
}

Outcome<PortableBackupExportSummary> verify_portable_backup_file(const std::filesystem::path& path,
                                                                 std::string_view tenant_id_text) {
  const std::string tenant_id(trim_unicode_white_space(tenant_id_text));
  if (tenant_id.empty()) return fail("Der Mandant für die Sicherungsprüfung fehlt.");
  auto archive = BackupArchive::open(path);
  if (!archive) return fail(std::move(archive.error()));
  zip_t* za = archive->get();
  auto listing = read_backup_listing(za, kBackupEntryLimits);
  if (!listing) return fail(std::move(listing.error()));
  std::set<std::string, std::less<>> names;
  for (const auto& [name, size] : *listing) names.insert(name);
  if (!names.contains(kManifestEntry)) return fail("Sicherungsdatei beschädigt – manifest.json fehlt.");
  std::uint64_t total = 0;
  auto manifest_entry = hash_backup_entry(za, kManifestEntry, true, total);
  if (!manifest_entry) return fail(std::move(manifest_entry.error()));
  if (manifest_entry->size > kMaxJsonEntryBytes) return fail("Sicherungsdatei beschädigt – das Manifest ist zu gross.");
  auto manifest = read_portable_backup_manifest(as_chars(manifest_entry->bytes));
  if (!manifest) return fail(std::move(manifest.error()));
  if (auto ok = match_backup_listing(manifest->entries, names); !ok) return fail(std::move(ok.error()));
  auto list_entry = hash_backup_entry(za, kAttachmentsEntry, true, total);
  if (!list_entry) return fail(std::move(list_entry.error()));
  if (list_entry->size > kMaxJsonEntryBytes) return fail("Sicherungsdatei beschädigt – die Belegliste ist zu gross.");
  auto records = read_portable_attachment_records(as_chars(list_entry->bytes));
  if (!records) return fail(std::move(records.error()));
  const auto lookup = manifest_entry_lookup(manifest->entries);
  if (auto ok = validate_portable_attachment_records(*records, &lookup); !ok) return fail(std::move(ok.error()));
  // A restore reads each receipt into memory to encrypt it again, and the
  // attachment store takes none above 25 MiB: such a list is refused before
  // any entry is read.
  for (const auto& r : *records)
    if (r.plaintext_size > attachments::kMaxReceiptBytes) return fail(kInvalidBackupReceiptText);
  {
    std::set<std::string_view> record_paths;
    for (const auto& r : *records) record_paths.insert(r.relative_path);
    std::set<std::string_view> attachment_names;
    for (const auto& name : names)
      if (name.starts_with(kAttachmentsPrefix)) attachment_names.insert(name);
    if (record_paths != attachment_names)
      return fail("Sicherungsdatei beschädigt – ein Beleg fehlt oder ist nicht verknüpft.");
  }
  std::unordered_map<std::string, HashedBackupEntry> read_entries;
  list_entry->bytes.clear();
  read_entries.emplace(std::string(kAttachmentsEntry), std::move(*list_entry));
  Bytes snapshot;
  std::vector<std::string_view> rest;
  rest.reserve(listing->size());
  for (const auto& [name, size] : *listing)
    if (name != kManifestEntry && name != kAttachmentsEntry) rest.push_back(name);
  auto hashed = hash_entries_beside(*archive, rest);
  for (std::size_t i = 0; i < rest.size(); ++i) {
    auto entry = take_in_turn(std::move(hashed[i]), total);
    if (!entry) return fail(std::move(entry.error()));
    if (rest[i] == kSnapshotEntry) snapshot = std::move(entry->bytes);
    entry->bytes.clear();
    read_entries.emplace(std::string(rest[i]), std::move(*entry));
  }
  for (const auto& e : manifest->entries) {
    auto found = read_entries.find(e.relative_path);
    if (found == read_entries.end() || found->second.size != e.plaintext_size || found->second.sha256 != e.sha256)
      return fail("Sicherungsdatei beschädigt – Prüfsumme für " + e.relative_path + " stimmt nicht");
  }
  auto facts = verify_snapshot_entry(snapshot, tenant_id);
  if (!facts) return fail(std::move(facts.error()));
  if (manifest->tenant_id != tenant_id || manifest->tenant_display_name != facts->tenant_display_name ||
      !same_portable_fiscal_years(manifest->fiscal_years, facts->fiscal_years))
    return fail("Sicherungsdatei gehört nicht zum aktiven Mandanten.");
  facts->attachment_count = records->size();
  facts->estimated_plaintext_bytes = total;
  return facts;
}

Outcome<BackupCreationInfo> read_portable_backup_creation_info(const std::filesystem::path& path) {
  auto archive = BackupArchive::open(path);
  if (!archive) return fail(std::move(archive.error()));
  auto listing = read_backup_listing(archive->get(), kBackupEntryLimits);
  if (!listing) return fail(std::move(listing.error()));
  bool has_manifest = false;
  for (const auto& [name, size] : *listing)
    if (name == kManifestEntry) has_manifest = true;
  if (!has_manifest) return fail("Sicherungsdatei beschädigt – manifest.json fehlt.");
  std::uint64_t total = 0;
  auto entry = hash_backup_entry(archive->get(), kManifestEntry, true, total);
  if (!entry) return fail(std::move(entry.error()));
  auto manifest = read_portable_backup_manifest(as_chars(entry->bytes));
  if (!manifest) return fail(std::move(manifest.error()));
  return BackupCreationInfo{manifest->created_at, manifest->application_version};
}

}  // namespace vt::backup
