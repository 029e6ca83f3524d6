#include "database/startup_migrations.h"

#include <algorithm>

#include "shared/accounting_error.h"
#include "shared/time.h"

namespace vt {
namespace {

constexpr const char* kUnversionedTables[] = {"bookings", "receipts", "desktop_authorization",
                                              "local_chart_template_selections"};

}  // namespace

Outcome<bool> table_exists(LocalStore& store, const std::string& name) {
  auto r = sql::query_int64(store.db, "SELECT EXISTS(SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1)",
                            name);
  if (!r)
    return std::unexpected(
        Failure::store("Lokale Datenbankstruktur konnte nicht geprüft werden: " + sqlite_error_text(r.error())));
  return *r != 0;
}

Outcome<std::vector<std::int64_t>> inspect_schema_state(LocalStore& store) {
  std::vector<std::int64_t> missing;
  auto has_versions = table_exists(store, "local_schema_migrations");
  if (!has_versions) return std::unexpected(std::move(has_versions.error()));
  if (!*has_versions) {
    for (std::int64_t v = 2; v <= kCurrentSchemaVersion; ++v) missing.push_back(v);
    return missing;
  }
  const std::string failure = "Lokale Migrationen konnten nicht geprüft werden: ";
  auto st = store.db.prepare("SELECT version FROM local_schema_migrations");
  if (!st) return std::unexpected(Failure::store(failure + sqlite_error_text(st.error())));
  auto recorded = sql::read_column<std::int64_t>(*st);
  if (!recorded) return std::unexpected(Failure::store(failure + sqlite_error_text(recorded.error())));
  for (std::int64_t v = 2; v <= kCurrentSchemaVersion; ++v)
    if (std::find(recorded->begin(), recorded->end(), v) == recorded->end()) missing.push_back(v);
  for (const char* table : kUnversionedTables) {
    auto exists = table_exists(store, table);
    if (!exists) return std::unexpected(std::move(exists.error()));
    if (!*exists && std::find(missing.begin(), missing.end(), 1) == missing.end()) missing.push_back(1);
  }
  std::sort(missing.begin(), missing.end());
  return missing;
}

Outcome<std::vector<std::string>> list_tenant_ids(LocalStore& store) {
  auto exists = table_exists(store, "local_tenant_profiles");
  if (!exists) return std::unexpected(std::move(exists.error()));
  std::vector<std::string> ids;
  if (!*exists) return ids;
  const std::string failure = "Die lokalen Mandanten konnten nicht geprüft werden.";
  auto st = store.db.prepare("SELECT tenant_id FROM local_tenant_profiles ORDER BY tenant_id");
  if (!st) return std::unexpected(Failure::store(failure));
  // A store before migration may hold a NULL id: it reads as an empty text.
  auto read = sql::read_column<std::optional<std::string>>(*st);
  if (!read) return std::unexpected(Failure::store(failure));
  for (auto& id : *read) ids.push_back(id.value_or(""));
  return ids;
}

Outcome<std::optional<StartupMigrationSafetyNotice>> run_startup_migrations_with_safety_backup(
    LocalStore& store, const MigrationSafetyBackups& backups) {
  auto missing = inspect_schema_state(store);
  if (!missing) return std::unexpected(std::move(missing.error()));
  if (missing->empty()) return std::optional<StartupMigrationSafetyNotice>{};
  auto tenants = list_tenant_ids(store);
  if (!tenants) return std::unexpected(std::move(tenants.error()));
  std::uint64_t count = 0;
  // Every backup is written before the chain changes anything; the first
  // failure ends the start with nothing migrated.
  for (const std::string& tenant : *tenants) {
    auto has_data = backups.tenant_has_local_accounting_data(store, tenant);
    if (!has_data) return std::unexpected(std::move(has_data.error()));
    if (!*has_data) continue;
    auto target = backups.prepare_migration_backup_folder(store.data_dir);
    if (!target) return std::unexpected(std::move(target.error()));
    if (auto written = backups.write_migration_safety_backup(store, tenant, *target); !written)
      return std::unexpected(std::move(written.error()));
    ++count;
  }
  if (auto migrated = run_schema_migrations(store); !migrated) return std::unexpected(std::move(migrated.error()));
  if (count == 0) return std::optional<StartupMigrationSafetyNotice>{};
  return std::optional<StartupMigrationSafetyNotice>{
      StartupMigrationSafetyNotice{count, kMigrationSafetyDirectoryLabel}};
}

Outcome<bool> is_legacy_workspace_normalized(LocalStore& store) {
  auto r = sql::query_int64(
      store.db, "SELECT EXISTS(SELECT 1 FROM local_upgrade_markers WHERE marker = 'legacy_workspace_normalized')");
  if (!r) return std::unexpected(std::move(r.error()));
  return *r != 0;
}

Outcome<void> mark_legacy_workspace_normalized(LocalStore& store) {
  auto r = sql::execute(store.db,
                        "INSERT INTO local_upgrade_markers (marker, completed_at) VALUES "
                        "('legacy_workspace_normalized', ?1) ON CONFLICT(marker) DO NOTHING",
                        unix_seconds_text());
  if (!r) return std::unexpected(std::move(r.error()));
  return {};
}

}  // namespace vt
