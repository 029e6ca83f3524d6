// The account questions that posting code asks before it books. Each is one
// read-only statement on the caller's connection (inside the caller's
// transaction when it holds one) and answers success, a value or one
// AccountingError kind; database failures map into that kind.
//
// Terms: an account is bookable when it is active and directly bookable; it
// carries role R in year F when an assignment of F names it with the
// account's own chart version and the role is active.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/local_account.h"
#include "shared/accounting_error.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

// The bookable account of the year's default row that carries `role_key` in
// the year; DefaultAccountWouldBecomeInvalid otherwise.
Outcome<std::string> find_fiscal_year_default_account(sql::Connection& db, std::string_view tenant_id,
                                                      std::string_view fiscal_year_id, std::string_view default_key,
                                                      std::string_view role_key);

// Bookable and carrying "bank"; DefaultAccountWouldBecomeInvalid otherwise.
Outcome<void> is_bank_role_account(sql::Connection& db, std::string_view tenant_id, std::string_view fiscal_year_id,
                                   std::string_view account_id);

// Bookable and carrying owner, shareholder or employee clearing.
Outcome<void> is_clearing_role_account(sql::Connection& db, std::string_view tenant_id, std::string_view fiscal_year_id,
                                       std::string_view account_id);

// A bookable account with a payment role. Under "cash_book" only an account
// whose single payment role is "cash" passes (UnsupportedAccountingOperation
// otherwise); under other methods any payment role passes
// (AccountingProfileConfigurationRequired otherwise, also on failure).
Outcome<void> payment_account_role_keys(sql::Connection& db, std::string_view tenant_id,
                                        std::string_view fiscal_year_id, std::string_view accounting_method,
                                        std::string_view account_id);

// A bookable revenue account; AccountNotDirectlyBookable otherwise.
Outcome<void> is_bookable_revenue_account(sql::Connection& db, std::string_view tenant_id, std::string_view account_id);

// The one bookable asset account carrying "accounts_receivable" in the year;
// none or several: AccountingProfileConfigurationRequired.
Outcome<std::string> find_receivable_account(sql::Connection& db, std::string_view tenant_id,
                                             std::string_view fiscal_year_id);

// An unknown id: AccountNotDirectlyBookable; another tenant's account:
// CrossTenantReference; not bookable: AccountNotDirectlyBookable.
Outcome<void> check_account_bookable(sql::Connection& db, std::string_view tenant_id, std::string_view account_id);

// The same test telling a store that cannot answer (kind Store, the engine's
// text) from a refused account (kind Accounting).
Outcome<void> test_account_bookable(sql::Connection& db, std::string_view tenant_id, std::string_view account_id);

// An account's number and name as stored.
struct AccountNumberAndName {
  std::string number;
  std::string name;
};

// test_account_bookable, reading in the same row the account's number and
// name: present when the account is bookable and both are stored as text.
Outcome<std::optional<AccountNumberAndName>> test_account_bookable_with_name(sql::Connection& db,
                                                                            std::string_view tenant_id,
                                                                            std::string_view account_id);

// check_account_bookable for each id in order; the first failure ends it.
Outcome<void> check_line_accounts_bookable(sql::Connection& db, std::string_view tenant_id,
                                           const std::vector<std::string>& account_ids);

// The same for coding lines (anything with an `account_id` text), in list order.
template <class Line>
  requires requires(const Line& line) { std::string(line.account_id); }
  Outcome<void> check_line_accounts_bookable(sql::Connection& db, std::string_view tenant_id,
                                             const std::vector<Line>& lines) {
    std::vector<std::string> ids;
    ids.reserve(lines.size());
    for (const Line& line : lines) ids.emplace_back(line.account_id);
    return check_line_accounts_bookable(db, tenant_id, ids);
  }

// Coding accounts for supplier invoices: bookable expense or asset accounts
// without a system role (assignment with a non-blank source) in the year,
// ordered by number as text. Error: the database text.
  Outcome<std::vector<LocalAccount>> list_supplier_invoice_coding_accounts(sql::Connection& db,
                                                                           std::string_view tenant_id,
                                                                           std::string_view fiscal_year_id);

  // The single-account form of the coding-account condition.
  Outcome<bool> is_supplier_invoice_coding_account(sql::Connection& db, std::string_view tenant_id,
                                                   std::string_view fiscal_year_id, std::string_view account_id);

}  // namespace vt
