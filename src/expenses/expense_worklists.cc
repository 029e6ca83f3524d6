#include "expenses/expense_worklists.h"

#include <utility>

namespace vt {

void to_json(nlohmann::ordered_json& j, const DirectExpenseWorklistRow& row) {
  j = nlohmann::ordered_json::object();
  j["documentId"] = row.document_id;
  j["description"] = row.description;
  j["documentDate"] = row.document_date;
  j["totalMinor"] = row.total_minor;
  j["status"] = row.status;
  j["archivedAt"] = row.archived_at ? nlohmann::ordered_json(*row.archived_at) : nlohmann::ordered_json();
}

std::expected<std::vector<DirectExpenseWorklistRow>, std::string> list_direct_expenses(sql::Connection& db,
                                                                                       const AccessContext& access,
                                                                                       std::string_view fiscal_year_id) {
  auto st = db.prepare(
      "SELECT document_id, COALESCE(NULLIF(description, ''), NULLIF(invoice_number, ''), 'Direkt bezahlt'), "
      "invoice_date, total_minor, document_status, archived_at FROM local_creditor_documents "
      "WHERE tenant_id = ?1 AND fiscal_year_id = ?2 AND document_type = 'direct_expense' "
      "AND document_status IN ('posted', 'reversed') ORDER BY invoice_date DESC, document_id DESC");
  if (!st) return std::unexpected(st.error().message);
  st->bind_all(access.tenant_id, fiscal_year_id);
  auto rows = sql::read_rows<DirectExpenseWorklistRow>(*st);
  if (!rows) return std::unexpected(rows.error().message);
  return std::move(*rows);
}

std::expected<std::vector<DirectExpenseWorklistRow>, AccountingError> guarded_list_direct_expenses(
    sql::Connection& db, const AccessContext& access, std::string_view fiscal_year_id) {
  if (auto ok = check_accounting_permission(access, kPermissionRead); !ok) return std::unexpected(ok.error());
  auto rows = list_direct_expenses(db, access, fiscal_year_id);
  if (!rows) return std::unexpected(AccountingError::InvalidDoubleEntry);
  return std::move(*rows);
}

}  // namespace vt
