#include "portable_backup/snapshot_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <tuple>

#include "shared/text_rules.h"
#include "database/cipher_check.h"
#include "database/store.h"
#include "portable_backup/backup_files.h"
#include "portable_backup/snapshot_check.h"

namespace vt::backup {
namespace {

constexpr const char* kDamagedText = "Die Sicherungsdatenbank ist beschädigt.";

using SchemaEntry = std::tuple<std::string, std::string, std::string, std::optional<std::string>>;

std::optional<std::set<SchemaEntry>> schema_entries(sql::Connection& db) {
  auto st = db.prepare(
      "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_stat%'");
  if (!st) return std::nullopt;
  struct Row {
    std::string type, name, tbl_name;
    std::optional<std::string> definition;
    static constexpr auto columns() { return sql::columns(&Row::type, &Row::name, &Row::tbl_name, &Row::definition); }
  };
  std::set<SchemaEntry> out;
  auto done = sql::for_each_row<Row>(*st, [&](Row row) {
    out.emplace(std::move(row.type), std::move(row.name), std::move(row.tbl_name), std::move(row.definition));
  });
  if (!done) return std::nullopt;
  return out;
}

}  // namespace

Outcome<void> check_snapshot_schema(const std::filesystem::path& snapshot) {
  std::set<SchemaEntry> found;
  std::int64_t version = 0;
  {
    auto db = sql::Connection::open_with_flags(snapshot, SQLITE_OPEN_READONLY);
    if (!db) return fail(Failure::store("Die portable Sicherungsdatenbank konnte nicht geöffnet werden."));
    auto entries = schema_entries(*db);
    if (!entries) return fail(Failure::store(kDamagedText));
    found = std::move(*entries);
    auto highest = sql::query_int64(*db, "SELECT MAX(version) FROM local_schema_migrations");
    if (!highest) return fail(Failure::store(kDamagedText));
    version = *highest;
  }
  if (version < 2 || version > kCurrentSchemaVersion) return fail(kDamagedText);
  auto memory = sql::Connection::open_memory();
  if (!memory) return fail(Failure::store(kDamagedText));
  LocalStore reference{{}, std::move(*memory)};
  if (!reference.db.exec("PRAGMA foreign_keys = ON;")) return fail(Failure::store(kDamagedText));
  if (auto built = run_schema_migrations_up_to(reference, version); !built) return fail(Failure::store(kDamagedText));
  // Every start adds the covering indexes outside the chain, so a snapshot
  // of any store may hold them.
  if (auto indexed = create_covering_indexes(reference.db); !indexed) return fail(Failure::store(kDamagedText));
  auto expected_entries = schema_entries(reference.db);
  if (!expected_entries) return fail(Failure::store(kDamagedText));
  for (const auto& entry : found)
    if (!expected_entries->contains(entry)) return fail(kDamagedText);
  return {};
}

Outcome<LocalStore> import_snapshot_into_staging(const std::filesystem::path& snapshot,
                                                 const std::filesystem::path& staging,
                                                 std::string_view tenant_id_text) {
  const std::string tenant_id(trim_unicode_white_space(tenant_id_text));
  if (auto ok = verify_portable_snapshot_file(snapshot, tenant_id); !ok) return fail(std::move(ok.error()));
  if (auto ok = check_snapshot_schema(snapshot); !ok) return fail(std::move(ok.error()));
  std::error_code ec;
  if (!is_absolute_path(staging) || path_entry_exists(staging) || staging.parent_path().empty() ||
      !std::filesystem::is_directory(std::filesystem::symlink_status(staging.parent_path(), ec)))
    return fail("Das Wiederherstellungs-Staging ist nicht verfügbar.");
  const std::string snapshot_text = snapshot.string();
  if (!is_valid_utf8(snapshot_text)) return fail("Die Sicherungsdatenbank enthält ungültige Zeichen.");
  // Private like a fresh store's folder, whatever the umask: the staged
  // store becomes the live one.
  if (::mkdir(staging.c_str(), 0700) != 0 || ::chmod(staging.c_str(), 0700) != 0)
    return fail("Das Wiederherstellungs-Staging konnte nicht angelegt werden.");
  auto store = import_portable_snapshot(staging, snapshot_text, tenant_id);
  if (!store) std::filesystem::remove_all(staging, ec);
  return store;
}

Outcome<LocalStore> import_portable_snapshot(const std::filesystem::path& staging, const std::string& snapshot_path,
                                             const std::string& tenant_id) {
  const auto db_path = staging / kDatabaseFileName;
  auto key = load_or_create_database_key(staging / kDatabaseKeyFileName);
  if (!key) return fail(std::move(key.error()));
  // SQLite would create the file with the umask's mode (and its journal
  // files take the file's): created here first, 0600.
  {
    const int fd = ::open(db_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    const bool made = fd >= 0 && ::fchmod(fd, 0600) == 0;
    if (fd >= 0) ::close(fd);
    if (!made) {
      key->clear();
      return fail(Failure::store("Das Wiederherstellungs-Staging konnte nicht geöffnet werden."));
    }
  }
  std::string pragma = key_pragma(*key);
  key->clear();
  {
    auto db = sql::Connection::open(db_path);
    if (!db) {
      wipe(pragma.data(), pragma.size());
      return fail(Failure::store("Das Wiederherstellungs-Staging konnte nicht geöffnet werden."));
    }
    auto keyed = db->exec(pragma);
    wipe(pragma.data(), pragma.size());
    if (!keyed) return fail(Failure::store("Das Wiederherstellungs-Staging konnte nicht verschlüsselt werden."));
    auto cipher = sql::query_text(*db, "PRAGMA cipher_version");
    if (!cipher || trim_unicode_white_space(*cipher).empty())
      return fail(Failure::store("SQLCipher ist für die Wiederherstellung nicht verfügbar."));
    if (!sql::execute(*db, "ATTACH DATABASE ?1 AS portable_source KEY ''", snapshot_path))
      return fail(Failure::store("Die Sicherungsdatenbank konnte nicht in das Staging geladen werden."));
    auto exported = sql::query_optional_text(*db, "SELECT sqlcipher_export('main', 'portable_source')");
    auto detached = db->exec("DETACH DATABASE portable_source;");
    if (!exported) return fail(Failure::store("Die Sicherungsdatenbank konnte nicht in das Staging übertragen werden."));
    if (!detached) return fail(Failure::store("Die Sicherungsdatenbank konnte nicht abgeschlossen werden."));
    if (!db->exec("PRAGMA wal_checkpoint(TRUNCATE);"))
      return fail(Failure::store("Das Wiederherstellungs-Staging konnte nicht gesichert werden."));
    db->close();
  }
  auto store = open_and_migrate_store(staging);
  if (!store) return fail(std::move(store.error()));
  if (auto ok = verify_snapshot_database(store->db, tenant_id, true); !ok) return fail(std::move(ok.error()));
  return store;
}

}  // namespace vt::backup
