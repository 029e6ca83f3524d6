// The payables and receivables defaults that a fiscal year gets automatically,
// written by the set-up and by the schema steps alike.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

// Whether the year already has an assignment of the role or a default of
// the key: a pair the year has in part is left as it is by whoever sets
// defaults up.
Outcome<bool> year_has_role_or_default(sql::Connection& db, const std::string& tenant_id,
                                       const std::string& fiscal_year_id, std::string_view role_key,
                                       std::string_view default_key);

// For accounts_payable (account "2000") and accounts_receivable ("1100"), in
// this order: when the year has neither an assignment of the role nor a
// default of the key, assigns the role to the active, directly bookable
// account of that number in the chart version, sets the default and writes
// one configuration audit event ("<source>_default_initialized"). A pair the
// year already has in part is left as it is. Runs inside the caller's
// transaction (the caller rolls back on error). A missing account or role
// is refused with its text; a database failure is of kind Store.
Outcome<void> assign_system_default_accounts(sql::Connection& db, const std::string& tenant_id,
                                             const std::string& fiscal_year_id, const std::string& chart_version_id,
                                             const std::string& source);

}  // namespace vt
