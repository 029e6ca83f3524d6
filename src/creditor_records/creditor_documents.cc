#include "creditor_records/creditor_documents.h"

#include <array>
#include <utility>

#include "shared/uuid.h"

namespace vt {
namespace {

struct TypeName {
  CreditorDocumentType type;
  std::string_view text;
};

constexpr std::array<TypeName, 5> kTypeNames = {{
    {CreditorDocumentType::DirectExpense, "direct_expense"},
    {CreditorDocumentType::SupplierInvoice, "supplier_invoice"},
    {CreditorDocumentType::SupplierCredit, "supplier_credit"},
    {CreditorDocumentType::PrivateExpense, "private_expense"},
    {CreditorDocumentType::Reimbursement, "reimbursement"},
}};

constexpr const char* kSelectDocument =
    "SELECT document_id, tenant_id, supplier_id, invoice_number, total_minor, document_status, document_type, "
    "review_status, reviewed_at, reviewed_by, review_comment, archived_at, archived_by "
    "FROM local_creditor_documents WHERE tenant_id = ?1 AND document_id = ?2";

// The columns of kSelectDocument as stored.
struct DocumentRow {
  std::string document_id;
  std::string tenant_id;
  std::optional<std::string> supplier_id;
  std::string invoice_number;
  std::int64_t total_minor = 0;
  std::string document_status;
  std::string document_type;
  std::string review_status;
  std::optional<std::string> reviewed_at;
  std::optional<std::string> reviewed_by;
  std::optional<std::string> review_comment;
  std::optional<std::string> archived_at;
  std::optional<std::string> archived_by;
  static constexpr auto columns() {
    return sql::columns(&DocumentRow::document_id, &DocumentRow::tenant_id, &DocumentRow::supplier_id,
                        &DocumentRow::invoice_number, &DocumentRow::total_minor, &DocumentRow::document_status,
                        &DocumentRow::document_type, &DocumentRow::review_status, &DocumentRow::reviewed_at,
                        &DocumentRow::reviewed_by, &DocumentRow::review_comment, &DocumentRow::archived_at,
                        &DocumentRow::archived_by);
  }
};

// Reads the row of kSelectDocument; nothing for an unknown stored type or a
// column of another storage class.
std::optional<CreditorDocument> read_document_row(const sql::Statement& st) {
  auto row = sql::read_row<DocumentRow>(st);
  if (!row) return std::nullopt;
  auto type = creditor_document_type_from_text(row->document_type);
  if (!type) return std::nullopt;
  CreditorDocument d;
  d.document_id = std::move(row->document_id);
  d.tenant_id = std::move(row->tenant_id);
  d.supplier_id = std::move(row->supplier_id);
  d.invoice_number = std::move(row->invoice_number);
  d.total_minor = row->total_minor;
  d.document_status = std::move(row->document_status);
  d.document_type = *type;
  d.review_status = std::move(row->review_status);
  d.reviewed_at = std::move(row->reviewed_at);
  d.reviewed_by = std::move(row->reviewed_by);
  d.review_comment = std::move(row->review_comment);
  d.archived_at = std::move(row->archived_at);
  d.archived_by = std::move(row->archived_by);
  return d;
}

// The document, nothing for no row, or the failure (an unknown type as the
// engine's misuse with the fallback text).
std::expected<std::optional<CreditorDocument>, sql::Error> query_document(sql::Connection& db,
                                                                          std::string_view tenant_id,
                                                                          std::string_view document_id) {
  auto st = db.prepare(kSelectDocument);
  if (!st) return std::unexpected(st.error());
  st->bind_all(tenant_id, document_id);
  auto has = st->step();
  if (!has) return std::unexpected(has.error());
  if (!*has) return std::optional<CreditorDocument>{};
  auto document = read_document_row(*st);
  if (!document) return std::unexpected(sql::Error{sql::Error::kMisuse, std::string(kAccountingFallbackText)});
  return document;
}

}  // namespace

std::string_view creditor_document_type_text(CreditorDocumentType type) {
  for (const auto& n : kTypeNames) {
    if (n.type == type) return n.text;
  }
  return "supplier_invoice";
}

std::optional<CreditorDocumentType> creditor_document_type_from_text(std::string_view text) {
  for (const auto& n : kTypeNames) {
    if (n.text == text) return n.type;
  }
  return std::nullopt;
}

Outcome<std::optional<CreditorDocument>> load_creditor_document(sql::Connection& db, std::string_view tenant_id,
                                                                std::string_view document_id) {
  auto document = query_document(db, tenant_id, document_id);
  if (!document) return std::unexpected(document.error());
  return std::move(*document);
}

Outcome<CreditorDocument> load_creditor_document_tx(sql::Connection& db, std::string_view tenant_id,
                                                    std::string_view document_id) {
  auto document = query_document(db, tenant_id, document_id);
  if (!document || !*document) return std::unexpected(AccountingError::CrossTenantReference);
  return std::move(**document);
}

Outcome<std::optional<CreditorDocument>> require_creditor_document_access(sql::Connection& db,
                                                                          const AccessContext& access,
                                                                          std::string_view document_id) {
  if (auto allowed = check_accounting_permission(access, kPermissionRead); !allowed)
    return std::unexpected(allowed.error());
  auto document = query_document(db, access.tenant_id, document_id);
  if (!document) return std::unexpected(AccountingError::CrossTenantReference);
  return std::move(*document);
}

Outcome<CreditorPostingHeader> load_creditor_posting_header(sql::Connection& db, std::string_view tenant_id,
                                                            std::string_view document_id) {
  auto st = db.prepare(
      "SELECT fiscal_year_id, invoice_date, due_date, total_minor, document_status, document_type, "
      "clearing_account_id, reversal_reason, reversal_of_document_id, supplier_id FROM local_creditor_documents "
      "WHERE tenant_id = ?1 AND document_id = ?2 AND currency = 'CHF'");
  if (!st) return std::unexpected(AccountingError::CrossTenantReference);
  st->bind_all(tenant_id, document_id);
  auto has = st->step();
  if (!has || !*has) return std::unexpected(AccountingError::CrossTenantReference);
  auto header = sql::read_row<CreditorPostingHeader>(*st);
  if (!header) return std::unexpected(AccountingError::CrossTenantReference);
  auto supplier = sql::nullable_text_column(*st, 9);
  if (!supplier) return std::unexpected(AccountingError::CrossTenantReference);
  header->supplier_id = supplier->value_or("");
  return std::move(*header);
}

Outcome<std::vector<CreditorDocumentLine>> load_creditor_document_lines(sql::Connection& db, std::string_view tenant_id,
                                                                        std::string_view document_id) {
  auto st = db.prepare(
      "SELECT account_id, amount_minor FROM local_creditor_document_lines "
      "WHERE tenant_id = ?1 AND document_id = ?2 ORDER BY line_index");
  if (!st) return std::unexpected(AccountingError::InvalidDoubleEntry);
  st->bind_all(tenant_id, document_id);
  auto lines = sql::read_rows<CreditorDocumentLine>(*st);
  if (!lines) return std::unexpected(AccountingError::InvalidDoubleEntry);
  return std::move(*lines);
}

std::optional<CashCreditOriginRow> check_cash_credit_origin_row(sql::Statement& statement, std::string_view tenant_id,
                                                                std::string_view document_id) {
  if (!statement.reset()) return std::nullopt;
  statement.bind_all(tenant_id, document_id);
  auto has = statement.step();
  if (!has || !*has) return std::nullopt;
  auto row = sql::read_row<CashCreditOriginRow>(statement);
  if (!row) return std::nullopt;
  return std::move(*row);
}

Outcome<void> load_creditor_document_fiscal_year_status(sql::Connection& db, std::string_view tenant_id,
                                                        std::string_view document_id) {
  auto status = sql::query_optional_text(db,
                                         "SELECT y.status FROM local_creditor_documents d "
                                         "JOIN local_tenant_fiscal_years y "
                                         "ON y.tenant_id = d.tenant_id AND y.fiscal_year_id = d.fiscal_year_id "
                                         "WHERE d.tenant_id = ?1 AND d.document_id = ?2",
                                         tenant_id, document_id);
  if (!status || !*status || **status != "open") return std::unexpected(AccountingError::AccountingPeriodClosed);
  return {};
}

Outcome<void> insert_creditor_audit_event(sql::Connection& db, std::string_view tenant_id,
                                          std::optional<std::string_view> document_id, std::string_view actor_id,
                                          std::string_view event_type, std::optional<std::string_view> details,
                                          std::string_view occurred_at) {
  auto r = sql::execute(db,
                        "INSERT INTO local_creditor_document_audit_events "
                        "(audit_id, tenant_id, document_id, actor_id, event_type, details, occurred_at) "
                        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                        new_uuid_v4(), tenant_id, document_id, actor_id, event_type, details, occurred_at);
  if (!r) return std::unexpected(AccountingError::InvalidDoubleEntry);
  return {};
}

Outcome<void> insert_creditor_document_lines(sql::Connection& db, std::string_view tenant_id,
                                             std::string_view document_id,
                                             const std::vector<CreditorDocumentLineInput>& lines,
                                             std::string_view now) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto r = sql::execute(db,
                          "INSERT INTO local_creditor_document_lines (creditor_document_line_id, document_id, "
                          "tenant_id, line_index, account_id, amount_minor, created_at, updated_at) "
                          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)",
                          new_uuid_v4(), document_id, tenant_id, static_cast<std::int64_t>(i), lines[i].account_id,
                          lines[i].amount_minor, now);
    if (!r) return std::unexpected(AccountingError::InvalidDoubleEntry);
  }
  return {};
}

Outcome<void> replace_creditor_document_lines(sql::Connection& db, std::string_view tenant_id,
                                              std::string_view document_id,
                                              const std::vector<CreditorDocumentLineInput>& lines,
                                              std::string_view now) {
  if (!sql::execute(db, "DELETE FROM local_creditor_document_lines WHERE tenant_id = ?1 AND document_id = ?2",
                    tenant_id, document_id))
    return std::unexpected(AccountingError::InvalidDoubleEntry);
  return insert_creditor_document_lines(db, tenant_id, document_id, lines, now);
}

}  // namespace vt
