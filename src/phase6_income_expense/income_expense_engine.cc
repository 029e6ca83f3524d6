#include "phase6_income_expense/income_expense_engine.h"

#include <set>
#include <utility>

#include "shared/text_rules.h"
#include "creditor_records/reimbursement_records.h"
#include "creditor_records/record_readers.h"
#include "phase6_income_expense/income_expense_lookups.h"
#include "shared/money.h"

namespace vt {

namespace {

constexpr AccountingError kRefused = AccountingError::InvalidDoubleEntry;

std::unexpected<AccountingError> refuse(AccountingError kind = kRefused) { return std::unexpected(kind); }

// One case's evaluation: the connection, the two contexts and the status S
// that the linked drafts must have.
struct Evaluation {
  sql::Connection& db;
  const AccessContext& access;
  const AccountingMethodContext& method;
  IncomeExpenseMode mode;

  const std::string& tenant() const { return access.tenant_id; }
  const std::string& year() const { return method.fiscal_year_id; }
  std::string_view linked_status() const { return mode == IncomeExpenseMode::Replay ? "posted" : "draft"; }

  // The payment's live allocations as the payment subsystem reads them; its
  // kinds pass unchanged.
  MethodOutcome<std::size_t> live_payment_allocation_count(std::string_view payment_id) const {
    auto payment = load_supplier_payment_with_allocations(db, tenant(), year(), payment_id);
    if (!payment) return refuse(accounting_kind_of(payment.error()));
    return payment->allocations.size();
  }

  MethodOutcome<NewIncomeExpenseRecord> operator()(const Ie01DirectPaidExpense& c) const;
  MethodOutcome<NewIncomeExpenseRecord> operator()(const Ie02AdministrativeInvoice& c) const;
  MethodOutcome<NewIncomeExpenseRecord> operator()(const Ie03PartialPayment& c) const;
  MethodOutcome<NewIncomeExpenseRecord> operator()(const Ie04BatchPayment& c) const;
  MethodOutcome<NewIncomeExpenseRecord> operator()(const Ie05AdministrativeCredit& c) const;
  MethodOutcome<NewIncomeExpenseRecord> operator()(const Ie05StandaloneAdministrativeCredit& c) const;
  MethodOutcome<NewIncomeExpenseRecord> operator()(const Ie06ExpenseRefund& c) const;
  MethodOutcome<NewIncomeExpenseRecord> operator()(const Ie07PrivateExpense& c) const;
  MethodOutcome<NewIncomeExpenseRecord> operator()(const Ie08PrivateExpenseSettlement& c) const;
  MethodOutcome<NewIncomeExpenseRecord> operator()(const Ie09ExpenseReclassification& c) const;
};

// The effects of a record: expense, bank, administrative open item, owner
// clearing. Amounts negated on the way are tested: the store's amounts are
// positive, but a row that is not must not wrap.
struct Effects {
  std::int64_t expense = 0, bank = 0, open_item = 0, owner_clearing = 0;
};

MethodOutcome<std::int64_t> negated(std::int64_t amount) {
  auto value = checked_neg(amount);
  if (!value) return refuse();
  return *value;
}

NewIncomeExpenseRecord new_record(std::string_view case_id, std::string_view kind, std::int64_t amount,
                                  const Effects& effects, std::optional<std::string> payment_source) {
  NewIncomeExpenseRecord r;
  r.reference_case_id = std::string(case_id);
  r.record_kind = std::string(kind);
  r.amount_minor = amount;
  r.expense_effect_minor = effects.expense;
  r.bank_effect_minor = effects.bank;
  r.administrative_open_item_effect_minor = effects.open_item;
  r.owner_clearing_effect_minor = effects.owner_clearing;
  r.payment_source = std::move(payment_source);
  return r;
}

MethodOutcome<NewIncomeExpenseRecord> Evaluation::operator()(const Ie01DirectPaidExpense& c) const {
  auto document = load_income_expense_creditor_document(db, tenant(), c.document_id);
  if (!document) return refuse(document.error());
  auto payment = load_income_expense_payment(db, tenant(), c.payment_id);
  if (!payment) return refuse(payment.error());
  auto allocations = live_payment_allocation_count(c.payment_id);
  if (!allocations) return refuse(allocations.error());
  const std::int64_t total = document->total_minor;
  if (document->fiscal_year_id != year() || document->document_type != "direct_expense" ||
      document->document_status != linked_status())
    return refuse();
  if (auto ok = check_supplier_payment_row(*payment, year(), total, linked_status()); !ok) return refuse(ok.error());
  auto category = load_single_line_expense_account(db, access, method, c.document_id, total);
  if (!category) return refuse(category.error());
  if (payment->payment_date != document->invoice_date) return refuse();
  auto bank = is_bank_account(db, tenant(), year(), payment->payment_account_id);
  if (!bank) return refuse(bank.error());
  if (!*bank) return refuse();
  if (payment->supplier_contact_id != document->supplier_id) return refuse();
  if (payment->external_source_id != c.document_id) return refuse();
  if (*allocations != 0) return refuse();
  auto minus = negated(total);
  if (!minus) return refuse(minus.error());

  auto r = new_record("IE-01", "expense_flow", total, {total, *minus, 0, 0}, "bank");
  r.occurred_on = payment->payment_date;
  r.source_record_id = c.document_id;
  r.allocations = {{*category, std::nullopt, total}};
  r.payment_id = c.payment_id;
  r.category_account_id = std::move(*category);
  r.payment_account_id = payment->payment_account_id;
  return r;
}

MethodOutcome<NewIncomeExpenseRecord> Evaluation::operator()(const Ie02AdministrativeInvoice& c) const {
  auto document = load_income_expense_creditor_document(db, tenant(), c.document_id);
  if (!document) return refuse(document.error());
  const std::int64_t total = document->total_minor;
  // The invoice stays a draft under the method: fixed, also on a replay.
  if (document->fiscal_year_id != year() || document->document_type != "supplier_invoice" ||
      document->document_status != "draft" || total <= 0)
    return refuse();
  auto category = load_single_line_expense_account(db, access, method, c.document_id, total);
  if (!category) return refuse(category.error());
  auto item = load_open_item_balance(db, access, method, c.document_id);
  if (!item) return refuse(item.error());
  if (item->remaining_minor != total) return refuse(AccountingError::AllocationExceedsAvailableAmount);

  auto r = new_record("IE-02", "administrative_open_item", total, {0, 0, total, 0}, std::nullopt);
  r.occurred_on = document->invoice_date;
  r.source_record_id = c.document_id;
  r.allocations = {{*category, c.document_id, 0}};
  r.category_account_id = std::move(*category);
  return r;
}

MethodOutcome<NewIncomeExpenseRecord> Evaluation::operator()(const Ie03PartialPayment& c) const {
  auto origin = load_live_referenced_record(db, access, method, "IE-02", c.original_record_id);
  if (!origin) return refuse(origin.error());
  const std::string& document_id = origin->source_record_id;
  auto document = load_income_expense_creditor_document(db, tenant(), document_id);
  if (!document) return refuse(document.error());
  auto payment = load_income_expense_payment(db, tenant(), c.payment_id);
  if (!payment) return refuse(payment.error());
  auto allocations = live_payment_allocation_count(c.payment_id);
  if (!allocations) return refuse(allocations.error());
  if (*allocations != 1) return refuse();
  // The invoice stays a draft: fixed, also on a replay.
  if (auto ok = check_supplier_invoice_header(*document, year(), "draft"); !ok) return refuse(ok.error());
  const std::int64_t amount = payment->amount_minor;
  if (payment->fiscal_year_id != year() || payment->direction != "supplier_payment" ||
      payment->posting_status != linked_status() || amount <= 0)
    return refuse();
  auto category = load_single_line_expense_account(db, access, method, document_id, document->total_minor);
  if (!category) return refuse(category.error());
  auto bank = load_default_bank_account(db, tenant(), year());
  if (!bank) return refuse(bank.error());
  auto item = load_open_item_balance(db, access, method, document_id);
  if (!item) return refuse(item.error());
  if (auto ok = has_live_payment_allocation(db, tenant(), c.payment_id, item->open_item_id, amount); !ok)
    return refuse(ok.error());
  if (origin->category_account_id != *category || payment->payment_account_id != *bank ||
      payment->supplier_contact_id != document->supplier_id)
    return refuse();
  auto minus = negated(amount);
  if (!minus) return refuse(minus.error());

  auto r = new_record("IE-03", "expense_flow", amount, {amount, *minus, *minus, 0}, "bank");
  r.occurred_on = payment->payment_date;
  r.source_record_id = document_id;
  r.allocations = {{*category, document_id, amount}};
  r.payment_id = c.payment_id;
  r.origin_record_id = origin->record_id;
  r.category_account_id = std::move(*category);
  r.payment_account_id = std::move(*bank);
  return r;
}

MethodOutcome<NewIncomeExpenseRecord> Evaluation::operator()(const Ie04BatchPayment& c) const {
  // The shares alone decide before anything is read.
  if (c.allocations.empty()) return refuse();
  std::int64_t sum = 0;
  std::set<std::string_view> documents;
  for (const auto& share : c.allocations) {
    if (share.amount_minor <= 0 || !documents.insert(share.document_id).second) return refuse();
    auto next = checked_add(sum, share.amount_minor);
    if (!next) return refuse();
    sum = *next;
  }
  auto payment = load_income_expense_payment(db, tenant(), c.payment_id);
  if (!payment) return refuse(payment.error());
  auto allocations = live_payment_allocation_count(c.payment_id);
  if (!allocations) return refuse(allocations.error());
  if (*allocations != c.allocations.size() || payment->amount_minor != sum) return refuse();
  if (auto ok = check_supplier_payment_row(*payment, year(), sum, linked_status()); !ok) return refuse(ok.error());
  auto bank = load_default_bank_account(db, tenant(), year());
  if (!bank) return refuse(bank.error());
  if (payment->payment_account_id != *bank) return refuse(AccountingError::DefaultAccountWouldBecomeInvalid);

  std::vector<IncomeExpenseAllocation> shares;
  shares.reserve(c.allocations.size());
  for (const auto& share : c.allocations) {
    auto document = load_income_expense_creditor_document(db, tenant(), share.document_id);
    if (!document) return refuse(document.error());
    // Recording the batch posts its invoices: S, not a fixed draft.
    if (auto ok = check_supplier_invoice_header(*document, year(), linked_status()); !ok) return refuse(ok.error());
    if (document->supplier_id != payment->supplier_contact_id) return refuse();
    auto category = load_positive_line_expense_account(db, access, method, share.document_id);
    if (!category) return refuse(category.error());
    auto item = load_open_item_balance(db, access, method, share.document_id);
    if (!item) return refuse(item.error());
    if (auto ok = has_live_payment_allocation(db, tenant(), c.payment_id, item->open_item_id, share.amount_minor); !ok)
      return refuse(ok.error());
    shares.push_back({std::move(*category), share.document_id, share.amount_minor});
  }
  auto minus = negated(sum);
  if (!minus) return refuse(minus.error());

  auto r = new_record("IE-04", "batch_expense_flow", sum, {sum, *minus, *minus, 0}, "bank");
  r.occurred_on = payment->payment_date;
  r.source_record_id = c.payment_id;
  r.allocations = std::move(shares);
  r.payment_id = c.payment_id;
  r.payment_account_id = std::move(*bank);
  return r;
}

MethodOutcome<NewIncomeExpenseRecord> Evaluation::operator()(const Ie05AdministrativeCredit& c) const {
  auto origin = load_live_referenced_record(db, access, method, "IE-02", c.original_record_id);
  if (!origin) return refuse(origin.error());
  auto invoice = load_income_expense_creditor_document(db, tenant(), origin->source_record_id);
  if (!invoice) return refuse(invoice.error());

  auto st = db.prepare(
      "SELECT credit.supplier_id,document.document_status,COALESCE(credit.original_document_id,''),"
      "credit.total_minor FROM local_supplier_credits AS credit JOIN local_creditor_documents AS document ON "
      "document.document_id=credit.document_id AND document.tenant_id=credit.tenant_id WHERE credit.tenant_id=?1 "
      "AND credit.supplier_credit_id=?2");
  if (!st) return refuse();
  st->bind_all(tenant(), c.credit_id);
  auto has = st->step();
  if (!has) return refuse();
  if (!*has) return refuse(AccountingError::CrossTenantReference);
  auto supplier = sql::text_column(*st, 0);
  auto status = sql::text_column(*st, 1);
  auto original = sql::text_column(*st, 2);
  auto total = sql::integer_column(*st, 3);
  if (!supplier || !status || !original || !total) return refuse();
  // Recording the credit posts its document, so a replay never passes here.
  if (*supplier != invoice->supplier_id || *status != "draft" || *original != origin->source_record_id || *total < 1)
    return refuse();

  auto list = db.prepare(
      "SELECT allocation.open_item_id,allocation.amount_minor,item.document_id FROM local_credit_allocations AS "
      "allocation JOIN local_supplier_open_items AS item ON item.open_item_id=allocation.open_item_id AND "
      "item.tenant_id=allocation.tenant_id WHERE allocation.tenant_id=?1 AND allocation.supplier_credit_id=?2 AND "
      "allocation.voided_at IS NULL ORDER BY allocation.credit_allocation_id");
  if (!list) return refuse();
  list->bind_all(tenant(), c.credit_id);
  std::vector<IncomeExpenseCreditAllocationRow> rows;
  while (true) {
    auto next = list->step();
    if (!next) return refuse();
    if (!*next) break;
    auto item = sql::text_column(*list, 0);
    auto amount = sql::integer_column(*list, 1);
    auto document = sql::text_column(*list, 2);
    if (!item || !amount || !document) return refuse();
    rows.push_back({std::move(*item), *amount, std::move(*document)});
  }
  std::vector<IncomeExpenseAllocation> shares;
  auto allocated = collect_credit_allocation_categories(db, access, method, *supplier, rows, shares);
  if (!allocated) return refuse();
  if (*total < *allocated) return refuse(AccountingError::AllocationExceedsAvailableAmount);
  auto minus = negated(*allocated);
  if (!minus) return refuse(minus.error());

  auto r = new_record("IE-05", "administrative_credit_offset", *total, {0, 0, *minus, 0}, std::nullopt);
  r.occurred_on = invoice->invoice_date;
  r.source_record_id = c.credit_id;
  r.allocations = std::move(shares);
  r.origin_record_id = origin->record_id;
  r.category_account_id = origin->category_account_id;
  return r;
}

MethodOutcome<NewIncomeExpenseRecord> Evaluation::operator()(const Ie05StandaloneAdministrativeCredit& c) const {
  auto st = db.prepare(
      "SELECT document.document_id,credit.supplier_id,credit.total_minor,document.document_status,"
      "document.invoice_date FROM local_supplier_credits AS credit JOIN local_creditor_documents AS document ON "
      "document.document_id=credit.document_id AND document.tenant_id=credit.tenant_id WHERE credit.tenant_id=?1 "
      "AND credit.supplier_credit_id=?2 AND credit.original_document_id IS NULL AND document.fiscal_year_id=?3");
  if (!st) return refuse();
  st->bind_all(tenant(), c.credit_id, year());
  auto has = st->step();
  if (!has) return refuse();
  if (!*has) return refuse(AccountingError::CrossTenantReference);
  auto document_id = sql::text_column(*st, 0);
  auto supplier = sql::text_column(*st, 1);
  auto total = sql::integer_column(*st, 2);
  auto status = sql::text_column(*st, 3);
  auto date = sql::text_column(*st, 4);
  if (!document_id || !supplier || !total || !status || !date) return refuse();
  // Fixed to 'draft': recording posts the credit's document.
  if (*status != "draft" || *total < 1) return refuse();
  auto category = load_single_line_expense_account(db, access, method, *document_id, *total);
  if (!category) return refuse(category.error());
  auto allocated = sum_live_credit_allocations(db, tenant(), c.credit_id);
  if (!allocated) return refuse();
  if (*total < *allocated) return refuse(AccountingError::AllocationExceedsAvailableAmount);

  auto r = new_record("IE-05", "standalone_administrative_credit", *total, {}, std::nullopt);
  r.occurred_on = std::move(*date);
  r.source_record_id = c.credit_id;
  r.category_account_id = std::move(*category);
  r.correction_reason = "Eigenständige Gutschrift";
  return r;
}

MethodOutcome<NewIncomeExpenseRecord> Evaluation::operator()(const Ie06ExpenseRefund& c) const {
  auto origin = load_income_expense_record(db, access, method, c.original_record_id);
  if (!origin) return refuse(origin.error());
  auto reversed = sql::query_int64(db,
                                   "SELECT EXISTS(SELECT 1 FROM local_income_expense_method_records WHERE "
                                   "tenant_id=?1 AND fiscal_year_id=?2 AND reversal_of_record_id=?3)",
                                   tenant(), year(), origin->record_id);
  if (!reversed) return refuse();
  if (*reversed != 0) return refuse(AccountingError::DocumentNotReversible);
  // Only a realised expense can be refunded; any other origin is refused
  // here, so that no later test names another kind for it.
  const bool direct = origin->reference_case_id == "IE-01";
  if ((!direct && origin->reference_case_id != "IE-03") || origin->reversal_of_record_id) return refuse();
  const std::string& document_id = origin->source_record_id;

  auto refund = load_income_expense_payment(db, tenant(), c.refund_payment_id);
  if (!refund) return refuse(refund.error());
  const std::int64_t amount = refund->amount_minor;
  if (refund->fiscal_year_id != year() || refund->direction != "supplier_refund" ||
      refund->posting_status != linked_status() || amount < 1)
    return refuse();
  auto bank = load_default_bank_account(db, tenant(), year());
  if (!bank) return refuse(bank.error());
  auto allocation = load_realized_credit_refund_allocation(db, tenant(), c.refund_payment_id, document_id);
  if (!allocation) return refuse(allocation.error());
  if (allocation->credit_document_status != "posted") return refuse(AccountingError::DocumentAlreadyPosted);
  auto allocated = sum_live_credit_allocations(db, tenant(), allocation->supplier_credit_id);
  if (!allocated) return refuse();
  auto refunded = sum_live_credit_refund_allocations(db, tenant(), allocation->supplier_credit_id);
  if (!refunded) return refuse();
  std::int64_t realized = origin->expense_effect_minor;
  if (!direct) {
    auto partial = sum_live_partial_payment_expense(db, tenant(), year(), document_id);
    if (!partial) return refuse();
    realized = *partial;
  }
  auto earlier = sum_other_realized_refunds(db, tenant(), year(), document_id, c.refund_payment_id);
  if (!earlier) return refuse();

  auto credit_left = checked_sub(allocation->credit_total_minor, *allocated);
  auto expense_left = checked_sub(realized, *earlier);
  if (!credit_left || !expense_left) return refuse();
  if (refund->payment_account_id != *bank || allocation->amount_minor < 1 || allocation->amount_minor != amount ||
      *refunded > *credit_left || *expense_left < amount || !origin->category_account_id)
    return refuse();
  auto minus = negated(amount);
  if (!minus) return refuse(minus.error());

  auto r = new_record("IE-06", "expense_refund", amount, {*minus, amount, 0, 0}, "bank");
  r.occurred_on = refund->payment_date;
  r.source_record_id = c.refund_payment_id;
  r.allocations = {{*origin->category_account_id, std::nullopt, *minus}};
  r.payment_id = c.refund_payment_id;
  r.origin_record_id = origin->record_id;
  r.category_account_id = origin->category_account_id;
  r.payment_account_id = std::move(*bank);
  r.correction_reason = "Verknüpfte Aufwandsrückerstattung";
  return r;
}

MethodOutcome<NewIncomeExpenseRecord> Evaluation::operator()(const Ie07PrivateExpense& c) const {
  auto document = load_income_expense_creditor_document(db, tenant(), c.document_id);
  if (!document) return refuse(document.error());
  const std::int64_t total = document->total_minor;
  if (document->fiscal_year_id != year() || document->document_type != "private_expense" || total <= 0 ||
      document->document_status != linked_status())
    return refuse();
  auto category = load_single_line_expense_account(db, access, method, c.document_id, total);
  if (!category) return refuse(category.error());
  if (!document->clearing_account_id) return refuse(AccountingError::DefaultAccountWouldBecomeInvalid);
  if (auto ok = check_clearing_account(db, tenant(), year(), *document->clearing_account_id); !ok)
    return refuse(ok.error());

  auto r = new_record("IE-07", "private_expense_flow", total, {total, 0, 0, total}, "private");
  r.occurred_on = document->invoice_date;
  r.source_record_id = c.document_id;
  r.allocations = {{*category, c.document_id, total}};
  r.category_account_id = std::move(*category);
  r.clearing_account_id = document->clearing_account_id;
  return r;
}

MethodOutcome<NewIncomeExpenseRecord> Evaluation::operator()(const Ie08PrivateExpenseSettlement& c) const {
  auto origin = load_live_referenced_record(db, access, method, "IE-07", c.original_record_id);
  if (!origin) return refuse(origin.error());
  auto kept = load_reimbursement_payment_with_allocations(db, tenant(), year(), c.reimbursement_payment_id);
  if (!kept) return refuse(accounting_kind_of(kept.error()));
  if (kept->empty()) return refuse();

  auto head = db.prepare(
      "SELECT payment_date,amount_minor,payment_account_id,posting_status FROM local_reimbursement_payments "
      "WHERE tenant_id=?1 AND reimbursement_payment_id=?2 AND currency='CHF'");
  if (!head) return refuse();
  head->bind_all(tenant(), c.reimbursement_payment_id);
  auto has = head->step();
  if (!has) return refuse();
  if (!*has) return refuse(AccountingError::CrossTenantReference);
  auto date = sql::text_column(*head, 0);
  auto amount = sql::integer_column(*head, 1);
  auto account = sql::text_column(*head, 2);
  auto status = sql::text_column(*head, 3);
  if (!date || !amount || !account || !status) return refuse();

  auto list = db.prepare(
      "SELECT reimbursement_allocation_id,private_expense_document_id,amount_minor,clearing_account_id FROM "
      "local_reimbursement_allocations WHERE tenant_id=?1 AND reimbursement_payment_id=?2 AND voided_at IS NULL "
      "ORDER BY reimbursement_allocation_id");
  if (!list) return refuse();
  list->bind_all(tenant(), c.reimbursement_payment_id);
  std::vector<IncomeExpenseReimbursementAllocationRow> rows;
  while (true) {
    auto next = list->step();
    if (!next) return refuse();
    if (!*next) break;
    auto id = sql::text_column(*list, 0);
    auto document = sql::text_column(*list, 1);
    auto share = sql::integer_column(*list, 2);
    auto clearing = sql::text_column(*list, 3);
    if (!id || !document || !share || !clearing) return refuse();
    rows.push_back({std::move(*id), std::move(*document), *share, std::move(*clearing)});
  }

  if (!origin->clearing_account_id) return refuse(AccountingError::DefaultAccountWouldBecomeInvalid);
  const std::string& clearing = *origin->clearing_account_id;
  std::int64_t sum = 0;
  for (const auto& row : rows) {
    auto next = checked_add(sum, row.amount_minor);
    if (!next) return refuse();
    sum = *next;
  }
  if (sum != *amount || *amount <= 0 || rows.size() != kept->size() || *status != linked_status()) return refuse();
  if (!reimbursement_covers_document(rows, origin->source_record_id)) return refuse();
  auto bank = load_default_bank_account(db, tenant(), year());
  if (!bank) return refuse(bank.error());
  if (auto ok = check_clearing_account(db, tenant(), year(), clearing); !ok) return refuse(ok.error());
  if (*account != *bank) return refuse(AccountingError::DefaultAccountWouldBecomeInvalid);
  for (const auto& row : rows) {
    if (row.amount_minor < 1 || row.clearing_account_id != clearing)
      return refuse(AccountingError::DefaultAccountWouldBecomeInvalid);
    auto record_id = find_private_expense_flow_record(db, tenant(), year(), row.private_expense_document_id);
    if (!record_id) return refuse(record_id.error());
    auto record = load_live_referenced_record(db, access, method, "IE-07", *record_id);
    if (!record) return refuse(record.error());
    if (record->clearing_account_id != clearing) return refuse(AccountingError::DefaultAccountWouldBecomeInvalid);
  }
  auto minus = negated(*amount);
  if (!minus) return refuse(minus.error());

  auto r = new_record("IE-08", "owner_clearing_settlement", *amount, {0, *minus, 0, *minus}, "bank");
  r.occurred_on = std::move(*date);
  r.source_record_id = c.reimbursement_payment_id;
  r.payment_id = c.reimbursement_payment_id;
  r.origin_record_id = origin->record_id;
  r.payment_account_id = std::move(*bank);
  r.clearing_account_id = clearing;
  return r;
}

MethodOutcome<NewIncomeExpenseRecord> Evaluation::operator()(const Ie09ExpenseReclassification& c) const {
  const std::string reason(trim_unicode_white_space(c.reason));
  if (reason.empty()) return refuse(AccountingError::DocumentNotReversible);
  auto origin = load_live_referenced_record(db, access, method, "IE-01", c.original_record_id);
  if (!origin) return refuse(origin.error());
  if (auto ok = check_expense_category_account(db, access, method, c.correct_category_account_id); !ok)
    return refuse(ok.error());
  // Once reclassified, always: any IE-09 naming the record counts, even one
  // reversed since. A replay finds its own record and skips the test.
  if (mode == IncomeExpenseMode::New) {
    auto reclassified = has_income_expense_reclassification(db, tenant(), year(), origin->record_id);
    if (!reclassified) return refuse();
    if (*reclassified) return refuse(AccountingError::DocumentNotReversible);
  }
  if (!origin->category_account_id || *origin->category_account_id == c.correct_category_account_id) return refuse();
  const std::int64_t amount = origin->amount_minor;
  auto minus = negated(amount);
  if (!minus) return refuse(minus.error());

  auto r = new_record("IE-09", "expense_reclassification", amount, {}, std::nullopt);
  r.occurred_on = origin->occurred_on;
  r.source_record_id = origin->source_record_id;
  r.allocations = {{*origin->category_account_id, std::nullopt, *minus},
                   {c.correct_category_account_id, std::nullopt, amount}};
  r.payment_id = origin->payment_id;
  r.origin_record_id = origin->record_id;
  r.category_account_id = c.correct_category_account_id;
  r.payment_account_id = origin->payment_account_id;
  r.correction_reason = reason;
  return r;
}

}  // namespace

MethodOutcome<NewIncomeExpenseRecord> evaluate_income_expense_case(sql::Connection& db, const AccessContext& access,
                                                                   const AccountingMethodContext& method,
                                                                   const IncomeExpenseReferenceCase& reference_case,
                                                                   IncomeExpenseMode mode) {
  return std::visit(Evaluation{db, access, method, mode}, reference_case);
}

MethodOutcome<IncomeExpenseOpenItemBalance> load_open_item_balance(sql::Connection& db, const AccessContext& access,
                                                                   const AccountingMethodContext& method,
                                                                   std::string_view document_id) {
  auto st = db.prepare(
      "SELECT open_item_id,original_amount_minor FROM local_supplier_open_items WHERE tenant_id=?1 AND "
      "fiscal_year_id=?2 AND document_id=?3");
  if (!st) return refuse();
  st->bind_all(access.tenant_id, method.fiscal_year_id, document_id);
  auto has = st->step();
  if (!has) return refuse();
  if (!*has) return refuse(AccountingError::CrossTenantReference);
  auto item = sql::text_column(*st, 0);
  auto original = sql::integer_column(*st, 1);
  if (!item || !original) return refuse();
  // Every live allocation counts, whether or not a booking realised it.
  auto allocated = sql::query_int64(
      db,
      "SELECT (SELECT COALESCE(SUM(amount_minor),0) FROM local_payment_allocations WHERE tenant_id=?1 AND "
      "open_item_id=?2 AND voided_at IS NULL)+(SELECT COALESCE(SUM(amount_minor),0) FROM local_credit_allocations "
      "WHERE tenant_id=?1 AND open_item_id=?2 AND voided_at IS NULL)",
      access.tenant_id, *item);
  if (!allocated) return refuse();
  if (*original < *allocated) return refuse(AccountingError::AllocationExceedsAvailableAmount);
  return IncomeExpenseOpenItemBalance{std::move(*item), *original - *allocated};
}

}  // namespace vt
