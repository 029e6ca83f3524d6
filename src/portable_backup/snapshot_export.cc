#include "portable_backup/snapshot_export.h"

#include <vector>

#include "shared/text_rules.h"
#include "portable_backup/backup_files.h"
#include "portable_backup/snapshot_check.h"
#include "portable_backup/snapshot_tables.h"
#include "shared/storage_cause.h"

namespace vt::backup {
namespace {

// Steps 6 to 16 on the private connection; the caller deletes the file on failure.
Outcome<void> filter_snapshot(const std::filesystem::path& path, const std::string& tenant_id) {
  auto db = sql::Connection::open(path);
  if (!db) return fail(Failure::store("Die portable Sicherungsdatenbank konnte nicht geöffnet werden."));
  auto tables = list_snapshot_tables(*db);
  if (!tables) return fail(std::move(tables.error()));
  std::vector<std::string> device_bound, tenant_scoped;
  bool has_journal_lines = false;
  for (const auto& name : *tables) {
    auto kind = classify_snapshot_table(name);
    if (!kind) return fail("Die Sicherungsdatenbank enthält eine noch nicht klassifizierte Tabelle.");
    if (*kind == SnapshotTableClass::DeviceBound) device_bound.push_back(name);
    if (*kind == SnapshotTableClass::TenantScoped) tenant_scoped.push_back(name);
    if (*kind == SnapshotTableClass::JournalLines) has_journal_lines = true;
  }
  // Deleted rows are overwritten, so that other tenants' rows, stored
  // sign-ins and key envelopes do not stay readable in free pages of the
  // unencrypted file.
  if (!db->exec("PRAGMA secure_delete = ON;") || !db->exec("PRAGMA foreign_keys = OFF;"))
    return fail(Failure::store("Die Sicherungsdatenbank konnte nicht vorbereitet werden."));
  Outcome<void> result = [&]() -> Outcome<void> {
    if (!db->exec("BEGIN DEFERRED"))
      return fail(Failure::store("Die Sicherungsdatenbank konnte nicht vorbereitet werden."));
    for (const auto& name : device_bound) {
      auto quoted = quote_snapshot_table_name(name);
      if (!quoted) return fail(std::move(quoted.error()));
      if (!db->exec("DELETE FROM " + *quoted))
        return fail(Failure::store("Gerätegebundene Sicherungsdaten konnten nicht entfernt werden."));
    }
    for (const auto& name : tenant_scoped) {
      auto quoted = quote_snapshot_table_name(name);
      if (!quoted) return fail(std::move(quoted.error()));
      if (!sql::execute(*db, "DELETE FROM " + *quoted + " WHERE tenant_id IS NOT ?1", tenant_id))
        return fail(Failure::store("Fremde Mandantendaten konnten nicht aus der Sicherung entfernt werden."));
    }
    if (has_journal_lines &&
        !db->exec("DELETE FROM local_accounting_journal_lines "
                  "WHERE entry_id NOT IN (SELECT id FROM local_accounting_journal_entries)"))
      return fail(Failure::store("Fremde Journalzeilen konnten nicht aus der Sicherung entfernt werden."));
    if (!db->exec("COMMIT")) return fail(Failure::store("Die portable Sicherung konnte nicht abgeschlossen werden."));
    return {};
  }();
  if (!result && db->in_transaction()) (void)db->exec("ROLLBACK");
  if (!db->exec("PRAGMA foreign_keys = ON;"))
    result = fail(Failure::store("Die Sicherungsdatenbank konnte nicht geprüft werden."));
  if (result) result = verify_snapshot_database(*db, tenant_id, false);
  db->close();
  return result;
}

}  // namespace

Outcome<void> export_portable_snapshot(LocalStore& store, std::string_view tenant_id_text,
                                       const std::filesystem::path& snapshot_path) {
  const std::string tenant_id(trim_unicode_white_space(tenant_id_text));
  if (tenant_id.empty()) return fail("Der Mandant für die Sicherung fehlt.");
  if (path_entry_exists(snapshot_path)) return fail("Das vorbereitete Sicherungsziel existiert bereits.");
  const std::string path_text = snapshot_path.string();
  if (!is_valid_utf8(path_text)) return fail("Das Sicherungsziel enthält ungültige Zeichen.");
  // The file is created empty and private before SQLCipher writes into it.
  {
    auto created = create_exclusive_file(snapshot_path);
    if (!created) return fail("Die portable Sicherungsdatenbank konnte nicht erstellt werden.");
  }
  auto result = [&]() -> Outcome<void> {
    if (!sql::execute(store.db, "ATTACH DATABASE ?1 AS portable_snapshot KEY ''", path_text))
      return fail(Failure::store("Die portable Sicherungsdatenbank konnte nicht erstellt werden."));
    auto exported = sql::query_optional_text(store.db, "SELECT sqlcipher_export('portable_snapshot')");
    auto detached = store.db.exec("DETACH DATABASE portable_snapshot;");
    if (!exported) {
      // The export reports the failed copy's cause only in its message.
      note_storage_cause_from_sqlite_message(exported.error().message);
      return fail(Failure::store("Die lokalen Daten konnten nicht vollständig gesichert werden."));
    }
    if (!detached) return fail(Failure::store("Die portable Sicherungsdatenbank konnte nicht abgeschlossen werden."));
    return filter_snapshot(snapshot_path, tenant_id);
  }();
  if (!result) remove_file_quietly(snapshot_path);
  return result;
}

}  // namespace vt::backup
