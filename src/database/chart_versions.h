// A tenant's chart versions: accounts, role assignments and fiscal-year chart
// configurations name one of them. The schema steps write them as the
// set-up and the starter chart do, so this lives with the store.
#pragma once

#include <expected>
#include <string>

#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

// The tenant's first chart version (smallest created_at, then id); when the
// tenant has none, inserts one with the given source and actor. Runs inside
// the caller's transaction; a failure is the database's (kind Store).
Outcome<std::string> ensure_chart_version(sql::Connection& db, const std::string& tenant_id, const std::string& source,
                                          const std::string& actor);

}  // namespace vt
