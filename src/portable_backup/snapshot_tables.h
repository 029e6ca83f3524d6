// The table vocabulary shared by the snapshot export and the snapshot check:
// the fixed class of every table of the current schema, the listing of a
// database's tables and the quoting of a table name for SQL text.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt::backup {

enum class SnapshotTableClass {
  Global,        // kept whole
  TenantScoped,  // rows of one tenant each, column tenant_id
  JournalLines,  // belong to a journal entry through entry_id
  DeviceBound,   // bound to this PC or user: emptied
};

// Exact, case-sensitive lookup in the fixed table; nothing for any other name.
std::optional<SnapshotTableClass> classify_snapshot_table(std::string_view name);
// Every classified name (for tests comparing with the schema).
std::vector<std::string_view> classified_snapshot_tables();

// Names of all tables except SQLite's own, ascending.
Outcome<std::vector<std::string>> list_snapshot_tables(sql::Connection& db);

// The name in double quotes; only A-Z, a-z, 0-9 and "_" are allowed.
Outcome<std::string> quote_snapshot_table_name(std::string_view name);

}  // namespace vt::backup
