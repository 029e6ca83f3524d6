#include "creditors/creditor_lifecycle.h"

#include <utility>

#include "fiscal_years/accounting_method_guards.h"
#include "fiscal_years/counter_booking_day.h"
#include "shared/text_rules.h"
#include "creditors/creditor_drafts.h"
#include "expenses/settlement_state.h"
#include "journal/journal_reversal.h"
#include "journal/journal_store.h"
#include "creditor_records/open_balances.h"
#include "payments/payment_reversals.h"
#include "phase6_income_expense/income_expense_creditor_reversals.h"
#include "posting/supplier_invoice_posting.h"
#include "shared/time.h"
#include "fiscal_years/accounting_method.h"

namespace vt {
namespace {

using Kind = AccountingError;

std::string trimmed(std::string_view text) { return std::string(trim_unicode_white_space(text)); }

bool is_review_status(std::string_view status) {
  return status == "not_reviewed" || status == "in_review" || status == "reviewed" ||
         status == "returned_for_correction";
}

Outcome<CreditorDocument> read_back(sql::Connection& db, std::string_view tenant_id, std::string_view document_id) {
  auto document = load_creditor_document(db, tenant_id, document_id);
  if (!document || !*document) return std::unexpected(Kind::InvalidDoubleEntry);
  return std::move(**document);
}

Outcome<bool> exists(sql::Connection& db, const std::string& sql, std::string_view tenant_id,
                     std::string_view document_id) {
  auto found = sql::query_int64(db, "SELECT EXISTS(" + sql + ")", tenant_id, document_id);
  if (!found) return std::unexpected(Kind::InvalidDoubleEntry);
  return *found != 0;
}

Outcome<bool> has_open_item(sql::Connection& db, std::string_view tenant_id, std::string_view document_id) {
  return exists(db, "SELECT 1 FROM local_supplier_open_items WHERE tenant_id = ?1 AND document_id = ?2", tenant_id,
                document_id);
}

// The accounting method a reversal made today books under.
enum class ReversalMethod : std::uint8_t { Accrual, Cash, IncomeExpense };

// What a reversal of the document does, once its checks passed: the status
// it leaves, the entry it counter-books, a direct expense's payment it takes
// back and a credit whose allocations it voids.
struct ReversalPlan {
  std::string expected_status;
  std::optional<std::string> entry_id;
  std::optional<std::string> payment_id;
  std::optional<std::string> credit_id;
};

// The posted entry of `reference` that links `source` as `source_kind`.
Outcome<std::optional<std::string>> posted_linked_entry(sql::Connection& db, std::string_view tenant_id,
                                                        std::string_view source_kind, std::string_view source,
                                                        std::string_view reference) {
  auto st = db.prepare(
      "SELECT e.id FROM local_journal_source_references s JOIN local_accounting_journal_entries e "
      "ON e.id = s.entry_id AND e.tenant_id = s.tenant_id WHERE s.tenant_id = ?1 "
      "AND s.source_kind = ?2 AND s.source_reference = ?3 AND e.status = 'posted' "
      "AND e.reference = ?4 ORDER BY e.id LIMIT 1");
  if (!st) return std::unexpected(Kind::InvalidDoubleEntry);
  st->bind_all(tenant_id, source_kind, source, reference);
  auto has = st->step();
  if (!has) return std::unexpected(Kind::InvalidDoubleEntry);
  if (!*has) return std::optional<std::string>{};
  auto value = sql::text_column(*st, 0);
  if (!value) return std::unexpected(Kind::InvalidDoubleEntry);
  return std::optional<std::string>{std::move(*value)};
}

// Money of a payment that is not reversed, or of a credit, still rests on
// the document's open item.
Outcome<bool> open_item_has_live_allocation(sql::Connection& db, std::string_view tenant_id,
                                            std::string_view document_id) {
  return exists(db,
                "SELECT 1 FROM local_supplier_open_items i WHERE i.tenant_id = ?1 AND i.document_id = ?2 AND ("
                "EXISTS(SELECT 1 FROM local_payment_allocations a JOIN local_payments p ON p.payment_id = a.payment_id "
                "WHERE a.tenant_id = i.tenant_id AND a.open_item_id = i.open_item_id AND a.voided_at IS NULL "
                "AND p.posting_status <> 'reversed') OR "
                "EXISTS(SELECT 1 FROM local_credit_allocations c WHERE c.tenant_id = i.tenant_id "
                "AND c.open_item_id = i.open_item_id AND c.voided_at IS NULL))",
                tenant_id, document_id);
}

// The optional text of a one-column query of the tenant (?1) and document (?2).
Outcome<std::optional<std::string>> optional_text(sql::Connection& db, const std::string& sql,
                                                  std::string_view tenant_id, std::string_view document_id) {
  auto st = db.prepare(sql);
  if (!st) return std::unexpected(Kind::InvalidDoubleEntry);
  st->bind_all(tenant_id, document_id);
  auto has = st->step();
  if (!has) return std::unexpected(Kind::InvalidDoubleEntry);
  if (!*has) return std::optional<std::string>{};
  auto value = sql::text_column(*st, 0);
  if (!value) return std::unexpected(Kind::InvalidDoubleEntry);
  return std::optional<std::string>{std::move(*value)};
}

// The checks of a reversal, without writing: DocumentNotReversible when the
// document cannot be reversed under the method.
Outcome<ReversalPlan> plan_reversal(sql::Connection& db, std::string_view tenant_id, std::string_view document_id,
                                    const CreditorPostingHeader& header, ReversalMethod method) {
  constexpr auto kNot = Kind::DocumentNotReversible;
  const bool accrual = method == ReversalMethod::Accrual;
  auto type = creditor_document_type_from_text(header.document_type);
  if (!type) return std::unexpected(kNot);
  ReversalPlan plan;
  plan.expected_status = header.document_status;
  // The posted entry of the document under the method's case.
  auto require_entry = [&](std::string_view source_kind, std::string_view source,
                           std::string_view reference) -> Outcome<void> {
    auto entry = posted_linked_entry(db, tenant_id, source_kind, source, reference);
    if (!entry) return std::unexpected(entry.error());
    if (!*entry) return std::unexpected(kNot);
    plan.entry_id = std::move(*entry);
    return {};
  };
  auto require_none = [&](const std::string& sql) -> Outcome<void> {
    auto found = exists(db, sql, tenant_id, document_id);
    if (!found) return std::unexpected(found.error());
    if (*found) return std::unexpected(kNot);
    return {};
  };

  switch (*type) {
    case CreditorDocumentType::SupplierInvoice: {
      if (accrual) {
        if (header.document_status != kDocumentPosted) return std::unexpected(kNot);
        if (auto ok = require_entry("creditor_document", document_id, "AC-02"); !ok) return std::unexpected(ok.error());
      } else {
        // A cash-method invoice stays a draft once its open item and marker exist.
        if (header.document_status != kDocumentDraft) return std::unexpected(kNot);
        auto item = has_open_item(db, tenant_id, document_id);
        if (!item) return std::unexpected(item.error());
        auto marker = exists(db,
                             "SELECT 1 FROM local_creditor_document_audit_events WHERE tenant_id = ?1 AND "
                             "document_id = ?2 AND event_type = '" +
                                 std::string(posting::kCashInvoiceRecordedEvent) + "' AND details = 'CA-02'",
                             tenant_id, document_id);
        if (!marker) return std::unexpected(marker.error());
        if (!*item || !*marker) return std::unexpected(kNot);
      }
      auto allocated = open_item_has_live_allocation(db, tenant_id, document_id);
      if (!allocated) return std::unexpected(allocated.error());
      if (*allocated) return std::unexpected(kNot);
      return plan;
    }
    case CreditorDocumentType::DirectExpense: {
      if (header.document_status != kDocumentPosted) return std::unexpected(kNot);
      if (auto ok = require_entry("creditor_document", document_id, accrual ? "AC-01" : "CA-01"); !ok)
        return std::unexpected(ok.error());
      auto payment = optional_text(db,
                                   "SELECT payment_id FROM local_payments WHERE tenant_id = ?1 AND source = "
                                   "'direct_expense' AND external_source_id = ?2 AND posting_status = 'posted' "
                                   "ORDER BY payment_id LIMIT 1",
                                   tenant_id, document_id);
      if (!payment) return std::unexpected(payment.error());
      plan.payment_id = std::move(*payment);
      return plan;
    }
    case CreditorDocumentType::PrivateExpense: {
      if (header.document_status != kDocumentPosted) return std::unexpected(kNot);
      if (auto ok = require_none("SELECT 1 FROM local_reimbursement_allocations WHERE tenant_id = ?1 "
                                 "AND private_expense_document_id = ?2 AND voided_at IS NULL");
          !ok)
        return std::unexpected(ok.error());
      if (auto ok = require_entry("creditor_document", document_id, accrual ? "AC-07" : "CA-07"); !ok)
        return std::unexpected(ok.error());
      return plan;
    }
    case CreditorDocumentType::SupplierCredit: {
      if (header.document_status != kDocumentPosted) return std::unexpected(kNot);
      auto credit = optional_text(db,
                                  "SELECT supplier_credit_id FROM local_supplier_credits WHERE tenant_id = ?1 "
                                  "AND document_id = ?2",
                                  tenant_id, document_id);
      if (!credit) return std::unexpected(credit.error());
      if (!*credit) return std::unexpected(kNot);
      plan.credit_id = std::move(*credit);
      if (auto ok = require_none("SELECT 1 FROM local_credit_refund_allocations r JOIN local_supplier_credits c "
                                 "ON c.supplier_credit_id = r.supplier_credit_id WHERE r.tenant_id = ?1 "
                                 "AND c.document_id = ?2 AND r.voided_at IS NULL");
          !ok)
        return std::unexpected(ok.error());
      if (accrual) {
        if (auto ok = require_entry("supplier_credit", *plan.credit_id, "AC-05"); !ok) return std::unexpected(ok.error());
      } else {
        auto marker = exists(db,
                             "SELECT 1 FROM local_creditor_document_audit_events WHERE tenant_id = ?1 AND "
                             "document_id = ?2 AND event_type = 'creditor.cash_administrative_credit_recorded' "
                             "AND details = 'CA-05'",
                             tenant_id, document_id);
        if (!marker) return std::unexpected(marker.error());
        if (!*marker) return std::unexpected(kNot);
      }
      return plan;
    }
    case CreditorDocumentType::Reimbursement:
      break;
  }
  return std::unexpected(kNot);
}

// The method of the fiscal year `year_id`; failures as the reversal answers
// them.
Outcome<std::optional<ReversalMethod>> reversal_method(sql::Connection& db, std::string_view tenant_id,
                                                       std::string_view year_id) {
  auto method = load_fiscal_year_accounting_method(db, tenant_id, year_id);
  if (!method) return std::unexpected(Kind::AccountingProfileConfigurationRequired);
  if (!*method) return std::unexpected(Kind::UnsupportedAccountingOperation);
  if (**method == "accrual") return std::optional<ReversalMethod>{ReversalMethod::Accrual};
  if (**method == "cash") return std::optional<ReversalMethod>{ReversalMethod::Cash};
  if (**method == "income_expense") return std::optional<ReversalMethod>{ReversalMethod::IncomeExpense};
  return std::optional<ReversalMethod>{};
}

// The payments whose allocations rest on the document's open item.
Outcome<std::vector<std::string>> payments_on_document(sql::Connection& db, std::string_view tenant_id,
                                                       std::string_view document_id) {
  auto st = db.prepare(
      "SELECT DISTINCT a.payment_id FROM local_payment_allocations a JOIN local_supplier_open_items i "
      "ON i.open_item_id = a.open_item_id WHERE a.tenant_id = ?1 AND i.tenant_id = ?1 AND i.document_id = ?2 "
      "ORDER BY a.payment_id");
  if (!st) return std::unexpected(Kind::InvalidDoubleEntry);
  st->bind_all(tenant_id, document_id);
  auto ids = sql::read_column<std::string>(*st);
  if (!ids) return std::unexpected(Kind::InvalidDoubleEntry);
  return std::move(*ids);
}

// The income/expense method's context of the year the reversal falls in.
AccountingMethodContext income_expense_reversal_context(const AccessContext& access, std::string_view year_id) {
  return {access.tenant_id, std::string(year_id), kAccountingProfileVersion, AccountingMethod::IncomeExpense};
}

// What every reversal of a document opens with: the year it lands in (the
// open active year, then the document's own year, which must be open;
// reversal_fiscal_year_id) with that year's method, then the document's
// header. No document CrossTenantReference; the cash book, no method or a
// reimbursement document UnsupportedAccountingOperation.
struct DocumentReversal {
  CreditorPostingHeader header;
  ReversalMethod method = ReversalMethod::Accrual;
};

Outcome<DocumentReversal> open_document_reversal(sql::Connection& db, std::string_view tenant_id,
                                                 std::string_view document_id) {
  // Read first for its year; a document the tenant does not have is refused
  // where the road reads it, after the year and its method.
  auto header = load_creditor_posting_header(db, tenant_id, document_id);
  auto year_id = reversal_fiscal_year_id(
      db, tenant_id, header ? std::optional<std::string_view>(header->fiscal_year_id) : std::nullopt);
  if (!year_id) return std::unexpected(year_id.error());
  auto method = reversal_method(db, tenant_id, *year_id);
  if (!method) return std::unexpected(method.error());
  if (!header) return std::unexpected(header.error());
  // The cash book has no reversal of its own here; neither does a
  // reimbursement.
  if (!*method || header->document_type == creditor_document_type_text(CreditorDocumentType::Reimbursement))
    return std::unexpected(Kind::UnsupportedAccountingOperation);
  return DocumentReversal{std::move(*header), **method};
}

// A refusal of the reversal as the details tell it: the year and the right
// in their own words, every other refusal as the reversal answers it.
std::string reversal_block_text(const Failure& refusal) {
  switch (refusal.accounting.value_or(Kind::InvalidDoubleEntry)) {
    case Kind::PermissionBookRequired:
      return "Zum Stornieren ist eine Buchungsberechtigung erforderlich.";
    case Kind::AccountingPeriodClosed:
      return "Das Geschäftsjahr dieses Belegs ist nicht mehr offen; der Beleg kann nicht mehr storniert werden.";
    default:
      return refusal.text;
  }
}

// Whether the document can be reversed now, with the refusal the reversal
// would give; nothing is written. Under income/expense the method's own
// checks decide.
Outcome<void> check_document_reversible(sql::Connection& db, const AccessContext& access,
                                        std::string_view document_id) {
  if (auto ok = check_accounting_permission(access, kPermissionBook); !ok) return std::unexpected(ok.error());
  auto opened = open_document_reversal(db, access.tenant_id, document_id);
  if (!opened) return std::unexpected(opened.error());
  if (opened->method == ReversalMethod::IncomeExpense) {
    auto target = income_expense_document_reversal_target(opened->header.document_type);
    if (!target) return std::unexpected(Kind::UnsupportedAccountingOperation);
    auto checked = check_income_expense_creditor_document_reversible(
        db, access, income_expense_reversal_context(access, opened->header.fiscal_year_id), document_id, *target);
    if (!checked) return std::unexpected(checked.error());
    return {};
  }
  auto plan = plan_reversal(db, access.tenant_id, document_id, opened->header, opened->method);
  if (!plan) return std::unexpected(plan.error());
  return {};
}

}  // namespace

Outcome<CreditorDocument> set_creditor_review_status(sql::Connection& db, const AccessContext& access,
                                                     const SetLocalCreditorReviewStatusCommand& request) {
  if (auto ok = check_accounting_permission(access, kPermissionReview); !ok) return std::unexpected(ok.error());
  if (!is_review_status(request.review_status)) return std::unexpected(Kind::InvalidDoubleEntry);
  std::optional<std::string> comment;
  if (request.review_comment) {
    comment = trimmed(*request.review_comment);
    if (comment->empty()) comment.reset();
  }
  const std::string now = unix_seconds_text();
  {
    auto tx = sql::Transaction::begin(db);
    if (!tx) return std::unexpected(Kind::InvalidDoubleEntry);
    if (auto document = load_creditor_document_tx(db, access.tenant_id, request.document_id); !document)
      return std::unexpected(document.error());
    auto changed = sql::execute(db,
                                "UPDATE local_creditor_documents SET review_status = ?1, reviewed_at = ?2, "
                                "reviewed_by = ?3, review_comment = ?4, updated_by = ?3, updated_at = ?2 "
                                "WHERE tenant_id = ?5 AND document_id = ?6",
                                request.review_status, now, access.user_id, comment, access.tenant_id,
                                request.document_id);
    if (!changed || *changed != 1) return std::unexpected(Kind::InvalidDoubleEntry);
    if (auto ok = insert_creditor_audit_event(db, access.tenant_id, request.document_id, access.user_id,
                                              "creditor.review_status_set", request.review_status, now);
        !ok)
      return std::unexpected(ok.error());
    if (!tx->commit()) return std::unexpected(Kind::InvalidDoubleEntry);
  }
  return read_back(db, access.tenant_id, request.document_id);
}

Outcome<std::optional<AccountingError>> creditor_archive_block(sql::Connection& db, std::string_view tenant_id,
                                                               std::string_view document_id, std::string_view status) {
  constexpr auto kBlocked = std::optional<AccountingError>{Kind::DocumentArchiveNotAllowed};
  // A reversed document's open item keeps its original amount for good: the
  // money tests would refuse it forever.
  if (status == kDocumentReversed) return std::optional<AccountingError>{};
  if (status == kDocumentDraft) {
    auto item = has_open_item(db, tenant_id, document_id);
    if (!item) return std::unexpected(item.error());
    if (!*item) return kBlocked;
  } else if (status != kDocumentPosted) {
    return kBlocked;
  }
  auto open = compute_document_open_balance(db, tenant_id, document_id);
  if (!open) return std::unexpected(open.error());
  if (*open) return kBlocked;
  auto settling = load_document_settlement_state(db, tenant_id, document_id);
  if (!settling) return std::unexpected(settling.error());
  if (*settling) return kBlocked;
  return std::optional<AccountingError>{};
}

Outcome<CreditorDocument> archive_creditor_document(sql::Connection& db, const AccessContext& access,
                                                    std::string_view document_id) {
  if (auto ok = check_accounting_permission(access, kPermissionBook); !ok) return std::unexpected(ok.error());
  const std::string now = unix_seconds_text();
  {
    auto tx = sql::Transaction::begin(db);
    if (!tx) return std::unexpected(Kind::InvalidDoubleEntry);
    auto document = load_creditor_document_tx(db, access.tenant_id, document_id);
    if (!document) return std::unexpected(document.error());
    auto block = creditor_archive_block(db, access.tenant_id, document_id, document->document_status);
    if (!block) return std::unexpected(block.error());
    if (*block) return std::unexpected(**block);
    auto changed = sql::execute(db,
                                "UPDATE local_creditor_documents SET archived_at = COALESCE(archived_at, ?1), "
                                "archived_by = COALESCE(archived_by, ?2) WHERE tenant_id = ?3 AND document_id = ?4",
                                now, access.user_id, access.tenant_id, document_id);
    if (!changed || *changed != 1) return std::unexpected(Kind::InvalidDoubleEntry);
    if (auto ok = insert_creditor_audit_event(db, access.tenant_id, document_id, access.user_id,
                                              "creditor.document_archived", std::nullopt, now);
        !ok)
      return std::unexpected(ok.error());
    if (!tx->commit()) return std::unexpected(Kind::InvalidDoubleEntry);
  }
  return read_back(db, access.tenant_id, document_id);
}

Outcome<void> reverse_creditor_document(sql::Connection& db, const AccessContext& access,
                                        const ReverseLocalCreditorDocumentCommand& request) {
  if (auto ok = check_accounting_permission(access, kPermissionBook); !ok) return std::unexpected(ok.error());
  auto opened = open_document_reversal(db, access.tenant_id, request.document_id);
  if (!opened) return std::unexpected(opened.error());
  const CreditorPostingHeader& header = opened->header;
  if (opened->method == ReversalMethod::IncomeExpense) {
    auto target = income_expense_document_reversal_target(header.document_type);
    if (!target) return std::unexpected(Kind::UnsupportedAccountingOperation);
    auto reversed = reverse_income_expense_creditor_document(
        db, access, income_expense_reversal_context(access, header.fiscal_year_id), request.document_id,
        request.reason, *target);
    if (!reversed) return std::unexpected(reversed.error());
    return {};
  }
  const std::string reason = trimmed(request.reason);
  if (reason.empty()) return std::unexpected(Kind::DocumentNotReversible);

  const std::string now = unix_seconds_text();
  auto tx = sql::Transaction::begin(db);
  if (!tx) return std::unexpected(Kind::InvalidDoubleEntry);
  auto plan = plan_reversal(db, access.tenant_id, request.document_id, header, opened->method);
  if (!plan) return std::unexpected(plan.error());
  std::optional<std::string> counter_entry;
  if (plan->entry_id) {
    auto entry = load_stored_journal_entry(db, access.tenant_id, *plan->entry_id);
    if (!entry) return std::unexpected(Kind::InvalidDoubleEntry);
    if (!*entry) return std::unexpected(Kind::DocumentNotReversible);
    auto day = counter_booking_day(db, access.tenant_id, (*entry)->fiscal_year_id.value_or(""), (*entry)->booked_on,
                                   local_date_text());
    if (!day) return std::unexpected(day.error());
    auto created = create_reversal_entry(db, access, **entry, reason, day->date, day->year.fiscal_year_id);
    if (!created) return std::unexpected(std::move(created.error()));
    counter_entry = std::move(*created);
  }
  auto changed = sql::execute(db,
                              "UPDATE local_creditor_documents SET document_status = 'reversed', reversal_reason = ?1, "
                              "reversal_requested_at = ?2, reversal_requested_by = ?3, updated_by = ?3, updated_at = ?2 "
                              "WHERE tenant_id = ?4 AND document_id = ?5 AND document_status = ?6",
                              reason, now, access.user_id, access.tenant_id, request.document_id,
                              plan->expected_status);
  if (!changed || *changed != 1) return std::unexpected(Kind::DocumentNotReversible);
  // A direct expense's payment is taken back with it; a credit's live
  // allocations are voided by the counter-entry (none under the cash method).
  if (plan->payment_id) {
    auto taken = sql::execute(db,
                              "UPDATE local_payments SET posting_status = 'reversed', updated_by = ?1, updated_at = ?2 "
                              "WHERE tenant_id = ?3 AND payment_id = ?4 AND posting_status = 'posted'",
                              access.user_id, now, access.tenant_id, *plan->payment_id);
    if (!taken || *taken != 1) return std::unexpected(Kind::DocumentNotReversible);
  }
  if (plan->credit_id) {
    auto voided = sql::execute(db,
                               "UPDATE local_credit_allocations SET voided_at = ?1, voided_by = ?2, void_reason = ?3, "
                               "voided_by_journal_entry_id = ?4 WHERE tenant_id = ?5 AND supplier_credit_id = ?6 "
                               "AND voided_at IS NULL",
                               now, access.user_id, reason, counter_entry, access.tenant_id, *plan->credit_id);
    if (!voided) return std::unexpected(Kind::InvalidDoubleEntry);
  }
  auto payments = payments_on_document(db, access.tenant_id, request.document_id);
  if (!payments) return std::unexpected(payments.error());
  if (plan->payment_id) payments->push_back(*plan->payment_id);
  for (const auto& payment_id : *payments) {
    if (auto ok = refresh_payment_allocation_status(db, payment_id, now); !ok) return std::unexpected(ok.error());
  }
  const std::string details = request.document_id + ":" + counter_entry.value_or("-") + ":" + reason;
  if (auto ok = insert_creditor_audit_event(db, access.tenant_id, request.document_id, access.user_id,
                                            "creditor.document_reversed", details, now);
      !ok)
    return std::unexpected(ok.error());
  if (!tx->commit()) return std::unexpected(Kind::InvalidDoubleEntry);
  return {};
}

Outcome<std::vector<CreditorReversalTarget>> list_creditor_reversal_targets(sql::Connection& db,
                                                                            const AccessContext& access,
                                                                            std::string_view fiscal_year_id) {
  if (auto ok = check_accounting_permission(access, kPermissionRead); !ok) return std::unexpected(ok.error());
  auto st = db.prepare(
      "SELECT d.document_id, d.document_type, d.document_status, d.invoice_number, d.description, d.invoice_date, "
      "d.total_minor, COALESCE(d.supplier_display_name, (SELECT c.display_name FROM local_contacts c "
      "WHERE c.tenant_id = d.tenant_id AND c.contact_id = d.supplier_id)) "
      "FROM local_creditor_documents d WHERE d.tenant_id = ?1 AND d.fiscal_year_id = ?2 "
      "AND d.document_status IN ('draft', 'posted') ORDER BY d.invoice_date DESC, d.document_id DESC");
  if (!st) return std::unexpected(Kind::InvalidDoubleEntry);
  st->bind_all(access.tenant_id, fiscal_year_id);
  struct Row {
    std::string document_id, document_type, document_status;
    std::optional<std::string> invoice_number, description;
    std::string invoice_date;
    std::int64_t total_minor = 0;
    std::optional<std::string> supplier;
    static constexpr auto columns() {
      return sql::columns(&Row::document_id, &Row::document_type, &Row::document_status, &Row::invoice_number,
                          &Row::description, &Row::invoice_date, &Row::total_minor, &Row::supplier);
    }
  };
  auto rows = sql::read_rows<Row>(*st);
  if (!rows) return std::unexpected(Kind::InvalidDoubleEntry);
  std::vector<CreditorReversalTarget> targets;
  for (auto& row : *rows) {
    if (!check_document_reversible(db, access, row.document_id)) continue;
    targets.push_back({row.document_id, row.document_type, row.document_status,
                       creditor_document_title(row.document_type, row.invoice_number.value_or(""),
                                               row.description.value_or("")),
                       row.invoice_date, row.total_minor, row.supplier});
  }
  return targets;
}

Outcome<std::vector<ReversedCreditorDocument>> list_reversed_creditor_documents(sql::Connection& db,
                                                                                const AccessContext& access,
                                                                                std::string_view fiscal_year_id) {
  if (auto ok = check_accounting_permission(access, kPermissionRead); !ok) return std::unexpected(ok.error());
  auto st = db.prepare(
      "SELECT d.document_id, d.document_type, d.invoice_number, d.description, d.invoice_date, d.total_minor, "
      "COALESCE(credit.supplier_display_name, d.supplier_display_name, (SELECT c.display_name FROM local_contacts c "
      "WHERE c.tenant_id = d.tenant_id AND c.contact_id = d.supplier_id)), credit.supplier_credit_id, "
      "d.reversal_reason, d.archived_at FROM local_creditor_documents d "
      "LEFT JOIN local_supplier_credits credit ON credit.tenant_id = d.tenant_id AND credit.document_id = d.document_id "
      "WHERE d.tenant_id = ?1 AND d.fiscal_year_id = ?2 AND d.document_status = 'reversed' "
      "ORDER BY d.invoice_date DESC, d.document_id DESC");
  if (!st) return std::unexpected(Kind::InvalidDoubleEntry);
  st->bind_all(access.tenant_id, fiscal_year_id);
  auto rows = sql::read_rows<ReversedCreditorDocument>(*st);
  if (!rows) return std::unexpected(Kind::InvalidDoubleEntry);
  return std::move(*rows);
}

Outcome<CreditorDocumentDetail> get_creditor_document_detail(sql::Connection& db, const AccessContext& access,
                                                             std::string_view document_id) {
  auto document = require_creditor_document_access(db, access, document_id);
  if (!document) return std::unexpected(document.error());
  if (!*document) return std::unexpected(Kind::CrossTenantReference);
  CreditorDocumentDetail detail{std::move(**document), {}};
  CreditorDetailFields& f = detail.fields;
  {
    auto st = db.prepare(
        "SELECT d.invoice_date, d.due_date, d.planned_payment_date, d.description, d.note, "
        "COALESCE(d.supplier_display_name, (SELECT c.display_name FROM local_contacts c "
        "WHERE c.tenant_id = d.tenant_id AND c.contact_id = d.supplier_id)), d.clearing_account_id, "
        "d.duplicate_override_reason, d.reversal_reason, "
        "(SELECT i.open_item_id FROM local_supplier_open_items i WHERE i.tenant_id = d.tenant_id "
        "AND i.document_id = d.document_id) FROM local_creditor_documents d WHERE d.tenant_id = ?1 "
        "AND d.document_id = ?2");
    if (!st) return std::unexpected(Kind::InvalidDoubleEntry);
    st->bind_all(access.tenant_id, document_id);
    struct Row {
      std::string date;
      std::optional<std::string> due, planned, description, note, supplier, clearing, duplicate, reversal, item;
      static constexpr auto columns() {
        return sql::columns(&Row::date, &Row::due, &Row::planned, &Row::description, &Row::note, &Row::supplier,
                            &Row::clearing, &Row::duplicate, &Row::reversal, &Row::item);
      }
    };
    auto rows = sql::read_rows<Row>(*st);
    if (!rows || rows->size() != 1) return std::unexpected(Kind::InvalidDoubleEntry);
    Row& r = rows->front();
    f.document_date = std::move(r.date);
    f.due_date = std::move(r.due);
    f.planned_payment_date = std::move(r.planned);
    f.description = std::move(r.description);
    f.note = std::move(r.note);
    f.supplier_display_name = std::move(r.supplier);
    f.clearing_account_id = std::move(r.clearing);
    f.duplicate_override_reason = std::move(r.duplicate);
    f.reversal_reason = std::move(r.reversal);
    f.open_item_id = std::move(r.item);
  }
  {
    auto st = db.prepare(
        "SELECT l.account_id, a.number, a.name, l.amount_minor FROM local_creditor_document_lines l "
        "LEFT JOIN local_accounting_accounts a ON a.id = l.account_id AND a.tenant_id = l.tenant_id "
        "WHERE l.tenant_id = ?1 AND l.document_id = ?2 ORDER BY l.line_index");
    if (!st) return std::unexpected(Kind::InvalidDoubleEntry);
    st->bind_all(access.tenant_id, document_id);
    struct Row {
      std::string account_id;
      std::optional<std::string> number, name;
      std::int64_t amount = 0;
      static constexpr auto columns() { return sql::columns(&Row::account_id, &Row::number, &Row::name, &Row::amount); }
    };
    auto done = sql::for_each_row<Row>(*st, [&](Row r) {
      f.lines.push_back({std::move(r.account_id), std::move(r.number), std::move(r.name), r.amount});
    });
    if (!done) return std::unexpected(Kind::InvalidDoubleEntry);
  }
  if (f.open_item_id) {
    auto st = db.prepare("SELECT item.original_amount_minor, " + realized_allocation_sums_sql() +
                         " FROM local_supplier_open_items item WHERE item.tenant_id = ?1 AND item.open_item_id = ?2");
    if (!st) return std::unexpected(Kind::InvalidDoubleEntry);
    st->bind_all(access.tenant_id, *f.open_item_id);
    struct Row {
      std::int64_t original = 0, payments = 0, credits = 0;
      static constexpr auto columns() { return sql::columns(&Row::original, &Row::payments, &Row::credits); }
    };
    auto rows = sql::read_rows<Row>(*st);
    if (!rows || rows->size() != 1) return std::unexpected(Kind::InvalidDoubleEntry);
    auto open = open_amount_after(rows->front().original, rows->front().payments, rows->front().credits);
    if (!open) return std::unexpected(open.error());
    // A reversed document is settled by its reversal: nothing of it is open.
    f.open_minor = detail.document.document_status == "reversed" ? 0 : *open;
  }
  {
    auto st = db.prepare(
        "SELECT s.entry_id FROM local_journal_source_references s WHERE s.tenant_id = ?1 "
        "AND s.source_kind = 'creditor_document' AND s.source_reference = ?2 ORDER BY s.created_at, s.entry_id");
    if (!st) return std::unexpected(Kind::InvalidDoubleEntry);
    st->bind_all(access.tenant_id, document_id);
    struct Row {
      std::string id;
      static constexpr auto columns() { return sql::columns(&Row::id); }
    };
    auto done = sql::for_each_row<Row>(*st, [&](Row r) { f.journal_entry_ids.push_back(std::move(r.id)); });
    if (!done) return std::unexpected(Kind::InvalidDoubleEntry);
  }
  auto block = creditor_archive_block(db, access.tenant_id, document_id, detail.document.document_status);
  if (!block) return std::unexpected(block.error());
  f.can_archive = !*block && !detail.document.archived_at;
  if (*block) f.archive_block_reason = accounting_error_text(**block);
  f.can_reverse =
      detail.document.document_status != kDocumentReversed && check_document_reversible(db, access, document_id);
  return detail;
}

Outcome<CreditorDocumentSettlements> get_creditor_document_settlements(sql::Connection& db,
                                                                       const AccessContext& access,
                                                                       std::string_view document_id) {
  auto document = require_creditor_document_access(db, access, document_id);
  if (!document) return std::unexpected(document.error());
  if (!*document) return std::unexpected(Kind::CrossTenantReference);
  CreditorDocumentSettlements out;
  auto settlements = list_document_settlements(db, access.tenant_id, document_id);
  if (!settlements) return std::unexpected(settlements.error());
  out.settlements = std::move(*settlements);
  if ((*document)->document_status != kDocumentReversed) {
    if (auto reversible = check_document_reversible(db, access, document_id); !reversible)
      out.reversal_block_reason = reversal_block_text(reversible.error());
  }
  return out;
}

}  // namespace vt

nlohmann::ordered_json vt::decode::Encoder<vt::CreditorDocumentDetail>::write(const vt::CreditorDocumentDetail& detail) {
  auto out = Encoder<CreditorDocument>::write(detail.document);
  Encoder<CreditorDetailFields>::write_fields(detail.fields, out);
  return out;
}
