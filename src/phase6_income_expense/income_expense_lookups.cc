#include "phase6_income_expense/income_expense_lookups.h"

#include <utility>

#include "accounts/posting_account_tests.h"
#include "shared/money.h"

namespace vt {

namespace {

constexpr AccountingError kStore = AccountingError::InvalidDoubleEntry;

// A single-value sum of a statement binding `args`; failure InvalidDoubleEntry.
template <class... A>
MethodOutcome<std::int64_t> sum_of(sql::Connection& db, std::string_view sql, A&&... args) {
  auto st = db.prepare(sql);
  if (!st) return std::unexpected(kStore);
  st->bind_all(std::forward<A>(args)...);
  auto has = st->step();
  if (!has || !*has) return std::unexpected(kStore);
  auto value = sql::integer_column(*st, 0);
  if (!value) return std::unexpected(kStore);
  return *value;
}

template <class... A>
MethodOutcome<bool> exists(sql::Connection& db, std::string_view sql, A&&... args) {
  auto value = sum_of(db, sql, std::forward<A>(args)...);
  if (!value) return std::unexpected(value.error());
  return *value != 0;
}

// The document's lines: exactly one, whose amount passes `amount_ok`, on an
// expense category account.
template <class AmountOk>
MethodOutcome<std::string> load_single_line_account(sql::Connection& db, const AccessContext& access,
                                                    const AccountingMethodContext& method, std::string_view document_id,
                                                    AmountOk amount_ok) {
  auto st = db.prepare(
      "SELECT account_id,amount_minor FROM local_creditor_document_lines WHERE tenant_id=?1 AND document_id=?2 "
      "ORDER BY line_index");
  if (!st) return std::unexpected(kStore);
  st->bind_all(access.tenant_id, document_id);
  std::optional<std::string> account;
  std::size_t lines = 0;
  while (true) {
    auto has = st->step();
    if (!has) return std::unexpected(kStore);
    if (!*has) break;
    if (++lines > 1) return std::unexpected(kStore);
    auto account_id = sql::text_column(*st, 0);
    auto amount = sql::integer_column(*st, 1);
    if (!account_id || !amount || !amount_ok(*amount)) return std::unexpected(kStore);
    account = std::move(*account_id);
  }
  if (!account) return std::unexpected(kStore);
  if (auto category = check_expense_category_account(db, access, method, *account); !category)
    return std::unexpected(category.error());
  return std::move(*account);
}

}  // namespace

MethodOutcome<IncomeExpensePaymentRow> load_income_expense_payment(sql::Connection& db, std::string_view tenant_id,
                                                                   std::string_view payment_id) {
  auto st = db.prepare(
      "SELECT fiscal_year_id,payment_date,amount_minor,payment_account_id,supplier_contact_id,posting_status,"
      "direction,external_source_id FROM local_payments WHERE tenant_id=?1 AND payment_id=?2 AND currency='CHF' "
      "AND TRIM(source)!=''");
  if (!st) return std::unexpected(kStore);
  st->bind_all(tenant_id, payment_id);
  auto has = st->step();
  if (!has) return std::unexpected(kStore);
  if (!*has) return std::unexpected(AccountingError::CrossTenantReference);
  IncomeExpensePaymentRow row;
  auto year = sql::text_column(*st, 0);
  auto date = sql::text_column(*st, 1);
  auto amount = sql::integer_column(*st, 2);
  auto account = sql::text_column(*st, 3);
  auto supplier = sql::text_column(*st, 4);
  auto status = sql::text_column(*st, 5);
  auto direction = sql::text_column(*st, 6);
  auto external = sql::nullable_text_column(*st, 7);
  if (!year || !date || !amount || !account || !supplier || !status || !direction || !external)
    return std::unexpected(kStore);
  return IncomeExpensePaymentRow{std::move(*year),      std::move(*date),     *amount,
                                 std::move(*account),   std::move(*supplier), std::move(*status),
                                 std::move(*direction), std::move(*external)};
}

MethodOutcome<IncomeExpenseCreditorDocument> load_income_expense_creditor_document(sql::Connection& db,
                                                                                   std::string_view tenant_id,
                                                                                   std::string_view document_id) {
  auto st = db.prepare(
      "SELECT fiscal_year_id,supplier_id,invoice_date,total_minor,document_status,document_type,clearing_account_id "
      "FROM local_creditor_documents WHERE tenant_id=?1 AND document_id=?2");
  if (!st) return std::unexpected(kStore);
  st->bind_all(tenant_id, document_id);
  auto has = st->step();
  if (!has) return std::unexpected(kStore);
  if (!*has) return std::unexpected(AccountingError::CrossTenantReference);
  auto year = sql::text_column(*st, 0);
  auto supplier = sql::nullable_text_column(*st, 1);
  auto date = sql::text_column(*st, 2);
  auto total = sql::integer_column(*st, 3);
  auto status = sql::text_column(*st, 4);
  auto type = sql::text_column(*st, 5);
  auto clearing = sql::nullable_text_column(*st, 6);
  if (!year || !supplier || !date || !total || !status || !type || !clearing) return std::unexpected(kStore);
  return IncomeExpenseCreditorDocument{std::move(*year),   supplier->value_or(""), std::move(*date),    *total,
                                       std::move(*status), std::move(*type),       std::move(*clearing)};
}

MethodOutcome<std::string> find_private_expense_flow_record(sql::Connection& db, std::string_view tenant_id,
                                                            std::string_view fiscal_year_id,
                                                            std::string_view document_id) {
  auto st = db.prepare(
      "SELECT record_id FROM local_income_expense_method_records WHERE tenant_id=?1 AND fiscal_year_id=?2 AND "
      "reference_case_id='IE-07' AND record_kind='private_expense_flow' AND source_record_id=?3 AND "
      "reversal_of_record_id IS NULL");
  if (!st) return std::unexpected(kStore);
  st->bind_all(tenant_id, fiscal_year_id, document_id);
  auto has = st->step();
  if (!has) return std::unexpected(kStore);
  if (!*has) return std::unexpected(AccountingError::CrossTenantReference);
  auto id = sql::text_column(*st, 0);
  if (!id) return std::unexpected(kStore);
  return std::move(*id);
}

MethodOutcome<bool> has_income_expense_reclassification(sql::Connection& db, std::string_view tenant_id,
                                                        std::string_view fiscal_year_id, std::string_view record_id) {
  return exists(db,
                "SELECT EXISTS(SELECT 1 FROM local_income_expense_method_records WHERE tenant_id=?1 AND "
                "fiscal_year_id=?2 AND reference_case_id='IE-09' AND origin_record_id=?3)",
                tenant_id, fiscal_year_id, record_id);
}

MethodOutcome<std::int64_t> sum_live_partial_payment_expense(sql::Connection& db, std::string_view tenant_id,
                                                             std::string_view fiscal_year_id,
                                                             std::string_view document_id) {
  return sum_of(db,
                "SELECT COALESCE(SUM(expense_record.expense_effect_minor),0) FROM local_income_expense_method_records "
                "AS expense_record WHERE expense_record.tenant_id=?1 AND expense_record.fiscal_year_id=?2 AND "
                "expense_record.reference_case_id='IE-03' AND expense_record.source_record_id=?3 AND "
                "expense_record.reversal_of_record_id IS NULL AND NOT EXISTS(SELECT 1 FROM "
                "local_income_expense_method_records AS reversal WHERE reversal.tenant_id=expense_record.tenant_id "
                "AND reversal.fiscal_year_id=expense_record.fiscal_year_id AND "
                "reversal.reversal_of_record_id=expense_record.record_id)",
                tenant_id, fiscal_year_id, document_id);
}

MethodOutcome<std::int64_t> sum_other_realized_refunds(sql::Connection& db, std::string_view tenant_id,
                                                       std::string_view fiscal_year_id,
                                                       std::string_view origin_document_id,
                                                       std::string_view refund_payment_id) {
  return sum_of(
      db,
      "SELECT COALESCE(SUM(-record.expense_effect_minor),0) FROM local_income_expense_method_records AS record "
      "JOIN local_credit_refund_allocations AS allocation ON allocation.refund_payment_id=record.payment_id AND "
      "allocation.tenant_id=record.tenant_id JOIN local_supplier_credits AS credit ON "
      "credit.supplier_credit_id=allocation.supplier_credit_id AND credit.tenant_id=allocation.tenant_id "
      "WHERE record.tenant_id=?1 AND record.fiscal_year_id=?2 AND record.reference_case_id='IE-06' AND "
      "record.reversal_of_record_id IS NULL AND NOT EXISTS(SELECT 1 FROM local_income_expense_method_records AS "
      "reversal WHERE reversal.tenant_id=record.tenant_id AND reversal.fiscal_year_id=record.fiscal_year_id AND "
      "reversal.reversal_of_record_id=record.record_id) AND "
      "COALESCE(allocation.realized_origin_document_id,credit.original_document_id)=?3 AND "
      "allocation.refund_payment_id!=?4 AND allocation.voided_at IS NULL",
      tenant_id, fiscal_year_id, origin_document_id, refund_payment_id);
}

MethodOutcome<IncomeExpenseCreditRefundAllocation> load_realized_credit_refund_allocation(
    sql::Connection& db, std::string_view tenant_id, std::string_view refund_payment_id,
    std::string_view origin_document_id) {
  auto st = db.prepare(
      "SELECT allocation.supplier_credit_id,allocation.amount_minor,credit.total_minor,document.document_status "
      "FROM local_credit_refund_allocations AS allocation JOIN local_supplier_credits AS credit ON "
      "credit.supplier_credit_id=allocation.supplier_credit_id AND credit.tenant_id=allocation.tenant_id "
      "JOIN local_creditor_documents AS document ON document.document_id=credit.document_id AND "
      "document.tenant_id=credit.tenant_id WHERE allocation.tenant_id=?1 AND allocation.refund_payment_id=?2 AND "
      "allocation.voided_at IS NULL AND "
      "COALESCE(allocation.realized_origin_document_id,credit.original_document_id)=?3");
  if (!st) return std::unexpected(kStore);
  st->bind_all(tenant_id, refund_payment_id, origin_document_id);
  auto has = st->step();
  if (!has) return std::unexpected(kStore);
  if (!*has) return std::unexpected(AccountingError::CrossTenantReference);
  auto credit = sql::text_column(*st, 0);
  auto amount = sql::integer_column(*st, 1);
  auto total = sql::integer_column(*st, 2);
  auto status = sql::text_column(*st, 3);
  if (!credit || !amount || !total || !status) return std::unexpected(kStore);
  return IncomeExpenseCreditRefundAllocation{std::move(*credit), *amount, *total, std::move(*status)};
}

MethodOutcome<std::int64_t> sum_live_credit_allocations(sql::Connection& db, std::string_view tenant_id,
                                                        std::string_view supplier_credit_id) {
  return sum_of(db,
                "SELECT COALESCE(SUM(amount_minor),0) FROM local_credit_allocations WHERE tenant_id=?1 AND "
                "supplier_credit_id=?2 AND voided_at IS NULL",
                tenant_id, supplier_credit_id);
}

MethodOutcome<std::int64_t> sum_live_credit_refund_allocations(sql::Connection& db, std::string_view tenant_id,
                                                               std::string_view supplier_credit_id) {
  return sum_of(db,
                "SELECT COALESCE(SUM(amount_minor),0) FROM local_credit_refund_allocations WHERE tenant_id=?1 AND "
                "supplier_credit_id=?2 AND voided_at IS NULL",
                tenant_id, supplier_credit_id);
}

MethodOutcome<void> has_live_payment_allocation(sql::Connection& db, std::string_view tenant_id,
                                                std::string_view payment_id, std::string_view open_item_id,
                                                std::int64_t amount_minor) {
  auto found = exists(db,
                      "SELECT EXISTS(SELECT 1 FROM local_payment_allocations WHERE tenant_id=?1 AND payment_id=?2 AND "
                      "open_item_id=?3 AND amount_minor=?4 AND voided_at IS NULL)",
                      tenant_id, payment_id, open_item_id, amount_minor);
  if (!found) return std::unexpected(found.error());
  if (!*found) return std::unexpected(AccountingError::AllocationExceedsAvailableAmount);
  return {};
}

MethodOutcome<std::string> load_default_bank_account(sql::Connection& db, std::string_view tenant_id,
                                                     std::string_view fiscal_year_id) {
  auto account = find_fiscal_year_default_account(db, tenant_id, fiscal_year_id, "bank", "bank");
  if (!account) return std::unexpected(AccountingError::DefaultAccountWouldBecomeInvalid);
  return std::move(*account);
}

MethodOutcome<bool> is_bank_account(sql::Connection& db, std::string_view tenant_id, std::string_view fiscal_year_id,
                                    std::string_view account_id) {
  auto found = exists(db,
                      "SELECT EXISTS(SELECT 1 FROM local_accounting_accounts AS account JOIN account_role_assignments "
                      "AS assignment ON assignment.tenant_id=account.tenant_id AND assignment.account_id=account.id "
                      "AND assignment.chart_version_id=account.chart_version_id JOIN account_roles AS role ON "
                      "role.role_id=assignment.role_id WHERE account.tenant_id=?1 AND assignment.fiscal_year_id=?2 "
                      "AND account.id=?3 AND account.is_active=1 AND account.is_directly_bookable=1 AND "
                      "role.is_active=1 AND role.role_key=?4)",
                      tenant_id, fiscal_year_id, account_id, "bank");
  if (!found) return std::unexpected(AccountingError::DefaultAccountWouldBecomeInvalid);
  return *found;
}

MethodOutcome<void> check_clearing_account(sql::Connection& db, std::string_view tenant_id,
                                           std::string_view fiscal_year_id, std::string_view account_id) {
  if (!is_clearing_role_account(db, tenant_id, fiscal_year_id, account_id))
    return std::unexpected(AccountingError::DefaultAccountWouldBecomeInvalid);
  return {};
}

MethodOutcome<void> check_expense_category_account(sql::Connection& db, const AccessContext& access,
                                                   const AccountingMethodContext& method, std::string_view account_id) {
  auto st =
      db.prepare("SELECT is_active,is_directly_bookable FROM local_accounting_accounts WHERE tenant_id=?1 AND id=?2");
  if (!st) return std::unexpected(kStore);
  st->bind_all(access.tenant_id, account_id);
  auto has = st->step();
  if (!has) return std::unexpected(kStore);
  if (!*has) return std::unexpected(AccountingError::CrossTenantReference);
  auto active = sql::integer_column(*st, 0);
  auto bookable = sql::integer_column(*st, 1);
  if (!active || !bookable) return std::unexpected(kStore);
  if (*active != 1 || *bookable != 1) return std::unexpected(AccountingError::AccountNotDirectlyBookable);
  // The role is tested whatever chart version the assignment names.
  auto role = exists(db,
                     "SELECT EXISTS(SELECT 1 FROM account_role_assignments x JOIN account_roles r ON "
                     "r.role_id=x.role_id WHERE x.tenant_id=?1 AND x.fiscal_year_id=?2 AND x.account_id=?3 AND "
                     "r.role_key='expense' AND r.is_active=1)",
                     access.tenant_id, method.fiscal_year_id, account_id);
  if (!role || !*role) return std::unexpected(AccountingError::DefaultAccountWouldBecomeInvalid);
  return {};
}

MethodOutcome<std::string> load_single_line_expense_account(sql::Connection& db, const AccessContext& access,
                                                            const AccountingMethodContext& method,
                                                            std::string_view document_id,
                                                            std::int64_t expected_amount) {
  return load_single_line_account(db, access, method, document_id,
                                  [&](std::int64_t amount) { return amount == expected_amount; });
}

MethodOutcome<std::string> load_positive_line_expense_account(sql::Connection& db, const AccessContext& access,
                                                              const AccountingMethodContext& method,
                                                              std::string_view document_id) {
  return load_single_line_account(db, access, method, document_id, [](std::int64_t amount) { return amount >= 1; });
}

MethodOutcome<void> check_supplier_payment_row(const IncomeExpensePaymentRow& payment, std::string_view fiscal_year_id,
                                               std::int64_t amount_minor, std::string_view expected_status) {
  if (payment.fiscal_year_id != fiscal_year_id || payment.direction != "supplier_payment" ||
      payment.posting_status != expected_status || payment.amount_minor != amount_minor)
    return std::unexpected(kStore);
  return {};
}

MethodOutcome<void> check_supplier_invoice_header(const IncomeExpenseCreditorDocument& document,
                                                  std::string_view fiscal_year_id, std::string_view expected_status) {
  if (document.fiscal_year_id != fiscal_year_id || document.document_type != "supplier_invoice" ||
      document.document_status != expected_status || document.total_minor <= 0)
    return std::unexpected(kStore);
  return {};
}

bool reimbursement_covers_document(const std::vector<IncomeExpenseReimbursementAllocationRow>& allocations,
                                   std::string_view document_id) {
  for (const auto& allocation : allocations)
    if (allocation.private_expense_document_id == document_id) return true;
  return false;
}

MethodOutcome<IncomeExpenseMethodRecord> load_live_referenced_record(sql::Connection& db, const AccessContext& access,
                                                                     const AccountingMethodContext& method,
                                                                     std::string_view expected_case_id,
                                                                     std::string_view record_id) {
  auto record = load_income_expense_record(db, access, method, record_id);
  if (!record) return std::unexpected(record.error());
  auto reversed = exists(db,
                         "SELECT EXISTS(SELECT 1 FROM local_income_expense_method_records WHERE tenant_id=?1 AND "
                         "fiscal_year_id=?2 AND reversal_of_record_id=?3)",
                         access.tenant_id, method.fiscal_year_id, record->record_id);
  if (!reversed) return std::unexpected(reversed.error());
  if (*reversed) return std::unexpected(AccountingError::DocumentNotReversible);
  if (record->reference_case_id != expected_case_id || record->reversal_of_record_id) return std::unexpected(kStore);
  return std::move(*record);
}

Outcome<std::optional<std::string>> find_open_income_expense_administrative_record(sql::Connection& db,
                                                                                   std::string_view tenant_id,
                                                                                   std::string_view fiscal_year_id,
                                                                                   std::string_view document_id) {
  auto st = db.prepare(
      "SELECT record_id FROM local_income_expense_method_records WHERE tenant_id=?1 AND fiscal_year_id=?2 AND "
      "reference_case_id='IE-02' AND source_record_id=?3 AND reversal_of_record_id IS NULL "
      "ORDER BY occurred_on DESC,created_at DESC,record_id DESC LIMIT 1");
  if (!st) return std::unexpected(st.error());
  st->bind_all(tenant_id, fiscal_year_id, document_id);
  auto has = st->step();
  if (!has) return std::unexpected(has.error());
  if (!*has) return std::optional<std::string>{};
  auto id = sql::text_column(*st, 0);
  if (!id) return std::unexpected(id.error());
  return std::optional<std::string>{std::move(*id)};
}

std::optional<std::int64_t> collect_credit_allocation_categories(
    sql::Connection& db, const AccessContext& access, const AccountingMethodContext& method,
    std::string_view credit_supplier_id, const std::vector<IncomeExpenseCreditAllocationRow>& allocations,
    std::vector<IncomeExpenseAllocation>& out) {
  std::int64_t total = 0;
  for (const auto& allocation : allocations) {
    if (allocation.amount_minor < 1) return std::nullopt;
    auto document = load_income_expense_creditor_document(db, access.tenant_id, allocation.document_id);
    if (!document || document->fiscal_year_id != method.fiscal_year_id ||
        document->document_type != "supplier_invoice" || document->supplier_id != credit_supplier_id)
      return std::nullopt;
    auto found = find_open_income_expense_administrative_record(db, access.tenant_id, method.fiscal_year_id,
                                                                allocation.document_id);
    if (!found || !*found) return std::nullopt;
    auto record = load_live_referenced_record(db, access, method, "IE-02", **found);
    if (!record || !record->category_account_id) return std::nullopt;
    auto next = checked_add(total, allocation.amount_minor);
    if (!next) return std::nullopt;
    total = *next;
    out.push_back(
        IncomeExpenseAllocation{*record->category_account_id, allocation.document_id, allocation.amount_minor});
  }
  return total;
}

}  // namespace vt
