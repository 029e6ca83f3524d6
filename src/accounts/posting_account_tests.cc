#include "accounts/posting_account_tests.h"

namespace vt {
namespace {

// "account" is bookable and carries one of the roles listed in ?3.. ; the
// role test needs the assignment under the account's own chart version.
constexpr const char* kCarriesRole =
    "EXISTS(SELECT 1 FROM account_role_assignments assignment JOIN account_roles role ON "
    "role.role_id = assignment.role_id WHERE assignment.tenant_id = account.tenant_id AND "
    "assignment.fiscal_year_id = ?2 AND assignment.account_id = account.id AND "
    "assignment.chart_version_id = account.chart_version_id AND role.is_active = 1 AND role.role_key IN ";

std::string exists_bookable_with_roles(std::string_view roles) {
  return std::string("SELECT EXISTS(SELECT 1 FROM local_accounting_accounts account WHERE account.tenant_id = ?1 "
                     "AND account.id = ?3 AND account.is_active = 1 AND account.is_directly_bookable = 1 AND ") +
         kCarriesRole + std::string(roles) + "))";
}

Outcome<void> exists_or(sql::Connection& db, const std::string& sql, std::string_view tenant_id,
                        std::string_view fiscal_year_id, std::string_view account_id, AccountingError kind) {
  auto found = sql::query_int64(db, sql, tenant_id, fiscal_year_id, account_id);
  if (!found || *found == 0) return std::unexpected(kind);
  return {};
}

constexpr const char* kCodingCondition =
    "account.tenant_id = ?1 AND account.kind IN ('expense', 'asset') AND account.is_active = 1 AND "
    "account.is_directly_bookable = 1 AND NOT EXISTS(SELECT 1 FROM account_role_assignments assignment JOIN "
    "account_roles role ON role.role_id = assignment.role_id WHERE assignment.tenant_id = account.tenant_id AND "
    "assignment.fiscal_year_id = ?2 AND assignment.chart_version_id = account.chart_version_id AND "
    "assignment.account_id = account.id AND role.is_active = 1 AND role.role_key IN ('cash', 'bank', "
    "'accounts_payable', 'accounts_receivable', 'owner_clearing', 'shareholder_clearing', 'employee_clearing', "
    "'private_equity', 'payment_provider_clearing', 'credit_card_clearing', 'input_tax', 'output_tax', 'revenue') "
    "AND TRIM(assignment.source) != '')";

}  // namespace

Outcome<std::string> find_fiscal_year_default_account(sql::Connection& db, std::string_view tenant_id,
                                                      std::string_view fiscal_year_id, std::string_view default_key,
                                                      std::string_view role_key) {
  auto id = sql::query_optional_text(
      db,
      "SELECT account.id FROM local_tenant_fiscal_year_account_defaults d JOIN local_accounting_accounts account "
      "ON account.tenant_id = d.tenant_id AND account.id = d.account_id WHERE d.tenant_id = ?1 AND "
      "d.fiscal_year_id = ?2 AND d.default_key = ?3 AND account.is_active = 1 AND account.is_directly_bookable = 1 "
      "AND EXISTS(SELECT 1 FROM account_role_assignments assignment JOIN account_roles role ON role.role_id = "
      "assignment.role_id WHERE assignment.tenant_id = account.tenant_id AND assignment.fiscal_year_id = ?2 AND "
      "assignment.account_id = account.id AND assignment.chart_version_id = account.chart_version_id AND "
      "role.is_active = 1 AND role.role_key = ?4) LIMIT 1",
      tenant_id, fiscal_year_id, default_key, role_key);
  if (!id || !*id) return std::unexpected(AccountingError::DefaultAccountWouldBecomeInvalid);
  return **id;
}

Outcome<void> is_bank_role_account(sql::Connection& db, std::string_view tenant_id, std::string_view fiscal_year_id,
                                   std::string_view account_id) {
  return exists_or(db, exists_bookable_with_roles("('bank')"), tenant_id, fiscal_year_id, account_id,
                   AccountingError::DefaultAccountWouldBecomeInvalid);
}

Outcome<void> is_clearing_role_account(sql::Connection& db, std::string_view tenant_id, std::string_view fiscal_year_id,
                                       std::string_view account_id) {
  return exists_or(db,
                   exists_bookable_with_roles("('owner_clearing', 'shareholder_clearing', 'employee_clearing')"),
                   tenant_id, fiscal_year_id, account_id, AccountingError::DefaultAccountWouldBecomeInvalid);
}

Outcome<void> payment_account_role_keys(sql::Connection& db, std::string_view tenant_id,
                                        std::string_view fiscal_year_id, std::string_view accounting_method,
                                        std::string_view account_id) {
  constexpr auto kFailure = AccountingError::AccountingProfileConfigurationRequired;
  auto st = db.prepare(
      "SELECT role.role_key FROM local_accounting_accounts account JOIN account_role_assignments assignment ON "
      "assignment.tenant_id = account.tenant_id AND assignment.account_id = account.id AND "
      "assignment.chart_version_id = account.chart_version_id JOIN account_roles role ON role.role_id = "
      "assignment.role_id WHERE account.tenant_id = ?1 AND assignment.fiscal_year_id = ?2 AND account.id = ?3 AND "
      "account.is_active = 1 AND account.is_directly_bookable = 1 AND role.is_active = 1 AND role.role_key IN "
      "('bank', 'cash', 'owner_clearing', 'shareholder_clearing', 'employee_clearing') ORDER BY role.role_key ASC");
  if (!st) return std::unexpected(kFailure);
  st->bind_all(tenant_id, fiscal_year_id, account_id);
  auto read = sql::read_column<std::string>(*st);
  if (!read) return std::unexpected(kFailure);
  const std::vector<std::string>& keys = *read;
  if (accounting_method == "cash_book") {
    if (keys.size() == 1 && keys.front() == "cash") return {};
    return std::unexpected(AccountingError::UnsupportedAccountingOperation);
  }
  if (keys.empty()) return std::unexpected(kFailure);
  return {};
}

Outcome<void> is_bookable_revenue_account(sql::Connection& db, std::string_view tenant_id,
                                          std::string_view account_id) {
  auto found = sql::query_int64(db,
                                "SELECT EXISTS(SELECT 1 FROM local_accounting_accounts WHERE tenant_id = ?1 AND "
                                "id = ?2 AND kind = 'revenue' AND is_active = 1 AND is_directly_bookable = 1)",
                                tenant_id, account_id);
  if (!found || *found == 0) return std::unexpected(AccountingError::AccountNotDirectlyBookable);
  return {};
}

Outcome<std::string> find_receivable_account(sql::Connection& db, std::string_view tenant_id,
                                             std::string_view fiscal_year_id) {
  constexpr auto kFailure = AccountingError::AccountingProfileConfigurationRequired;
  auto st = db.prepare(std::string("SELECT account.id FROM local_accounting_accounts account WHERE "
                                   "account.tenant_id = ?1 AND account.kind = 'asset' AND account.is_active = 1 AND "
                                   "account.is_directly_bookable = 1 AND ") +
                       kCarriesRole + "('accounts_receivable')) ORDER BY account.id");
  if (!st) return std::unexpected(kFailure);
  st->bind_all(tenant_id, fiscal_year_id);
  auto ids = sql::read_column<std::string>(*st);
  if (!ids || ids->size() != 1) return std::unexpected(kFailure);
  return std::move(ids->front());
}

namespace {

Outcome<void> test_with(sql::Statement& st, std::string_view tenant_id, std::string_view account_id) {
  constexpr auto kFailure = AccountingError::AccountNotDirectlyBookable;
  if (auto reset = st.reset(); !reset) return std::unexpected(std::move(reset.error()));
  st.bind_all(account_id);
  auto has = st.step();
  if (!has) return std::unexpected(std::move(has.error()));
  if (!*has) return std::unexpected(kFailure);
  struct Row {
    std::string tenant_id;
    std::optional<std::int64_t> is_active;
    std::optional<std::int64_t> is_directly_bookable;
    static constexpr auto columns() {
      return sql::columns(&Row::tenant_id, &Row::is_active, &Row::is_directly_bookable);
    }
  };
  auto row = sql::read_row<Row>(st);
  if (!row) return std::unexpected(std::move(row.error()));
  if (row->tenant_id != tenant_id) return std::unexpected(AccountingError::CrossTenantReference);
  if (row->is_active != 1 || row->is_directly_bookable != 1) return std::unexpected(kFailure);
  return {};
}

// The chart's own answer folds a store that cannot answer into "not bookable".
Outcome<void> check_with(sql::Statement& st, std::string_view tenant_id, std::string_view account_id) {
  auto tested = test_with(st, tenant_id, account_id);
  if (tested) return {};
  if (tested.error().accounting) return std::unexpected(std::move(tested.error()));
  return std::unexpected(AccountingError::AccountNotDirectlyBookable);
}

constexpr const char* kBookableRow =
    "SELECT tenant_id, is_active, is_directly_bookable FROM local_accounting_accounts WHERE id = ?1";
// The same row with the number and the name after the tested columns.
constexpr const char* kBookableNamedRow =
    "SELECT tenant_id, is_active, is_directly_bookable, number, name FROM local_accounting_accounts WHERE id = ?1";

}  // namespace

Outcome<void> test_account_bookable(sql::Connection& db, std::string_view tenant_id, std::string_view account_id) {
  auto st = db.prepare(kBookableRow);
  if (!st) return std::unexpected(std::move(st.error()));
  return test_with(*st, tenant_id, account_id);
}

Outcome<std::optional<AccountNumberAndName>> test_account_bookable_with_name(sql::Connection& db,
                                                                            std::string_view tenant_id,
                                                                            std::string_view account_id) {
  auto st = db.prepare(kBookableNamedRow);
  if (!st) return std::unexpected(std::move(st.error()));
  if (auto tested = test_with(*st, tenant_id, account_id); !tested) return std::unexpected(std::move(tested.error()));
  // The test left the statement on the account's row.
  if (st->column_type(3) != SQLITE_TEXT || st->column_type(4) != SQLITE_TEXT)
    return std::optional<AccountNumberAndName>{};
  return std::optional<AccountNumberAndName>{AccountNumberAndName{st->text(3), st->text(4)}};
}

Outcome<void> check_account_bookable(sql::Connection& db, std::string_view tenant_id, std::string_view account_id) {
  auto st = db.prepare(kBookableRow);
  if (!st) return std::unexpected(AccountingError::AccountNotDirectlyBookable);
  return check_with(*st, tenant_id, account_id);
}

Outcome<void> check_line_accounts_bookable(sql::Connection& db, std::string_view tenant_id,
                                           const std::vector<std::string>& account_ids) {
  if (account_ids.empty()) return {};
  auto st = db.prepare(kBookableRow);
  if (!st) return std::unexpected(AccountingError::AccountNotDirectlyBookable);
  for (const auto& id : account_ids) {
    if (auto r = check_with(*st, tenant_id, id); !r) return r;
  }
  return {};
}

Outcome<std::vector<LocalAccount>> list_supplier_invoice_coding_accounts(sql::Connection& db,
                                                                         std::string_view tenant_id,
                                                                         std::string_view fiscal_year_id) {
  auto st = db.prepare(std::string("SELECT account.id, account.chart_version_id, account.number, account.name, "
                                   "account.kind, account.is_active, account.is_directly_bookable, "
                                   "account.is_standard FROM local_accounting_accounts account WHERE ") +
                       kCodingCondition + " ORDER BY account.number");
  if (!st) return std::unexpected(st.error());
  st->bind_all(tenant_id, fiscal_year_id);
  auto accounts = read_local_accounts(*st);
  if (!accounts) return std::unexpected(accounts.error());
  return std::move(*accounts);
}

Outcome<bool> is_supplier_invoice_coding_account(sql::Connection& db, std::string_view tenant_id,
                                                 std::string_view fiscal_year_id, std::string_view account_id) {
  auto found = sql::query_int64(db,
                                std::string("SELECT EXISTS(SELECT 1 FROM local_accounting_accounts account WHERE ") +
                                    kCodingCondition + " AND account.id = ?3)",
                                tenant_id, fiscal_year_id, account_id);
  if (!found) return std::unexpected(AccountingError::AccountNotDirectlyBookable);
  return *found != 0;
}

}  // namespace vt
