// The expense documents of one fiscal year of the tenant, for reading only:
// what the expense page lists of a year that is no longer the open active
// one (a closed year chosen in the year switch). The writers' guards stay
// as they are; this read asks for the read permission and a year of the
// signed-in user's tenant, and writes nothing.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "authorization/access.h"
#include "expenses/expense_worklists.h"
#include "payments/open_item_worklist.h"
#include "payments/supplier_credits.h"
#include "shared/decode.h"
#include "shared/failure.h"

namespace vt {

struct LocalFiscalYearExpenseDocumentsCommand {
  std::string fiscal_year_id;
  static constexpr auto decoding() {
    return decode::record<LocalFiscalYearExpenseDocumentsCommand>(
        "LocalFiscalYearExpenseDocumentsCommand", decode::UnknownKeys::Reject,
        decode::field("fiscalYearId", &LocalFiscalYearExpenseDocumentsCommand::fiscal_year_id));
  }
};

struct FiscalYearExpenseDocuments {
  std::string fiscal_year_id;
  std::string starts_on;
  std::string ends_on;
  std::string status;
  // The year's supplier invoices in every status, reversed ones included.
  SupplierOpenItemWorklist worklist;
  std::vector<SupplierCreditRow> supplier_credits;
  std::vector<PrivateExpenseWorklistRow> private_expenses;
  std::vector<DirectExpenseWorklistRow> direct_expenses;
  std::vector<DirectExpenseSupplierRow> direct_expense_suppliers;
  // The year's cash-book movement view as written, or null when the year is
  // not on the cash book; the cash book stands above this module and fills
  // it in.
  nlohmann::ordered_json cash_book = nullptr;
};
// {fiscalYearId, startsOn, endsOn, status, worklist, supplierCredits,
//  privateExpenses, directExpenses, directExpenseSuppliers, cashBook}; the
// lists keep the keys of their own commands.
void to_json(nlohmann::ordered_json& j, const FiscalYearExpenseDocuments& documents);

// The read permission first; a year id that is blank, unknown or of another
// tenant is CrossTenantReference; a list that cannot be read fails the whole
// answer as its own command would.
Outcome<FiscalYearExpenseDocuments> read_fiscal_year_expense_documents(sql::Connection& db,
                                                                       const AccessContext& access,
                                                                       std::string_view fiscal_year_id,
                                                                       std::string_view today);

}  // namespace vt
