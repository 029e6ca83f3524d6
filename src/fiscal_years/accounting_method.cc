#include "fiscal_years/accounting_method.h"

#include <array>

#include "shared/accounting_error.h"

namespace vt {

Outcome<void> validate_accounting_method(std::string_view method) {
  static constexpr std::array<std::string_view, 4> kMethods = {"accrual", "cash", "income_expense", "cash_book"};
  for (auto known : kMethods) {
    if (method == known) return {};
  }
  return std::unexpected(std::string(kAccountingMethodNotSupportedText));
}

std::optional<std::string> StoredAccountingMethod::text() const {
  if (kind != Kind::Method) return std::nullopt;
  return method;
}

Outcome<StoredAccountingMethod> read_fiscal_year_accounting_method(sql::Connection& db, std::string_view tenant_id,
                                                                   std::string_view fiscal_year_id) {
  auto st = db.prepare(
      "SELECT accounting_method FROM local_accounting_profiles "
      "WHERE tenant_id = ?1 AND fiscal_year_id = ?2 AND profile_version = 1");
  if (!st) return std::unexpected(st.error());
  st->bind_all(tenant_id, fiscal_year_id);
  auto row = st->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return StoredAccountingMethod::no_row();
  auto method = sql::nullable_text_column(*st, 0);
  if (!method) return std::unexpected(method.error());
  if (!*method) return StoredAccountingMethod::not_set();
  return StoredAccountingMethod::of(**method);
}

Outcome<std::optional<std::string>> load_fiscal_year_accounting_method(sql::Connection& db, std::string_view tenant_id,
                                                                       std::string_view fiscal_year_id) {
  auto stored = read_fiscal_year_accounting_method(db, tenant_id, fiscal_year_id);
  if (!stored) return std::unexpected(std::move(stored.error()));
  if (stored->kind == StoredAccountingMethod::Kind::NoRow) {
    return std::unexpected(sql::no_rows_error());
  }
  return stored->text();
}

}  // namespace vt
