#include "database/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "shared/accounting_error.h"
#include "database/cipher_check.h"
#include "shared/startup_trace.h"
#include "platform/random.h"
#include "platform/secret_protection.h"
#include "shared/files.h"
#include "platform/dpapi.h"

namespace vt {
namespace {

constexpr std::size_t kRawKeyBytes = 32;

Outcome<SecretBytes> create_database_key(const std::filesystem::path& key_path) {
  SecretBytes key(kRawKeyBytes);
  platform::fill_random(key.span());
  auto blob = protect_with_dpapi(key.view());
  if (!blob) return std::unexpected(Failure::store(std::move(blob.error())));
  // Never replaces a key file that appeared meanwhile: an existing key file
  // may be the only way into an existing database.
  auto written = write_file_atomically(key_path, ByteView{blob->data(), blob->size()}, ReplaceMode::NoReplace);
  if (!written) {
    const int err = written.error() == WriteFileError::TargetExists ? EEXIST : (errno != 0 ? errno : EIO);
    return std::unexpected(Failure::store("Geschützter Datenbankschlüssel konnte nicht gespeichert werden: " +
                                          std::string(std::strerror(err))));
  }
  return key;
}

// Temporary names of the key file (".vantorine.db.key.dpapi.tmp-<hex>") that a
// crash between writing and moving left behind.
void remove_leftover_key_temporaries(const std::filesystem::path& data_dir) {
  const std::string prefix = std::string(".") + kDatabaseKeyFileName + ".tmp-";
  std::error_code ec;
  for (std::filesystem::directory_iterator it(data_dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(prefix)) ::unlink(it->path().c_str());
  }
}

Outcome<void> create_private_file_if_absent(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return {};
    return std::unexpected(Failure::store(storage_cause_text(errno)));
  }
  const bool ok = ::fchmod(fd, 0600) == 0;
  const int err = errno;
  ::close(fd);
  if (!ok) return std::unexpected(Failure::store(storage_cause_text(err)));
  return {};
}

}  // namespace

std::string key_pragma(const SecretBytes& key) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string sql;
  sql.reserve(64 + 2 * key.size());  // no reallocation leaves key digits behind
  sql = "PRAGMA key = \"x'";
  for (std::uint8_t b : key.view()) {
    sql.push_back(kHex[b >> 4]);
    sql.push_back(kHex[b & 0x0f]);
  }
  sql += "'\"; PRAGMA foreign_keys = ON;";
  return sql;
}

Outcome<SecretBytes> load_or_create_database_key(const std::filesystem::path& key_path) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(key_path, ec);
  if (ec || !std::filesystem::exists(status)) {
    // Only an absent file means "first start"; any other failure to look at
    // it must not lead to a second key that would lock out the database.
    if (ec && ec != std::errc::no_such_file_or_directory) return std::unexpected(Failure::store(ec.message()));
    // No key is protected yet: a secret cut short by a crash during the
    // first start is made anew instead of failing every later start.
    platform::discard_incomplete_user_secret();
    return create_database_key(key_path);
  }
  auto blob = read_file_bytes(key_path);
  if (!blob) return std::unexpected(Failure::store(std::move(blob.error())));
  auto raw = unprotect_with_dpapi(ByteView{blob->data(), blob->size()});
  if (!raw) return std::unexpected(Failure::store(std::move(raw.error())));
  SecretBytes key(std::move(*raw));
  // Anything but a raw 32-byte key would be taken by SQLCipher as a passphrase.
  if (key.size() != kRawKeyBytes) return std::unexpected(Failure::store(std::string(kDpapiUnprotectFailed)));
  return key;
}

Outcome<LocalStore> open_encrypted_store(const std::filesystem::path& data_dir) {
  startup_trace("START database directory preparation");
  if (auto made = create_private_directories(data_dir); !made)
    return std::unexpected(Failure::store("Lokaler Datenordner konnte nicht erstellt werden: " + made.error()));
  startup_trace("END database directory preparation");
  const auto db_path = data_dir / kDatabaseFileName;
  remove_leftover_key_temporaries(data_dir);

  startup_trace("START DPAPI key access");
  auto key = load_or_create_database_key(data_dir / kDatabaseKeyFileName);
  if (!key) return std::unexpected(std::move(key.error()));
  startup_trace("END DPAPI key access");

  startup_trace("START SQLCipher connection");
  // SQLite would create the file with the umask's mode; the store is the
  // user's alone.
  if (auto created = create_private_file_if_absent(db_path); !created)
    return std::unexpected(std::move(created.error()));
  auto db = sql::Connection::open_with_flags(db_path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                                          SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
  if (!db) return std::unexpected(std::move(db.error()));
  startup_trace("DATABASE opened");
  std::string pragma = key_pragma(*key);
  key->clear();

  startup_trace("START SQLCipher configuration");
  auto keyed = db->exec(pragma);
  wipe(pragma.data(), pragma.size());
  if (!keyed)
    return std::unexpected(
        Failure::store("Verschlüsselte Datenbank konnte nicht entsperrt werden: " + sqlite_error_text(keyed.error())));
  startup_trace("END SQLCipher configuration");

  startup_trace("START SQLCipher availability check");
  if (auto available = check_cipher_available(*db); !available) return std::unexpected(std::move(available.error()));
  startup_trace("END SQLCipher availability check");
  return LocalStore{data_dir, std::move(*db)};
}

Outcome<void> use_write_ahead_log(LocalStore& store) {
  const auto failed = [](std::string cause) { return std::unexpected(Failure::store(kStoreSetupFailedText + cause)); };
  // One fsync of the log per commit; a commit on the disk survives a crash.
  // The page cache holds a large year's pages decrypted.
  auto mode = sql::query_text(store.db, "PRAGMA main.journal_mode = WAL");
  if (!mode) return failed(sqlite_error_text(mode.error()));
  if (*mode != "wal") return failed("journal_mode " + *mode);
  if (auto r = store.db.exec("PRAGMA main.synchronous = FULL; PRAGMA main.cache_size = " +
                             std::to_string(-kStorePageCacheKibibytes) + ";");
      !r)
    return failed(sqlite_error_text(r.error()));
  return create_covering_indexes(store.db);
}

namespace {

// The current WBS revisions in the order of the accounting worklist (undated
// last, newest date, latest import, then as stored). Created where the store
// holds the revisions' table: a snapshot of an older schema has none.
constexpr const char* kWbsWorklistIndex =
    "CREATE INDEX IF NOT EXISTS local_wbs_document_revisions_worklist_idx "
    "ON local_wbs_document_revisions(tenant_id, document_date IS NULL, document_date DESC, imported_at DESC) "
    "WHERE is_current = 1;";
// The WBS worklist reads every sales document of the tenant by document id
// and content with its status (and its id for the open drafts' count): from
// this index alone, without a table lookup per document.
constexpr const char* kWbsSalesWorklistIndex =
    "CREATE INDEX IF NOT EXISTS local_wbs_sales_documents_worklist_idx "
    "ON local_wbs_sales_documents(tenant_id, wbs_document_id, content_sha256, lifecycle_status, sales_document_id);";

}  // namespace

Outcome<void> create_covering_indexes(sql::Connection& db) {
  // Outside the numbered chain: the schema versions stay as they are, and a
  // store of any version gets them at its next start.
  if (auto r = db.exec(kCoveringIndexes); !r)
    return std::unexpected(Failure::store(kStoreSetupFailedText + sqlite_error_text(r.error())));
  // Each where the store holds its table: a snapshot of an older schema may
  // lack it.
  static constexpr std::pair<const char*, const char*> kWbsIndexes[] = {
      {"local_wbs_document_revisions", kWbsWorklistIndex},
      {"local_wbs_sales_documents", kWbsSalesWorklistIndex},
  };
  for (const auto& [table, index] : kWbsIndexes) {
    auto present =
        sql::query_optional_int64(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", std::string(table));
    if (!present) return std::unexpected(Failure::store(kStoreSetupFailedText + sqlite_error_text(present.error())));
    if (!*present) continue;
    if (auto r = db.exec(index); !r)
      return std::unexpected(Failure::store(kStoreSetupFailedText + sqlite_error_text(r.error())));
  }
  return {};
}

Outcome<void> checkpoint_store(sql::Connection& db) {
  const auto failed = [](std::string cause) {
    return std::unexpected(Failure::store(kStoreCheckpointFailedText + cause));
  };
  // TRUNCATE waits for readers and writers, copies every committed page into
  // the database file and empties the log.
  auto st = db.prepare("PRAGMA main.wal_checkpoint(TRUNCATE)");
  if (!st) return failed(sqlite_error_text(st.error()));
  auto has = st->step();
  if (!has) return failed(sqlite_error_text(has.error()));
  // busy, log pages, pages checkpointed: a busy checkpoint left pages behind.
  if (!*has) return {};
  auto busy = sql::integer_column(*st, 0);
  if (!busy) return failed(sqlite_error_text(busy.error()));
  if (*busy != 0) return failed("database is locked");
  return {};
}

Outcome<LocalStore> open_and_migrate_store(const std::filesystem::path& data_dir) {
  auto store = open_encrypted_store(data_dir);
  if (!store) return std::unexpected(std::move(store.error()));
  if (auto migrated = run_schema_migrations(*store); !migrated) return std::unexpected(std::move(migrated.error()));
  if (auto logged = use_write_ahead_log(*store); !logged) return std::unexpected(std::move(logged.error()));
  return store;
}

}  // namespace vt
