#include "posting/posting_cases.h"

#include <array>
#include <utility>

#include "accounts/posting_account_tests.h"
#include "creditor_records/creditor_documents.h"
#include "posting/expense_postings.h"
#include "creditor_records/open_balances.h"
#include "posting/batch_payment_posting.h"
#include "posting/supplier_credit_posting.h"
#include "posting/supplier_invoice_posting.h"
#include "posting/supplier_refund_posting.h"
#include "shared/time.h"
#include "shared/uuid.h"
#include "tenant/chf_without_vat.h"

namespace vt::posting {
namespace {

using Kind = AccountingError;

// Codes by event, in the order of `PostingCaseEvent`.
constexpr std::array<std::string_view, std::variant_size_v<PostingCaseEvent>> kAccrualCodes{
    "AC-01", "AC-02", "AC-04", "AC-05", "AC-06", "AC-07", "AC-08"};
constexpr std::array<std::string_view, std::variant_size_v<PostingCaseEvent>> kCashCodes{
    "CA-01", "CA-02", "CA-04", "CA-05", "CA-06", "CA-07", "CA-08"};

// Steps 1 to 3 of both entry points: nothing touches the database.
Outcome<void> check_entry(const AccessContext& access, const AccountingMethodContext& method,
                          AccountingMethod expected) {
  if (auto ok = check_accounting_permission(access, kPermissionBook); !ok) return ok;
  if (method.tenant_id != access.tenant_id) return std::unexpected(Kind::CrossTenantReference);
  if (method.profile_version != kAccountingProfileVersion || method.method != expected)
    return std::unexpected(Kind::UnsupportedAccountingOperation);
  return {};
}

using Builder = Outcome<PostingCasePlan> (*)(sql::Connection&, std::string_view, std::string_view,
                                             const PostingCaseEvent&);

// The builders of one method by event. A case whose builder is not part of
// this build is refused inside the transaction, before anything is written.
Outcome<PostingCasePlan> build_accrual_plan(sql::Connection& db, std::string_view tenant_id,
                                            std::string_view fiscal_year_id, const PostingCaseEvent& event) {
  if (const auto* invoice = std::get_if<SupplierInvoiceCase>(&event))
    return build_accrual_supplier_invoice_posting(db, tenant_id, fiscal_year_id, invoice->document_id);
  if (const auto* direct = std::get_if<DirectExpenseCase>(&event))
    return build_accrual_direct_expense_posting(db, tenant_id, fiscal_year_id, direct->document_id,
                                                direct->payment_id);
  if (const auto* expense = std::get_if<PrivateExpenseCase>(&event))
    return build_accrual_private_expense_posting(db, tenant_id, fiscal_year_id, expense->document_id);
  if (const auto* reimbursement = std::get_if<ReimbursementCase>(&event))
    return build_accrual_reimbursement_posting(db, tenant_id, fiscal_year_id, reimbursement->reimbursement_payment_id);
  if (const auto* batch = std::get_if<BatchPaymentCase>(&event))
    return build_accrual_batch_payment_posting(db, tenant_id, fiscal_year_id, batch->payment_id);
  if (const auto* credit = std::get_if<SupplierCreditCase>(&event))
    return build_accrual_supplier_credit_posting(db, tenant_id, fiscal_year_id, credit->supplier_credit_id);
  if (const auto* refund = std::get_if<SupplierRefundCase>(&event))
    return build_accrual_supplier_refund_posting(db, tenant_id, fiscal_year_id, refund->payment_id);
  return std::unexpected(Kind::UnsupportedAccountingOperation);
}

Outcome<PostingCasePlan> build_cash_plan(sql::Connection& db, std::string_view tenant_id,
                                         std::string_view fiscal_year_id, const PostingCaseEvent& event) {
  if (const auto* direct = std::get_if<DirectExpenseCase>(&event))
    return build_cash_direct_expense_posting(db, tenant_id, fiscal_year_id, direct->document_id, direct->payment_id);
  if (const auto* expense = std::get_if<PrivateExpenseCase>(&event))
    return build_cash_private_expense_posting(db, tenant_id, fiscal_year_id, expense->document_id);
  if (const auto* reimbursement = std::get_if<ReimbursementCase>(&event))
    return build_cash_reimbursement_posting(db, tenant_id, fiscal_year_id, reimbursement->reimbursement_payment_id);
  if (const auto* batch = std::get_if<BatchPaymentCase>(&event))
    return build_cash_batch_payment_posting(db, tenant_id, fiscal_year_id, batch->payment_id);
  if (const auto* refund = std::get_if<SupplierRefundCase>(&event))
    return build_cash_supplier_refund_posting(db, tenant_id, fiscal_year_id, refund->payment_id);
  return std::unexpected(Kind::UnsupportedAccountingOperation);
}

// The allocation status of a payment that was just posted, by the rule of
// the supplier payments.
Outcome<void> refresh_posted_payment_allocation_status(sql::Connection& db, std::string_view,
                                                       std::string_view payment_id) {
  return refresh_payment_allocation_status(db, payment_id, unix_seconds_text());
}

Outcome<void> mark_reimbursement_posted(sql::Connection& db, const AccessContext& access,
                                        std::string_view reimbursement_payment_id) {
  auto changed = sql::execute(db,
                              "UPDATE local_reimbursement_payments SET posting_status = 'posted', updated_by = ?1, "
                              "updated_at = ?2 WHERE tenant_id = ?3 AND reimbursement_payment_id = ?4 "
                              "AND posting_status = 'draft'",
                              access.user_id, unix_seconds_text(), access.tenant_id, reimbursement_payment_id);
  if (!changed) return std::unexpected(Kind::InvalidDoubleEntry);
  if (*changed == 0) return std::unexpected(Kind::DocumentAlreadyPosted);
  return {};
}

Outcome<void> run_follow_up(sql::Connection& db, const AccessContext& access, const PostingCaseFollowUp& follow_up,
                            const std::string& entry_id) {
  struct Visitor {
    sql::Connection& db;
    const AccessContext& access;
    const std::string& entry_id;
    Outcome<void> operator()(const MarkPaymentPosted& f) const {
      if (auto ok = mark_supplier_payment_posted(db, access, f.payment_id, entry_id); !ok) return ok;
      return refresh_posted_payment_allocation_status(db, access.tenant_id, f.payment_id);
    }
    Outcome<void> operator()(const MarkDocumentPosted& f) const {
      return mark_creditor_document_posted(db, access, f.document_id, f.create_open_item);
    }
    Outcome<void> operator()(const MarkDocumentAndPaymentPosted& f) const {
      if (auto ok = mark_creditor_document_posted(db, access, f.document_id, false); !ok) return ok;
      if (auto ok = mark_supplier_payment_posted(db, access, f.payment_id, entry_id); !ok) return ok;
      return refresh_posted_payment_allocation_status(db, access.tenant_id, f.payment_id);
    }
    Outcome<void> operator()(const MarkReimbursementPosted& f) const {
      return mark_reimbursement_posted(db, access, f.reimbursement_payment_id);
    }
  };
  return std::visit(Visitor{db, access, entry_id}, follow_up);
}

// The engine both methods share: one transaction from the tenant gate to
// the follow-up. Every failure rolls it back (the guard's destructor skips
// the rollback when the connection is no longer inside a transaction).
Outcome<PostedDoubleEntry> run_engine(sql::Connection& db, const AccessContext& access,
                                      const AccountingMethodContext& method, const PostingCaseEvent& event,
                                      std::string_view code, Builder build) {
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return std::unexpected(Kind::InvalidDoubleEntry);
  if (auto ok = tenant_is_chf_not_vat_liable(db, access.tenant_id); !ok) return std::unexpected(ok.error());
  auto plan = build(db, access.tenant_id, method.fiscal_year_id, event);
  if (!plan) return std::unexpected(plan.error());
  auto posted = post_double_entry(db, access, method.fiscal_year_id, std::string(code), plan->posting);
  if (!posted) return std::unexpected(std::move(posted.error()));
  if (auto ok = run_follow_up(db, access, plan->follow_up, posted->entry_id); !ok) return std::unexpected(ok.error());
  if (!tx->commit()) return std::unexpected(Kind::InvalidDoubleEntry);
  return std::move(*posted);
}

}  // namespace

std::string accrual_posting_case_code(const AccrualPostingCase& posting_case) {
  return std::string(kAccrualCodes[posting_case.event.index()]);
}

std::string cash_posting_case_code(const CashPostingCase& posting_case) {
  return std::string(kCashCodes[posting_case.event.index()]);
}

Outcome<PostedDoubleEntry> run_accrual_posting_case(sql::Connection& db, const AccessContext& access,
                                                    const AccountingMethodContext& method,
                                                    const AccrualPostingCase& posting_case) {
  if (auto ok = check_entry(access, method, AccountingMethod::Accrual); !ok) return std::unexpected(ok.error());
  return post_accrual_creditor_case(db, access, method, posting_case);
}

Outcome<CashPostingOutcome> run_cash_posting_case(sql::Connection& db, const AccessContext& access,
                                                  const AccountingMethodContext& method,
                                                  const CashPostingCase& posting_case) {
  if (auto ok = check_entry(access, method, AccountingMethod::Cash); !ok) return std::unexpected(ok.error());
  const bool invoice = std::holds_alternative<SupplierInvoiceCase>(posting_case.event);
  const bool credit = std::holds_alternative<SupplierCreditCase>(posting_case.event);
  if (invoice || credit) {
    auto dated = load_posting_document_date(db, access.tenant_id, posting_case);
    if (!dated) return std::unexpected(dated.error());
    if (dated->fiscal_year_id != method.fiscal_year_id) return std::unexpected(Kind::FiscalYearAssignmentRequired);
    auto year = require_open_fiscal_year_for_date(db, access.tenant_id, dated->invoice_date);
    if (!year) return std::unexpected(year.error());
    if (year->fiscal_year_id != method.fiscal_year_id) return std::unexpected(Kind::FiscalYearAssignmentRequired);
    if (invoice) {
      const auto& document_id = std::get<SupplierInvoiceCase>(posting_case.event).document_id;
      if (auto ok = record_cash_administrative_invoice(db, access, method.fiscal_year_id, document_id); !ok)
        return std::unexpected(ok.error());
    } else {
      const auto& credit_id = std::get<SupplierCreditCase>(posting_case.event).supplier_credit_id;
      if (auto ok = record_cash_administrative_credit(db, access, method.fiscal_year_id, credit_id); !ok)
        return std::unexpected(ok.error());
    }
    return CashPostingOutcome{RecordedWithoutEntry{cash_posting_case_code(posting_case)}};
  }
  auto posted = post_cash_creditor_case(db, access, method, posting_case);
  if (!posted) return std::unexpected(posted.error());
  return CashPostingOutcome{JournalEntryPosted{std::move(*posted)}};
}

Outcome<PostedDoubleEntry> post_accrual_creditor_case(sql::Connection& db, const AccessContext& access,
                                                      const AccountingMethodContext& method,
                                                      const AccrualPostingCase& posting_case) {
  return run_engine(db, access, method, posting_case.event, kAccrualCodes[posting_case.event.index()],
                    build_accrual_plan);
}

Outcome<PostedDoubleEntry> post_cash_creditor_case(sql::Connection& db, const AccessContext& access,
                                                   const AccountingMethodContext& method,
                                                   const CashPostingCase& posting_case) {
  return run_engine(db, access, method, posting_case.event, kCashCodes[posting_case.event.index()],
                    build_cash_plan);
}

Outcome<PostingDocumentDate> load_posting_document_date(sql::Connection& db, std::string_view tenant_id,
                                                        const CashPostingCase& posting_case) {
  std::string_view sql;
  std::string_view id;
  if (const auto* invoice = std::get_if<SupplierInvoiceCase>(&posting_case.event)) {
    sql = "SELECT fiscal_year_id, invoice_date FROM local_creditor_documents WHERE tenant_id = ?1 AND document_id = ?2";
    id = invoice->document_id;
  } else if (const auto* credit = std::get_if<SupplierCreditCase>(&posting_case.event)) {
    sql = "SELECT document.fiscal_year_id, document.invoice_date FROM local_supplier_credits AS credit "
          "JOIN local_creditor_documents AS document ON document.tenant_id = credit.tenant_id "
          "AND document.document_id = credit.document_id "
          "WHERE credit.tenant_id = ?1 AND credit.supplier_credit_id = ?2";
    id = credit->supplier_credit_id;
  } else {
    return std::unexpected(Kind::InvalidDoubleEntry);
  }
  auto st = db.prepare(sql);
  if (!st) return std::unexpected(Kind::InvalidDoubleEntry);
  st->bind_all(tenant_id, id);
  auto has = st->step();
  if (!has) return std::unexpected(Kind::InvalidDoubleEntry);
  if (!*has) return std::unexpected(Kind::CrossTenantReference);
  constexpr auto kDocumentDate = sql::columns(&PostingDocumentDate::fiscal_year_id, &PostingDocumentDate::invoice_date);
  PostingDocumentDate date;
  if (!sql::read_columns(*st, kDocumentDate, date)) return std::unexpected(Kind::InvalidDoubleEntry);
  return date;
}

Outcome<void> mark_creditor_document_posted(sql::Connection& db, const AccessContext& access,
                                            std::string_view document_id, bool create_open_item) {
  const std::string now = unix_seconds_text();
  auto changed = sql::execute(db,
                              "UPDATE local_creditor_documents SET document_status = 'posted', updated_by = ?1, "
                              "updated_at = ?2 WHERE tenant_id = ?3 AND document_id = ?4 AND document_status = 'draft'",
                              access.user_id, now, access.tenant_id, document_id);
  if (!changed) return std::unexpected(Kind::InvalidDoubleEntry);
  if (*changed != 1) return std::unexpected(Kind::DocumentAlreadyPosted);
  if (!create_open_item) return {};
  auto inserted = sql::execute(
      db,
      "INSERT INTO local_supplier_open_items (open_item_id, tenant_id, fiscal_year_id, document_id, "
      "supplier_contact_id, currency, original_amount_minor, invoice_date, due_date, created_by, created_at, "
      "updated_by, updated_at) SELECT ?1, tenant_id, fiscal_year_id, document_id, supplier_id, currency, total_minor, "
      "invoice_date, due_date, ?2, ?3, ?2, ?3 FROM local_creditor_documents WHERE tenant_id = ?4 AND document_id = ?5",
      new_uuid_v4(), access.user_id, now, access.tenant_id, document_id);
  if (!inserted) return std::unexpected(Kind::InvalidDoubleEntry);
  return {};
}

Outcome<void> mark_supplier_payment_posted(sql::Connection& db, const AccessContext& access,
                                           std::string_view payment_id, std::string_view journal_entry_id) {
  auto changed = sql::execute(db,
                              "UPDATE local_payments SET posting_status = 'posted', journal_entry_id = ?1, "
                              "updated_by = ?2, updated_at = ?3 WHERE tenant_id = ?4 AND payment_id = ?5 "
                              "AND posting_status = 'draft'",
                              journal_entry_id, access.user_id, unix_seconds_text(), access.tenant_id, payment_id);
  if (!changed) return std::unexpected(Kind::InvalidDoubleEntry);
  if (*changed != 1) return std::unexpected(Kind::DocumentAlreadyPosted);
  return {};
}

Outcome<std::string> load_single_expense_coding_line(sql::Connection& db, std::string_view tenant_id,
                                                     std::string_view fiscal_year_id, std::string_view document_id,
                                                     std::int64_t total_minor) {
  auto lines = load_creditor_document_lines(db, tenant_id, document_id);
  if (!lines) return std::unexpected(lines.error());
  if (lines->size() != 1 || lines->front().amount_minor != total_minor)
    return std::unexpected(Kind::AccountingReferenceInvalid);
  const std::string& account_id = lines->front().account_id;
  auto coding = is_supplier_invoice_coding_account(db, tenant_id, fiscal_year_id, account_id);
  if (!coding || !*coding) return std::unexpected(Kind::AccountingReferenceInvalid);
  return account_id;
}

}  // namespace vt::posting
