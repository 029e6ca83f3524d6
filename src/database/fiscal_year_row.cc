#include "database/fiscal_year_row.h"

#include "shared/accounting_error.h"

namespace vt {

std::expected<TenantFiscalYear, sql::Error> read_fiscal_year_row(const sql::Statement& st) {
  for (int i = 0; i < 7; ++i) {
    if (st.column_type(i) != SQLITE_TEXT) {
      return std::unexpected(sql::Error{SQLITE_MISMATCH, "Invalid column type at index " + std::to_string(i)});
    }
  }
  return TenantFiscalYear{st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(5), st.text(6)};
}

std::expected<std::optional<TenantFiscalYear>, std::string> load_active_fiscal_year(sql::Connection& db,
                                                                                     std::string_view tenant_id) {
  static const std::string sql = std::string("SELECT ") + kFiscalYearColumns +
                                 " FROM local_active_fiscal_years active "
                                 "INNER JOIN local_tenant_fiscal_years fiscal ON fiscal.tenant_id = active.tenant_id "
                                 "AND fiscal.fiscal_year_id = active.fiscal_year_id "
                                 "WHERE active.tenant_id = ?1";
  auto st = db.prepare(sql);
  if (!st) return std::unexpected(sqlite_error_text(st.error()));
  st->bind(1, tenant_id);
  auto row = st->step();
  if (!row) return std::unexpected(sqlite_error_text(row.error()));
  if (!*row) return std::optional<TenantFiscalYear>{};
  auto year = read_fiscal_year_row(*st);
  if (!year) return std::unexpected(sqlite_error_text(year.error()));
  return std::optional<TenantFiscalYear>{std::move(*year)};
}

}  // namespace vt
