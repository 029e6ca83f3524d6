#include "phase6_cash_book/cash_book_order.h"

#include "phase6_cash_book/cash_book_lookups.h"

namespace vt {
namespace {

bool is_iso_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (i != 4 && i != 7 && (text[i] < '0' || text[i] > '9')) return false;
  return true;
}

}  // namespace

std::string cash_book_chf_text(std::int64_t minor) {
  // The magnitude as unsigned, so the smallest value has one too.
  const bool negative = minor < 0;
  const std::uint64_t magnitude =
      negative ? static_cast<std::uint64_t>(-(minor + 1)) + 1u : static_cast<std::uint64_t>(minor);
  const std::string francs = std::to_string(magnitude / 100u);
  const std::uint64_t rappen = magnitude % 100u;
  std::string grouped;
  for (std::size_t i = 0; i < francs.size(); ++i) {
    if (i > 0 && (francs.size() - i) % 3 == 0) grouped += "\u2019";
    grouped += francs[i];
  }
  std::string text = "CHF ";
  if (negative) text += "-";
  text += grouped;
  text += '.';
  text += static_cast<char>('0' + rappen / 10u);
  text += static_cast<char>('0' + rappen % 10u);
  return text;
}

std::string cash_book_date_text(std::string_view iso_date) {
  if (!is_iso_date(iso_date)) return std::string(iso_date);
  std::string text;
  text.append(iso_date.substr(8, 2)).append(".").append(iso_date.substr(5, 2)).append(".").append(iso_date.substr(0, 4));
  return text;
}

CashBookResult<void> check_cash_expense_category(sql::Connection& db, const AccessContext& access,
                                                 const AccountingMethodContext& method,
                                                 std::string_view category_account_id) {
  auto unsuitable = cash_book_integer(
      db,
      "SELECT EXISTS(SELECT 1 FROM local_accounting_accounts WHERE tenant_id=?1 AND id=?3 AND kind='revenue') OR "
      "EXISTS(SELECT 1 FROM local_tenant_fiscal_year_account_defaults WHERE tenant_id=?1 AND fiscal_year_id=?2 AND "
      "default_key='cash' AND account_id=?3) OR EXISTS(SELECT 1 FROM account_role_assignments assignment JOIN "
      "account_roles role ON role.role_id=assignment.role_id WHERE assignment.tenant_id=?1 AND "
      "assignment.fiscal_year_id=?2 AND assignment.account_id=?3 AND role.role_key='cash')",
      access.tenant_id, method.fiscal_year_id, category_account_id);
  if (!unsuitable) return std::unexpected(unsuitable.error());
  if (*unsuitable != 0) return std::unexpected(CashBookError::refused(kCashExpenseCategoryText));
  return {};
}

}  // namespace vt
