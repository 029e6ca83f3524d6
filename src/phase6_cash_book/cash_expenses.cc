#include <utility>

#include "shared/text_rules.h"
#include "phase6_cash_book/cash_book_lookups.h"
#include "phase6_cash_book/cash_book_movements.h"
#include "phase6_cash_book/cash_book_order.h"
#include "phase6_cash_book/cash_book_recording.h"
#include "phase6_cash_book/cash_book_transaction.h"
#include "payments/payment_store.h"
#include "shared/time.h"
#include "shared/uuid.h"
#include "shared/money.h"

namespace vt {
namespace {

struct DocumentTexts {
  std::string invoice_date;
  std::string invoice_number;
  static constexpr auto columns() {
    return sql::columns(&DocumentTexts::invoice_date, &DocumentTexts::invoice_number);
  }
};

struct LineAccount {
  std::string account_id;
  static constexpr auto columns() { return sql::columns(&LineAccount::account_id); }
};

}  // namespace

std::string cash_book_receipt_text(const std::optional<std::string>& reference, std::string_view fallback) {
  const std::string given = reference.value_or("");
  const std::string_view trimmed = trim_unicode_white_space(given);
  return std::string(trimmed.empty() ? fallback : trimmed);
}

CashBookResult<std::string> create_cash_book_expense_draft(sql::Connection& db, const AccessContext& access,
                                                           const AccountingMethodContext& method,
                                                           const CashExpenseDraftInput& input) {
  if (auto ok = check_cash_book_contexts(access, method, kPermissionBook, kAmbiguousCashReference); !ok)
    return std::unexpected(ok.error());
  const std::string description(trim_unicode_white_space(input.description));
  if (!positive_amount(input.amount_minor) || description.empty()) return std::unexpected(kAmbiguousCashReference);
  auto transaction = begin_cash_book_transaction(db);
  if (!transaction) return std::unexpected(transaction.error());
  if (auto ok = check_cash_book_method_profile(db, access, method); !ok) return std::unexpected(ok.error());
  auto year = load_cash_book_fiscal_year(db, access, method.fiscal_year_id);
  if (!year) return std::unexpected(year.error());
  if (auto ok = check_cash_book_date(*year, input.occurred_on); !ok) return std::unexpected(ok.error());
  // Archived suppliers are not excluded.
  auto supplier = cash_book_integer(db,
                                    "SELECT EXISTS(SELECT 1 FROM local_contacts contact JOIN local_contact_roles role "
                                    "ON role.tenant_id=contact.tenant_id AND role.contact_id=contact.contact_id WHERE "
                                    "contact.tenant_id=?1 AND contact.contact_id=?2 AND role.role_key='supplier')",
                                    access.tenant_id, input.supplier_id);
  if (!supplier) return std::unexpected(supplier.error());
  // Only active and directly bookable: kind, roles and year of the category
  // are not tested.
  auto category = cash_book_integer(db,
                                    "SELECT EXISTS(SELECT 1 FROM local_accounting_accounts WHERE tenant_id=?1 AND "
                                    "id=?2 AND is_active=1 AND is_directly_bookable=1)",
                                    access.tenant_id, input.category_account_id);
  if (!category) return std::unexpected(category.error());
  if (*supplier == 0 || *category == 0) return std::unexpected(kAmbiguousCashReference);
  if (auto ok = check_cash_expense_category(db, access, method, input.category_account_id); !ok)
    return std::unexpected(std::move(ok.error()));

  const std::string document_id = new_uuid_v4();
  std::string invoice_number = cash_book_receipt_text(input.receipt_reference, "");
  if (invoice_number.empty()) invoice_number = "Kasse-" + new_uuid_v4();
  const std::string stamp = rfc3339_millis_utc();
  if (auto r = cash_book_execute(
          db,
          "INSERT INTO local_creditor_documents (document_id, tenant_id, fiscal_year_id, supplier_id, invoice_number, "
          "invoice_date, currency, total_minor, document_status, legal_hold, created_by, created_at, updated_by, "
          "updated_at, document_type, description) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'CHF', ?7, 'draft', 0, ?8, ?9, "
          "?8, ?9, 'direct_expense', ?10)",
          document_id, access.tenant_id, method.fiscal_year_id, input.supplier_id, invoice_number, input.occurred_on,
          input.amount_minor, access.user_id, stamp, description);
      !r)
    return std::unexpected(r.error());
  if (auto r = cash_book_execute(db,
                                 "INSERT INTO local_creditor_document_lines (creditor_document_line_id, document_id, "
                                 "tenant_id, line_index, account_id, amount_minor, created_at, updated_at) VALUES "
                                 "(?1, ?2, ?3, 0, ?4, ?5, ?6, ?6)",
                                 new_uuid_v4(), document_id, access.tenant_id, input.category_account_id,
                                 input.amount_minor, stamp);
      !r)
    return std::unexpected(r.error());
  if (auto r = cash_book_execute(db,
                                 "INSERT INTO local_creditor_document_audit_events (audit_id, tenant_id, document_id, "
                                 "actor_id, event_type, details, occurred_at) VALUES (?1, ?2, ?3, ?4, "
                                 "'cash_book.expense_draft_created', ?5, ?6)",
                                 new_uuid_v4(), access.tenant_id, document_id, access.user_id, description, stamp);
      !r)
    return std::unexpected(r.error());
  if (auto done = finish_cash_book_transaction(db, *transaction); !done) return std::unexpected(done.error());
  return document_id;
}

CashBookResult<CashBookMovementRecord> finalize_cash_book_expense(sql::Connection& db, const AccessContext& access,
                                                                  const AccountingMethodContext& method,
                                                                  std::string_view document_id) {
  if (auto ok = check_cash_book_contexts(access, method, kPermissionBook, AccountingError::CrossTenantReference); !ok)
    return std::unexpected(ok.error());
  auto transaction = begin_cash_book_transaction(db);
  if (!transaction) return std::unexpected(transaction.error());
  if (auto ok = check_cash_book_method_profile(db, access, method); !ok) return std::unexpected(ok.error());
  auto year = load_cash_book_fiscal_year(db, access, method.fiscal_year_id);
  if (!year) return std::unexpected(year.error());

  // A finalized document answers its movement again.
  struct MovementId {
    std::string movement_id;
    static constexpr auto columns() { return sql::columns(&MovementId::movement_id); }
  };
  auto replay = cash_book_row<MovementId>(db,
                                          "SELECT movement_id FROM local_cash_book_method_records WHERE tenant_id=?1 "
                                          "AND fiscal_year_id=?2 AND reference_case_id='CB-01' AND "
                                          "source_record_id=?3",
                                          access.tenant_id, method.fiscal_year_id, document_id);
  if (!replay) return std::unexpected(replay.error());
  if (*replay) {
    auto stored = load_cash_book_movement(db, access, method, (*replay)->movement_id);
    if (!stored) return std::unexpected(stored.error());
    if (auto done = finish_cash_book_transaction(db, *transaction); !done) return std::unexpected(done.error());
    return std::move(*stored);
  }

  auto document = load_cash_book_document(db, access, document_id);
  if (!document) return std::unexpected(document.error());
  if (document->fiscal_year_id != method.fiscal_year_id || document->document_type != "direct_expense" ||
      document->document_status != "draft" || document->total_minor <= 0 || document->supplier_id.empty())
    return std::unexpected(kAmbiguousCashReference);
  auto texts = cash_book_row<DocumentTexts>(db,
                                            "SELECT invoice_date, invoice_number FROM local_creditor_documents WHERE "
                                            "tenant_id=?1 AND document_id=?2",
                                            access.tenant_id, document_id);
  if (!texts || !*texts) return std::unexpected(kAmbiguousCashReference);
  if (auto ok = check_cash_book_date(*year, (*texts)->invoice_date); !ok) return std::unexpected(ok.error());
  auto account = require_cash_book_account(db, access, method, std::nullopt);
  if (!account) return std::unexpected(account.error());
  // A draft saved before these rules held may name an unsuitable category.
  auto line_account = cash_book_row<LineAccount>(db,
                                                 "SELECT account_id FROM local_creditor_document_lines WHERE "
                                                 "tenant_id=?1 AND document_id=?2 ORDER BY line_index LIMIT 1",
                                                 access.tenant_id, document_id);
  if (!line_account) return std::unexpected(line_account.error());
  if (*line_account) {
    if (auto ok = check_cash_expense_category(db, access, method, (*line_account)->account_id); !ok)
      return std::unexpected(std::move(ok.error()));
  }

  const std::string payment_id = new_uuid_v4();
  const std::string stamp = rfc3339_millis_utc();
  if (!insert_payment_draft(db, {.payment_id = payment_id,
                                 .tenant_id = access.tenant_id,
                                 .fiscal_year_id = method.fiscal_year_id,
                                 .payment_date = (*texts)->invoice_date,
                                 .amount_minor = document->total_minor,
                                 .payment_account_id = account->account_id,
                                 .supplier_contact_id = document->supplier_id,
                                 .source = "cash_book",
                                 .external_source_id = std::string(document_id),
                                 .created_by = access.user_id,
                                 .created_at = stamp}))
    return std::unexpected(kCashBookStorageInvalid);
  const CashBookMovementSource source =
      CashExpenseSource{account->account_id, std::string(document_id), payment_id, (*texts)->invoice_number};
  auto movement = build_cash_book_movement(db, access, method, source);
  if (!movement) return std::unexpected(movement.error());
  if (auto ok = check_cash_book_date(*year, movement->occurred_on); !ok) return std::unexpected(ok.error());
  return commit_cash_book_movement(db, *transaction, access, method, std::move(*movement),
                                   cash_book_idempotency_key(source));
}

}  // namespace vt
