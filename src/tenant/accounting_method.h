// The accounting method recorded in a fiscal year's accounting profile.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "shared/sqlite.h"

namespace vt {

// The `accounting_method` of the tenant's profile row for the year with
// profile version 1: the stored text ("accrual", "cash", "income_expense",
// "cash_book"), or nothing when the column is NULL. Fails with the database
// text, also when no such row exists ("Query returned no rows"). One
// single-row query; writes nothing.
std::expected<std::optional<std::string>, std::string> load_fiscal_year_accounting_method(
    sql::Connection& db, std::string_view tenant_id, std::string_view fiscal_year_id);

}  // namespace vt
