#include "accounts/local_account.h"

#include <algorithm>

#include <sqlite3.h>

namespace vt {

void to_json(nlohmann::ordered_json& out, const LocalAccount& account) {
  out = nlohmann::ordered_json::object();
  out["id"] = account.id;
  out["chartVersionId"] = account.chart_version_id;
  out["number"] = account.number;
  out["name"] = account.name;
  out["kind"] = account.kind;
  out["isActive"] = account.is_active;
  out["isDirectlyBookable"] = account.is_directly_bookable;
  out["isStandard"] = account.is_standard;
}

namespace {

// The stored columns of an account, in the order its readers select them.
struct AccountRow {
  std::string id;
  std::string chart_version_id;
  std::string number;
  std::string name;
  std::string kind;
  std::int64_t is_active = 0;
  std::int64_t is_directly_bookable = 0;
  std::int64_t is_standard = 0;
  static constexpr auto columns() {
    using R = AccountRow;
    return sql::columns(&R::id, &R::chart_version_id, &R::number, &R::name, &R::kind, &R::is_active,
                        &R::is_directly_bookable, &R::is_standard);
  }
};

}  // namespace

std::expected<LocalAccount, sql::Error> read_local_account(const sql::Statement& row) {
  auto read = sql::read_row<AccountRow>(row);
  if (!read) return std::unexpected(std::move(read.error()));
  LocalAccount a;
  a.id = std::move(read->id);
  a.chart_version_id = std::move(read->chart_version_id);
  a.number = std::move(read->number);
  a.name = std::move(read->name);
  a.kind = std::move(read->kind);
  a.is_active = flag_is_set(read->is_active);
  a.is_directly_bookable = flag_is_set(read->is_directly_bookable);
  a.is_standard = flag_is_set(read->is_standard);
  return a;
}

std::expected<std::vector<LocalAccount>, sql::Error> read_local_accounts(sql::Statement& statement) {
  std::vector<LocalAccount> out;
  for (;;) {
    auto has = statement.step();
    if (!has) return std::unexpected(has.error());
    if (!*has) return out;
    auto account = read_local_account(statement);
    if (!account) return std::unexpected(account.error());
    out.push_back(std::move(*account));
  }
}

bool is_account_kind(std::string_view kind) {
  return kind == "asset" || kind == "liability" || kind == "equity" || kind == "revenue" || kind == "expense";
}

}  // namespace vt
