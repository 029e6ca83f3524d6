#include "year_end_workpaper/closing_accounts.h"

#include <algorithm>

#include "shared/accounting_error.h"

namespace vt {

Outcome<std::vector<YearEndAccountOption>> list_closing_account_options(sql::Connection& db,
                                                                        const std::string& tenant_id,
                                                                        const std::string& fiscal_year_id) {
  auto st = db.prepare(
      "SELECT account.id, account.number, account.name "
      "FROM local_accounting_accounts account "
      "JOIN local_fiscal_year_chart_configurations chart "
      "ON chart.tenant_id = account.tenant_id AND chart.chart_version_id = account.chart_version_id "
      "WHERE account.tenant_id = ?1 AND chart.fiscal_year_id = ?2 AND account.kind = 'equity' "
      "AND account.is_active = 1 AND account.is_directly_bookable = 1 "
      "ORDER BY CAST(account.number AS INTEGER), account.number, account.name");
  if (!st) return std::unexpected(AccountingError::InvalidDoubleEntry);
  st->bind(1, tenant_id).bind(2, fiscal_year_id);
  std::vector<YearEndAccountOption> options;
  while (true) {
    auto has = st->step();
    if (!has) return std::unexpected(AccountingError::InvalidDoubleEntry);
    if (!*has) break;
    auto id = sql::text_column(*st, 0);
    auto number = sql::text_column(*st, 1);
    auto name = sql::text_column(*st, 2);
    if (!id || !number || !name) return std::unexpected(AccountingError::InvalidDoubleEntry);
    options.push_back({std::move(*id), std::move(*number), std::move(*name)});
  }
  return options;
}

bool has_closing_account_option(const std::vector<YearEndAccountOption>& options, const std::string& account_id) {
  return std::any_of(options.begin(), options.end(),
                     [&](const YearEndAccountOption& option) { return option.account_id == account_id; });
}

}  // namespace vt
