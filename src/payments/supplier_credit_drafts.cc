#include "payments/supplier_credit_drafts.h"

#include <utility>

#include "accounts/posting_account_tests.h"
#include "fiscal_years/accounting_method_guards.h"
#include "shared/text_rules.h"
#include "fiscal_years/fiscal_year.h"
#include "payments/batch_payments.h"
#include "payments/payment_store.h"
#include "shared/time.h"
#include "shared/uuid.h"
#include "shared/money.h"

namespace vt {

namespace {

using Kind = AccountingError;

std::unexpected<AccountingError> fail(Kind kind) { return std::unexpected(kind); }

std::string trimmed(std::string_view text) { return std::string(trim_unicode_white_space(text)); }

// A trimmed optional id; blank counts as not given.
std::optional<std::string> given(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::string text = trimmed(*value);
  if (text.empty()) return std::nullopt;
  return text;
}

struct CreditDraftRows {
  std::string supplier_id;
  std::string credit_number;
  std::string credit_date;
  std::int64_t amount_minor = 0;
  std::optional<std::string> original_document_id;
  std::optional<std::string> note;
  std::optional<std::string> coding_account_id;  // standalone: its one line
};

// The common tail of both drafts, inside their transaction: document, line,
// credit, audit event, commit, read-back.
Outcome<SupplierCreditResult> insert_credit_draft(sql::Connection& db, sql::Transaction& tx,
                                                  const AccessContext& access, std::string_view fiscal_year_id,
                                                  const CreditDraftRows& rows, std::string_view event_type,
                                                  const std::string& now) {
  const std::string document_id = new_uuid_v4();
  const std::string credit_id = new_uuid_v4();
  auto document = sql::execute(
      db,
      "INSERT INTO local_creditor_documents (document_id, tenant_id, fiscal_year_id, supplier_id, invoice_number, "
      "invoice_date, due_date, currency, total_minor, document_status, legal_hold, created_by, created_at, "
      "updated_by, updated_at, document_type, clearing_account_id, note) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, NULL, 'CHF', ?7, 'draft', 0, ?8, ?9, ?8, ?9, 'supplier_credit', NULL, ?10)",
      document_id, access.tenant_id, fiscal_year_id, rows.supplier_id, rows.credit_number, rows.credit_date,
      rows.amount_minor, access.user_id, now, rows.note);
  if (!document) return fail(Kind::InvalidDoubleEntry);
  if (rows.coding_account_id) {
    auto line = sql::execute(db,
                             "INSERT INTO local_creditor_document_lines (creditor_document_line_id, document_id, "
                             "tenant_id, line_index, account_id, amount_minor, created_at, updated_at) "
                             "VALUES (?1, ?2, ?3, 0, ?4, ?5, ?6, ?6)",
                             new_uuid_v4(), document_id, access.tenant_id, *rows.coding_account_id,
                             rows.amount_minor, now);
    if (!line) return fail(Kind::InvalidDoubleEntry);
  }
  auto credit = sql::execute(db,
                             "INSERT INTO local_supplier_credits (supplier_credit_id, tenant_id, document_id, "
                             "supplier_id, original_document_id, currency, total_minor, created_by, created_at, "
                             "updated_by, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, 'CHF', ?6, ?7, ?8, ?7, ?8)",
                             credit_id, access.tenant_id, document_id, rows.supplier_id, rows.original_document_id,
                             rows.amount_minor, access.user_id, now);
  if (!credit) return fail(Kind::InvalidDoubleEntry);
  if (auto audit = insert_creditor_audit_event(db, access.tenant_id, document_id, access.user_id, event_type,
                                               std::nullopt, now);
      !audit)
    return std::unexpected(audit.error());
  if (!tx.commit()) return fail(Kind::InvalidDoubleEntry);
  auto stored = load_supplier_credit_with_type(db, access.tenant_id, credit_id);
  if (!stored || !*stored) return fail(Kind::InvalidDoubleEntry);
  return std::move(**stored);
}

// The steps both drafts begin with: the input tests (`malformed` adds the
// caller's own), the open year of the date, the transaction and the
// supplier resolved inside it.
struct OpenCreditDraft {
  std::string fiscal_year_id;
  std::string credit_number;  // trimmed
  std::string now;
  sql::Transaction tx;
  std::string supplier_id;
};

Outcome<OpenCreditDraft> open_credit_draft(sql::Connection& db, const AccessContext& access,
                                           std::string_view credit_number, std::string_view credit_date,
                                           std::int64_t amount_minor, bool malformed,
                                           const SupplierReference& supplier) {
  std::string number = trimmed(credit_number);
  if (number.empty() || !parse_calendar_date(credit_date) || !positive_amount(amount_minor) || malformed)
    return fail(Kind::InvalidDoubleEntry);
  auto year = require_open_fiscal_year_for_date(db, access.tenant_id, credit_date);
  if (!year) return std::unexpected(std::move(year.error()));
  std::string now = unix_seconds_text();
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return fail(Kind::InvalidDoubleEntry);
  auto supplier_id = fast_create_supplier_contact(db, access, supplier, now);
  if (!supplier_id) return std::unexpected(supplier_id.error());
  return OpenCreditDraft{year->fiscal_year_id, std::move(number), std::move(now), std::move(*tx),
                         std::move(*supplier_id)};
}

}  // namespace

Outcome<std::optional<SupplierCreditResult>> load_supplier_credit_with_type(sql::Connection& db,
                                                                            std::string_view tenant_id,
                                                                            std::string_view supplier_credit_id) {
  struct Row {
    std::string supplier_credit_id, tenant_id, document_id, supplier_id;
    std::int64_t total_minor = 0;
    std::string document_type;
    static constexpr auto columns() {
      return sql::columns(&Row::supplier_credit_id, &Row::tenant_id, &Row::document_id, &Row::supplier_id,
                          &Row::total_minor, &Row::document_type);
    }
  };
  auto st = db.prepare(
      "SELECT credit.supplier_credit_id, credit.tenant_id, credit.document_id, credit.supplier_id, "
      "credit.total_minor, document.document_type FROM local_supplier_credits AS credit "
      "JOIN local_creditor_documents AS document ON document.document_id = credit.document_id "
      "WHERE credit.tenant_id = ?1 AND credit.supplier_credit_id = ?2 AND document.tenant_id = credit.tenant_id");
  if (!st) return std::unexpected(Failure::store(st.error().message));
  st->bind_all(tenant_id, supplier_credit_id);
  auto rows = sql::read_rows<Row>(*st);
  if (!rows) return std::unexpected(Failure::store(rows.error().message));
  if (rows->empty()) return std::optional<SupplierCreditResult>{};
  Row& row = rows->front();
  auto type = creditor_document_type_from_text(row.document_type);
  if (!type) return std::unexpected("Unbekannte Belegart: " + row.document_type);
  return SupplierCreditResult{std::move(row.supplier_credit_id), std::move(row.tenant_id), std::move(row.document_id),
                              std::move(row.supplier_id), row.total_minor, *type};
}

Outcome<SupplierCreditResult> create_supplier_credit_draft(sql::Connection& db, const AccessContext& access,
                                                           const SupplierCreditDraftInput& input) {
  auto draft = open_credit_draft(db, access, input.credit_number, input.credit_date, input.amount_minor, false,
                                 input.supplier);
  if (!draft) return std::unexpected(draft.error());
  if (input.original_document_id) {
    auto original = load_creditor_document_tx(db, access.tenant_id, *input.original_document_id);
    if (!original) return std::unexpected(original.error());
    if (original->supplier_id != draft->supplier_id || original->document_status == kDocumentReversed)
      return fail(Kind::CrossTenantReference);
  }
  return insert_credit_draft(db, draft->tx, access, draft->fiscal_year_id,
                             {draft->supplier_id, draft->credit_number, input.credit_date, input.amount_minor,
                              input.original_document_id, std::nullopt, std::nullopt},
                             "creditor.supplier_credit_draft_created", draft->now);
}

Outcome<SupplierCreditResult> create_standalone_supplier_credit_draft(sql::Connection& db, const AccessContext& access,
                                                                      const StandaloneSupplierCreditDraftInput& input) {
  const std::string account = trimmed(input.coding_account_id);
  auto draft = open_credit_draft(db, access, input.credit_number, input.credit_date, input.amount_minor,
                                 account.empty(), input.supplier);
  if (!draft) return std::unexpected(draft.error());
  if (auto bookable = check_account_bookable(db, access.tenant_id, account); !bookable)
    return std::unexpected(std::move(bookable.error()));
  std::optional<std::string> note;
  if (input.note) note = given(input.note);
  return insert_credit_draft(db, draft->tx, access, draft->fiscal_year_id,
                             {draft->supplier_id, draft->credit_number, input.credit_date, input.amount_minor,
                              std::nullopt, std::move(note), account},
                             "creditor.standalone_supplier_credit_draft_created", draft->now);
}

Outcome<SupplierCreditResult> guarded_create_supplier_credit_draft(sql::Connection& db, const AccessContext& access,
                                                                   SupplierCreditDraftInput input) {
  if (auto allowed = check_accounting_permission(access, kPermissionBook); !allowed)
    return std::unexpected(allowed.error());
  if (!input.original_document_id || trimmed(*input.original_document_id).empty())
    return fail(Kind::InvalidDoubleEntry);
  return create_supplier_credit_draft(db, access, input);
}

Outcome<SupplierCreditResult> guarded_create_standalone_supplier_credit_draft(
    sql::Connection& db, const AccessContext& access, StandaloneSupplierCreditDraftInput input) {
  if (auto allowed = check_accounting_permission(access, kPermissionBook); !allowed)
    return std::unexpected(allowed.error());
  return create_standalone_supplier_credit_draft(db, access, input);
}

Outcome<SupplierCreditResult> create_local_supplier_credit_draft(Session& session,
                                                                 CreateLocalSupplierCreditDraftCommand request) {
  auto method = load_active_payment_method(session);
  if (!method) return std::unexpected(std::move(method.error()));
  if (method->method == AccountingMethod::CashBook)
    return std::unexpected(Kind::UnsupportedAccountingOperation);
  auto& db = session.db();
  const AccessContext& access = session.access;
  const auto open_item_id = given(request.open_item_id);
  const auto supplier_id = given(request.supplier_id);
  const auto coding_account_id = given(request.coding_account_id);
  Outcome<SupplierCreditResult> result;
  if (open_item_id) {
    if (supplier_id || coding_account_id) return std::unexpected(Kind::AccountingReferenceInvalid);
    auto item = load_open_item_balance(db, access.tenant_id, *open_item_id);
    if (!item) return std::unexpected(Kind::AccountingReferenceInvalid);
    if (!*item) return std::unexpected(Kind::CrossTenantReference);
    result = guarded_create_supplier_credit_draft(
        db, access,
        {ExistingSupplier{(*item)->supplier_contact_id}, request.credit_number, request.credit_date,
         (*item)->document_id, request.amount_minor});
  } else if (supplier_id && coding_account_id) {
    result = guarded_create_standalone_supplier_credit_draft(
        db, access,
        {ExistingSupplier{*supplier_id}, request.credit_number, request.credit_date, *coding_account_id, request.note,
         request.amount_minor});
  } else {
    return std::unexpected(Kind::AccountingReferenceInvalid);
  }
  if (!result) return std::unexpected(result.error());
  return std::move(*result);
}

}  // namespace vt
