#include "posting/supplier_payment_posting.h"

#include <utility>

#include "accounts/posting_account_tests.h"
#include "shared/text_rules.h"
#include "creditor_records/creditor_documents.h"
#include "creditor_records/open_balances.h"
#include "creditor_records/record_readers.h"
#include "posting/posting_cases.h"
#include "shared/time.h"
#include "tenant/chf_without_vat.h"

namespace vt::posting {

namespace {

using Kind = AccountingError;

std::unexpected<AccountingError> fail(Kind kind) { return std::unexpected(kind); }

struct PaymentRow {
  std::string fiscal_year_id, payment_date;
  std::int64_t amount_minor = 0;
  std::string payment_account_id, supplier_contact_id, posting_status;
};

// The payment as the posting reads it: a CHF supplier payment of the tenant
// with a source. No row or any failure: CrossTenantReference.
Outcome<PaymentRow> read_payment(sql::Connection& db, std::string_view tenant_id, std::string_view payment_id) {
  auto st = db.prepare(
      "SELECT fiscal_year_id, payment_date, amount_minor, payment_account_id, supplier_contact_id, posting_status, "
      "source FROM local_payments WHERE tenant_id = ?1 AND payment_id = ?2 AND direction = 'supplier_payment' "
      "AND currency = 'CHF'");
  if (!st) return fail(Kind::CrossTenantReference);
  st->bind_all(tenant_id, payment_id);
  auto has = st->step();
  if (!has || !*has) return fail(Kind::CrossTenantReference);
  PaymentRow row;
  std::string* texts[] = {&row.fiscal_year_id, &row.payment_date, nullptr, &row.payment_account_id,
                          &row.supplier_contact_id, &row.posting_status};
  for (int i = 0; i < 6; ++i) {
    if (texts[i] == nullptr) continue;
    auto value = sql::text_column(*st, i);
    if (!value) return fail(Kind::CrossTenantReference);
    *texts[i] = std::move(*value);
  }
  auto amount = sql::integer_column(*st, 2);
  auto source = sql::text_column(*st, 6);
  if (!amount || !source || trim_unicode_white_space(*source).empty()) return fail(Kind::CrossTenantReference);
  row.amount_minor = *amount;
  return row;
}

struct AllocationRow {
  std::string open_item_id;
  std::int64_t amount_minor = 0;
  std::string document_id;
  std::int64_t original_amount_minor = 0;
  std::string item_supplier, document_status, document_type, document_year;
};

Outcome<AllocationRow> read_allocation(sql::Connection& db, std::string_view tenant_id, std::string_view payment_id,
                                       std::string_view allocation_id) {
  auto st = db.prepare(
      "SELECT allocation.open_item_id, allocation.amount_minor, item.document_id, item.original_amount_minor, "
      "item.supplier_contact_id, document.document_status, document.document_type, document.fiscal_year_id "
      "FROM local_payment_allocations AS allocation "
      "JOIN local_supplier_open_items AS item ON item.tenant_id = allocation.tenant_id "
      "AND item.open_item_id = allocation.open_item_id "
      "JOIN local_creditor_documents AS document ON document.tenant_id = item.tenant_id "
      "AND document.document_id = item.document_id "
      "WHERE allocation.tenant_id = ?1 AND allocation.payment_id = ?2 AND allocation.payment_allocation_id = ?3 "
      "AND allocation.voided_at IS NULL");
  if (!st) return fail(Kind::InvalidDoubleEntry);
  st->bind_all(tenant_id, payment_id, allocation_id);
  auto has = st->step();
  if (!has) return fail(Kind::InvalidDoubleEntry);
  if (!*has) return fail(Kind::CrossTenantReference);
  AllocationRow row;
  auto item = sql::text_column(*st, 0);
  auto amount = sql::integer_column(*st, 1);
  auto document = sql::text_column(*st, 2);
  auto original = sql::integer_column(*st, 3);
  auto supplier = sql::text_column(*st, 4);
  auto status = sql::text_column(*st, 5);
  auto type = sql::text_column(*st, 6);
  auto year = sql::text_column(*st, 7);
  if (!item || !amount || !document || !original || !supplier || !status || !type || !year)
    return fail(Kind::InvalidDoubleEntry);
  return AllocationRow{std::move(*item),     *amount,           std::move(*document), *original,
                       std::move(*supplier), std::move(*status), std::move(*type),    std::move(*year)};
}

// Live payment allocations of payments that are not reversed (this one's
// included) and live credit allocations on the item.
Outcome<std::int64_t> used_amount(sql::Connection& db, std::string_view tenant_id, std::string_view open_item_id) {
  auto used = sql::query_int64(
      db,
      "SELECT (SELECT COALESCE(SUM(allocation.amount_minor), 0) FROM local_payment_allocations AS allocation "
      "JOIN local_payments AS payment ON payment.payment_id = allocation.payment_id "
      "WHERE allocation.tenant_id = ?1 AND allocation.open_item_id = ?2 AND allocation.voided_at IS NULL "
      "AND payment.posting_status != 'reversed') + "
      "(SELECT COALESCE(SUM(amount_minor), 0) FROM local_credit_allocations "
      "WHERE tenant_id = ?1 AND open_item_id = ?2 AND voided_at IS NULL)",
      tenant_id, open_item_id);
  // An overflowing sum turns into a real value, which the integer read refuses.
  if (!used) return fail(Kind::InvalidDoubleEntry);
  return *used;
}

}  // namespace

Outcome<SupplierPaymentPosting> build_supplier_payment_posting(sql::Connection& db, const AccessContext& access,
                                                               const AccountingMethodContext& method,
                                                               std::string_view payment_id) {
  if (method.method != AccountingMethod::Accrual && method.method != AccountingMethod::Cash)
    return fail(Kind::UnsupportedAccountingOperation);
  auto loaded = load_supplier_payment_with_allocations(db, access.tenant_id, method.fiscal_year_id, payment_id);
  if (!loaded) return std::unexpected(loaded.error());
  if (loaded->allocations.size() != 1) return fail(Kind::UnsupportedAccountingOperation);
  auto payment = read_payment(db, access.tenant_id, payment_id);
  if (!payment) return std::unexpected(payment.error());
  if (payment->fiscal_year_id != method.fiscal_year_id) return fail(Kind::FiscalYearAssignmentRequired);
  if (payment->amount_minor < 1) return fail(Kind::InvalidDoubleEntry);
  if (payment->posting_status != "draft") return fail(Kind::DocumentAlreadyPosted);
  const std::string allocation_id = loaded->allocations.front().payment_allocation_id;
  auto allocation = read_allocation(db, access.tenant_id, payment_id, allocation_id);
  if (!allocation) return std::unexpected(allocation.error());
  if (allocation->amount_minor != payment->amount_minor ||
      allocation->item_supplier != payment->supplier_contact_id ||
      allocation->document_year != method.fiscal_year_id || allocation->document_type != "supplier_invoice" ||
      allocation->document_status == "reversed")
    return fail(Kind::AccountingReferenceInvalid);
  auto used = used_amount(db, access.tenant_id, allocation->open_item_id);
  if (!used) return std::unexpected(used.error());
  if (*used > allocation->original_amount_minor) return fail(Kind::AllocationExceedsAvailableAmount);
  auto bank = find_fiscal_year_default_account(db, access.tenant_id, method.fiscal_year_id, "bank", "bank");
  if (!bank) return std::unexpected(std::move(bank.error()));
  if (payment->payment_account_id != *bank) return fail(Kind::DefaultAccountWouldBecomeInvalid);

  std::string debit_account;
  std::string description;
  if (method.method == AccountingMethod::Accrual) {
    if (allocation->document_status != "posted") return fail(Kind::AccountingReferenceInvalid);
    if (auto invoice = posted_source_reference_exists(db, access.tenant_id, method.fiscal_year_id, "AC-02",
                                                      "creditor_document", allocation->document_id);
        !invoice)
      return fail(Kind::AccountingReferenceInvalid);
    auto payable = find_fiscal_year_default_account(db, access.tenant_id, method.fiscal_year_id, "accounts_payable",
                                                    "accounts_payable");
    if (!payable) return std::unexpected(std::move(payable.error()));
    debit_account = std::move(*payable);
    description = "AC-03 Zahlung einer Lieferantenrechnung";
  } else {
    if (allocation->document_status != "draft") return fail(Kind::AccountingReferenceInvalid);
    auto expense = load_single_expense_coding_line(db, access.tenant_id, method.fiscal_year_id,
                                                   allocation->document_id, allocation->original_amount_minor);
    if (!expense) return std::unexpected(expense.error());
    debit_account = std::move(*expense);
    description = "CA-03 Zahlung einer administrativen Lieferantenrechnung";
  }
  const std::int64_t amount = payment->amount_minor;
  return SupplierPaymentPosting{
      allocation->document_id,
      DoubleEntryPosting{payment->payment_date,
                         std::move(description),
                         {{std::move(debit_account), amount, 0}, {std::move(*bank), 0, amount}},
                         {{"creditor_payment", std::string(payment_id)}, {"payment_allocation", allocation_id}}}};
}

Outcome<void> post_supplier_payment(sql::Connection& db, const AccessContext& access,
                                    const AccountingMethodContext& method, std::string_view payment_id) {
  if (method.tenant_id != access.tenant_id) return fail(Kind::CrossTenantReference);
  auto live = sql::query_int64(
      db, "SELECT COUNT(*) FROM local_payment_allocations WHERE payment_id = ?1 AND voided_at IS NULL", payment_id);
  if (!live) return fail(Kind::InvalidDoubleEntry);
  if (*live != 1) return fail(Kind::UnsupportedAccountingOperation);
  auto date = sql::query_optional_text(
      db, "SELECT payment_date FROM local_payments WHERE tenant_id = ?1 AND payment_id = ?2", access.tenant_id,
      payment_id);
  if (!date) return fail(Kind::InvalidDoubleEntry);
  if (!*date) return fail(Kind::CrossTenantReference);
  auto year = require_open_fiscal_year_for_date(db, access.tenant_id, **date);
  if (!year) return std::unexpected(std::move(year.error()));
  if (year->fiscal_year_id != method.fiscal_year_id) return fail(Kind::FiscalYearAssignmentRequired);

  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return fail(Kind::InvalidDoubleEntry);
  if (auto gate = tenant_is_chf_not_vat_liable(db, access.tenant_id); !gate)
    return std::unexpected(std::move(gate.error()));
  auto built = build_supplier_payment_posting(db, access, method, payment_id);
  if (!built) return std::unexpected(built.error());
  const std::string code = method.method == AccountingMethod::Accrual ? "AC-03" : "CA-03";
  auto posted = post_double_entry(db, access, method.fiscal_year_id, code, built->posting);
  if (!posted) return std::unexpected(std::move(posted.error()));
  if (auto marked = mark_supplier_payment_posted(db, access, payment_id, posted->entry_id); !marked)
    return std::unexpected(marked.error());
  const std::string now = unix_seconds_text();
  if (auto refreshed = refresh_payment_allocation_status(db, payment_id, now); !refreshed)
    return std::unexpected(refreshed.error());
  if (auto audit = insert_creditor_audit_event(db, access.tenant_id, built->document_id, access.user_id,
                                               "creditor.supplier_payment_posted", payment_id, now);
      !audit)
    return std::unexpected(audit.error());
  if (!tx->commit()) return fail(Kind::InvalidDoubleEntry);
  return {};
}

}  // namespace vt::posting
