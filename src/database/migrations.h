// The numbered schema chain. Every step runs in its own transaction and records
// itself in local_schema_migrations; the first failure stops the chain and
// leaves every earlier step applied.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "database/store.h"
#include "shared/failure.h"

namespace vt {

inline constexpr std::int64_t kCurrentSchemaVersion = 47;

Outcome<void> run_schema_migrations(LocalStore& store);

// Runs the chain only up to and including `last_version` (the unversioned
// chart-template step counts as between 10 and 11). For building old stores
// in tests and for inspection; production uses run_schema_migrations.
Outcome<void> run_schema_migrations_up_to(LocalStore& store, std::int64_t last_version);

}  // namespace vt
