#include "posting/expense_postings.h"

#include <optional>
#include <string>

#include "accounts/posting_account_tests.h"
#include "creditor_records/creditor_documents.h"
#include "creditor_records/reimbursement_records.h"
#include "journal/double_entry.h"
#include "shared/money.h"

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
  std::string external_source_id;  // empty when NULL
  static constexpr auto columns() {
    return sql::columns(&DirectExpensePaymentRow::fiscal_year_id, &DirectExpensePaymentRow::payment_date,
                        &DirectExpensePaymentRow::amount_minor, &DirectExpensePaymentRow::payment_account_id,
                        &DirectExpensePaymentRow::supplier_contact_id, &DirectExpensePaymentRow::posting_status,
                        &DirectExpensePaymentRow::external_source_id);
  }
};

Outcome<DirectExpensePaymentRow> load_direct_expense_payment(sql::Connection& db, std::string_view tenant_id,
                                                             std::string_view payment_id) {
  auto st = db.prepare(
      "SELECT fiscal_year_id, payment_date, amount_minor, payment_account_id, supplier_contact_id, posting_status, "
      "COALESCE(external_source_id, '') FROM local_payments WHERE tenant_id = ?1 AND payment_id = ?2 "
      "AND direction = 'supplier_payment' AND currency = 'CHF' AND TRIM(source) != ''");
  if (!st) return std::unexpected(Kind::CrossTenantReference);
  st->bind_all(tenant_id, payment_id);
  auto rows = sql::read_rows<DirectExpensePaymentRow>(*st);
  if (!rows || rows->empty()) return std::unexpected(Kind::CrossTenantReference);
  return std::move(rows->front());
}

Outcome<std::int64_t> count_live_payment_allocations(sql::Connection& db, std::string_view payment_id) {
  auto n = sql::query_int64(db, "SELECT COUNT(*) FROM local_payment_allocations WHERE payment_id = ?1 AND voided_at IS NULL",
                            payment_id);
  if (!n) return std::unexpected(Kind::InvalidDoubleEntry);
  return *n;
}

// AC-01 counts the allocations after the tests, CA-01 before them.
Outcome<PostingCasePlan> build_direct_expense_posting(sql::Connection& db, std::string_view tenant_id,
                                                      std::string_view fiscal_year_id, std::string_view document_id,
                                                      std::string_view payment_id, std::string_view description,
                                                      bool count_first) {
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
                       !payment->external_source_id.empty() && payment->external_source_id == document_id;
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
Outcome<PostingCasePlan> build_private_expense_posting(sql::Connection& db, std::string_view tenant_id,
                                                       std::string_view fiscal_year_id, std::string_view document_id,
                                                       std::string_view description, bool test_reimbursements) {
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

struct ReimbursementAllocationRow {
  std::string allocation_id;
  std::string document_id;
  std::int64_t amount_minor = 0;
  std::string clearing_account_id;
  static constexpr auto columns() {
    return sql::columns(&ReimbursementAllocationRow::allocation_id, &ReimbursementAllocationRow::document_id,
                        &ReimbursementAllocationRow::amount_minor, &ReimbursementAllocationRow::clearing_account_id);
  }
};

struct ReimbursementPaymentRow {
  std::string payment_date;
  std::int64_t amount_minor = 0;
  std::string payment_account_id;
  std::string posting_status;
  static constexpr auto columns() {
    return sql::columns(&ReimbursementPaymentRow::payment_date, &ReimbursementPaymentRow::amount_minor,
                        &ReimbursementPaymentRow::payment_account_id, &ReimbursementPaymentRow::posting_status);
  }
};

Outcome<PostingCasePlan> reimbursement_plan(sql::Connection& db, std::string_view tenant_id,
                                            std::string_view fiscal_year_id, std::string_view payment_id,
                                            std::string_view realization_code, std::string_view description) {
  auto lines = build_reimbursement_posting_lines(db, tenant_id, fiscal_year_id, payment_id, realization_code);
  if (!lines) return std::unexpected(lines.error());
  PostingCasePlan plan;
  plan.posting.booked_on = lines->payment_date;
  plan.posting.description = std::string(description);
  plan.posting.lines = {{lines->clearing_account_id, lines->amount_minor, 0},
                        {lines->bank_account_id, 0, lines->amount_minor}};
  plan.posting.source_references.push_back({"reimbursement_payment", std::string(payment_id)});
  for (const auto& [allocation_id, document_id] : lines->allocations)
    plan.posting.source_references.push_back({"reimbursement_allocation", allocation_id});
  plan.follow_up = MarkReimbursementPosted{std::string(payment_id)};
  return plan;
}

}  // namespace

Outcome<PostingCasePlan> build_accrual_direct_expense_posting(sql::Connection& db, std::string_view tenant_id,
                                                              std::string_view fiscal_year_id,
                                                              std::string_view document_id,
                                                              std::string_view payment_id) {
  return build_direct_expense_posting(db, tenant_id, fiscal_year_id, document_id, payment_id,
                                      kAccrualDirectExpenseDescription, false);
}

Outcome<PostingCasePlan> build_cash_direct_expense_posting(sql::Connection& db, std::string_view tenant_id,
                                                           std::string_view fiscal_year_id,
                                                           std::string_view document_id, std::string_view payment_id) {
  return build_direct_expense_posting(db, tenant_id, fiscal_year_id, document_id, payment_id,
                                      kCashDirectExpenseDescription, true);
}

Outcome<PostingCasePlan> build_accrual_private_expense_posting(sql::Connection& db, std::string_view tenant_id,
                                                               std::string_view fiscal_year_id,
                                                               std::string_view document_id) {
  return build_private_expense_posting(db, tenant_id, fiscal_year_id, document_id, kAccrualPrivateExpenseDescription,
                                       true);
}

Outcome<PostingCasePlan> build_cash_private_expense_posting(sql::Connection& db, std::string_view tenant_id,
                                                            std::string_view fiscal_year_id,
                                                            std::string_view document_id) {
  return build_private_expense_posting(db, tenant_id, fiscal_year_id, document_id, kCashPrivateExpenseDescription,
                                       false);
}

Outcome<ReimbursementPostingLines> build_reimbursement_posting_lines(sql::Connection& db, std::string_view tenant_id,
                                                                     std::string_view fiscal_year_id,
                                                                     std::string_view reimbursement_payment_id,
                                                                     std::string_view realization_code) {
  auto ids = load_reimbursement_payment_with_allocations(db, tenant_id, fiscal_year_id, reimbursement_payment_id);
  if (!ids) return std::unexpected(ids.error());
  if (ids->empty()) return std::unexpected(Kind::AccountingReferenceInvalid);

  auto payment_st = db.prepare(
      "SELECT payment_date, amount_minor, payment_account_id, posting_status FROM local_reimbursement_payments "
      "WHERE tenant_id = ?1 AND reimbursement_payment_id = ?2 AND currency = 'CHF' AND TRIM(source) != ''");
  if (!payment_st) return std::unexpected(Kind::CrossTenantReference);
  payment_st->bind_all(tenant_id, reimbursement_payment_id);
  auto payments = sql::read_rows<ReimbursementPaymentRow>(*payment_st);
  if (!payments || payments->empty()) return std::unexpected(Kind::CrossTenantReference);
  const ReimbursementPaymentRow& payment = payments->front();
  if (payment.amount_minor <= 0 || payment.posting_status != "draft")
    return std::unexpected(Kind::AccountingReferenceInvalid);

  auto st = db.prepare(
      "SELECT allocation.reimbursement_allocation_id, allocation.private_expense_document_id, "
      "allocation.amount_minor, allocation.clearing_account_id FROM local_reimbursement_allocations AS allocation "
      "WHERE allocation.tenant_id = ?1 AND allocation.reimbursement_payment_id = ?2 "
      "AND allocation.voided_at IS NULL ORDER BY allocation.reimbursement_allocation_id");
  if (!st) return std::unexpected(Kind::InvalidDoubleEntry);
  st->bind_all(tenant_id, reimbursement_payment_id);
  auto rows = sql::read_rows<ReimbursementAllocationRow>(*st);
  if (!rows) return std::unexpected(Kind::InvalidDoubleEntry);
  if (rows->size() != ids->size()) return std::unexpected(Kind::AccountingReferenceInvalid);

  std::int64_t sum = 0;
  for (const auto& row : *rows) {
    auto next = checked_add(sum, row.amount_minor);
    if (!next) return std::unexpected(Kind::AllocationExceedsAvailableAmount);
    sum = *next;
  }
  if (sum != payment.amount_minor) return std::unexpected(Kind::AllocationExceedsAvailableAmount);

  ReimbursementPostingLines out;
  out.payment_date = payment.payment_date;
  out.amount_minor = payment.amount_minor;
  out.clearing_account_id = rows->front().clearing_account_id;
  if (!is_clearing_role_account(db, tenant_id, fiscal_year_id, out.clearing_account_id))
    return std::unexpected(Kind::DefaultAccountWouldBecomeInvalid);
  for (const auto& row : *rows) {
    if (row.amount_minor < 1 || row.clearing_account_id != out.clearing_account_id)
      return std::unexpected(Kind::DefaultAccountWouldBecomeInvalid);
    auto header = load_creditor_posting_header(db, tenant_id, row.document_id);
    if (!header) return std::unexpected(header.error());
    if (header->fiscal_year_id != fiscal_year_id || header->document_type != "private_expense" ||
        header->document_status != "posted" || header->total_minor < 1 || !header->clearing_account_id ||
        *header->clearing_account_id != out.clearing_account_id)
      return std::unexpected(Kind::AccountingReferenceInvalid);
    if (!posted_source_reference_exists(db, std::string(tenant_id), std::string(fiscal_year_id),
                                        std::string(realization_code), "creditor_document", row.document_id))
      return std::unexpected(Kind::AccountingReferenceInvalid);
    out.allocations.emplace_back(row.allocation_id, row.document_id);
  }
  auto bank = find_fiscal_year_default_account(db, tenant_id, fiscal_year_id, "bank", "bank");
  if (!bank || *bank != payment.payment_account_id) return std::unexpected(Kind::DefaultAccountWouldBecomeInvalid);
  out.bank_account_id = std::move(*bank);
  return out;
}

Outcome<PostingCasePlan> build_accrual_reimbursement_posting(sql::Connection& db, std::string_view tenant_id,
                                                             std::string_view fiscal_year_id,
                                                             std::string_view reimbursement_payment_id) {
  return reimbursement_plan(db, tenant_id, fiscal_year_id, reimbursement_payment_id, "AC-07",
                            kAccrualReimbursementDescription);
}

Outcome<PostingCasePlan> build_cash_reimbursement_posting(sql::Connection& db, std::string_view tenant_id,
                                                          std::string_view fiscal_year_id,
                                                          std::string_view reimbursement_payment_id) {
  return reimbursement_plan(db, tenant_id, fiscal_year_id, reimbursement_payment_id, "CA-07",
                            kCashReimbursementDescription);
}

}  // namespace vt::posting
