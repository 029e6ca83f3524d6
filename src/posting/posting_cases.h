// The automatic posting cases of accrual- and cash-method tenants: the
// business events that become one posted, numbered journal entry each, the
// two guarded entry points the creditor, payment and expense flows call, and
// the transaction engines behind them.
//
// A case runs in one transaction of its own: tenant gate, the case's builder
// (which only reads), `post_double_entry` with the case code as the entry's
// reference, the follow-up that moves the source records out of "draft",
// commit. A failed case leaves no entry, no source reference and no used
// document number. Callers hold the store lock and no open transaction.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "authorization/access.h"
#include "shared/accounting_error.h"
#include "fiscal_years/accounting_method_guards.h"
#include "journal/double_entry.h"
#include "shared/sqlite.h"
#include "shared/failure.h"

namespace vt::posting {

// The business events, each with the ids of its records (36-character UUID
// texts). Accrual and cash cases carry the same events in the same order.
struct DirectExpenseCase {
  std::string document_id;  // a creditor document of type "direct_expense"
  std::string payment_id;   // its draft payment
};
struct SupplierInvoiceCase {
  std::string document_id;  // type "supplier_invoice"
};
struct BatchPaymentCase {
  std::string payment_id;
};
struct SupplierCreditCase {
  std::string supplier_credit_id;
};
struct SupplierRefundCase {
  std::string payment_id;  // direction "supplier_refund"
};
struct PrivateExpenseCase {
  std::string document_id;  // type "private_expense"
};
struct ReimbursementCase {
  std::string reimbursement_payment_id;
};

using PostingCaseEvent = std::variant<DirectExpenseCase, SupplierInvoiceCase, BatchPaymentCase, SupplierCreditCase,
                                      SupplierRefundCase, PrivateExpenseCase, ReimbursementCase>;

struct AccrualPostingCase {
  PostingCaseEvent event;
};
struct CashPostingCase {
  PostingCaseEvent event;
};

// "AC-01", "AC-02", "AC-04", "AC-05", "AC-06", "AC-07", "AC-08" by event.
std::string accrual_posting_case_code(const AccrualPostingCase& posting_case);
// "CA-01", "CA-02", "CA-04", ... by the same rule.
std::string cash_posting_case_code(const CashPostingCase& posting_case);

// What the engine does after the entry is posted, in the same transaction.
struct MarkPaymentPosted {
  std::string payment_id;
};
struct MarkDocumentPosted {
  std::string document_id;
  bool create_open_item = false;
};
struct MarkDocumentAndPaymentPosted {
  std::string document_id;
  std::string payment_id;
};
struct MarkReimbursementPosted {
  std::string reimbursement_payment_id;
};
using PostingCaseFollowUp =
    std::variant<MarkPaymentPosted, MarkDocumentPosted, MarkDocumentAndPaymentPosted, MarkReimbursementPosted>;

// What every case builder returns to its engine.
struct PostingCasePlan {
  DoubleEntryPosting posting;
  PostingCaseFollowUp follow_up;
};

// The cash entry point's result: a posted entry, or the code of a case that
// is only recorded ("CA-02", "CA-05").
struct JournalEntryPosted {
  PostedDoubleEntry entry;
};
struct RecordedWithoutEntry {
  std::string case_code;
};
using CashPostingOutcome = std::variant<JournalEntryPosted, RecordedWithoutEntry>;

// Permission "book" (review stands in), the method context of the access
// context's tenant (CrossTenantReference), a valid accrual context
// (UnsupportedAccountingOperation); then the accrual engine. Nothing is
// read from the database before these pass.
Outcome<PostedDoubleEntry> run_accrual_posting_case(sql::Connection& db, const AccessContext& access,
                                                    const AccountingMethodContext& method,
                                                    const AccrualPostingCase& posting_case);

// The same checks for the cash method. Supplier invoices and credits are
// recorded without an entry, after their document's fiscal year and date
// were tested against the context's open active year.
Outcome<CashPostingOutcome> run_cash_posting_case(sql::Connection& db, const AccessContext& access,
                                                  const AccountingMethodContext& method,
                                                  const CashPostingCase& posting_case);

// The transaction engines; only the entry points call them.
Outcome<PostedDoubleEntry> post_accrual_creditor_case(sql::Connection& db, const AccessContext& access,
                                                      const AccountingMethodContext& method,
                                                      const AccrualPostingCase& posting_case);
Outcome<PostedDoubleEntry> post_cash_creditor_case(sql::Connection& db, const AccessContext& access,
                                                   const AccountingMethodContext& method,
                                                   const CashPostingCase& posting_case);

// Fiscal year and invoice date of the document behind a supplier invoice or
// a supplier credit (the credit's own creditor document). No row:
// CrossTenantReference; a failure or another event: InvalidDoubleEntry.
struct PostingDocumentDate {
  std::string fiscal_year_id;
  std::string invoice_date;
};
Outcome<PostingDocumentDate> load_posting_document_date(sql::Connection& db, std::string_view tenant_id,
                                                        const CashPostingCase& posting_case);

// The document goes from "draft" to "posted" (exactly one row, else
// DocumentAlreadyPosted); with `create_open_item` its supplier open item is
// copied from the document row (an existing one: InvalidDoubleEntry). Runs
// in the caller's transaction.
Outcome<void> mark_creditor_document_posted(sql::Connection& db, const AccessContext& access,
                                            std::string_view document_id, bool create_open_item);

// The supplier payment goes from "draft" to "posted" with the entry's id;
// no changed row: DocumentAlreadyPosted. Runs in the caller's transaction.
Outcome<void> mark_supplier_payment_posted(sql::Connection& db, const AccessContext& access,
                                           std::string_view payment_id, std::string_view journal_entry_id);

// The account of a single-line creditor document: exactly one line, equal
// to `total_minor`, on a bookable expense or asset account without a system
// role in the year. Otherwise AccountingReferenceInvalid; a failed line
// read InvalidDoubleEntry.
Outcome<std::string> load_single_expense_coding_line(sql::Connection& db, std::string_view tenant_id,
                                                     std::string_view fiscal_year_id, std::string_view document_id,
                                                     std::int64_t total_minor);

}  // namespace vt::posting
