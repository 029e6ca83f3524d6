#include "posting/batch_payment_posting.h"

#include <set>
#include <utility>
#include <vector>

#include "accounts/posting_account_tests.h"
#include "creditor_records/creditor_documents.h"
#include "creditor_records/record_readers.h"
#include "shared/money.h"

namespace vt::posting {
namespace {

using Kind = AccountingError;

std::unexpected<AccountingError> fail(Kind kind) { return std::unexpected(kind); }

struct BatchPaymentHeader {
  std::string fiscal_year_id;
  std::string payment_date;
  std::int64_t amount_minor = 0;
  std::string payment_account_id;
  std::string supplier_contact_id;
  std::string posting_status;
  static constexpr auto columns() {
    using H = BatchPaymentHeader;
    return sql::columns(&H::fiscal_year_id, &H::payment_date, &H::amount_minor, &H::payment_account_id,
                        &H::supplier_contact_id, &H::posting_status);
  }
};

struct BatchAllocationRow {
  std::string payment_allocation_id;
  std::int64_t amount_minor = 0;
  std::string open_item_id;
  std::int64_t original_amount_minor = 0;
  std::string document_id;
  std::string supplier_contact_id;
  std::string document_status;
  std::string document_type;
  static constexpr auto columns() {
    using R = BatchAllocationRow;
    return sql::columns(&R::payment_allocation_id, &R::amount_minor, &R::open_item_id, &R::original_amount_minor,
                        &R::document_id, &R::supplier_contact_id, &R::document_status, &R::document_type);
  }
};

constexpr const char* kPaymentSql =
    "SELECT fiscal_year_id, payment_date, amount_minor, payment_account_id, "
    "supplier_contact_id, posting_status FROM local_payments "
    "WHERE tenant_id = ?1 AND payment_id = ?2 AND direction = 'supplier_payment' "
    "AND currency = 'CHF' AND TRIM(source) != ''";

constexpr const char* kAllocationsSql =
    "SELECT allocation.payment_allocation_id, allocation.amount_minor, item.open_item_id, "
    "item.original_amount_minor, item.document_id, item.supplier_contact_id, "
    "document.document_status, document.document_type "
    "FROM local_payment_allocations AS allocation "
    "JOIN local_supplier_open_items AS item ON item.open_item_id = allocation.open_item_id "
    "JOIN local_creditor_documents AS document ON document.document_id = item.document_id "
    "WHERE allocation.tenant_id = ?1 AND allocation.payment_id = ?2 "
    "AND allocation.voided_at IS NULL AND document.document_status != 'reversed' "
    "ORDER BY allocation.amount_minor";

// What both builders read and test before their own invoice test.
struct BatchPaymentRead {
  BatchPaymentHeader payment;
  std::string bank_account_id;
  std::vector<BatchAllocationRow> rows;
};

Outcome<BatchPaymentRead> read_batch_payment(sql::Connection& db, std::string_view tenant_id,
                                             std::string_view fiscal_year_id, std::string_view payment_id,
                                             std::string* payable_account_id, std::string_view invoice_status) {
  auto loaded = load_supplier_payment_with_allocations(db, tenant_id, fiscal_year_id, payment_id);
  if (!loaded) return std::unexpected(loaded.error());
  const std::size_t allocation_count = loaded->allocations.size();
  if (allocation_count == 0) return fail(Kind::AccountingReferenceInvalid);

  auto st = db.prepare(kPaymentSql);
  if (!st) return fail(Kind::CrossTenantReference);
  st->bind_all(tenant_id, payment_id);
  auto has = st->step();
  if (!has || !*has) return fail(Kind::CrossTenantReference);
  auto payment = sql::read_row<BatchPaymentHeader>(*st);
  if (!payment) return fail(Kind::CrossTenantReference);
  if (payment->amount_minor <= 0 || payment->posting_status != "draft") return fail(Kind::AccountingReferenceInvalid);

  auto bank = find_fiscal_year_default_account(db, tenant_id, fiscal_year_id, "bank", "bank");
  if (!bank) return std::unexpected(std::move(bank.error()));
  if (payable_account_id != nullptr) {
    auto payable = find_fiscal_year_default_account(db, tenant_id, fiscal_year_id, "accounts_payable",
                                                    "accounts_payable");
    if (!payable) return std::unexpected(std::move(payable.error()));
    *payable_account_id = std::move(*payable);
  }
  if (payment->payment_account_id != *bank) return fail(Kind::DefaultAccountWouldBecomeInvalid);

  auto rows_st = db.prepare(kAllocationsSql);
  if (!rows_st) return fail(Kind::InvalidDoubleEntry);
  rows_st->bind_all(tenant_id, payment_id);
  auto rows = sql::read_rows<BatchAllocationRow>(*rows_st);
  if (!rows) return fail(Kind::InvalidDoubleEntry);

  if (rows->empty() || rows->size() != allocation_count) return fail(Kind::AccountingReferenceInvalid);
  std::int64_t sum = 0;
  std::set<std::string> documents;
  for (const auto& row : *rows) {
    auto next = checked_add(sum, row.amount_minor);
    if (!next || row.amount_minor <= 0 || row.supplier_contact_id != payment->supplier_contact_id ||
        row.document_status != invoice_status || row.document_type != "supplier_invoice" ||
        !documents.insert(row.document_id).second)
      return fail(Kind::AccountingReferenceInvalid);
    sum = *next;
  }
  if (sum != payment->amount_minor) return fail(Kind::AccountingReferenceInvalid);
  return BatchPaymentRead{std::move(*payment), std::move(*bank), std::move(*rows)};
}

PostingCasePlan batch_plan(BatchPaymentRead read, std::string_view payment_id, std::string description,
                           std::vector<std::string> debit_accounts) {
  DoubleEntryPosting posting{read.payment.payment_date, std::move(description), {}, {}};
  posting.source_references.push_back({"creditor_payment", std::string(payment_id)});
  for (std::size_t i = 0; i < read.rows.size(); ++i) {
    auto& row = read.rows[i];
    posting.lines.push_back({std::move(debit_accounts[i]), row.amount_minor, 0});
    posting.source_references.push_back({"payment_origin_document", row.document_id});
    posting.source_references.push_back({"payment_allocation", row.payment_allocation_id});
  }
  posting.lines.push_back({std::move(read.bank_account_id), 0, read.payment.amount_minor});
  return PostingCasePlan{std::move(posting), MarkPaymentPosted{std::string(payment_id)}};
}

}  // namespace

Outcome<PostingCasePlan> build_accrual_batch_payment_posting(sql::Connection& db, std::string_view tenant_id,
                                                             std::string_view fiscal_year_id,
                                                             std::string_view payment_id) {
  std::string payable;
  auto read = read_batch_payment(db, tenant_id, fiscal_year_id, payment_id, &payable, "posted");
  if (!read) return std::unexpected(read.error());
  for (const auto& row : read->rows) {
    if (auto ok = posted_source_reference_exists(db, std::string(tenant_id), std::string(fiscal_year_id), "AC-02",
                                                 "creditor_document", row.document_id);
        !ok)
      return std::unexpected(std::move(ok.error()));
  }
  std::vector<std::string> debits(read->rows.size(), payable);
  return batch_plan(std::move(*read), payment_id, "AC-04 Sammelzahlung mehrerer Lieferantenrechnungen",
                    std::move(debits));
}

Outcome<PostingCasePlan> build_cash_batch_payment_posting(sql::Connection& db, std::string_view tenant_id,
                                                          std::string_view fiscal_year_id,
                                                          std::string_view payment_id) {
  auto read = read_batch_payment(db, tenant_id, fiscal_year_id, payment_id, nullptr, "draft");
  if (!read) return std::unexpected(read.error());
  std::vector<std::string> debits;
  for (const auto& row : read->rows) {
    auto account = load_batch_invoice_expense_account(db, tenant_id, fiscal_year_id, row.document_id);
    if (!account) return std::unexpected(account.error());
    debits.push_back(std::move(*account));
  }
  return batch_plan(std::move(*read), payment_id, "CA-04 Sammelzahlung administrativer Lieferantenrechnungen",
                    std::move(debits));
}

Outcome<std::string> load_batch_invoice_expense_account(sql::Connection& db, std::string_view tenant_id,
                                                        std::string_view fiscal_year_id, std::string_view document_id) {
  auto lines = load_creditor_document_lines(db, tenant_id, document_id);
  if (!lines) return std::unexpected(lines.error());
  if (lines->size() != 1 || lines->front().amount_minor < 1) return fail(Kind::AccountingReferenceInvalid);
  return load_single_expense_coding_line(db, tenant_id, fiscal_year_id, document_id, lines->front().amount_minor);
}

}  // namespace vt::posting
