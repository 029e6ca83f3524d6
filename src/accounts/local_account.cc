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

std::expected<std::string, sql::Error> nonnull_text_column(const sql::Statement& row, int col) {
  if (row.is_null(col)) {
    return std::unexpected(
        sql::Error{SQLITE_MISMATCH, "Invalid column type Null at index: " + std::to_string(col) + ", name: " +
                                        row.column_name(col)});
  }
  return row.text(col);
}

}  // namespace

std::expected<LocalAccount, sql::Error> read_local_account(const sql::Statement& row) {
  LocalAccount a;
  std::string* texts[] = {&a.id, &a.chart_version_id, &a.number, &a.name, &a.kind};
  for (int i = 0; i < 5; ++i) {
    auto t = nonnull_text_column(row, i);
    if (!t) return std::unexpected(t.error());
    *texts[i] = std::move(*t);
  }
  a.is_active = flag_is_set(row.int64(5));
  a.is_directly_bookable = flag_is_set(row.int64(6));
  a.is_standard = flag_is_set(row.int64(7));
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
