#include "expenses/expense_worklists.h"

#include <utility>

#include "creditor_records/reimbursement_records.h"
#include "expenses/settlement_state.h"
#include "payments/open_item_worklist.h"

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

void to_json(nlohmann::ordered_json& j, const DirectExpenseSupplierRow& row) {
  j = nlohmann::ordered_json::object();
  j["documentId"] = row.document_id;
  j["supplierDisplayName"] =
      row.supplier_display_name ? nlohmann::ordered_json(*row.supplier_display_name) : nlohmann::ordered_json();
  j["reference"] = row.reference ? nlohmann::ordered_json(*row.reference) : nlohmann::ordered_json();
}

namespace {

struct PrivateExpenseListRow {
  std::string document_id;
  std::string reference;
  std::string document_date;
  std::int64_t total_minor = 0;
  std::optional<std::string> clearing_account_id;
  std::optional<std::string> archived_at;
  static constexpr auto columns() {
    using R = PrivateExpenseListRow;
    return sql::columns(&R::document_id, &R::reference, &R::document_date, &R::total_minor, &R::clearing_account_id,
                        &R::archived_at);
  }
};

// The second read and the outstanding amount of one listed expense.
Outcome<std::int64_t> outstanding_in_transaction(sql::Connection& db, std::string_view tenant_id,
                                                 std::string_view document_id) {
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Deferred);
  if (!tx) return std::unexpected(AccountingError::InvalidDoubleEntry);
  if (auto again = load_private_expense_document(db, tenant_id, document_id); !again)
    return std::unexpected(again.error());
  auto outstanding = compute_private_expense_outstanding(db, document_id, Failure::refused(kStoredAmountTooLargeToSum));
  if (!outstanding) return std::unexpected(outstanding.error());
  if (!tx->commit()) return std::unexpected(AccountingError::InvalidDoubleEntry);
  return *outstanding;
}

}  // namespace

void to_json(nlohmann::ordered_json& j, const PrivateExpenseWorklistRow& row) {
  j = nlohmann::ordered_json::object();
  j["documentId"] = row.document_id;
  j["reference"] = row.reference;
  j["documentDate"] = row.document_date;
  j["totalMinor"] = row.total_minor;
  j["outstandingMinor"] = row.outstanding_minor;
  j["clearingAccountId"] = row.clearing_account_id;
  j["archivedAt"] = row.archived_at ? nlohmann::ordered_json(*row.archived_at) : nlohmann::ordered_json();
}

Outcome<std::vector<PrivateExpenseWorklistRow>> list_private_expenses(sql::Connection& db, const AccessContext& access,
                                                                      std::string_view fiscal_year_id) {
  auto st = db.prepare(
      "SELECT document_id, invoice_number, invoice_date, total_minor, clearing_account_id, archived_at "
      "FROM local_creditor_documents WHERE tenant_id = ?1 AND fiscal_year_id = ?2 "
      "AND document_type = 'private_expense' AND document_status = 'posted' "
      "ORDER BY invoice_date DESC, document_id DESC");
  if (!st) return std::unexpected(AccountingError::InvalidDoubleEntry);
  st->bind_all(access.tenant_id, fiscal_year_id);
  std::vector<PrivateExpenseWorklistRow> rows;
  std::optional<Failure> failure;
  auto done = sql::for_each_row<PrivateExpenseListRow>(*st, [&](PrivateExpenseListRow row) {
    if (failure) return;
    auto outstanding = outstanding_in_transaction(db, access.tenant_id, row.document_id);
    if (!outstanding) {
      failure = outstanding.error();
    } else if (!row.clearing_account_id) {
      failure = AccountingError::InvalidDoubleEntry;
    } else {
      rows.push_back({std::move(row.document_id), std::move(row.reference), std::move(row.document_date),
                      row.total_minor, *outstanding, std::move(*row.clearing_account_id), std::move(row.archived_at)});
    }
  });
  if (failure) return std::unexpected(*failure);
  if (!done) return std::unexpected(AccountingError::InvalidDoubleEntry);
  return rows;
}

Outcome<std::vector<PrivateExpenseWorklistRow>> guarded_list_private_expenses(sql::Connection& db,
                                                                              const AccessContext& access,
                                                                              std::string_view fiscal_year_id) {
  if (auto ok = check_accounting_permission(access, kPermissionRead); !ok) return std::unexpected(ok.error());
  auto rows = list_private_expenses(db, access, fiscal_year_id);
  if (!rows && rows.error().text == kStoredAmountTooLargeToSum) return std::unexpected(std::move(rows.error()));
  if (!rows) return std::unexpected(AccountingError::InvalidDoubleEntry);
  return std::move(*rows);
}

Outcome<std::vector<DirectExpenseWorklistRow>> list_direct_expenses(sql::Connection& db, const AccessContext& access,
                                                                    std::string_view fiscal_year_id) {
  auto st = db.prepare(
      "SELECT d.document_id, COALESCE(NULLIF(d.description, ''), NULLIF(d.invoice_number, ''), 'Direkt bezahlt'), "
      "d.invoice_date, d.total_minor, d.document_status, d.archived_at FROM local_creditor_documents d WHERE d.tenant_id = ?1 AND d.fiscal_year_id = ?2 "
      "AND d.document_type = 'direct_expense' AND d.document_status IN ('posted', 'reversed') "
      "ORDER BY d.invoice_date DESC, d.document_id DESC");
  if (!st) return std::unexpected(Failure::store(st.error().message));
  st->bind_all(access.tenant_id, fiscal_year_id);
  auto rows = sql::read_rows<DirectExpenseWorklistRow>(*st);
  if (!rows) return std::unexpected(Failure::store(rows.error().message));
  return std::move(*rows);
}

Outcome<std::vector<DirectExpenseWorklistRow>> guarded_list_direct_expenses(sql::Connection& db,
                                                                            const AccessContext& access,
                                                                            std::string_view fiscal_year_id) {
  if (auto ok = check_accounting_permission(access, kPermissionRead); !ok) return std::unexpected(ok.error());
  auto rows = list_direct_expenses(db, access, fiscal_year_id);
  if (!rows) return std::unexpected(AccountingError::InvalidDoubleEntry);
  return std::move(*rows);
}

Outcome<std::vector<DirectExpenseSupplierRow>> guarded_list_direct_expense_suppliers(sql::Connection& db,
                                                                                    const AccessContext& access,
                                                                                    std::string_view fiscal_year_id) {
  if (auto ok = check_accounting_permission(access, kPermissionRead); !ok) return std::unexpected(ok.error());
  auto st = db.prepare(
      "SELECT d.document_id, COALESCE(NULLIF(d.supplier_display_name, ''), (SELECT c.display_name FROM local_contacts c "
      "WHERE c.tenant_id = d.tenant_id AND c.contact_id = d.supplier_id)), NULLIF(TRIM(d.invoice_number), '') "
      "FROM local_creditor_documents d WHERE d.tenant_id = ?1 AND d.fiscal_year_id = ?2 "
      "AND d.document_type = 'direct_expense' AND d.document_status IN ('posted', 'reversed') "
      "ORDER BY d.invoice_date DESC, d.document_id DESC");
  if (!st) return std::unexpected(AccountingError::InvalidDoubleEntry);
  st->bind_all(access.tenant_id, fiscal_year_id);
  auto rows = sql::read_rows<DirectExpenseSupplierRow>(*st);
  if (!rows) return std::unexpected(AccountingError::InvalidDoubleEntry);
  return std::move(*rows);
}

}  // namespace vt
