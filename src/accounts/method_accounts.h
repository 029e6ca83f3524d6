// The accounts a new tenant's first year needs for the commands of its
// accounting method, given by the set-up so that the first booking finds
// them: the income/expense method tests every expense account for the role
// "expense", pays through the year's bank account and books private expenses
// against an account with a clearing role; the cash book records on the
// year's default cash account; the accrual and cash methods pay supplier
// invoices over the default bank and cash expenses over the default cash.
#pragma once

#include <string>
#include <string_view>

#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

// Inside the caller's transaction, for the year and the chart version:
// - income_expense: the role "expense" on every active, directly bookable
//   account of kind "expense"; the defaults accounts_payable ("2000"), cash
//   ("1000"), bank ("1020") and owner_clearing, each with its role;
// - cash_book: the default cash ("1000") with its role, and on the starter
//   chart (whose year's check asks for them) bank and owner_clearing;
// - accrual and cash: the defaults accounts_payable ("2000"), cash ("1000")
//   and bank ("1020"), and owner_clearing unless the tenant is a GmbH or an
//   AG; under cash also the role "expense" as under income_expense;
// - for a GmbH or an AG, on every method: the role shareholder_clearing on
//   "2210" when the year has that role on no account.
// The owner clearing account is the owner's private account "2850", else,
// for a sole proprietorship, a partnership or the starter chart, the equity
// account "2800".
// A default pair the year already has in part (its role on any account or
// its key) is left as it is, and so is a pair whose account the chart does
// not hold. Every assignment and default writes one configuration audit
// event with the actor "system" ("account_role_assigned", or the source
// followed by "_default_initialized"). A database failure is of kind Store.
Outcome<void> assign_method_accounts(sql::Connection& db, const std::string& tenant_id,
                                     const std::string& fiscal_year_id, const std::string& chart_version_id,
                                     std::string_view accounting_method, std::string_view organization_form,
                                     bool starter_chart, const std::string& source);

}  // namespace vt
