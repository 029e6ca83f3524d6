#include "portable_backup/backup_zip.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>

#include "shared/storage_cause.h"

namespace vt::backup {

namespace {

constexpr zip_uint16_t kDosDate = 0x0021;  // 1980-01-01
constexpr zip_uint16_t kDosTime = 0x0000;  // 00:00:00
constexpr zip_uint32_t kUnixRegularFileMode = 0100644;

bool is_ascii(std::string_view text) {
  for (unsigned char c : text)
    if (c > 0x7F) return false;
  return true;
}

}  // namespace

struct DeflatedEntry::Job {
  ByteView bytes;
  std::atomic<bool> stop{false};
  std::thread thread;
  bool done = false;
  Result result;

  // The bytes through zlib in pieces (the stream does not depend on how its
  // input is cut), the digests over the same pieces.
  void run() {
    done = true;
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK) return;
    crypto_hash_sha256_state hash;
    crypto_hash_sha256_init(&hash);
    uLong crc = crc32_z(0L, Z_NULL, 0);
    Bytes out;
    std::size_t written = 0;
    std::size_t at = 0;
    constexpr std::size_t kInputPiece = 1u << 20;
    constexpr std::size_t kOutputStep = 1u << 18;
    int rc = Z_OK;
    for (;;) {
      if (stop.load(std::memory_order_relaxed)) break;
      const std::size_t piece = std::min(kInputPiece, bytes.size() - at);
      const bool last = at + piece == bytes.size();
      if (piece > 0) {
        crypto_hash_sha256_update(&hash, bytes.data() + at, piece);
        crc = crc32_z(crc, bytes.data() + at, piece);
      }
      z.next_in = const_cast<Bytef*>(bytes.data() + at);
      z.avail_in = static_cast<uInt>(piece);
      at += piece;
      do {
        if (written == out.size()) out.resize(written + kOutputStep);
        z.next_out = out.data() + written;
        z.avail_out = static_cast<uInt>(out.size() - written);
        rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
        written = out.size() - z.avail_out;
      } while (rc == Z_OK && (z.avail_out == 0 || (last && rc != Z_STREAM_END)));
      if (rc != Z_OK && rc != Z_BUF_ERROR && rc != Z_STREAM_END) break;
      if (last) break;
    }
    deflateEnd(&z);
    if (rc != Z_STREAM_END) return;
    out.resize(written);
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&hash, digest);
    result.deflated = std::move(out);
    result.size = bytes.size();
    result.crc32 = static_cast<std::uint32_t>(crc);
    result.sha256 = to_lower_hex(ByteView(digest, sizeof digest));
    result.ok = true;
  }
};

DeflatedEntry::DeflatedEntry(std::unique_ptr<Job> job) : job_(std::move(job)) {}

std::shared_ptr<DeflatedEntry> DeflatedEntry::start(ByteView bytes) {
  auto job = std::make_unique<Job>();
  job->bytes = bytes;
  Job* raw = job.get();
  try {
    raw->thread = std::thread([raw] { raw->run(); });
  } catch (const std::system_error&) {
    // No thread to be had: wait() deflates the bytes itself.
  }
  return std::shared_ptr<DeflatedEntry>(new DeflatedEntry(std::move(job)));
}

DeflatedEntry::~DeflatedEntry() {
  job_->stop.store(true, std::memory_order_relaxed);
  if (job_->thread.joinable()) job_->thread.join();
}

ByteView DeflatedEntry::bytes() const { return job_->bytes; }

const DeflatedEntry::Result& DeflatedEntry::wait() {
  if (job_->thread.joinable()) job_->thread.join();
  else if (!job_->done) job_->run();
  return job_->result;
}

// One queued entry: its content comes either from a file, from bytes, from
// bytes deflated ahead or from the manifest builder.
struct EntrySource {
  enum class Kind { File, Bytes, Read, Deflated, Manifest };
  BackupZipWriter::State* owner = nullptr;
  Kind kind = Kind::Bytes;
  std::string name;
  int fd = -1;
  std::uint64_t file_size = 0;
  ByteView bytes;
  BackupZipWriter::EntryReader read;  // Kind::Read: the bytes, read when the entry is opened
  std::uint64_t read_size = 0;
  Bytes owned;  // Kind::Read: the bytes while the entry is written
  std::shared_ptr<DeflatedEntry> deflated;  // Kind::Deflated
  std::string manifest;
  bool manifest_built = false;
  BackupZipWriter::EntryDone done;
  std::uint64_t offset = 0;
  std::uint64_t count = 0;
  crypto_hash_sha256_state hash{};
  zip_error_t error{};
  bool finished = false;
  ~EntrySource() {
    if (fd >= 0) ::close(fd);
    zip_error_fini(&error);
  }
};

struct BackupZipWriter::State {
  const ZipWriterFormat* format = &kBackupZipFormat;
  int fd = -1;
  zip_t* archive = nullptr;
  zip_error_t target_error{};
  std::vector<std::unique_ptr<EntrySource>> entries;
  std::vector<PortableBackupFileDigest> digests;  // streamed entries, in order
  BackupZipWriter::ManifestBuilder build_manifest;
  std::optional<Failure> first_error;

  void fail(Failure failure) {
    if (!first_error) first_error = std::move(failure);
  }
  ~State() {
    if (archive) zip_discard(archive);
    zip_error_fini(&target_error);
  }
};

namespace {

using State = BackupZipWriter::State;

zip_int64_t source_error(EntrySource& s, Failure failure) {
  s.owner->fail(std::move(failure));
  zip_error_set(&s.error, ZIP_ER_INTERNAL, 0);
  return -1;
}

// Builds the manifest once every earlier entry has been streamed.
zip_int64_t ensure_manifest(EntrySource& s) {
  if (s.manifest_built) return 0;
  State& state = *s.owner;
  if (state.digests.size() + 1 != state.entries.size()) return source_error(s, s.owner->format->write_failed);
  auto bytes = state.build_manifest(state.digests);
  if (!bytes) return source_error(s, std::move(bytes.error()));
  s.manifest = std::move(*bytes);
  s.bytes = as_bytes(s.manifest);
  s.manifest_built = true;
  return 0;
}

std::uint64_t content_size(const EntrySource& s) {
  if (s.kind == EntrySource::Kind::File) return s.file_size;
  if (s.kind == EntrySource::Kind::Read) return s.read_size;
  if (s.kind == EntrySource::Kind::Deflated) return s.deflated->wait().size;
  return s.bytes.size();
}

// The deflated bytes, once their job has ended: the entry's bytes in the file.
zip_int64_t await_deflated(EntrySource& s) {
  const DeflatedEntry::Result& r = s.deflated->wait();
  if (!r.ok) return source_error(s, s.owner->format->write_failed);
  if (r.size > kMaxEntryBytes) {
    const ZipWriterFormat& format = *s.owner->format;
    return source_error(s, format.entry_too_large_prefix + s.name + format.entry_too_large_suffix);
  }
  s.bytes = ByteView(r.deflated.data(), r.deflated.size());
  return 0;
}

// Kind::Deflated: the stored deflate stream, then the plain bytes' digest.
zip_int64_t read_deflated(EntrySource& s, void* data, zip_uint64_t len) {
  const std::uint64_t left = s.offset < s.bytes.size() ? s.bytes.size() - s.offset : 0;
  const auto got = static_cast<std::size_t>(std::min<std::uint64_t>({len, kPieceBytes, left}));
  if (got > 0) {
    std::memcpy(data, s.bytes.data() + s.offset, got);
    s.offset += got;
    return static_cast<zip_int64_t>(got);
  }
  if (!s.finished) {
    s.finished = true;
    const DeflatedEntry::Result& r = s.deflated->wait();
    PortableBackupFileDigest d{s.name, r.size, r.sha256};
    s.owner->digests.push_back(d);
    if (s.done) {
      if (auto ok = s.done(d); !ok) return source_error(s, std::move(ok.error()));
    }
  }
  return 0;
}

void drop_owned(EntrySource& s) {
  Bytes().swap(s.owned);
  s.bytes = ByteView();
}

// A read entry's bytes come into memory as the entry is opened.
zip_int64_t read_owned(EntrySource& s) {
  drop_owned(s);
  auto bytes = s.read();
  if (!bytes) return source_error(s, std::move(bytes.error()));
  if (bytes->size() != s.read_size) return source_error(s, s.owner->format->write_failed);
  s.owned = std::move(*bytes);
  s.bytes = ByteView(s.owned.data(), s.owned.size());
  return 0;
}

zip_int64_t entry_callback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto& s = *static_cast<EntrySource*>(userdata);
  switch (cmd) {
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS, -1);
    case ZIP_SOURCE_STAT: {
      if (s.kind == EntrySource::Kind::Manifest && ensure_manifest(s) < 0) return -1;
      if (s.kind == EntrySource::Kind::Deflated && await_deflated(s) < 0) return -1;
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->valid = ZIP_STAT_SIZE;
      st->size = content_size(s);
      if (s.kind == EntrySource::Kind::Deflated) {
        // Already deflated: libzip copies the stream as it stands.
        st->valid |= ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
        st->comp_size = s.bytes.size();
        st->comp_method = ZIP_CM_DEFLATE;
        st->crc = s.deflated->wait().crc32;
      }
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN:
      if (s.kind == EntrySource::Kind::Manifest && ensure_manifest(s) < 0) return -1;
      if (s.kind == EntrySource::Kind::Deflated && await_deflated(s) < 0) return -1;
      if (s.kind == EntrySource::Kind::File && ::lseek(s.fd, 0, SEEK_SET) != 0)
        return source_error(s, s.owner->format->source_unreadable);
      if (s.kind == EntrySource::Kind::Read && read_owned(s) < 0) return -1;
      s.offset = 0;
      s.count = 0;
      s.finished = false;
      crypto_hash_sha256_init(&s.hash);
      return 0;
    case ZIP_SOURCE_READ: {
      if (s.kind == EntrySource::Kind::Deflated) return read_deflated(s, data, len);
      const std::size_t want = static_cast<std::size_t>(std::min<zip_uint64_t>(len, kPieceBytes));
      std::size_t got = 0;
      if (s.kind == EntrySource::Kind::File) {
        for (;;) {
          ssize_t n = ::read(s.fd, data, want);
          if (n < 0 && errno == EINTR) continue;
          if (n < 0) return source_error(s, s.owner->format->source_unreadable);
          got = static_cast<std::size_t>(n);
          break;
        }
      } else {
        const std::uint64_t left = s.offset < s.bytes.size() ? s.bytes.size() - s.offset : 0;
        got = static_cast<std::size_t>(std::min<std::uint64_t>(want, left));
        if (got > 0) std::memcpy(data, s.bytes.data() + s.offset, got);
      }
      s.offset += got;
      if (got > 0) {
        // The count never exceeds the entry bound, so the sum cannot overflow.
        if (s.count + got > kMaxEntryBytes) {
          const ZipWriterFormat& format = *s.owner->format;
          return source_error(s, format.entry_too_large_prefix + s.name + format.entry_too_large_suffix);
        }
        s.count += got;
        crypto_hash_sha256_update(&s.hash, static_cast<const unsigned char*>(data), got);
        return static_cast<zip_int64_t>(got);
      }
      if (!s.finished) {
        s.finished = true;
        if (s.kind == EntrySource::Kind::Read) drop_owned(s);
        unsigned char digest[crypto_hash_sha256_BYTES];
        crypto_hash_sha256_final(&s.hash, digest);
        PortableBackupFileDigest d{s.name, s.count, to_lower_hex(ByteView(digest, sizeof digest))};
        if (s.kind != EntrySource::Kind::Manifest) {
          s.owner->digests.push_back(d);
          if (s.done) {
            if (auto ok = s.done(d); !ok) return source_error(s, std::move(ok.error()));
          }
        }
      }
      return 0;
    }
    case ZIP_SOURCE_CLOSE:
      if (s.kind == EntrySource::Kind::Read) drop_owned(s);
      return 0;
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&s.error, data, len);
    case ZIP_SOURCE_FREE:
      return 0;
    default:
      zip_error_set(&s.error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

zip_int64_t target_fail(State& state, const char* text) {
  note_storage_cause_from_errno(errno);
  state.fail(text);
  zip_error_set(&state.target_error, ZIP_ER_WRITE, errno);
  return -1;
}

// The archive file: empty at the start, written once by zip_close.
zip_int64_t target_callback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto& state = *static_cast<State*>(userdata);
  switch (cmd) {
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                            ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                                            ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
                                            ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->valid = ZIP_STAT_SIZE;
      st->size = 0;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
    case ZIP_SOURCE_ROLLBACK_WRITE:
    case ZIP_SOURCE_REMOVE:
      return 0;
    case ZIP_SOURCE_READ:
      return 0;  // the archive starts empty
    case ZIP_SOURCE_SEEK:
    case ZIP_SOURCE_TELL:
      return 0;
    case ZIP_SOURCE_BEGIN_WRITE:
      if (::lseek(state.fd, 0, SEEK_SET) != 0 || ::ftruncate(state.fd, 0) != 0)
        return target_fail(state, state.format->write_failed);
      return 0;
    case ZIP_SOURCE_WRITE: {
      const auto* p = static_cast<const std::uint8_t*>(data);
      zip_uint64_t left = len;
      while (left > 0) {
        ssize_t n = ::write(state.fd, p, static_cast<std::size_t>(std::min<zip_uint64_t>(left, 1u << 20)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return target_fail(state, state.format->write_failed);
        p += n;
        left -= static_cast<zip_uint64_t>(n);
      }
      return static_cast<zip_int64_t>(len);
    }
    case ZIP_SOURCE_SEEK_WRITE: {
      auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, len, &state.target_error);
      if (!args) return -1;
      if (::lseek(state.fd, args->offset, args->whence) < 0) return target_fail(state, state.format->write_failed);
      return 0;
    }
    case ZIP_SOURCE_TELL_WRITE: {
      off_t at = ::lseek(state.fd, 0, SEEK_CUR);
      if (at < 0) return target_fail(state, state.format->write_failed);
      return static_cast<zip_int64_t>(at);
    }
    case ZIP_SOURCE_COMMIT_WRITE:
      // The finished archive reaches the disk before anyone renames it.
      if (::fsync(state.fd) != 0) return target_fail(state, state.format->finish_failed);
      return 0;
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&state.target_error, data, len);
    default:
      zip_error_set(&state.target_error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

Outcome<void> queue(State& state, std::unique_ptr<EntrySource> entry) {
  if (!state.archive) return std::unexpected(std::string(state.format->write_failed));
  if (auto ok = state.format->check_entry_name(entry->name); !ok) return ok;
  entry->owner = &state;
  zip_error_init(&entry->error);
  zip_source_t* source = zip_source_function(state.archive, entry_callback, entry.get());
  if (!source) return std::unexpected(std::string(state.format->write_failed));
  const zip_flags_t encoding = is_ascii(entry->name) ? ZIP_FL_ENC_GUESS : ZIP_FL_ENC_UTF_8;
  zip_int64_t index = zip_file_add(state.archive, entry->name.c_str(), source, encoding);
  if (index < 0) {
    zip_source_free(source);
    return std::unexpected(std::string(state.format->write_failed));
  }
  // The archive refers to the entry from here on: it lives as long as the state.
  state.entries.push_back(std::move(entry));
  const auto i = static_cast<zip_uint64_t>(index);
  if (zip_set_file_compression(state.archive, i, ZIP_CM_DEFLATE, 6) != 0 ||
      zip_file_set_dostime(state.archive, i, kDosTime, kDosDate, 0) != 0 ||
      zip_file_set_external_attributes(state.archive, i, 0, ZIP_OPSYS_UNIX, kUnixRegularFileMode << 16) != 0)
    return std::unexpected(std::string(state.format->write_failed));
  return {};
}

}  // namespace

BackupZipWriter::BackupZipWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
BackupZipWriter::BackupZipWriter(BackupZipWriter&&) noexcept = default;
BackupZipWriter& BackupZipWriter::operator=(BackupZipWriter&&) noexcept = default;
BackupZipWriter::~BackupZipWriter() = default;

Outcome<BackupZipWriter> BackupZipWriter::start(int fd, const ZipWriterFormat& format) {
  auto state = std::make_unique<State>();
  state->format = &format;
  state->fd = fd;
  zip_error_init(&state->target_error);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_function_create(target_callback, state.get(), &error);
  if (!target) {
    zip_error_fini(&error);
    return std::unexpected(std::string(format.write_failed));
  }
  state->archive = zip_open_from_source(target, ZIP_CREATE | ZIP_TRUNCATE, &error);
  zip_error_fini(&error);
  if (!state->archive) {
    zip_source_free(target);
    return std::unexpected(std::string(format.write_failed));
  }
  return BackupZipWriter(std::move(state));
}

Outcome<void> BackupZipWriter::add_snapshot_entry(const std::filesystem::path& snapshot) {
  auto entry = std::make_unique<EntrySource>();
  entry->kind = EntrySource::Kind::File;
  entry->name = std::string(kSnapshotEntry);
  if (auto ok = validate_archive_entry_path(entry->name); !ok) return ok;
  entry->fd = ::open(snapshot.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  struct stat st{};
  if (entry->fd < 0 || ::fstat(entry->fd, &st) != 0 || !S_ISREG(st.st_mode))
    return std::unexpected(std::string("Die lokale Sicherungsdatenbank konnte nicht gelesen werden."));
  entry->file_size = static_cast<std::uint64_t>(st.st_size);
  return queue(*state_, std::move(entry));
}

Outcome<void> BackupZipWriter::add_bytes_entry(std::string name, ByteView bytes, EntryDone done) {
  auto entry = std::make_unique<EntrySource>();
  entry->kind = EntrySource::Kind::Bytes;
  entry->name = std::move(name);
  entry->bytes = bytes;
  entry->done = std::move(done);
  return queue(*state_, std::move(entry));
}

Outcome<void> BackupZipWriter::add_read_entry(std::string name, std::uint64_t size, EntryReader read, EntryDone done) {
  auto entry = std::make_unique<EntrySource>();
  entry->kind = EntrySource::Kind::Read;
  entry->name = std::move(name);
  entry->read = std::move(read);
  entry->read_size = size;
  entry->done = std::move(done);
  return queue(*state_, std::move(entry));
}

Outcome<void> BackupZipWriter::add_deflated_entry(std::string name, std::shared_ptr<DeflatedEntry> content,
                                                  EntryDone done) {
  if (!content) return std::unexpected(std::string(state_->format->write_failed));
  auto entry = std::make_unique<EntrySource>();
  entry->kind = EntrySource::Kind::Deflated;
  entry->name = std::move(name);
  entry->deflated = std::move(content);
  entry->done = std::move(done);
  return queue(*state_, std::move(entry));
}

Outcome<void> BackupZipWriter::add_manifest_entry(ManifestBuilder build) {
  auto entry = std::make_unique<EntrySource>();
  entry->kind = EntrySource::Kind::Manifest;
  entry->name = std::string(kManifestEntry);
  state_->build_manifest = std::move(build);
  return queue(*state_, std::move(entry));
}

Outcome<std::vector<PortableBackupFileDigest>> BackupZipWriter::finish() {
  State& state = *state_;
  if (!state.archive) return std::unexpected(std::string(state.format->finish_failed));
  if (zip_close(state.archive) != 0) {
    zip_discard(state.archive);
    state.archive = nullptr;
    return std::unexpected(state.first_error.value_or(Failure(state.format->finish_failed)));
  }
  state.archive = nullptr;
  if (state.first_error) return std::unexpected(std::move(*state.first_error));
  return state.digests;
}

void BackupZipWriter::discard() {
  if (state_ && state_->archive) {
    zip_discard(state_->archive);
    state_->archive = nullptr;
  }
}

}  // namespace vt::backup
