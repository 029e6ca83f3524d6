#include "database/fiscal_year_row.h"

namespace vt {

std::expected<TenantFiscalYear, sql::Error> read_fiscal_year_row(const sql::Statement& st) {
  return sql::read_row<TenantFiscalYear>(st);
}

Outcome<std::optional<TenantFiscalYear>> load_active_fiscal_year(sql::Connection& db, std::string_view tenant_id) {
  static const std::string sql = std::string("SELECT ") + kFiscalYearColumns +
                                 " FROM local_active_fiscal_years active "
                                 "INNER JOIN local_tenant_fiscal_years fiscal ON fiscal.tenant_id = active.tenant_id "
                                 "AND fiscal.fiscal_year_id = active.fiscal_year_id "
                                 "WHERE active.tenant_id = ?1";
  auto st = db.prepare(sql);
  if (!st) return std::unexpected(std::move(st.error()));
  st->bind(1, tenant_id);
  auto row = st->step();
  if (!row) return std::unexpected(std::move(row.error()));
  if (!*row) return std::optional<TenantFiscalYear>{};
  auto year = read_fiscal_year_row(*st);
  if (!year) return std::unexpected(std::move(year.error()));
  return std::optional<TenantFiscalYear>{std::move(*year)};
}

}  // namespace vt
