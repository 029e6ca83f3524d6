#include "posting/supplier_invoice_posting.h"

#include "accounts/posting_account_tests.h"
#include "shared/text_rules.h"
#include "creditor_records/creditor_documents.h"
#include "fiscal_years/fiscal_year.h"
#include "shared/time.h"
#include "shared/uuid.h"

namespace vt::posting {
namespace {

using Kind = AccountingError;

// Everything the cash record requires of tenant, document, line and account,
// in one question.
constexpr const char* kCashInvoiceRecordable = R"sql(
SELECT EXISTS(
  SELECT 1 FROM local_tenant_profiles AS profile
  JOIN local_tenant_setup AS setup ON setup.tenant_id = profile.tenant_id
  JOIN local_creditor_documents AS document ON document.tenant_id = profile.tenant_id
  JOIN local_creditor_document_lines AS line
    ON line.tenant_id = document.tenant_id AND line.document_id = document.document_id
  JOIN local_accounting_accounts AS account ON account.tenant_id = document.tenant_id AND account.id = line.account_id
  WHERE profile.tenant_id = ?1
    AND profile.base_currency = 'CHF'
    AND setup.vat_status = 'not_liable'
    AND document.document_id = ?3
    AND document.fiscal_year_id = ?2
    AND document.document_type = 'supplier_invoice'
    AND document.document_status = 'draft'
    AND document.currency = 'CHF'
    AND document.total_minor > 0
    AND (SELECT COUNT(*) FROM local_creditor_document_lines AS counted
         WHERE counted.tenant_id = document.tenant_id AND counted.document_id = document.document_id) = 1
    AND line.amount_minor = document.total_minor
    AND account.kind = 'expense'
    AND account.is_active = 1 AND account.is_directly_bookable = 1
    AND EXISTS(
      SELECT 1 FROM account_role_assignments AS assignment
      JOIN account_roles AS role ON role.role_id = assignment.role_id
      WHERE assignment.tenant_id = document.tenant_id
        AND assignment.fiscal_year_id = document.fiscal_year_id
        AND assignment.chart_version_id = account.chart_version_id
        AND assignment.account_id = account.id
        AND role.role_key = 'expense' AND role.is_active = 1
        AND TRIM(assignment.source) != '')
    AND NOT EXISTS(
      SELECT 1 FROM local_supplier_open_items AS item
      WHERE item.tenant_id = document.tenant_id AND item.document_id = document.document_id)
    AND NOT EXISTS(
      SELECT 1 FROM local_payments AS payment
      WHERE payment.tenant_id = document.tenant_id AND payment.external_source_id = document.document_id))
)sql";

}  // namespace

Outcome<PostingCasePlan> build_accrual_supplier_invoice_posting(sql::Connection& db, std::string_view tenant_id,
                                                                std::string_view fiscal_year_id,
                                                                std::string_view document_id) {
  auto header = load_creditor_posting_header(db, tenant_id, document_id);
  if (!header) return std::unexpected(header.error());
  const bool fits = header->fiscal_year_id == fiscal_year_id && header->document_type == "supplier_invoice" &&
                    header->document_status == "draft" && !trim_unicode_white_space(header->supplier_id).empty() &&
                    header->total_minor >= 1 && parse_calendar_date(header->invoice_date).has_value() &&
                    (!header->due_date || parse_calendar_date(*header->due_date).has_value());
  if (!fits) return std::unexpected(Kind::AccountingReferenceInvalid);

  auto open_items = sql::query_int64(
      db, "SELECT COUNT(*) FROM local_supplier_open_items WHERE tenant_id = ?1 AND document_id = ?2", tenant_id,
      document_id);
  if (!open_items) return std::unexpected(Kind::InvalidDoubleEntry);
  if (*open_items != 0) return std::unexpected(Kind::AccountingReferenceInvalid);

  auto expense = load_single_expense_coding_line(db, tenant_id, fiscal_year_id, document_id, header->total_minor);
  if (!expense) return std::unexpected(expense.error());
  auto payable = find_fiscal_year_default_account(db, tenant_id, fiscal_year_id, "accounts_payable", "accounts_payable");
  if (!payable) return std::unexpected(std::move(payable.error()));

  PostingCasePlan plan;
  plan.posting.booked_on = header->invoice_date;
  plan.posting.description = std::string(kSupplierInvoiceDescription);
  plan.posting.lines = {{*expense, header->total_minor, 0}, {*payable, 0, header->total_minor}};
  plan.posting.source_references = {{"creditor_document", std::string(document_id)}};
  plan.follow_up = MarkDocumentPosted{std::string(document_id), true};
  return plan;
}

Outcome<void> record_cash_administrative_invoice(sql::Connection& db, const AccessContext& access,
                                                 std::string_view fiscal_year_id, std::string_view document_id) {
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return std::unexpected(Kind::InvalidDoubleEntry);
  auto recordable = sql::query_int64(db, kCashInvoiceRecordable, access.tenant_id, fiscal_year_id, document_id);
  if (!recordable || *recordable == 0) return std::unexpected(Kind::AccountingReferenceInvalid);

  const std::string now = unix_seconds_text();
  auto inserted = sql::execute(
      db,
      "INSERT INTO local_supplier_open_items (open_item_id, tenant_id, fiscal_year_id, document_id, "
      "supplier_contact_id, currency, original_amount_minor, invoice_date, due_date, created_by, created_at, "
      "updated_by, updated_at) SELECT ?1, tenant_id, fiscal_year_id, document_id, supplier_id, currency, total_minor, "
      "invoice_date, due_date, ?2, ?3, ?2, ?3 FROM local_creditor_documents "
      "WHERE tenant_id = ?4 AND fiscal_year_id = ?5 AND document_id = ?6",
      new_uuid_v4(), access.user_id, now, access.tenant_id, fiscal_year_id, document_id);
  if (!inserted) return std::unexpected(Kind::InvalidDoubleEntry);
  if (auto ok = insert_creditor_audit_event(db, access.tenant_id, document_id, access.user_id,
                                            kCashInvoiceRecordedEvent, std::string_view("CA-02"), now);
      !ok)
    return std::unexpected(ok.error());
  if (!tx->commit()) return std::unexpected(Kind::InvalidDoubleEntry);
  return {};
}

}  // namespace vt::posting
