#include "database/store.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "shared/accounting_error.h"
#include "database/cipher_check.h"
#include "shared/startup_trace.h"
#include "platform/random.h"
#include "shared/dpapi.h"
#include "shared/files.h"

namespace vt {
namespace {

constexpr std::size_t kRawKeyBytes = 32;

std::expected<SecretBytes, std::string> create_database_key(const std::filesystem::path& key_path) {
  SecretBytes key(kRawKeyBytes);
  platform::fill_random(key.span());
  auto blob = protect_with_dpapi(key.view());
  if (!blob) return std::unexpected(blob.error());
  // Never replaces a key file that appeared meanwhile: an existing key file
  // may be the only way into an existing database.
  auto written = write_file_atomically(key_path, ByteView{blob->data(), blob->size()}, ReplaceMode::NoReplace);
  if (!written) {
    const int err = written.error() == WriteFileError::TargetExists ? EEXIST : (errno != 0 ? errno : EIO);
    return std::unexpected("Geschützter Datenbankschlüssel konnte nicht gespeichert werden: " +
                           std::string(std::strerror(err)));
  }
  return key;
}

std::string key_pragma(const SecretBytes& key) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string sql = "PRAGMA key = \"x'";
  for (std::uint8_t b : key.view()) {
    sql.push_back(kHex[b >> 4]);
    sql.push_back(kHex[b & 0x0f]);
  }
  sql += "'\"; PRAGMA foreign_keys = ON;";
  return sql;
}

}  // namespace

std::expected<SecretBytes, std::string> load_or_create_database_key(const std::filesystem::path& key_path) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(key_path, ec);
  if (ec || !std::filesystem::exists(status)) {
    // Only an absent file means "first start"; any other failure to look at
    // it must not lead to a second key that would lock out the database.
    if (ec && ec != std::errc::no_such_file_or_directory) return std::unexpected(ec.message());
    return create_database_key(key_path);
  }
  auto blob = read_file_bytes(key_path);
  if (!blob) return std::unexpected(blob.error());
  auto raw = unprotect_with_dpapi(ByteView{blob->data(), blob->size()});
  if (!raw) return std::unexpected(raw.error());
  SecretBytes key(std::move(*raw));
  // Anything but a raw 32-byte key would be taken by SQLCipher as a passphrase.
  if (key.size() != kRawKeyBytes) return std::unexpected(std::string(kDpapiUnprotectFailed));
  return key;
}

std::expected<LocalStore, std::string> open_encrypted_store(const std::filesystem::path& data_dir) {
  startup_trace("START database directory preparation");
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);
  if (ec) return std::unexpected("Lokaler Datenordner konnte nicht erstellt werden: " + ec.message());
  startup_trace("END database directory preparation");
  const auto db_path = data_dir / kDatabaseFileName;

  startup_trace("START DPAPI key access");
  auto key = load_or_create_database_key(data_dir / kDatabaseKeyFileName);
  if (!key) return std::unexpected(key.error());
  startup_trace("END DPAPI key access");

  startup_trace("START SQLCipher connection");
  auto db = sql::Connection::open_with_flags(db_path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                                          SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
  if (!db) return std::unexpected(sqlite_error_text(db.error()));
  startup_trace("DATABASE opened");
  std::string pragma = key_pragma(*key);
  key->clear();

  startup_trace("START SQLCipher configuration");
  auto keyed = db->exec(pragma);
  wipe(pragma.data(), pragma.size());
  if (!keyed) return std::unexpected("Verschlüsselte Datenbank konnte nicht entsperrt werden: " + sqlite_error_text(keyed.error()));
  startup_trace("END SQLCipher configuration");

  startup_trace("START SQLCipher availability check");
  if (auto available = check_cipher_available(*db); !available) return std::unexpected(available.error());
  startup_trace("END SQLCipher availability check");
  // Every command runs on this one connection. A 16 MiB page cache keeps the
  // decrypted pages of a year's lists in memory; with the engine's default
  // of 2 MiB a list over a few thousand documents decrypts the same pages
  // again and again (ten times slower). The setting reads the schema, so on
  // a file that cannot be read it fails here and the first real statement
  // reports that; its own outcome changes nothing else.
  (void)db->exec("PRAGMA cache_size = -16384");
  return LocalStore{data_dir, std::move(*db)};
}

std::expected<LocalStore, std::string> open_and_migrate_store(const std::filesystem::path& data_dir) {
  auto store = open_encrypted_store(data_dir);
  if (!store) return std::unexpected(store.error());
  if (auto migrated = run_schema_migrations(*store); !migrated) return std::unexpected(migrated.error());
  return store;
}

}  // namespace vt
