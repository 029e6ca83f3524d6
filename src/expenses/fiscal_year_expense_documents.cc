#include "expenses/fiscal_year_expense_documents.h"

#include <utility>

#include "fiscal_years/fiscal_year.h"
#include "shared/accounting_error.h"
#include "shared/encode.h"
#include "shared/text_rules.h"

namespace vt {

void to_json(nlohmann::ordered_json& j, const FiscalYearExpenseDocuments& documents) {
  j = nlohmann::ordered_json::object();
  j["fiscalYearId"] = documents.fiscal_year_id;
  j["startsOn"] = documents.starts_on;
  j["endsOn"] = documents.ends_on;
  j["status"] = documents.status;
  j["worklist"] = decode::Encoder<SupplierOpenItemWorklist>::write(documents.worklist);
  j["supplierCredits"] = decode::Encoder<std::vector<SupplierCreditRow>>::write(documents.supplier_credits);
  j["privateExpenses"] = nlohmann::ordered_json(documents.private_expenses);
  j["directExpenses"] = nlohmann::ordered_json(documents.direct_expenses);
  j["directExpenseSuppliers"] = nlohmann::ordered_json(documents.direct_expense_suppliers);
  j["cashBook"] = documents.cash_book;
}

Outcome<FiscalYearExpenseDocuments> read_fiscal_year_expense_documents(sql::Connection& db,
                                                                       const AccessContext& access,
                                                                       std::string_view fiscal_year_id,
                                                                       std::string_view today) {
  if (auto ok = check_accounting_permission(access, kPermissionRead); !ok) return std::unexpected(ok.error());
  const std::string year_id(trim_unicode_white_space(fiscal_year_id));
  if (year_id.empty()) return std::unexpected(AccountingError::CrossTenantReference);
  auto year = load_fiscal_year(db, access.tenant_id, year_id);
  if (!year) return std::unexpected(AccountingError::InvalidDoubleEntry);
  if (!*year || (*year)->tenant_id != access.tenant_id) return std::unexpected(AccountingError::CrossTenantReference);

  FiscalYearExpenseDocuments documents;
  documents.fiscal_year_id = (*year)->fiscal_year_id;
  documents.starts_on = (*year)->starts_on;
  documents.ends_on = (*year)->ends_on;
  documents.status = (*year)->status;

  SupplierOpenItemWorklistFilter every_status;
  every_status.statuses = std::vector<SupplierOpenItemStatus>{SupplierOpenItemStatus::Open, SupplierOpenItemStatus::Partial,
                                                              SupplierOpenItemStatus::Settled,
                                                              SupplierOpenItemStatus::Reversed};
  auto worklist = list_supplier_open_items(db, access.tenant_id, year_id, every_status, today);
  if (!worklist) {
    if (worklist.error().text == kStoredAmountTooLargeToSum) return std::unexpected(std::move(worklist.error()));
    return std::unexpected(AccountingError::InvalidDoubleEntry);
  }
  documents.worklist = std::move(*worklist);

  auto credits = list_supplier_credits(db, access, year_id);
  if (!credits) return std::unexpected(std::move(credits.error()));
  documents.supplier_credits = std::move(*credits);

  auto private_expenses = guarded_list_private_expenses(db, access, year_id);
  if (!private_expenses) return std::unexpected(std::move(private_expenses.error()));
  documents.private_expenses = std::move(*private_expenses);

  auto direct_expenses = guarded_list_direct_expenses(db, access, year_id);
  if (!direct_expenses) return std::unexpected(std::move(direct_expenses.error()));
  documents.direct_expenses = std::move(*direct_expenses);

  auto suppliers = guarded_list_direct_expense_suppliers(db, access, year_id);
  if (!suppliers) return std::unexpected(std::move(suppliers.error()));
  documents.direct_expense_suppliers = std::move(*suppliers);
  return documents;
}

}  // namespace vt
