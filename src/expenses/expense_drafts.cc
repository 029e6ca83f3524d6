#include "expenses/expense_drafts.h"

#include <optional>
#include <string>
#include <utility>

#include "accounts/posting_account_tests.h"
#include "fiscal_years/accounting_method_guards.h"
#include "shared/text_rules.h"
#include "creditor_records/draft_header.h"
#include "fiscal_years/fiscal_year.h"
#include "payments/payment_store.h"
#include "shared/money.h"
#include "shared/time.h"
#include "shared/uuid.h"

namespace vt {
namespace {

using Kind = AccountingError;

std::string trimmed(std::string_view text) { return std::string(trim_unicode_white_space(text)); }
bool blank(std::string_view text) { return trim_unicode_white_space(text).empty(); }

// At least one line, each on a named account with at least 1, the sum
// without overflow and equal to the total.
bool lines_add_up(const std::vector<CreditorDocumentLineInput>& lines, std::int64_t total_minor) {
  if (lines.empty()) return false;
  std::int64_t sum = 0;
  for (const auto& line : lines) {
    if (blank(line.account_id) || !positive_amount(line.amount_minor)) return false;
    auto next = checked_add(sum, line.amount_minor);
    if (!next) return false;
    sum = *next;
  }
  return sum == total_minor;
}

Outcome<TenantFiscalYear> check_private_input(sql::Connection& db, const AccessContext& access,
                                              const CreatePrivateExpenseDraftRequest& input) {
  if (blank(input.reference) || !parse_calendar_date(input.document_date) || !positive_amount(input.total_minor) ||
      input.lines.empty() || blank(input.clearing_account_id) || !lines_add_up(input.lines, input.total_minor))
    return std::unexpected(Kind::InvalidDoubleEntry);
  auto year = require_open_fiscal_year_for_date(db, access.tenant_id, input.document_date);
  if (!year) return std::unexpected(std::move(year.error()));
  return std::move(*year);
}

Outcome<TenantFiscalYear> check_direct_input(sql::Connection& db, const AccessContext& access,
                                             const CreateDirectExpenseDraftRequest& input) {
  if (!parse_calendar_date(input.document_date) || !positive_amount(input.total_minor) || blank(input.description) ||
      blank(input.payment_account_id) || !lines_add_up(input.lines, input.total_minor))
    return std::unexpected(Kind::InvalidDoubleEntry);
  auto year = require_open_fiscal_year_for_date(db, access.tenant_id, input.document_date);
  if (!year) return std::unexpected(std::move(year.error()));
  return std::move(*year);
}

Outcome<void> check_clearing_account(sql::Connection& db, const AccessContext& access, std::string_view year_id,
                                     std::string_view account_id) {
  if (auto ok = check_account_bookable(db, access.tenant_id, account_id); !ok) return ok;
  if (!is_clearing_role_account(db, access.tenant_id, year_id, account_id))
    return std::unexpected(Kind::DefaultAccountWouldBecomeInvalid);
  return {};
}

Outcome<void> audit(sql::Connection& db, const AccessContext& access, std::string_view document_id,
                    std::string_view event, std::string_view now) {
  return insert_creditor_audit_event(db, access.tenant_id, document_id, access.user_id, event, std::nullopt, now);
}

// The draft after its commit: a failed read InvalidDoubleEntry, no row
// `missing`.
Outcome<CreditorDocument> read_back(sql::Connection& db, const AccessContext& access, std::string_view document_id,
                                    AccountingError missing) {
  auto document = load_creditor_document(db, access.tenant_id, document_id);
  if (!document) return std::unexpected(Kind::InvalidDoubleEntry);
  if (!*document) return std::unexpected(missing);
  return std::move(**document);
}

std::optional<std::string> trimmed_or_none(const std::optional<std::string>& text) {
  if (!text || blank(*text)) return std::nullopt;
  return trimmed(*text);
}

// The draft a write creates (no `changed`) or changes, of `type` in `year`:
// in one transaction, a changed draft's own tests, then the supplier
// (`supplier_of`, created when new), the accounts' tests (`check_accounts`),
// the document's rows (`write`, given the supplier) and the audit event
// `event`; answers the draft read back.
template <class SupplierOf, class CheckAccounts, class Write>
Outcome<CreditorDocument> write_expense_draft(sql::Connection& db, const AccessContext& access,
                                              CreditorDocumentType type, const TenantFiscalYear& year,
                                              std::optional<std::string_view> changed, std::string_view document_id,
                                              std::string_view now, SupplierOf supplier_of,
                                              CheckAccounts check_accounts, Write write, std::string_view event,
                                              DraftOrigin origin = DraftOrigin::Saved) {
  {
    auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
    if (!tx) return std::unexpected(Kind::InvalidDoubleEntry);
    if (changed) {
      if (auto ok = check_changeable_creditor_draft(db, access, *changed, type, year.fiscal_year_id, false); !ok)
        return std::unexpected(ok.error());
    }
    auto supplier = supplier_of();
    if (!supplier) return std::unexpected(supplier.error());
    if (auto ok = check_accounts(); !ok) return std::unexpected(ok.error());
    if (auto ok = write(*supplier); !ok) return std::unexpected(ok.error());
    if (auto ok = audit(db, access, document_id, event, now); !ok) return std::unexpected(ok.error());
    if (origin == DraftOrigin::DirectBooking) {
      if (auto ok = audit(db, access, document_id, kDirectBookingStartedEvent, now); !ok)
        return std::unexpected(ok.error());
    }
    if (!tx->commit()) return std::unexpected(Kind::InvalidDoubleEntry);
  }
  return read_back(db, access, document_id, changed ? Kind::CrossTenantReference : Kind::InvalidDoubleEntry);
}

// The result of the UPDATE of a draft's document row: exactly that draft.
Outcome<void> one_draft_changed(const sql::Result<int>& updated) {
  if (!updated) return std::unexpected(Kind::InvalidDoubleEntry);
  if (*updated != 1) return std::unexpected(Kind::PostedDocumentNotDeletable);
  return {};
}

// The private expense's supplier: none, or the one named (created when new).
auto private_supplier(sql::Connection& db, const AccessContext& access, const CreatePrivateExpenseDraftRequest& input,
                      std::string_view now) {
  return [&db, &access, &input, now]() -> Outcome<std::optional<std::string>> {
    if (!input.supplier) return std::optional<std::string>{};
    auto resolved = fast_create_supplier_contact(db, access, *input.supplier, now);
    if (!resolved) return std::unexpected(resolved.error());
    return std::optional<std::string>{std::move(*resolved)};
  };
}

auto private_accounts(sql::Connection& db, const AccessContext& access, const TenantFiscalYear& year,
                      const CreatePrivateExpenseDraftRequest& input) {
  return [&db, &access, &year, &input]() -> Outcome<void> {
    if (auto ok = check_clearing_account(db, access, year.fiscal_year_id, input.clearing_account_id); !ok) return ok;
    if (auto ok = check_line_accounts_bookable(db, access.tenant_id, input.lines); !ok)
      return std::unexpected(std::move(ok.error()));
    return {};
  };
}

auto direct_supplier(sql::Connection& db, const AccessContext& access, const CreateDirectExpenseDraftRequest& input,
                     std::string_view now) {
  return [&db, &access, &input, now] { return fast_create_supplier_contact(db, access, input.supplier, now); };
}

auto direct_accounts(sql::Connection& db, const AccessContext& access, const TenantFiscalYear& year,
                     const CreateDirectExpenseDraftRequest& input) {
  return [&db, &access, &year, &input]() -> Outcome<void> {
    if (auto ok = check_line_accounts_bookable(db, access.tenant_id, input.lines); !ok) return ok;
    if (!is_bank_role_account(db, access.tenant_id, year.fiscal_year_id, input.payment_account_id))
      return std::unexpected(Kind::DefaultAccountWouldBecomeInvalid);
    return {};
  };
}

}  // namespace

CreatePrivateExpenseDraftRequest private_expense_draft_input(CreateLocalPrivateExpenseDraftCommand command) {
  return {std::nullopt,
          std::move(command.reference),
          std::move(command.document_date),
          command.total_minor,
          std::move(command.clearing_account_id),
          std::move(command.lines)};
}

Outcome<CreditorDocument> guarded_create_private_expense_draft(sql::Connection& db, const AccessContext& access,
                                                               const CreatePrivateExpenseDraftRequest& input,
                                                               DraftOrigin origin) {
  if (auto ok = check_accounting_permission(access, kPermissionBook); !ok) return std::unexpected(ok.error());
  return create_private_expense_draft(db, access, input, origin);
}

Outcome<CreditorDocument> guarded_update_private_expense_draft(sql::Connection& db, const AccessContext& access,
                                                               std::string_view document_id,
                                                               const CreatePrivateExpenseDraftRequest& input) {
  if (auto ok = check_accounting_permission(access, kPermissionBook); !ok) return std::unexpected(ok.error());
  return update_private_expense_draft(db, access, document_id, input);
}

Outcome<CreditorDocument> create_private_expense_draft(sql::Connection& db, const AccessContext& access,
                                                       const CreatePrivateExpenseDraftRequest& input,
                                                       DraftOrigin origin) {
  auto year = check_private_input(db, access, input);
  if (!year) return std::unexpected(year.error());
  const std::string now = unix_seconds_text();
  const std::string document_id = new_uuid_v4();
  return write_expense_draft(
      db, access, CreditorDocumentType::PrivateExpense, *year, std::nullopt, document_id, now,
      private_supplier(db, access, input, now), private_accounts(db, access, *year, input),
      [&](const std::optional<std::string>& supplier) -> Outcome<void> {
        auto inserted = sql::execute(
            db,
            "INSERT INTO local_creditor_documents (document_id, tenant_id, fiscal_year_id, supplier_id, "
            "invoice_number, invoice_date, currency, total_minor, document_status, legal_hold, created_by, "
            "created_at, updated_by, updated_at, document_type, clearing_account_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
            "'CHF', ?7, 'draft', 0, ?8, ?9, ?8, ?9, 'private_expense', ?10)",
            document_id, access.tenant_id, year->fiscal_year_id, supplier, trimmed(input.reference),
            input.document_date, input.total_minor, access.user_id, now, input.clearing_account_id);
        if (!inserted) return std::unexpected(Kind::InvalidDoubleEntry);
        return insert_creditor_document_lines(db, access.tenant_id, document_id, input.lines, now);
      },
      "creditor.private_expense_draft_created", origin);
}

Outcome<CreditorDocument> update_private_expense_draft(sql::Connection& db, const AccessContext& access,
                                                       std::string_view document_id,
                                                       const CreatePrivateExpenseDraftRequest& input) {
  auto year = check_private_input(db, access, input);
  if (!year) return std::unexpected(year.error());
  const std::string now = unix_seconds_text();
  return write_expense_draft(
      db, access, CreditorDocumentType::PrivateExpense, *year, document_id, document_id, now,
      private_supplier(db, access, input, now), private_accounts(db, access, *year, input),
      [&](const std::optional<std::string>& supplier) -> Outcome<void> {
        auto updated = sql::execute(db,
                                    "UPDATE local_creditor_documents SET supplier_id = ?1, invoice_number = ?2, "
                                    "invoice_date = ?3, total_minor = ?4, clearing_account_id = ?5, updated_by = ?6, "
                                    "updated_at = ?7 WHERE tenant_id = ?8 AND document_id = ?9 "
                                    "AND document_status = 'draft'",
                                    supplier, trimmed(input.reference), input.document_date, input.total_minor,
                                    input.clearing_account_id, access.user_id, now, access.tenant_id, document_id);
        if (auto ok = one_draft_changed(updated); !ok) return ok;
        return replace_creditor_document_lines(db, access.tenant_id, document_id, input.lines, now);
      },
      "creditor.private_expense_draft_updated");
}

Outcome<CreditorDocument> guarded_create_direct_expense_draft(sql::Connection& db, const AccessContext& access,
                                                              const CreateDirectExpenseDraftRequest& input,
                                                              DraftOrigin origin) {
  if (auto ok = check_accounting_permission(access, kPermissionBook); !ok) return std::unexpected(ok.error());
  return create_direct_expense_draft(db, access, input, origin);
}

Outcome<CreditorDocument> guarded_update_direct_expense_draft(sql::Connection& db, const AccessContext& access,
                                                              std::string_view document_id,
                                                              const CreateDirectExpenseDraftRequest& input) {
  if (auto ok = check_accounting_permission(access, kPermissionBook); !ok) return std::unexpected(ok.error());
  return update_direct_expense_draft(db, access, document_id, input);
}

Outcome<CreditorDocument> create_direct_expense_draft(sql::Connection& db, const AccessContext& access,
                                                      const CreateDirectExpenseDraftRequest& input,
                                                      DraftOrigin origin) {
  auto year = check_direct_input(db, access, input);
  if (!year) return std::unexpected(year.error());
  const std::string now = unix_seconds_text();
  const std::string document_id = new_uuid_v4();
  const std::string payment_id = new_uuid_v4();
  return write_expense_draft(
      db, access, CreditorDocumentType::DirectExpense, *year, std::nullopt, document_id, now,
      direct_supplier(db, access, input, now), direct_accounts(db, access, *year, input),
      [&](const std::string& supplier) -> Outcome<void> {
        auto inserted = sql::execute(
            db,
            "INSERT INTO local_creditor_documents (document_id, tenant_id, fiscal_year_id, supplier_id, "
            "invoice_number, invoice_date, currency, total_minor, document_status, legal_hold, created_by, "
            "created_at, updated_by, updated_at, document_type, description, note) VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
            "'CHF', ?7, 'draft', 0, ?8, ?9, ?8, ?9, 'direct_expense', ?10, ?11)",
            document_id, access.tenant_id, year->fiscal_year_id, supplier, trimmed(input.reference.value_or("")),
            input.document_date, input.total_minor, access.user_id, now, trimmed(input.description),
            trimmed_or_none(input.note));
        if (!inserted) return std::unexpected(Kind::InvalidDoubleEntry);
        if (auto ok = insert_creditor_document_lines(db, access.tenant_id, document_id, input.lines, now); !ok)
          return ok;
        if (!insert_payment_draft(db, {.payment_id = payment_id,
                                       .tenant_id = access.tenant_id,
                                       .fiscal_year_id = year->fiscal_year_id,
                                       .payment_date = input.document_date,
                                       .amount_minor = input.total_minor,
                                       .payment_account_id = input.payment_account_id,
                                       .supplier_contact_id = supplier,
                                       .source = "direct_expense",
                                       .external_source_id = document_id,
                                       .created_by = access.user_id,
                                       .created_at = now}))
          return std::unexpected(Kind::InvalidDoubleEntry);
        return {};
      },
      "creditor.direct_expense_draft_created", origin);
}

Outcome<CreditorDocument> update_direct_expense_draft(sql::Connection& db, const AccessContext& access,
                                                      std::string_view document_id,
                                                      const CreateDirectExpenseDraftRequest& input) {
  auto year = check_direct_input(db, access, input);
  if (!year) return std::unexpected(year.error());
  const std::string now = unix_seconds_text();
  return write_expense_draft(
      db, access, CreditorDocumentType::DirectExpense, *year, document_id, document_id, now,
      direct_supplier(db, access, input, now), direct_accounts(db, access, *year, input),
      [&](const std::string& supplier) -> Outcome<void> {
        auto updated = sql::execute(db,
                                    "UPDATE local_creditor_documents SET supplier_id = ?1, invoice_number = ?2, "
                                    "invoice_date = ?3, total_minor = ?4, description = ?5, note = ?6, "
                                    "updated_by = ?7, updated_at = ?8 WHERE tenant_id = ?9 AND document_id = ?10 "
                                    "AND document_status = 'draft'",
                                    supplier, trimmed(input.reference.value_or("")), input.document_date,
                                    input.total_minor, trimmed(input.description), trimmed_or_none(input.note),
                                    access.user_id, now, access.tenant_id, document_id);
        if (auto ok = one_draft_changed(updated); !ok) return ok;
        if (auto ok = replace_creditor_document_lines(db, access.tenant_id, document_id, input.lines, now); !ok)
          return ok;
        auto payment = sql::execute(db,
                                    "UPDATE local_payments SET payment_date = ?1, amount_minor = ?2, "
                                    "payment_account_id = ?3, supplier_contact_id = ?4, updated_by = ?5, "
                                    "updated_at = ?6 WHERE tenant_id = ?7 AND external_source_id = ?8 "
                                    "AND source = 'direct_expense' AND direction = 'supplier_payment' "
                                    "AND posting_status = 'draft'",
                                    input.document_date, input.total_minor, input.payment_account_id, supplier,
                                    access.user_id, now, access.tenant_id, document_id);
        if (!payment || *payment != 1) return std::unexpected(Kind::InvalidDoubleEntry);
        return {};
      },
      "creditor.direct_expense_draft_updated");
}

}  // namespace vt
