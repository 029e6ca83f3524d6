// The expense lists of the active fiscal year.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "authorization/access.h"
#include "shared/accounting_error.h"
#include "shared/sqlite.h"
#include "shared/failure.h"

namespace vt {

// One posted private expense with what is still owed on it.
struct PrivateExpenseWorklistRow {
  std::string document_id;
  std::string reference;
  std::string document_date;
  std::int64_t total_minor = 0;
  std::int64_t outstanding_minor = 0;
  std::string clearing_account_id;
  std::optional<std::string> archived_at;
};
// {documentId, reference, documentDate, totalMinor, outstandingMinor,
//  clearingAccountId, archivedAt}
void to_json(nlohmann::ordered_json& j, const PrivateExpenseWorklistRow& row);

// The year's posted private expenses, newest date first, then by id
// descending, each read again and given its outstanding amount in a short
// transaction of its own. One expense without a clearing account, or any
// failure, fails the whole list.
Outcome<std::vector<PrivateExpenseWorklistRow>> list_private_expenses(sql::Connection& db, const AccessContext& access,
                                                                      std::string_view fiscal_year_id);
// "read", then the list; a failed list is InvalidDoubleEntry.
Outcome<std::vector<PrivateExpenseWorklistRow>> guarded_list_private_expenses(sql::Connection& db,
                                                                              const AccessContext& access,
                                                                              std::string_view fiscal_year_id);

// One booked or reversed direct expense.
struct DirectExpenseWorklistRow {
  std::string document_id;
  std::string description;  // the description, else the reference, else "Direkt bezahlt"
  std::string document_date;
  std::int64_t total_minor = 0;
  std::string status;  // "posted" or "reversed"
  std::optional<std::string> archived_at;
  static constexpr auto columns() {
    using R = DirectExpenseWorklistRow;
    return sql::columns(&R::document_id, &R::description, &R::document_date, &R::total_minor, &R::status,
                        &R::archived_at);
  }
};
// {documentId, description, documentDate, totalMinor, status, archivedAt}
void to_json(nlohmann::ordered_json& j, const DirectExpenseWorklistRow& row);

// The year's posted and reversed direct expenses, newest date first, then
// by id descending; any failure fails the whole list.
Outcome<std::vector<DirectExpenseWorklistRow>> list_direct_expenses(sql::Connection& db, const AccessContext& access,
                                                                    std::string_view fiscal_year_id);
// "read", then the list; a failed list is InvalidDoubleEntry.
Outcome<std::vector<DirectExpenseWorklistRow>> guarded_list_direct_expenses(sql::Connection& db,
                                                                            const AccessContext& access,
                                                                            std::string_view fiscal_year_id);

// Who a booked or reversed direct expense was paid to and under which
// reference: what the direct expense list leaves out, for the expense list's
// supplier and reference columns (cash-book expenses included).
struct DirectExpenseSupplierRow {
  std::string document_id;
  std::optional<std::string> supplier_display_name;  // the name kept on the document, else the contact's
  std::optional<std::string> reference;              // the receipt or invoice number; null when blank
  static constexpr auto columns() {
    using R = DirectExpenseSupplierRow;
    return sql::columns(&R::document_id, &R::supplier_display_name, &R::reference);
  }
};
// {documentId, supplierDisplayName, reference}
void to_json(nlohmann::ordered_json& j, const DirectExpenseSupplierRow& row);

// The suppliers and references of the year's posted and reversed direct
// expenses, in the direct expense list's order; "read" first, a failed list
// is InvalidDoubleEntry.
Outcome<std::vector<DirectExpenseSupplierRow>> guarded_list_direct_expense_suppliers(sql::Connection& db,
                                                                                    const AccessContext& access,
                                                                                    std::string_view fiscal_year_id);

}  // namespace vt
