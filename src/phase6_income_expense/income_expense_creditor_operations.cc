#include "phase6_income_expense/income_expense_creditor_operations.h"

#include <utility>
#include <vector>

#include "phase6_income_expense/income_expense_cases.h"
#include "phase6_income_expense/income_expense_recording.h"

namespace vt {
namespace {

constexpr AccountingError kStore = AccountingError::InvalidDoubleEntry;

MethodOutcome<void> open_adapter(const AccessContext& access, const AccountingMethodContext& method) {
  if (auto allowed = check_accounting_permission(access, kPermissionBook); !allowed)
    return std::unexpected(allowed.error());
  if (!names_income_expense_method(method)) return std::unexpected(AccountingError::UnsupportedAccountingOperation);
  if (method.tenant_id != access.tenant_id) return std::unexpected(AccountingError::CrossTenantReference);
  return {};
}

// The first row's text column 0: nothing without a row; a failure, or a
// column that is not text, is InvalidDoubleEntry.
MethodOutcome<std::optional<std::string>> first_record_id(sql::Result<sql::Statement> st) {
  if (!st) return std::unexpected(kStore);
  auto has = st->step();
  if (!has) return std::unexpected(kStore);
  if (!*has) return std::optional<std::string>{};
  if (st->column_type(0) != SQLITE_TEXT) return std::unexpected(kStore);
  return std::optional<std::string>{st->text(0)};
}

Outcome<std::optional<std::string>> find_latest_record(sql::Connection& db, std::string_view case_condition,
                                                       std::string_view tenant_id, std::string_view fiscal_year_id,
                                                       std::string_view document_id) {
  const std::string sql =
      "SELECT record_id FROM local_income_expense_method_records WHERE tenant_id = ?1 AND fiscal_year_id = ?2 "
      "AND source_record_id = ?3 AND reversal_of_record_id IS NULL AND " +
      std::string(case_condition) + " ORDER BY occurred_on DESC, created_at DESC, record_id DESC LIMIT 1";
  auto st = db.prepare(sql);
  if (!st) return std::unexpected(st.error());
  st->bind_all(tenant_id, fiscal_year_id, document_id);
  auto has = st->step();
  if (!has) return std::unexpected(has.error());
  if (!*has) return std::optional<std::string>{};
  auto id = sql::text_column(*st, 0);
  if (!id) return std::unexpected(id.error());
  return std::optional<std::string>{std::move(*id)};
}

}  // namespace

MethodOutcome<IncomeExpenseMethodRecord> submit_income_expense_supplier_payment(sql::Connection& db,
                                                                                 const AccessContext& access,
                                                                                 const AccountingMethodContext& method,
                                                                                 std::string_view payment_id) {
  if (auto opened = open_adapter(access, method); !opened) return std::unexpected(opened.error());
  auto st = db.prepare(
      "SELECT record.record_id FROM local_payment_allocations AS allocation "
      "JOIN local_supplier_open_items AS item ON item.open_item_id = allocation.open_item_id "
      "AND item.tenant_id = allocation.tenant_id "
      "JOIN local_income_expense_method_records AS record ON record.tenant_id = item.tenant_id "
      "AND record.fiscal_year_id = item.fiscal_year_id AND record.reference_case_id = 'IE-02' "
      "AND record.record_kind = 'administrative_open_item' AND record.source_record_id = item.document_id "
      "AND record.reversal_of_record_id IS NULL "
      "WHERE allocation.tenant_id = ?1 AND allocation.payment_id = ?2 AND allocation.voided_at IS NULL");
  if (st) st->bind_all(access.tenant_id, payment_id);
  auto found = first_record_id(std::move(st));
  if (!found) return std::unexpected(found.error());
  if (!*found) return std::unexpected(AccountingError::CrossTenantReference);
  return record_income_expense_case(db, access, method, Ie03PartialPayment{std::move(**found), std::string(payment_id)});
}

MethodOutcome<IncomeExpenseMethodRecord> submit_income_expense_batch_payment(sql::Connection& db,
                                                                              const AccessContext& access,
                                                                              const AccountingMethodContext& method,
                                                                              std::string_view payment_id) {
  if (auto opened = open_adapter(access, method); !opened) return std::unexpected(opened.error());
  auto st = db.prepare(
      "SELECT item.document_id, allocation.amount_minor FROM local_payment_allocations AS allocation "
      "JOIN local_supplier_open_items AS item ON item.tenant_id = allocation.tenant_id "
      "AND item.open_item_id = allocation.open_item_id "
      "WHERE allocation.tenant_id = ?1 AND allocation.payment_id = ?2 AND allocation.voided_at IS NULL "
      "ORDER BY item.document_id, allocation.payment_allocation_id");
  if (!st) return std::unexpected(kStore);
  st->bind_all(access.tenant_id, payment_id);
  Ie04BatchPayment batch{std::string(payment_id), {}};
  for (;;) {
    auto has = st->step();
    if (!has) return std::unexpected(kStore);
    if (!*has) break;
    if (st->column_type(0) != SQLITE_TEXT || st->column_type(1) != SQLITE_INTEGER) return std::unexpected(kStore);
    batch.allocations.push_back({st->text(0), st->int64(1)});
  }
  if (batch.allocations.empty()) return std::unexpected(AccountingError::CrossTenantReference);
  return record_income_expense_case(db, access, method, batch);
}

MethodOutcome<IncomeExpenseMethodRecord> submit_income_expense_batch_reimbursement(
    sql::Connection& db, const AccessContext& access, const AccountingMethodContext& method,
    std::string_view reimbursement_payment_id) {
  if (auto opened = open_adapter(access, method); !opened) return std::unexpected(opened.error());
  auto st = db.prepare(
      "SELECT record.record_id FROM local_reimbursement_allocations AS allocation "
      "JOIN local_income_expense_method_records AS record ON record.tenant_id = allocation.tenant_id "
      "AND record.fiscal_year_id = ?2 AND record.reference_case_id = 'IE-07' "
      "AND record.record_kind = 'private_expense_flow' "
      "AND record.source_record_id = allocation.private_expense_document_id "
      "AND record.reversal_of_record_id IS NULL "
      "WHERE allocation.tenant_id = ?1 AND allocation.reimbursement_payment_id = ?3 AND allocation.voided_at IS NULL "
      "ORDER BY allocation.reimbursement_allocation_id LIMIT 1");
  if (st) st->bind_all(access.tenant_id, method.fiscal_year_id, reimbursement_payment_id);
  auto found = first_record_id(std::move(st));
  if (!found) return std::unexpected(found.error());
  if (!*found) return std::unexpected(AccountingError::CrossTenantReference);
  return record_income_expense_case(db, access, method,
                                    Ie08PrivateExpenseSettlement{std::move(**found), std::string(reimbursement_payment_id)});
}

Outcome<std::optional<std::string>> find_open_income_expense_expense_record(sql::Connection& db,
                                                                            std::string_view tenant_id,
                                                                            std::string_view fiscal_year_id,
                                                                            std::string_view document_id) {
  return find_latest_record(db, "reference_case_id IN ('IE-01','IE-03')", tenant_id, fiscal_year_id, document_id);
}

Outcome<std::optional<std::string>> find_open_income_expense_private_expense_record(sql::Connection& db,
                                                                                    std::string_view tenant_id,
                                                                                    std::string_view fiscal_year_id,
                                                                                    std::string_view document_id) {
  return find_latest_record(db, "reference_case_id = 'IE-07'", tenant_id, fiscal_year_id, document_id);
}

}  // namespace vt
