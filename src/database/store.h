// The one encrypted local store: the data directory and its SQLCipher
// connection, opened with the raw key kept in the DPAPI-protected key file.
// Every failure of opening, keying, setting up or checkpointing the store is
// of kind Store, its text the one shown at start.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "shared/bytes.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

inline constexpr const char* kDatabaseFileName = "vantorine.db";
inline constexpr const char* kDatabaseKeyFileName = "vantorine.db.key.dpapi";

struct LocalStore {
  std::filesystem::path data_dir;  // every other path of the system is built from it
  sql::Connection db;              // the one connection; closed when the store is dropped
};

// Reads and unprotects the key file, or creates it (32 random bytes, DPAPI
// protected, written without replacing anything) when it is absent.
Outcome<SecretBytes> load_or_create_database_key(const std::filesystem::path& key_path);

// "PRAGMA key = \"x'<64 hex digits>'\"; PRAGMA foreign_keys = ON;" for the raw
// key. The caller wipes the text (wipe) as soon as it has been executed.
std::string key_pragma(const SecretBytes& key);

// Creates the directory and the key file when needed and opens the encrypted
// connection with foreign keys on. Does not migrate. A wrong key is only
// noticed by the first statement that reads the file.
Outcome<LocalStore> open_encrypted_store(const std::filesystem::path& data_dir);

// The page cache of the store's connection, in KiB.
inline constexpr int kStorePageCacheKibibytes = 64 * 1024;
inline constexpr const char* kStoreSetupFailedText = "Die lokale Datenbank konnte nicht eingerichtet werden: ";
inline constexpr const char* kStoreCheckpointFailedText =
    "Die lokale Datenbank konnte nicht vollständig geschrieben werden: ";

// Switches the store to its write-ahead log ("vantorine.db-wal" and
// "vantorine.db-shm" beside the file while it is open) with a full sync of
// the log at each commit, and sizes the page cache. Run once the file has
// been read with the key (after the migrations).
// Then creates the covering indexes (below).
Outcome<void> use_write_ahead_log(LocalStore& store);

// Indexes that hold every column the reports read of the journal: the
// counted entries of a year by status and booking date, and each entry's
// lines with their accounts and amounts; and the lines by account, through
// which the journal lists one account's entries; the few entries still
// waiting for their year's assignment, which the year-end check counts.
// Beside them the sign-in rows by their time as a number, which every
// command reads for the current workspace. Created when missing, on every
// start; no table, no schema version.
inline constexpr const char* kCoveringIndexes =
    "CREATE INDEX IF NOT EXISTS local_accounting_entries_reporting_idx "
    "ON local_accounting_journal_entries(tenant_id, fiscal_year_id, status, booked_on, id); "
    "CREATE INDEX IF NOT EXISTS local_accounting_lines_reporting_idx "
    "ON local_accounting_journal_lines(entry_id, line_index, account_id, debit_minor, credit_minor); "
    "CREATE INDEX IF NOT EXISTS local_accounting_lines_account_idx "
    "ON local_accounting_journal_lines(account_id, entry_id); "
    "CREATE INDEX IF NOT EXISTS local_accounting_entries_assignment_idx "
    "ON local_accounting_journal_entries(tenant_id, fiscal_year_id) WHERE fiscal_year_assignment_required = 1; "
    "CREATE INDEX IF NOT EXISTS local_active_workspace_updated_idx "
    "ON local_active_workspace(CAST(updated_at AS INTEGER));";
Outcome<void> create_covering_indexes(sql::Connection& db);

// Writes every committed page of the log into the database file and empties
// the log: run before the store's files are copied, moved or checked as
// files. Fails when another connection keeps the log from being emptied.
Outcome<void> checkpoint_store(sql::Connection& db);

// open_encrypted_store followed by the whole migration chain (no safety
// backups): non-production starts and staged restores.
Outcome<LocalStore> open_and_migrate_store(const std::filesystem::path& data_dir);

}  // namespace vt

// The store's whole surface: the chain and the production start.
#include "database/migrations.h"
#include "database/startup_migrations.h"
