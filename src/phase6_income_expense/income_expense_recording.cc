#include "phase6_income_expense/income_expense_recording.h"

#include <algorithm>
#include <utility>

#include "shared/text_rules.h"
#include "creditor_records/creditor_documents.h"
#include "phase6_income_expense/income_expense_engine.h"
#include "shared/crash_point.h"
#include "shared/time.h"
#include "shared/uuid.h"

namespace vt {

namespace {

constexpr AccountingError kStore = AccountingError::InvalidDoubleEntry;

std::string joined(std::string_view prefix, std::initializer_list<std::string_view> parts) {
  std::string out(prefix);
  bool first = true;
  for (auto part : parts) {
    if (!first) out += ':';
    first = false;
    out += part;
  }
  return out;
}

struct KeyOf {
  std::string operator()(const Ie01DirectPaidExpense& c) const {
    return joined("direct:", {c.document_id, c.payment_id});
  }
  std::string operator()(const Ie02AdministrativeInvoice& c) const {
    return joined("administrative:", {c.document_id});
  }
  std::string operator()(const Ie03PartialPayment& c) const {
    return joined("partial:", {c.original_record_id, c.payment_id});
  }
  std::string operator()(const Ie04BatchPayment& c) const {
    return joined("batch:", {c.payment_id, format_income_expense_case_items(c.allocations)});
  }
  std::string operator()(const Ie05AdministrativeCredit& c) const {
    return joined("credit:", {c.original_record_id, c.credit_id});
  }
  std::string operator()(const Ie05StandaloneAdministrativeCredit& c) const {
    return joined("credit:standalone:", {c.credit_id});
  }
  std::string operator()(const Ie06ExpenseRefund& c) const {
    return joined("refund:", {c.original_record_id, c.refund_payment_id});
  }
  std::string operator()(const Ie07PrivateExpense& c) const { return joined("private:", {c.document_id}); }
  std::string operator()(const Ie08PrivateExpenseSettlement& c) const {
    return joined("reimbursement:", {c.original_record_id, c.reimbursement_payment_id});
  }
  std::string operator()(const Ie09ExpenseReclassification& c) const {
    return joined("reclass:",
                  {c.original_record_id, c.correct_category_account_id, trim_unicode_white_space(c.reason)});
  }
};

MethodOutcome<void> run(sql::Connection& db, std::string_view sql_text, auto&&... args) {
  if (!sql::execute(db, sql_text, std::forward<decltype(args)>(args)...)) return std::unexpected(kStore);
  return {};
}

MethodOutcome<void> post_document(sql::Connection& db, const AccessContext& access, std::string_view created_at,
                                  std::string_view document_id) {
  return run(db,
             "UPDATE local_creditor_documents SET document_status='posted',updated_by=?1,updated_at=?2 WHERE "
             "tenant_id=?3 AND document_id=?4 AND document_status='draft'",
             access.user_id, created_at, access.tenant_id, document_id);
}

MethodOutcome<void> post_payment(sql::Connection& db, const AccessContext& access, std::string_view created_at,
                                 const std::optional<std::string>& payment_id) {
  // An absent payment binds NULL and matches no row.
  return run(db,
             "UPDATE local_payments SET posting_status='posted',updated_by=?1,updated_at=?2 WHERE tenant_id=?3 AND "
             "payment_id=?4 AND posting_status='draft'",
             access.user_id, created_at, access.tenant_id, payment_id);
}

// The native rows the new record books move from 'draft' to 'posted'; rows
// already posted stay as they are. The case is the stored one, so the
// standalone credit takes the IE-05 road.
MethodOutcome<void> post_linked_drafts(sql::Connection& db, const AccessContext& access,
                                       const NewIncomeExpenseRecord& record, std::string_view created_at) {
  const std::string& c = record.reference_case_id;
  if (c == "IE-01") {
    if (auto r = post_document(db, access, created_at, record.source_record_id); !r) return r;
    return post_payment(db, access, created_at, record.payment_id);
  }
  if (c == "IE-03" || c == "IE-06") return post_payment(db, access, created_at, record.payment_id);
  if (c == "IE-04") {
    if (auto r = post_payment(db, access, created_at, record.payment_id); !r) return r;
    for (const auto& share : record.allocations) {
      if (!share.document_id) continue;
      if (auto r = post_document(db, access, created_at, *share.document_id); !r) return r;
    }
    return {};
  }
  if (c == "IE-05") {
    auto document = sql::query_optional_text(
        db, "SELECT document_id FROM local_supplier_credits WHERE tenant_id=?1 AND supplier_credit_id=?2",
        access.tenant_id, record.source_record_id);
    if (!document || !*document || (*document)->empty()) return std::unexpected(AccountingError::CrossTenantReference);
    return post_income_expense_credit_document(db, access, created_at, **document);
  }
  if (c == "IE-07") return post_document(db, access, created_at, record.source_record_id);
  if (c == "IE-08") {
    return run(db,
               "UPDATE local_reimbursement_payments SET posting_status='posted',updated_by=?1,updated_at=?2 WHERE "
               "tenant_id=?3 AND reimbursement_payment_id=?4 AND posting_status='draft'",
               access.user_id, created_at, access.tenant_id, record.payment_id);
  }
  return {};
}

// A reversal record takes back what its original allocated: the credit's
// live allocations (IE-05) or the refund's one live refund allocation
// (IE-06). Documents and payments stay as they are.
MethodOutcome<void> void_reversed_allocations(sql::Connection& db, const AccessContext& access,
                                              const NewIncomeExpenseRecord& record, std::string_view created_at) {
  if (!record.correction_reason) return std::unexpected(AccountingError::DocumentNotReversible);
  const std::string& reason = *record.correction_reason;
  if (record.reference_case_id == "IE-05") {
    auto voided = sql::execute(db,
                               "UPDATE local_credit_allocations SET voided_at=?1,voided_by=?2,void_reason=?3 WHERE "
                               "tenant_id=?4 AND supplier_credit_id=?5 AND voided_at IS NULL",
                               created_at, access.user_id, reason, access.tenant_id, record.source_record_id);
    if (!voided) return std::unexpected(kStore);
    if (*voided == 0) return {};
    return run(db,
               "INSERT INTO local_creditor_document_audit_events(audit_id,tenant_id,document_id,actor_id,event_type,"
               "details,occurred_at) SELECT ?1,tenant_id,document_id,?2,"
               "'creditor.income_expense_credit_allocation_reversed',?3,?4 FROM local_supplier_credits WHERE "
               "tenant_id=?5 AND supplier_credit_id=?6",
               new_uuid_v4(), access.user_id, reason, created_at, access.tenant_id, record.source_record_id);
  }
  if (record.reference_case_id == "IE-06") {
    if (!record.payment_id) return std::unexpected(AccountingError::AccountingReferenceInvalid);
    auto voided = sql::execute(db,
                               "UPDATE local_credit_refund_allocations SET voided_at=?1,voided_by=?2,void_reason=?3 "
                               "WHERE tenant_id=?4 AND refund_payment_id=?5 AND voided_at IS NULL",
                               created_at, access.user_id, reason, access.tenant_id, *record.payment_id);
    if (!voided) return std::unexpected(kStore);
    if (*voided != 1) return std::unexpected(AccountingError::AccountingReferenceInvalid);
    if (!insert_creditor_audit_event(db, access.tenant_id, std::nullopt, access.user_id,
                                     "creditor.income_expense_credit_refund_reversed", reason, created_at))
      return std::unexpected(kStore);
  }
  return {};
}

}  // namespace

std::string format_income_expense_case_items(const std::vector<IncomeExpenseNativeAllocationInput>& allocations) {
  std::vector<const IncomeExpenseNativeAllocationInput*> items;
  items.reserve(allocations.size());
  for (const auto& a : allocations) items.push_back(&a);
  std::stable_sort(items.begin(), items.end(), [](const auto* a, const auto* b) {
    if (a->amount_minor != b->amount_minor) return a->amount_minor < b->amount_minor;
    return a->document_id < b->document_id;
  });
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += '|';
    out += items[i]->document_id;
    out += '=';
    out += std::to_string(items[i]->amount_minor);
  }
  return out;
}

std::string income_expense_idempotency_key(const IncomeExpenseReferenceCase& reference_case) {
  return std::visit(KeyOf{}, reference_case);
}

MethodOutcome<std::optional<IncomeExpenseMethodRecord>> find_income_expense_record_by_idempotency_key(
    sql::Connection& db, const AccessContext& access, const AccountingMethodContext& method, std::string_view key) {
  auto id = sql::query_optional_text(db,
                                     "SELECT record_id FROM local_income_expense_method_records WHERE tenant_id=?1 "
                                     "AND fiscal_year_id=?2 AND idempotency_key=?3",
                                     access.tenant_id, method.fiscal_year_id, key);
  if (!id) return std::unexpected(kStore);
  if (!*id) return std::optional<IncomeExpenseMethodRecord>{};
  auto record = load_income_expense_record(db, access, method, **id);
  if (!record) return std::unexpected(record.error());
  return std::optional<IncomeExpenseMethodRecord>{std::move(*record)};
}

MethodOutcome<void> income_expense_record_matches_new_record(const IncomeExpenseMethodRecord& stored,
                                                             const NewIncomeExpenseRecord& record) {
  const bool same =
      stored.reference_case_id == record.reference_case_id && stored.record_kind == record.record_kind &&
      stored.amount_minor == record.amount_minor && stored.expense_effect_minor == record.expense_effect_minor &&
      stored.bank_effect_minor == record.bank_effect_minor &&
      stored.administrative_open_item_effect_minor == record.administrative_open_item_effect_minor &&
      stored.owner_clearing_effect_minor == record.owner_clearing_effect_minor &&
      stored.payment_source == record.payment_source && stored.occurred_on == record.occurred_on &&
      stored.source_record_id == record.source_record_id && stored.payment_id == record.payment_id &&
      stored.origin_record_id == record.origin_record_id && stored.category_account_id == record.category_account_id &&
      stored.payment_account_id == record.payment_account_id &&
      stored.clearing_account_id == record.clearing_account_id &&
      stored.correction_reason == record.correction_reason && stored.allocations == record.allocations &&
      stored.cash_effect_minor == 0 && !stored.reversal_of_record_id;
  if (!same) return std::unexpected(kStore);
  return {};
}

MethodOutcome<void> post_income_expense_credit_document(sql::Connection& db, const AccessContext& access,
                                                        std::string_view created_at, std::string_view document_id) {
  return post_document(db, access, created_at, document_id);
}

MethodOutcome<IncomeExpenseMethodRecord> insert_income_expense_record(sql::Connection& db, const AccessContext& access,
                                                                      const AccountingMethodContext& method,
                                                                      const NewIncomeExpenseRecord& record,
                                                                      std::string_view idempotency_key,
                                                                      std::string_view created_at) {
  std::string record_id = new_uuid_v4();
  auto allocations = write_income_expense_allocations(record.allocations);
  if (!allocations) return std::unexpected(kStore);
  auto inserted = run(
      db,
      "INSERT INTO local_income_expense_method_records(record_id,tenant_id,fiscal_year_id,reference_case_id,"
      "reference_version,record_kind,amount_minor,expense_effect_minor,bank_effect_minor,cash_effect_minor,"
      "administrative_open_item_effect_minor,owner_clearing_effect_minor,payment_source,occurred_on,source_record_id,"
      "payment_id,origin_record_id,category_account_id,payment_account_id,clearing_account_id,idempotency_key,"
      "correction_reason,reversal_of_record_id,allocations_json,created_by,created_at) VALUES(?1,?2,?3,?4,"
      "'phase6-approved-v1.0',?5,?6,?7,?8,0,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20,?21,?22,?23,?24)",
      record_id, access.tenant_id, method.fiscal_year_id, record.reference_case_id, record.record_kind,
      record.amount_minor, record.expense_effect_minor, record.bank_effect_minor,
      record.administrative_open_item_effect_minor, record.owner_clearing_effect_minor, record.payment_source,
      record.occurred_on, record.source_record_id, record.payment_id, record.origin_record_id,
      record.category_account_id, record.payment_account_id, record.clearing_account_id, idempotency_key,
      record.correction_reason, record.reversal_of_record_id, *allocations, access.user_id, created_at);
  if (!inserted) return std::unexpected(inserted.error());

  auto linked = record.reversal_of_record_id ? void_reversed_allocations(db, access, record, created_at)
                                             : post_linked_drafts(db, access, record, created_at);
  if (!linked) return std::unexpected(linked.error());

  const std::string details =
      record.reference_case_id + ":" + (record.correction_reason ? *record.correction_reason : "definitive");
  if (!insert_creditor_audit_event(db, access.tenant_id, record.source_record_id, access.user_id,
                                   "income_expense.method_record_created", details, created_at))
    return std::unexpected(kStore);

  return IncomeExpenseMethodRecord{std::move(record_id),
                                   record.reference_case_id,
                                   record.record_kind,
                                   record.amount_minor,
                                   record.expense_effect_minor,
                                   record.bank_effect_minor,
                                   0,
                                   record.administrative_open_item_effect_minor,
                                   record.owner_clearing_effect_minor,
                                   record.payment_source,
                                   record.occurred_on,
                                   record.source_record_id,
                                   record.payment_id,
                                   record.origin_record_id,
                                   record.category_account_id,
                                   record.payment_account_id,
                                   record.clearing_account_id,
                                   record.correction_reason,
                                   record.reversal_of_record_id,
                                   record.allocations};
}

MethodOutcome<IncomeExpenseMethodRecord> commit_income_expense_record(sql::Transaction transaction, sql::Connection& db,
                                                                      const AccessContext& access,
                                                                      const AccountingMethodContext& method,
                                                                      const NewIncomeExpenseRecord& record,
                                                                      std::string_view idempotency_key) {
  const std::string created_at = rfc3339_millis_utc();
  auto stored = insert_income_expense_record(db, access, method, record, idempotency_key, created_at);
  if (!stored) {
    transaction.rollback();
    return std::unexpected(stored.error());
  }
  crash_point("income-expense-record-before-commit");
  if (!transaction.commit()) return std::unexpected(kStore);
  return stored;
}

MethodOutcome<IncomeExpenseMethodRecord> record_income_expense_case(sql::Connection& db, const AccessContext& access,
                                                                    const AccountingMethodContext& method,
                                                                    const IncomeExpenseReferenceCase& reference_case) {
  if (auto allowed = check_accounting_permission(access, kPermissionBook); !allowed)
    return std::unexpected(allowed.error());
  if (!names_income_expense_method(method)) return std::unexpected(AccountingError::UnsupportedAccountingOperation);
  if (method.tenant_id != access.tenant_id) return std::unexpected(AccountingError::CrossTenantReference);
  const std::string key = income_expense_idempotency_key(reference_case);

  auto transaction = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!transaction) return std::unexpected(kStore);
  if (auto gate = check_income_expense_method_context(db, access, method); !gate) return std::unexpected(gate.error());
  auto stored = find_income_expense_record_by_idempotency_key(db, access, method, key);
  if (!stored) return std::unexpected(stored.error());
  const auto mode = *stored ? IncomeExpenseMode::Replay : IncomeExpenseMode::New;
  auto record = evaluate_income_expense_case(db, access, method, reference_case, mode);
  if (!record) return std::unexpected(record.error());
  if (!*stored) return commit_income_expense_record(std::move(*transaction), db, access, method, *record, key);

  if (auto same = income_expense_record_matches_new_record(**stored, *record); !same)
    return std::unexpected(same.error());
  // The replay wrote nothing; its commit only ends the read.
  if (!transaction->commit()) return std::unexpected(kStore);
  return std::move(**stored);
}

}  // namespace vt
