#include "creditor_records/reimbursement_records.h"

#include <utility>

#include "shared/money.h"

namespace vt {
namespace {

using Kind = AccountingError;

bool is_posting_status(std::string_view status) {
  return status == "draft" || status == "posted" || status == "reversed";
}

struct DocumentStateRow {
  std::string fiscal_year_id;
  std::string currency;
  std::int64_t total_minor = 0;
  std::string document_status;
  std::optional<std::string> clearing_account_id;
  static constexpr auto columns() {
    return sql::columns(&DocumentStateRow::fiscal_year_id, &DocumentStateRow::currency, &DocumentStateRow::total_minor,
                        &DocumentStateRow::document_status, &DocumentStateRow::clearing_account_id);
  }
};

template <class Row, class... A>
Outcome<std::optional<Row>> first_row(sql::Connection& db, std::string_view statement, A&&... args) {
  auto st = db.prepare(statement);
  if (!st) return std::unexpected(Failure::store(st.error().message));
  st->bind_all(std::forward<A>(args)...);
  std::optional<Row> found;
  auto done = sql::for_each_row<Row>(*st, [&](Row row) {
    if (!found) found = std::move(row);
  });
  if (!done) return std::unexpected(Failure::store(done.error().message));
  return found;
}

Outcome<PrivateExpenseDocumentState> document_state(Outcome<std::optional<DocumentStateRow>> row,
                                                    AccountingError failure) {
  if (!row || !*row || !is_posting_status((*row)->document_status)) return std::unexpected(failure);
  auto& r = **row;
  return PrivateExpenseDocumentState{std::move(r.fiscal_year_id), std::move(r.currency), r.total_minor,
                                     std::move(r.document_status), std::move(r.clearing_account_id)};
}

constexpr const char* kAllocationColumns =
    "SELECT reimbursement_allocation_id, tenant_id, reimbursement_payment_id, private_expense_document_id, "
    "clearing_account_id, amount_minor, voided_at, voided_by, void_reason FROM local_reimbursement_allocations "
    "WHERE tenant_id = ?1 AND reimbursement_allocation_id = ?2";

// One live allocation of a payment with its private expense, left-joined.
struct PaymentAllocationRow {
  std::string allocation_id;
  std::string allocation_tenant_id;
  std::string document_id;
  std::string clearing_account_id;
  std::int64_t amount_minor = 0;
  std::optional<std::string> document_tenant_id;
  std::optional<std::string> document_fiscal_year_id;
  std::optional<std::int64_t> document_total_minor;
  std::optional<std::string> document_status;
  std::optional<std::string> document_type;
  std::optional<std::string> document_clearing_account_id;
  static constexpr auto columns() {
    using R = PaymentAllocationRow;
    return sql::columns(&R::allocation_id, &R::allocation_tenant_id, &R::document_id, &R::clearing_account_id,
                        &R::amount_minor, &R::document_tenant_id, &R::document_fiscal_year_id,
                        &R::document_total_minor, &R::document_status, &R::document_type,
                        &R::document_clearing_account_id);
  }
};

struct PaymentHeaderRow {
  std::string tenant_id;
  std::string fiscal_year_id;
  std::int64_t amount_minor = 0;
  std::string posting_status;
  static constexpr auto columns() {
    return sql::columns(&PaymentHeaderRow::tenant_id, &PaymentHeaderRow::fiscal_year_id,
                        &PaymentHeaderRow::amount_minor, &PaymentHeaderRow::posting_status);
  }
};

}  // namespace

void to_json(nlohmann::ordered_json& j, const ReimbursementPaymentResult& r) {
  j = nlohmann::ordered_json::object();
  j["reimbursementPaymentId"] = r.reimbursement_payment_id;
  j["tenantId"] = r.tenant_id;
  j["paymentDate"] = r.payment_date;
  j["amountMinor"] = r.amount_minor;
  j["paymentAccountId"] = r.payment_account_id;
}

Outcome<std::optional<ReimbursementPaymentResult>> load_reimbursement_payment(sql::Connection& db,
                                                                              std::string_view tenant_id,
                                                                              std::string_view payment_id) {
  return first_row<ReimbursementPaymentResult>(
      db,
      "SELECT reimbursement_payment_id, tenant_id, payment_date, amount_minor, payment_account_id FROM "
      "local_reimbursement_payments WHERE tenant_id = ?1 AND reimbursement_payment_id = ?2",
      tenant_id, payment_id);
}

Outcome<ReimbursementPaymentAmounts> load_reimbursement_payment_amounts(sql::Connection& db, std::string_view tenant_id,
                                                                        std::string_view payment_id) {
  struct Row {
    std::int64_t amount_minor = 0;
    std::string currency;
    std::string posting_status;
    static constexpr auto columns() { return sql::columns(&Row::amount_minor, &Row::currency, &Row::posting_status); }
  };
  auto row = first_row<Row>(db,
                            "SELECT amount_minor, currency, posting_status FROM local_reimbursement_payments "
                            "WHERE tenant_id = ?1 AND reimbursement_payment_id = ?2",
                            tenant_id, payment_id);
  if (!row || !*row || !is_posting_status((*row)->posting_status)) return std::unexpected(Kind::CrossTenantReference);
  return ReimbursementPaymentAmounts{(*row)->amount_minor, std::move((*row)->currency),
                                     std::move((*row)->posting_status)};
}

Outcome<PrivateExpenseDocumentState> load_private_expense_document(sql::Connection& db, std::string_view tenant_id,
                                                                   std::string_view document_id) {
  return document_state(first_row<DocumentStateRow>(db,
                                                    "SELECT fiscal_year_id, currency, total_minor, document_status, "
                                                    "clearing_account_id FROM local_creditor_documents WHERE "
                                                    "tenant_id = ?1 AND document_id = ?2 AND document_type = "
                                                    "'private_expense'",
                                                    tenant_id, document_id),
                        Kind::CrossTenantReference);
}

Outcome<PrivateExpenseDocumentState> load_private_expense_document_by_id(sql::Connection& db,
                                                                         std::string_view document_id) {
  return document_state(first_row<DocumentStateRow>(db,
                                                    "SELECT fiscal_year_id, currency, total_minor, document_status, "
                                                    "clearing_account_id FROM local_creditor_documents WHERE "
                                                    "document_id = ?1 AND document_type = 'private_expense'",
                                                    document_id),
                        Kind::InvalidDoubleEntry);
}

Outcome<ReimbursementAllocationRecord> load_reimbursement_allocation(sql::Connection& db, std::string_view tenant_id,
                                                                     std::string_view allocation_id) {
  auto row = read_reimbursement_allocation(db, tenant_id, allocation_id);
  if (!row || !*row) return std::unexpected(Kind::CrossTenantReference);
  return std::move(**row);
}

Outcome<std::optional<ReimbursementAllocationRecord>> read_reimbursement_allocation(sql::Connection& db,
                                                                                    std::string_view tenant_id,
                                                                                    std::string_view allocation_id) {
  return first_row<ReimbursementAllocationRecord>(db, kAllocationColumns, tenant_id, allocation_id);
}

Outcome<std::int64_t> sum_live_reimbursement_payment_allocations(sql::Connection& db, std::string_view payment_id) {
  auto sum = sql::query_int64(db,
                              "SELECT COALESCE(SUM(amount_minor), 0) FROM local_reimbursement_allocations "
                              "WHERE reimbursement_payment_id = ?1 AND voided_at IS NULL",
                              payment_id);
  if (!sum) return std::unexpected(Kind::InvalidDoubleEntry);
  return *sum;
}

Outcome<std::int64_t> available_private_expense_amount(sql::Connection& db, std::string_view document_id) {
  auto document = load_private_expense_document_by_id(db, document_id);
  if (!document) return std::unexpected(document.error());
  auto sum = sql::query_int64(db,
                              "SELECT COALESCE(SUM(amount_minor), 0) FROM local_reimbursement_allocations "
                              "WHERE private_expense_document_id = ?1 AND voided_at IS NULL",
                              document_id);
  if (!sum) return std::unexpected(Kind::InvalidDoubleEntry);
  auto available = checked_sub(document->total_minor, *sum);
  if (!available) return std::unexpected(Kind::InvalidDoubleEntry);
  return *available;
}

Outcome<std::int64_t> sum_unreversed_private_expense_allocations(sql::Connection& db, std::string_view document_id) {
  auto sum = sql::query_int64(db,
                              "SELECT COALESCE(SUM(allocation.amount_minor), 0) FROM local_reimbursement_allocations "
                              "AS allocation JOIN local_reimbursement_payments AS payment ON "
                              "payment.reimbursement_payment_id = allocation.reimbursement_payment_id JOIN "
                              "local_creditor_documents AS document ON document.document_id = "
                              "allocation.private_expense_document_id WHERE allocation.private_expense_document_id = "
                              "?1 AND allocation.voided_at IS NULL AND payment.posting_status <> 'reversed' AND "
                              "document.document_status <> 'reversed'",
                              document_id);
  if (!sum) return std::unexpected(Failure::store(sum.error().message));
  return *sum;
}

Outcome<std::vector<std::string>> load_reimbursement_payment_with_allocations(sql::Connection& db,
                                                                              std::string_view tenant_id,
                                                                              std::string_view fiscal_year_id,
                                                                              std::string_view payment_id) {
  auto header = first_row<PaymentHeaderRow>(db,
                                            "SELECT tenant_id, fiscal_year_id, amount_minor, posting_status FROM "
                                            "local_reimbursement_payments WHERE reimbursement_payment_id = ?1",
                                            payment_id);
  if (!header) return std::unexpected(Kind::InvalidDoubleEntry);
  if (!*header) return std::unexpected(Kind::CrossTenantReference);
  const PaymentHeaderRow& payment = **header;
  if (payment.tenant_id != tenant_id) return std::unexpected(Kind::CrossTenantReference);
  if (payment.fiscal_year_id != fiscal_year_id) return std::unexpected(Kind::FiscalYearAssignmentRequired);
  if (payment.posting_status == "reversed") return std::unexpected(Kind::AccountingReferenceInvalid);

  auto st = db.prepare(
      "SELECT allocation.reimbursement_allocation_id, allocation.tenant_id, allocation.private_expense_document_id, "
      "allocation.clearing_account_id, allocation.amount_minor, document.tenant_id, document.fiscal_year_id, "
      "document.total_minor, document.document_status, document.document_type, document.clearing_account_id "
      "FROM local_reimbursement_allocations AS allocation LEFT JOIN local_creditor_documents AS document "
      "ON document.document_id = allocation.private_expense_document_id "
      "WHERE allocation.reimbursement_payment_id = ?1 AND allocation.voided_at IS NULL "
      "ORDER BY allocation.reimbursement_allocation_id ASC");
  if (!st) return std::unexpected(Kind::InvalidDoubleEntry);
  st->bind_all(payment_id);
  auto rows = sql::read_rows<PaymentAllocationRow>(*st);
  if (!rows) return std::unexpected(Kind::InvalidDoubleEntry);

  std::vector<std::string> kept;
  std::int64_t total = 0;
  for (const auto& row : *rows) {
    if (row.document_status && *row.document_status == "reversed") continue;
    if (!row.document_tenant_id || !row.document_fiscal_year_id || !row.document_total_minor ||
        !row.document_status || !row.document_type || !row.document_clearing_account_id)
      return std::unexpected(Kind::InvalidDoubleEntry);
    if (row.allocation_tenant_id != tenant_id || *row.document_tenant_id != tenant_id)
      return std::unexpected(Kind::CrossTenantReference);
    if (*row.document_fiscal_year_id != fiscal_year_id) return std::unexpected(Kind::FiscalYearAssignmentRequired);
    if (*row.document_status != "posted" || *row.document_type != "private_expense" ||
        *row.document_clearing_account_id != row.clearing_account_id)
      return std::unexpected(Kind::AccountingReferenceInvalid);
    auto next = checked_add(total, row.amount_minor);
    if (!next) return std::unexpected(Kind::InvalidDoubleEntry);
    total = *next;
    auto unreversed = sum_unreversed_private_expense_allocations(db, row.document_id);
    if (!unreversed) return std::unexpected(Kind::InvalidDoubleEntry);
    if (*unreversed > *row.document_total_minor) return std::unexpected(Kind::AllocationExceedsAvailableAmount);
    kept.push_back(row.allocation_id);
  }
  if (total > payment.amount_minor) return std::unexpected(Kind::AllocationExceedsAvailableAmount);
  return kept;
}

}  // namespace vt
