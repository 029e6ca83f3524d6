// The built-in starter chart that a tenant without an adopted chart template
// receives, and the tenant's account list.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/local_account.h"
#include "database/store.h"
#include "shared/failure.h"

namespace vt {

struct StarterChartAccount {
  std::string_view number;
  std::string_view name;
  std::string_view kind;
};

// The 65 starter accounts in their fixed order.
std::span<const StarterChartAccount> starter_chart_accounts();

// Inserts the starter accounts that the tenant lacks by number into its first
// chart version, inside the caller's transaction. Rows whose number the
// tenant already has, in any version and state, stay as they are.
Outcome<void> insert_starter_chart_accounts(sql::Connection& db, const std::string& tenant_id,
                                            const std::string& chart_version_id, const std::string& now);

// Gives a tenant without template selection the missing starter accounts.
// Commits its own transaction, so the caller must not hold one.
Outcome<void> ensure_starter_chart(LocalStore& store, const std::string& tenant_id);

// The same inside the caller's transaction: the accounts it adds are
// committed or rolled back with the caller's writes.
Outcome<void> ensure_starter_chart_in_transaction(sql::Connection& db, const std::string& tenant_id);

// ensure_starter_chart, then every account of the tenant (all versions,
// active or not), ordered by number as text.
Outcome<std::vector<LocalAccount>> list_chart_accounts(LocalStore& store, const std::string& tenant_id);

}  // namespace vt
