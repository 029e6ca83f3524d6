#include "posting/expense_postings.h"

#include <optional>
#include <string>

#include "accounts/posting_account_tests.h"
#include "creditors/creditor_documents.h"

namespace vt::posting {
namespace {

using Kind = AccountingError;

struct DirectExpensePaymentRow {
  std::string fiscal_year_id;
  std::string payment_date;
  std::int64_t amount_minor = 0;
  std::string payment_account_id;
  std::string supplier_contact_id;
  std::string posting_status;
  std::optional<std::string> external_source_id;
  static constexpr auto columns() {
    return sql::columns(&DirectExpensePaymentRow::fiscal_year_id, &DirectExpensePaymentRow::payment_date,
                        &DirectExpensePaymentRow::amount_minor, &DirectExpensePaymentRow::payment_account_id,
                        &DirectExpensePaymentRow::supplier_contact_id, &DirectExpensePaymentRow::posting_status,
                        &DirectExpensePaymentRow::external_source_id);
  }
};

std::expected<DirectExpensePaymentRow, AccountingError> load_direct_expense_payment(sql::Connection& db,
                                                                                    std::string_view tenant_id,
                                                                                    std::string_view payment_id) {
  auto st = db.prepare(
      "SELECT fiscal_year_id, payment_date, amount_minor, payment_account_id, supplier_contact_id, posting_status, "
      "external_source_id FROM local_payments WHERE tenant_id = ?1 AND payment_id = ?2 "
      "AND direction = 'supplier_payment' AND currency = 'CHF' AND TRIM(source) != ''");
  if (!st) return std::unexpected(Kind::CrossTenantReference);
  st->bind_all(tenant_id, payment_id);
  auto rows = sql::read_rows<DirectExpensePaymentRow>(*st);
  if (!rows || rows->empty()) return std::unexpected(Kind::CrossTenantReference);
  return std::move(rows->front());
}

std::expected<std::int64_t, AccountingError> count_live_payment_allocations(sql::Connection& db,
                                                                            std::string_view payment_id) {
  auto n = sql::query_int64(db, "SELECT COUNT(*) FROM local_payment_allocations WHERE payment_id = ?1 AND voided_at IS NULL",
                            payment_id);
  if (!n) return std::unexpected(Kind::InvalidDoubleEntry);
  return *n;
}

// AC-01 counts the allocations after the tests, CA-01 before them.
std::expected<PostingCasePlan, AccountingError> build_direct_expense_posting(
    sql::Connection& db, std::string_view tenant_id, std::string_view fiscal_year_id, std::string_view document_id,
    std::string_view payment_id, std::string_view description, bool count_first) {
  auto header = load_creditor_posting_header(db, tenant_id, document_id);
  if (!header) return std::unexpected(header.error());
  auto payment = load_direct_expense_payment(db, tenant_id, payment_id);
  if (!payment) return std::unexpected(payment.error());
  std::optional<std::int64_t> live;
  if (count_first) {
    auto n = count_live_payment_allocations(db, payment_id);
    if (!n) return std::unexpected(n.error());
    live = *n;
  }
  const bool belongs = header->fiscal_year_id == fiscal_year_id && payment->fiscal_year_id == fiscal_year_id &&
                       header->document_type == "direct_expense" && header->document_status == "draft" &&
                       payment->payment_date == header->invoice_date &&
                       payment->amount_minor == header->total_minor && payment->posting_status == "draft" &&
                       payment->supplier_contact_id == header->supplier_id &&
                       payment->external_source_id && *payment->external_source_id == document_id;
  if (!belongs) return std::unexpected(Kind::AccountingReferenceInvalid);
  if (!live) {
    auto n = count_live_payment_allocations(db, payment_id);
    if (!n) return std::unexpected(n.error());
    live = *n;
  }
  if (*live != 0) return std::unexpected(Kind::AccountingReferenceInvalid);

  auto expense = load_single_expense_coding_line(db, tenant_id, fiscal_year_id, document_id, payment->amount_minor);
  if (!expense) return std::unexpected(expense.error());
  if (!is_bank_role_account(db, tenant_id, fiscal_year_id, payment->payment_account_id))
    return std::unexpected(Kind::DefaultAccountWouldBecomeInvalid);

  PostingCasePlan plan;
  plan.posting.booked_on = payment->payment_date;
  plan.posting.description = std::string(description);
  plan.posting.lines = {{*expense, payment->amount_minor, 0}, {payment->payment_account_id, 0, payment->amount_minor}};
  plan.posting.source_references = {{"creditor_document", std::string(document_id)},
                                    {"creditor_payment", std::string(payment_id)}};
  plan.follow_up = MarkDocumentAndPaymentPosted{std::string(document_id), std::string(payment_id)};
  return plan;
}

// AC-07 also refuses a draft that a live reimbursement allocation names.
std::expected<PostingCasePlan, AccountingError> build_private_expense_posting(sql::Connection& db,
                                                                              std::string_view tenant_id,
                                                                              std::string_view fiscal_year_id,
                                                                              std::string_view document_id,
                                                                              std::string_view description,
                                                                              bool test_reimbursements) {
  auto header = load_creditor_posting_header(db, tenant_id, document_id);
  if (!header) return std::unexpected(header.error());
  if (header->fiscal_year_id != fiscal_year_id || header->document_type != "private_expense" ||
      header->document_status != "draft" || header->total_minor <= 0)
    return std::unexpected(Kind::AccountingReferenceInvalid);
  auto expense = load_single_expense_coding_line(db, tenant_id, fiscal_year_id, document_id, header->total_minor);
  if (!expense) return std::unexpected(expense.error());
  if (!header->clearing_account_id) return std::unexpected(Kind::DefaultAccountWouldBecomeInvalid);
  if (!is_clearing_role_account(db, tenant_id, fiscal_year_id, *header->clearing_account_id))
    return std::unexpected(Kind::DefaultAccountWouldBecomeInvalid);
  if (test_reimbursements) {
    auto live = sql::query_int64(db,
                                 "SELECT COUNT(*) FROM local_reimbursement_allocations "
                                 "WHERE private_expense_document_id = ?1 AND voided_at IS NULL",
                                 document_id);
    if (!live) return std::unexpected(Kind::InvalidDoubleEntry);
    if (*live != 0) return std::unexpected(Kind::AccountingReferenceInvalid);
  }

  PostingCasePlan plan;
  plan.posting.booked_on = header->invoice_date;
  plan.posting.description = std::string(description);
  plan.posting.lines = {{*expense, header->total_minor, 0}, {*header->clearing_account_id, 0, header->total_minor}};
  plan.posting.source_references = {{"creditor_document", std::string(document_id)}};
  plan.follow_up = MarkDocumentPosted{std::string(document_id), false};
  return plan;
}

}  // namespace

std::expected<PostingCasePlan, AccountingError> build_accrual_direct_expense_posting(sql::Connection& db,
                                                                                     std::string_view tenant_id,
                                                                                     std::string_view fiscal_year_id,
                                                                                     std::string_view document_id,
                                                                                     std::string_view payment_id) {
  return build_direct_expense_posting(db, tenant_id, fiscal_year_id, document_id, payment_id,
                                      kAccrualDirectExpenseDescription, false);
}

std::expected<PostingCasePlan, AccountingError> build_cash_direct_expense_posting(sql::Connection& db,
                                                                                  std::string_view tenant_id,
                                                                                  std::string_view fiscal_year_id,
                                                                                  std::string_view document_id,
                                                                                  std::string_view payment_id) {
  return build_direct_expense_posting(db, tenant_id, fiscal_year_id, document_id, payment_id,
                                      kCashDirectExpenseDescription, true);
}

std::expected<PostingCasePlan, AccountingError> build_accrual_private_expense_posting(sql::Connection& db,
                                                                                      std::string_view tenant_id,
                                                                                      std::string_view fiscal_year_id,
                                                                                      std::string_view document_id) {
  return build_private_expense_posting(db, tenant_id, fiscal_year_id, document_id, kAccrualPrivateExpenseDescription,
                                       true);
}

std::expected<PostingCasePlan, AccountingError> build_cash_private_expense_posting(sql::Connection& db,
                                                                                   std::string_view tenant_id,
                                                                                   std::string_view fiscal_year_id,
                                                                                   std::string_view document_id) {
  return build_private_expense_posting(db, tenant_id, fiscal_year_id, document_id, kCashPrivateExpenseDescription,
                                       false);
}

}  // namespace vt::posting
