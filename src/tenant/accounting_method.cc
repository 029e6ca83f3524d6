#include "tenant/accounting_method.h"

#include "commands/accounting_error.h"

namespace vt {

std::expected<std::optional<std::string>, std::string> load_fiscal_year_accounting_method(
    sql::Connection& db, std::string_view tenant_id, std::string_view fiscal_year_id) {
  auto st = db.prepare(
      "SELECT accounting_method FROM local_accounting_profiles "
      "WHERE tenant_id = ?1 AND fiscal_year_id = ?2 AND profile_version = 1");
  if (!st) return std::unexpected(sqlite_error_text(st.error()));
  st->bind_all(tenant_id, fiscal_year_id);
  auto row = st->step();
  if (!row) return std::unexpected(sqlite_error_text(row.error()));
  if (!*row) return std::unexpected(sqlite_error_text(sql::no_rows_error()));
  if (st->is_null(0)) return std::optional<std::string>{};
  return std::optional<std::string>{st->text(0)};
}

}  // namespace vt
