// One account as every account list of the system answers it, and the actor
// record the chart-configuration bodies hand to their domain functions.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shared/sqlite.h"

namespace vt {

struct LocalAccount {
  std::string id;
  std::string chart_version_id;
  std::string number;
  std::string name;
  std::string kind;
  bool is_active = false;
  bool is_directly_bookable = false;
  bool is_standard = false;

  bool operator==(const LocalAccount&) const = default;
};

// {"id","chartVersionId","number","name","kind","isActive","isDirectlyBookable","isStandard"}
void to_json(nlohmann::ordered_json& out, const LocalAccount& account);

// The columns every account reader selects, in this order.
inline constexpr std::string_view kLocalAccountColumns =
    "id, chart_version_id, number, name, kind, is_active, is_directly_bookable, is_standard";

// One row of the columns above. A NULL in a text column (an account without
// chart version, for instance) is a column-type failure, not an empty text.
std::expected<LocalAccount, sql::Error> read_local_account(const sql::Statement& row);

// Runs a prepared statement selecting kLocalAccountColumns and reads all rows.
std::expected<std::vector<LocalAccount>, sql::Error> read_local_accounts(sql::Statement& statement);

// "asset", "liability", "equity", "revenue", "expense" (exact).
bool is_account_kind(std::string_view kind);

// Integer flag columns read as true only when they hold exactly 1.
inline bool flag_is_set(std::int64_t value) { return value == 1; }

}  // namespace vt
