#include "creditors/supplier_invoices.h"

#include <utility>

#include "accounts/posting_account_tests.h"
#include "fiscal_years/accounting_method_guards.h"
#include "shared/text_rules.h"
#include "creditor_records/draft_header.h"
#include "fiscal_years/fiscal_year.h"
#include "phase6_income_expense/income_expense_recording.h"
#include "posting/posting_cases.h"
#include "shared/crash_point.h"
#include "shared/money.h"
#include "shared/time.h"
#include "shared/uuid.h"

namespace vt {
namespace {

using Kind = AccountingError;
constexpr std::string_view kSupplierInvoiceType = "supplier_invoice";

std::string_view trimmed(std::string_view text) { return trim_unicode_white_space(text); }

// An optional date: absent, null or blank is none; anything else must be a
// real day written "YYYY-MM-DD".
Outcome<std::optional<std::string>> optional_date(const std::optional<std::string>& text) {
  if (!text || trimmed(*text).empty()) return std::optional<std::string>{};
  if (!parse_calendar_date(*text)) return std::unexpected(Kind::InvalidDoubleEntry);
  return std::optional<std::string>{*text};
}

// The checked input of a draft.
struct CheckedInvoice {
  std::string invoice_number;  // trimmed
  std::optional<std::string> due_date;
  std::optional<std::string> planned_payment_date;
  TenantFiscalYear fiscal_year;  // the open active year of the invoice date
};

// The input rules in their order, then the fiscal year of the invoice date.
// Nothing is written.
Outcome<CheckedInvoice> check_invoice_input(sql::Connection& db, const AccessContext& access,
                                            const SaveCreditorDraftRequest& input,
                                            const std::optional<std::string>& planned) {
  CheckedInvoice out;
  if (!parse_calendar_date(input.invoice_date)) return std::unexpected(Kind::InvalidDoubleEntry);
  auto due = optional_date(input.due_date);
  if (!due) return std::unexpected(due.error());
  out.due_date = std::move(*due);
  auto planned_date = optional_date(planned);
  if (!planned_date) return std::unexpected(planned_date.error());
  out.planned_payment_date = std::move(*planned_date);
  if (!positive_amount(input.total_minor)) return std::unexpected(Kind::InvalidDoubleEntry);
  out.invoice_number = std::string(trimmed(input.invoice_number));
  if (out.invoice_number.empty()) return std::unexpected(Kind::InvalidDoubleEntry);
  if (input.lines.empty()) return std::unexpected(Kind::InvalidDoubleEntry);
  std::int64_t sum = 0;
  for (const auto& line : input.lines) {
    if (trimmed(line.account_id).empty() || !positive_amount(line.amount_minor))
      return std::unexpected(Kind::InvalidDoubleEntry);
    auto next = checked_add(sum, line.amount_minor);
    if (!next) return std::unexpected(Kind::InvalidDoubleEntry);
    sum = *next;
  }
  if (sum != input.total_minor) return std::unexpected(Kind::InvalidDoubleEntry);
  auto year = require_open_fiscal_year_for_date(db, access.tenant_id, input.invoice_date);
  if (!year) return std::unexpected(std::move(year.error()));
  out.fiscal_year = std::move(*year);
  return out;
}

// Another supplier invoice of the tenant with the same supplier and stored
// number, as a draft or posted, in any year. A reversed invoice no longer
// counts: re-entering it under its own number is how a wrong booking is
// corrected. A supplier created with this draft has none.
Outcome<void> check_not_duplicate(sql::Connection& db, std::string_view tenant_id, std::string_view supplier_id,
                                  std::string_view invoice_number, std::string_view except_document_id) {
  auto found = sql::query_int64(db,
                                "SELECT EXISTS(SELECT 1 FROM local_creditor_documents WHERE tenant_id = ?1 "
                                "AND supplier_id = ?2 AND invoice_number = ?3 AND document_type = 'supplier_invoice' "
                                "AND document_status <> 'reversed' AND document_id <> ?4)",
                                tenant_id, supplier_id, invoice_number, except_document_id);
  if (!found) return std::unexpected(Kind::InvalidDoubleEntry);
  if (*found != 0) return std::unexpected(Kind::DuplicateInvoiceRequiresOverride);
  return {};
}

Outcome<CreditorDocument> read_back(sql::Connection& db, std::string_view tenant_id, std::string_view document_id) {
  auto document = load_creditor_document(db, tenant_id, document_id);
  if (!document || !*document) return std::unexpected(Kind::InvalidDoubleEntry);
  return std::move(**document);
}

// Under the income/expense method the invoice's open item is the creditor
// side's own row: it is opened in its own transaction (as the cash method's
// administrative invoice opens it), then IE-02 is recorded against it. When
// the recording refuses, the item this call opened is withdrawn again (the
// store lock is held, so nothing can have been allocated to it). A second
// finalize finds the item and the recording answers the stored record.
Outcome<bool> open_income_expense_invoice_item(sql::Connection& db, const AccessContext& access,
                                               const AccountingMethodContext& method, std::string_view document_id) {
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return std::unexpected(Kind::InvalidDoubleEntry);
  auto existing = sql::query_int64(
      db, "SELECT EXISTS(SELECT 1 FROM local_supplier_open_items WHERE tenant_id = ?1 AND document_id = ?2)",
      access.tenant_id, document_id);
  if (!existing) return std::unexpected(Kind::InvalidDoubleEntry);
  if (*existing != 0) return false;
  auto eligible = sql::query_int64(db,
                                   "SELECT EXISTS(SELECT 1 FROM local_creditor_documents WHERE tenant_id = ?1 AND "
                                   "document_id = ?2 AND currency = 'CHF' AND document_type = 'supplier_invoice' AND "
                                   "document_status = 'draft' AND fiscal_year_id = ?3 AND total_minor >= 1 AND "
                                   "supplier_id IS NOT NULL AND TRIM(supplier_id) <> '')",
                                   access.tenant_id, document_id, method.fiscal_year_id);
  if (!eligible) return std::unexpected(Kind::InvalidDoubleEntry);
  if (*eligible == 0) return std::unexpected(Kind::AccountingReferenceInvalid);
  const std::string now = unix_seconds_text();
  auto inserted = sql::execute(
      db,
      "INSERT INTO local_supplier_open_items (open_item_id, tenant_id, fiscal_year_id, document_id, "
      "supplier_contact_id, currency, original_amount_minor, invoice_date, due_date, created_by, created_at, "
      "updated_by, updated_at) SELECT ?1, tenant_id, fiscal_year_id, document_id, supplier_id, currency, total_minor, "
      "invoice_date, due_date, ?2, ?3, ?2, ?3 FROM local_creditor_documents WHERE tenant_id = ?4 AND document_id = ?5",
      new_uuid_v4(), access.user_id, now, access.tenant_id, document_id);
  if (!inserted || *inserted != 1) return std::unexpected(Kind::InvalidDoubleEntry);
  if (auto ok = insert_creditor_audit_event(db, access.tenant_id, document_id, access.user_id,
                                            "creditor.income_expense_invoice_opened", std::nullopt, now);
      !ok)
    return std::unexpected(ok.error());
  if (!tx->commit()) return std::unexpected(Kind::InvalidDoubleEntry);
  crash_point("income-expense-invoice-opened");
  return true;
}

Outcome<void> withdraw_income_expense_invoice_item(sql::Connection& db, const AccessContext& access,
                                                   std::string_view document_id) {
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return std::unexpected(Kind::InvalidDoubleEntry);
  auto deleted = sql::execute(db, "DELETE FROM local_supplier_open_items WHERE tenant_id = ?1 AND document_id = ?2",
                              access.tenant_id, document_id);
  if (!deleted || *deleted != 1) return std::unexpected(Kind::InvalidDoubleEntry);
  if (auto ok = insert_creditor_audit_event(db, access.tenant_id, document_id, access.user_id,
                                            "creditor.income_expense_invoice_open_item_withdrawn", std::nullopt,
                                            unix_seconds_text());
      !ok)
    return std::unexpected(ok.error());
  if (!tx->commit()) return std::unexpected(Kind::InvalidDoubleEntry);
  return {};
}

Outcome<CreditorFinalizeResult> finalize_income_expense_supplier_invoice(sql::Connection& db,
                                                                         const AccessContext& access,
                                                                         const AccountingMethodContext& method,
                                                                         std::string_view document_id) {
  auto opened = open_income_expense_invoice_item(db, access, method, document_id);
  if (!opened) return std::unexpected(std::move(opened.error()));
  auto recorded = record_income_expense_case(db, access, method, Ie02AdministrativeInvoice{std::string(document_id)});
  if (!recorded) {
    if (*opened) {
      if (auto withdrawn = withdraw_income_expense_invoice_item(db, access, document_id); !withdrawn)
        return std::unexpected(std::move(withdrawn.error()));
    }
    return std::unexpected(recorded.error());
  }
  return CreditorFinalizeResult{"IE-02", std::string(kOutcomeAdministrative), std::nullopt};
}

}  // namespace

Outcome<AccountingMethodContext> supplier_invoice_method(sql::Connection& db, const AccessContext& access) {
  auto method = load_active_accounting_method(db, access);
  if (!method) return std::unexpected(std::move(method.error().text));
  if (method->first != AccountingMethod::Accrual && method->first != AccountingMethod::Cash &&
      method->first != AccountingMethod::IncomeExpense)
    return std::unexpected(Kind::UnsupportedAccountingOperation);
  return std::move(method->second);
}

Outcome<void> supplier_invoice_draft_method(sql::Connection& db, const AccessContext& access) {
  auto method = load_active_accounting_method(db, access);
  if (!method) return std::unexpected(std::move(method.error().text));
  if (method->first == AccountingMethod::CashBook)
    return std::unexpected(Kind::UnsupportedAccountingOperation);
  return {};
}

Outcome<CreditorDocument> create_supplier_invoice_draft(sql::Connection& db, const AccessContext& access,
                                                        const SaveCreditorDraftRequest& input,
                                                        const std::optional<std::string>& planned_payment_date,
                                                        const std::optional<std::string>& override_reason,
                                                        DraftOrigin origin) {
  if (auto ok = check_accounting_permission(access, kPermissionBook); !ok) return std::unexpected(ok.error());
  std::optional<std::string> reason;
  if (override_reason) {
    reason = std::string(trimmed(*override_reason));
    if (reason->empty()) return std::unexpected(Kind::InvalidDoubleEntry);
  }
  auto checked = check_invoice_input(db, access, input, planned_payment_date);
  if (!checked) return std::unexpected(checked.error());

  const std::string now = unix_seconds_text();
  const std::string document_id = new_uuid_v4();
  {
    auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
    if (!tx) return std::unexpected(Kind::InvalidDoubleEntry);
    auto supplier = fast_create_supplier_contact(db, access, input.supplier, now);
    if (!supplier) return std::unexpected(supplier.error());
    if (auto ok = check_line_accounts_bookable(db, access.tenant_id, input.lines); !ok)
      return std::unexpected(std::move(ok.error()));
    if (!reason && std::holds_alternative<ExistingSupplier>(input.supplier)) {
      if (auto ok = check_not_duplicate(db, access.tenant_id, *supplier, checked->invoice_number, document_id); !ok)
        return std::unexpected(ok.error());
    }
    auto inserted = sql::execute(
        db,
        "INSERT INTO local_creditor_documents (document_id, tenant_id, fiscal_year_id, supplier_id, invoice_number, "
        "invoice_date, due_date, planned_payment_date, currency, total_minor, document_status, "
        "duplicate_override_reason, duplicate_override_by, duplicate_override_at, legal_hold, created_by, created_at, "
        "updated_by, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 'CHF', ?9, 'draft', ?10, ?11, ?12, 0, ?13, "
        "?14, ?13, ?14)",
        document_id, access.tenant_id, checked->fiscal_year.fiscal_year_id, *supplier, checked->invoice_number,
        input.invoice_date, checked->due_date, checked->planned_payment_date, input.total_minor, reason,
        reason ? std::optional<std::string>(access.user_id) : std::nullopt,
        reason ? std::optional<std::string>(now) : std::nullopt, access.user_id, now);
    if (!inserted) return std::unexpected(Kind::InvalidDoubleEntry);
    if (auto ok = insert_creditor_document_lines(db, access.tenant_id, document_id, input.lines, now); !ok)
      return std::unexpected(ok.error());
    if (auto ok = insert_creditor_audit_event(db, access.tenant_id, document_id, access.user_id,
                                              "creditor.supplier_invoice_draft_created", std::nullopt, now);
        !ok)
      return std::unexpected(ok.error());
    if (reason) {
      if (auto ok = insert_creditor_audit_event(db, access.tenant_id, document_id, access.user_id,
                                                "creditor.duplicate_override_confirmed", *reason, now);
          !ok)
        return std::unexpected(ok.error());
    }
    if (origin == DraftOrigin::DirectBooking) {
      if (auto ok = insert_creditor_audit_event(db, access.tenant_id, document_id, access.user_id,
                                                kDirectBookingStartedEvent, std::nullopt, now);
          !ok)
        return std::unexpected(ok.error());
    }
    if (!tx->commit()) return std::unexpected(Kind::InvalidDoubleEntry);
  }
  return read_back(db, access.tenant_id, document_id);
}

Outcome<CreditorDocument> update_supplier_invoice_draft(sql::Connection& db, const AccessContext& access,
                                                        std::string_view document_id,
                                                        const SaveCreditorDraftRequest& input,
                                                        const std::optional<std::string>& planned_payment_date) {
  if (auto ok = check_accounting_permission(access, kPermissionBook); !ok) return std::unexpected(ok.error());
  auto checked = check_invoice_input(db, access, input, planned_payment_date);
  if (!checked) return std::unexpected(checked.error());

  const std::string now = unix_seconds_text();
  {
    auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
    if (!tx) return std::unexpected(Kind::InvalidDoubleEntry);
    auto header = check_changeable_creditor_draft(db, access, document_id, CreditorDocumentType::SupplierInvoice,
                                                  checked->fiscal_year.fiscal_year_id, true);
    if (!header) return std::unexpected(header.error());
    const bool overridden = header->duplicate_override_reason.has_value();

    auto supplier = fast_create_supplier_contact(db, access, input.supplier, now);
    if (!supplier) return std::unexpected(supplier.error());
    if (auto ok = check_line_accounts_bookable(db, access.tenant_id, input.lines); !ok)
      return std::unexpected(std::move(ok.error()));
    const bool changed_identity =
        *supplier != header->supplier_id.value_or("") || checked->invoice_number != header->invoice_number;
    if (changed_identity && !overridden && std::holds_alternative<ExistingSupplier>(input.supplier)) {
      if (auto ok = check_not_duplicate(db, access.tenant_id, *supplier, checked->invoice_number, document_id); !ok)
        return std::unexpected(ok.error());
    }
    auto updated = sql::execute(db,
                                "UPDATE local_creditor_documents SET supplier_id = ?1, invoice_number = ?2, "
                                "invoice_date = ?3, due_date = ?4, planned_payment_date = ?5, total_minor = ?6, "
                                "updated_by = ?7, updated_at = ?8 WHERE tenant_id = ?9 AND document_id = ?10 "
                                "AND document_status = 'draft'",
                                *supplier, checked->invoice_number, input.invoice_date, checked->due_date,
                                checked->planned_payment_date, input.total_minor, access.user_id, now,
                                access.tenant_id, document_id);
    if (!updated) return std::unexpected(Kind::InvalidDoubleEntry);
    if (*updated != 1) return std::unexpected(Kind::PostedDocumentNotDeletable);
    if (auto ok = replace_creditor_document_lines(db, access.tenant_id, document_id, input.lines, now); !ok)
      return std::unexpected(ok.error());
    if (auto ok = insert_creditor_audit_event(db, access.tenant_id, document_id, access.user_id,
                                              "creditor.supplier_invoice_draft_updated", std::nullopt, now);
        !ok)
      return std::unexpected(ok.error());
    if (!tx->commit()) return std::unexpected(Kind::InvalidDoubleEntry);
  }
  auto document = load_creditor_document(db, access.tenant_id, document_id);
  if (!document) return std::unexpected(Kind::InvalidDoubleEntry);
  if (!*document) return std::unexpected(Kind::CrossTenantReference);
  return std::move(**document);
}

Outcome<CreditorFinalizeResult> finalize_supplier_invoice(sql::Connection& db, const AccessContext& access,
                                                          std::string_view document_id) {
  auto method = supplier_invoice_method(db, access);
  if (!method) return std::unexpected(std::move(method.error()));
  auto document = load_creditor_document(db, access.tenant_id, document_id);
  if (!document) return std::unexpected(Kind::AccountingReferenceInvalid);
  if (!*document) return std::unexpected(Kind::CrossTenantReference);
  if ((*document)->document_type != CreditorDocumentType::SupplierInvoice)
    return std::unexpected(Kind::AccountingReferenceInvalid);
  if (method->method == AccountingMethod::IncomeExpense)
    return finalize_income_expense_supplier_invoice(db, access, *method, document_id);
  const posting::SupplierInvoiceCase invoice{std::string(document_id)};
  if (method->method == AccountingMethod::Accrual) {
    auto posted = posting::run_accrual_posting_case(db, access, *method, {invoice});
    if (!posted) return std::unexpected(posted.error());
    return CreditorFinalizeResult{"AC-02", std::string(kOutcomeJournalAndOpenItem), posted->entry_id};
  }
  auto recorded = posting::run_cash_posting_case(db, access, *method, {invoice});
  if (!recorded) return std::unexpected(recorded.error());
  if (const auto* entry = std::get_if<posting::JournalEntryPosted>(&*recorded))
    return CreditorFinalizeResult{posting::cash_posting_case_code({invoice}), std::string(kOutcomeJournal),
                                  entry->entry.entry_id};
  return CreditorFinalizeResult{std::get<posting::RecordedWithoutEntry>(*recorded).case_code,
                                std::string(kOutcomeAdministrative), std::nullopt};
}

Outcome<std::vector<SupplierInvoiceDraftRow>> list_supplier_invoice_drafts(sql::Connection& db,
                                                                           std::string_view tenant_id,
                                                                           std::string_view fiscal_year_id) {
  auto st = db.prepare(
      "SELECT d.document_id, d.supplier_id, COALESCE(d.supplier_display_name, (SELECT c.display_name FROM "
      "local_contacts c WHERE c.tenant_id = d.tenant_id AND c.contact_id = d.supplier_id)), d.invoice_number, "
      "d.invoice_date, d.due_date, d.planned_payment_date, d.total_minor, d.review_status, d.review_comment, "
      "d.duplicate_override_reason, d.created_by FROM local_creditor_documents d "
      "WHERE d.tenant_id = ?1 AND d.fiscal_year_id = ?2 AND d.document_status = 'draft' "
      "AND d.document_type = 'supplier_invoice' "
      "AND NOT EXISTS (SELECT 1 FROM local_supplier_open_items o WHERE o.tenant_id = d.tenant_id "
      "AND o.document_id = d.document_id) ORDER BY d.invoice_date DESC, d.document_id DESC");
  if (!st) return std::unexpected(Kind::InvalidDoubleEntry);
  st->bind_all(tenant_id, fiscal_year_id);
  auto read = sql::read_rows<SupplierInvoiceDraftRow>(*st);
  if (!read) return std::unexpected(Kind::InvalidDoubleEntry);
  std::vector<SupplierInvoiceDraftRow> rows = std::move(*read);
  for (auto& r : rows) {
    auto lines = load_creditor_document_lines(db, tenant_id, r.document_id);
    if (!lines) return std::unexpected(lines.error());
    for (auto& l : *lines) r.lines.push_back({std::move(l.account_id), l.amount_minor});
  }
  return rows;
}

}  // namespace vt
