// The reads and checks the case engine runs before a reference case becomes
// a method record. Each runs one or two statements on the connection inside
// the recording's transaction (or compares fields of a row already read),
// writes nothing, and answers a value, a bare success, or the kind the
// engine reports. The tenant is always the access context's, the fiscal
// year the method context's. Where a row must be in a posting state, the
// engine asks for "draft" when it records a new case and "posted" on a
// replay.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "authorization/access.h"
#include "fiscal_years/accounting_method_guards.h"
#include "phase6_income_expense/income_expense_records.h"
#include "shared/sqlite.h"

namespace vt {

// One row of local_payments as the engine reads it.
struct IncomeExpensePaymentRow {
  std::string fiscal_year_id;
  std::string payment_date;
  std::int64_t amount_minor = 0;
  std::string payment_account_id;
  std::string supplier_contact_id;
  std::string posting_status;
  std::string direction;
  std::optional<std::string> external_source_id;
};

// A creditor document's header. supplier_id is empty when the column is
// NULL (private expenses).
struct IncomeExpenseCreditorDocument {
  std::string fiscal_year_id;
  std::string supplier_id;
  std::string invoice_date;
  std::int64_t total_minor = 0;
  std::string document_status;
  std::string document_type;
  std::optional<std::string> clearing_account_id;
};

// The live refund allocation of a refund payment whose realized origin is a
// given document, with its credit's total and the credit document's status.
struct IncomeExpenseCreditRefundAllocation {
  std::string supplier_credit_id;
  std::int64_t amount_minor = 0;
  std::int64_t credit_total_minor = 0;
  std::string credit_document_status;
};

// A live allocation of a supplier credit with its open item's document.
struct IncomeExpenseCreditAllocationRow {
  std::string open_item_id;
  std::int64_t amount_minor = 0;
  std::string document_id;
};

// A live allocation of a reimbursement payment.
struct IncomeExpenseReimbursementAllocationRow {
  std::string reimbursement_allocation_id;
  std::string private_expense_document_id;
  std::int64_t amount_minor = 0;
  std::string clearing_account_id;
};

// ---------------------------------------------------------------------------
// Statement lookups.

// The CHF payment of the tenant with a non-blank source. No row:
// CrossTenantReference; any other failure (a NULL outside
// external_source_id among them): InvalidDoubleEntry.
MethodOutcome<IncomeExpensePaymentRow> load_income_expense_payment(sql::Connection& db, std::string_view tenant_id,
                                                                   std::string_view payment_id);

// The tenant's creditor document. No row: CrossTenantReference; any other
// failure (a NULL outside supplier_id and clearing_account_id among them):
// InvalidDoubleEntry.
MethodOutcome<IncomeExpenseCreditorDocument> load_income_expense_creditor_document(sql::Connection& db,
                                                                                   std::string_view tenant_id,
                                                                                   std::string_view document_id);

// An unreversed IE-07 'private_expense_flow' record of the document in the
// year (the first row). No row: CrossTenantReference; failure:
// InvalidDoubleEntry.
MethodOutcome<std::string> find_private_expense_flow_record(sql::Connection& db, std::string_view tenant_id,
                                                            std::string_view fiscal_year_id,
                                                            std::string_view document_id);

// Whether any IE-09 record of the year names the record as its origin (the
// reversal of such a record does not). Failure: InvalidDoubleEntry.
MethodOutcome<bool> has_income_expense_reclassification(sql::Connection& db, std::string_view tenant_id,
                                                        std::string_view fiscal_year_id, std::string_view record_id);

// The expense realised on the document by its live IE-03 records of the
// year. Failure: InvalidDoubleEntry.
MethodOutcome<std::int64_t> sum_live_partial_payment_expense(sql::Connection& db, std::string_view tenant_id,
                                                             std::string_view fiscal_year_id,
                                                             std::string_view document_id);

// What the live IE-06 records of the year returned on the origin document
// through live refund allocations, leaving out the given refund payment.
// Failure: InvalidDoubleEntry.
MethodOutcome<std::int64_t> sum_other_realized_refunds(sql::Connection& db, std::string_view tenant_id,
                                                       std::string_view fiscal_year_id,
                                                       std::string_view origin_document_id,
                                                       std::string_view refund_payment_id);

// The live refund allocation of the refund payment whose realized origin
// (its own, else the credit's original document) is the document (the
// first row). No row: CrossTenantReference; failure: InvalidDoubleEntry.
MethodOutcome<IncomeExpenseCreditRefundAllocation> load_realized_credit_refund_allocation(
    sql::Connection& db, std::string_view tenant_id, std::string_view refund_payment_id,
    std::string_view origin_document_id);

// Sums of a credit's live allocations to open items and to refunds.
// Failure: InvalidDoubleEntry.
MethodOutcome<std::int64_t> sum_live_credit_allocations(sql::Connection& db, std::string_view tenant_id,
                                                        std::string_view supplier_credit_id);
MethodOutcome<std::int64_t> sum_live_credit_refund_allocations(sql::Connection& db, std::string_view tenant_id,
                                                               std::string_view supplier_credit_id);

// A live allocation of exactly that amount from the payment to the open
// item; none: AllocationExceedsAvailableAmount; failure: InvalidDoubleEntry.
MethodOutcome<void> has_live_payment_allocation(sql::Connection& db, std::string_view tenant_id,
                                                std::string_view payment_id, std::string_view open_item_id,
                                                std::int64_t amount_minor);

// The year's default 'bank' account, bookable and carrying the role 'bank'
// in the year; none or a failure: DefaultAccountWouldBecomeInvalid.
MethodOutcome<std::string> load_default_bank_account(sql::Connection& db, std::string_view tenant_id,
                                                     std::string_view fiscal_year_id);

// Whether the account is bookable and carries the role 'bank' in the year
// (false is an answer); failure: DefaultAccountWouldBecomeInvalid.
MethodOutcome<bool> is_bank_account(sql::Connection& db, std::string_view tenant_id, std::string_view fiscal_year_id,
                                    std::string_view account_id);

// Bookable and carrying an owner, shareholder or employee clearing role in
// the year; otherwise, or on failure, DefaultAccountWouldBecomeInvalid.
MethodOutcome<void> check_clearing_account(sql::Connection& db, std::string_view tenant_id,
                                           std::string_view fiscal_year_id, std::string_view account_id);

// ---------------------------------------------------------------------------
// Lookups with logic of their own.

// The tenant's account must be active and directly bookable
// (AccountNotDirectlyBookable; no row CrossTenantReference) and carry an
// active role 'expense' assigned in the year, whatever the assignment's
// chart version (DefaultAccountWouldBecomeInvalid, also on failure).
MethodOutcome<void> check_expense_category_account(sql::Connection& db, const AccessContext& access,
                                                   const AccountingMethodContext& method, std::string_view account_id);

// The document's one line, of exactly the expected amount, on an expense
// category account: that account. No line, several, another amount or a
// failure: InvalidDoubleEntry; the account check's kinds pass.
MethodOutcome<std::string> load_single_line_expense_account(sql::Connection& db, const AccessContext& access,
                                                            const AccountingMethodContext& method,
                                                            std::string_view document_id, std::int64_t expected_amount);

// The same with a line of any amount of at least 1.
MethodOutcome<std::string> load_positive_line_expense_account(sql::Connection& db, const AccessContext& access,
                                                              const AccountingMethodContext& method,
                                                              std::string_view document_id);

// The payment is of the year, a "supplier_payment" in the expected status
// and of exactly the amount; else InvalidDoubleEntry.
MethodOutcome<void> check_supplier_payment_row(const IncomeExpensePaymentRow& payment, std::string_view fiscal_year_id,
                                               std::int64_t amount_minor, std::string_view expected_status);

// The document is a "supplier_invoice" of the year in the expected status
// with a total above 0; else InvalidDoubleEntry.
MethodOutcome<void> check_supplier_invoice_header(const IncomeExpenseCreditorDocument& document,
                                                  std::string_view fiscal_year_id,
                                                  std::string_view expected_status = "draft");

// Whether an allocation of the list is on the document.
bool reimbursement_covers_document(const std::vector<IncomeExpenseReimbursementAllocationRow>& allocations,
                                   std::string_view document_id);

// The record of the year (load_income_expense_record's kinds), not reversed
// (DocumentNotReversible), of the expected five-character case and not
// itself a reversal (InvalidDoubleEntry).
MethodOutcome<IncomeExpenseMethodRecord> load_live_referenced_record(sql::Connection& db, const AccessContext& access,
                                                                     const AccountingMethodContext& method,
                                                                     std::string_view expected_case_id,
                                                                     std::string_view record_id);

// The latest IE-02 record of the invoice in the year that is not itself a
// reversal (by occurred_on, created_at, record_id, each descending; a record
// a later reversal cancelled still counts): nothing when there is none, or
// the failed statement (kind Store, the engine's text). The supplier credit
// finds the record its case names with it; the credit mapping below uses
// the same statement.
Outcome<std::optional<std::string>> find_open_income_expense_administrative_record(sql::Connection& db,
                                                                                   std::string_view tenant_id,
                                                                                   std::string_view fiscal_year_id,
                                                                                   std::string_view document_id);

// Each allocation of a credit, in order, as {category of its invoice's
// latest live IE-02 record, the invoice, the amount} appended to `out`; an
// amount below 1, an invoice that is not a supplier invoice of the year and
// of the credit's supplier, one without such a record, a record without a
// category, a failed read or an overflow ends it without a kind (nothing).
// Success: the sum of the amounts.
std::optional<std::int64_t> collect_credit_allocation_categories(
    sql::Connection& db, const AccessContext& access, const AccountingMethodContext& method,
    std::string_view credit_supplier_id, const std::vector<IncomeExpenseCreditAllocationRow>& allocations,
    std::vector<IncomeExpenseAllocation>& out);

}  // namespace vt
