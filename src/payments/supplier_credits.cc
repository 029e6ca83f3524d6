#include "payments/supplier_credits.h"

#include <map>
#include <utility>

#include "authorization/requirements.h"
#include "shared/text_rules.h"
#include "creditor_records/creditor_documents.h"
#include "payments/batch_payments.h"
#include "creditor_records/open_balances.h"
#include "payments/open_item_worklist.h"
#include "payments/supplier_credit_drafts.h"
#include "posting/supplier_refund_posting.h"
#include "shared/money.h"

namespace vt {

namespace {

using Kind = AccountingError;

constexpr const char* kInvalidCreditText = "Ungültige Lieferantengutschrift.";

const std::string kUnreversedRecord(kUnreversedIncomeExpenseRecordSql);

const std::string kRealizedAllocationsSql = std::string(
    "SELECT COALESCE(SUM(allocation.amount_minor), 0) FROM local_credit_allocations AS allocation "
    "JOIN local_supplier_credits AS native_credit ON native_credit.supplier_credit_id = allocation.supplier_credit_id "
    "JOIN local_creditor_documents AS document ON document.document_id = native_credit.document_id "
    "WHERE allocation.supplier_credit_id = ?1 AND allocation.voided_at IS NULL AND document.document_status = 'posted' "
    "AND (EXISTS (SELECT 1 FROM local_journal_source_references AS source "
    "JOIN local_accounting_journal_entries AS entry ON entry.id = source.entry_id "
    "WHERE source.tenant_id = allocation.tenant_id AND source.source_kind = 'supplier_credit' "
    "AND source.source_reference = allocation.supplier_credit_id AND entry.status = 'posted' "
    "AND entry.reference = 'AC-05') "
    "OR EXISTS (SELECT 1 FROM local_creditor_document_audit_events AS event "
    "WHERE event.tenant_id = allocation.tenant_id AND event.document_id = native_credit.document_id "
    "AND event.event_type = 'creditor.cash_administrative_credit_recorded' AND event.details = 'CA-05') "
    "OR EXISTS (SELECT 1 FROM local_income_expense_method_records AS record "
    "WHERE record.tenant_id = allocation.tenant_id AND record.reference_case_id = 'IE-05' "
    "AND record.source_record_id = allocation.supplier_credit_id AND ") + kUnreversedRecord + "))";

const std::string kRealizedRefundsSql = std::string(
    "SELECT COALESCE(SUM(allocation.amount_minor), 0) FROM local_credit_refund_allocations AS allocation "
    "JOIN local_payments AS payment ON payment.payment_id = allocation.refund_payment_id "
    "WHERE allocation.supplier_credit_id = ?1 AND allocation.voided_at IS NULL AND payment.posting_status = 'posted' "
    "AND (EXISTS (SELECT 1 FROM local_journal_source_references AS source "
    "JOIN local_accounting_journal_entries AS entry ON entry.id = source.entry_id "
    "WHERE source.tenant_id = allocation.tenant_id AND source.entry_id = payment.journal_entry_id "
    "AND source.source_kind = 'creditor_payment' AND source.source_reference = payment.payment_id "
    "AND entry.status = 'posted' AND entry.reference IN ('AC-06', 'CA-06')) "
    "OR EXISTS (SELECT 1 FROM local_income_expense_method_records AS record "
    "WHERE record.tenant_id = allocation.tenant_id AND record.reference_case_id = 'IE-06' "
    "AND record.payment_id = payment.payment_id AND ") + kUnreversedRecord + "))";

constexpr const char* kListSql =
    "SELECT credit.supplier_credit_id, credit.document_id, "
    "COALESCE(credit.supplier_display_name, document.supplier_display_name, supplier.display_name), "
    "document.invoice_number, document.invoice_date, credit.total_minor, credit.original_document_id IS NULL, "
    "document.archived_at FROM local_supplier_credits AS credit "
    "JOIN local_creditor_documents AS document ON document.document_id = credit.document_id "
    "AND document.tenant_id = credit.tenant_id "
    "JOIN local_contacts AS supplier ON supplier.contact_id = credit.supplier_id AND supplier.tenant_id = credit.tenant_id "
    "WHERE credit.tenant_id = ?1 AND document.fiscal_year_id = ?2 AND document.document_type = 'supplier_credit' "
    "AND document.document_status = 'posted' "
    "ORDER BY document.invoice_date, document.invoice_number, credit.supplier_credit_id";

// The credit of the tenant with a document of type 'supplier_credit'.
Outcome<bool> credit_of_tenant_exists(sql::Connection& db, std::string_view tenant_id,
                                      std::string_view supplier_credit_id) {
  auto found = sql::query_int64(db,
                                "SELECT EXISTS(SELECT 1 FROM local_supplier_credits AS credit "
                                "JOIN local_creditor_documents AS document ON document.document_id = credit.document_id "
                                "AND document.tenant_id = credit.tenant_id WHERE credit.tenant_id = ?1 "
                                "AND credit.supplier_credit_id = ?2 AND document.document_type = 'supplier_credit')",
                                tenant_id, supplier_credit_id);
  if (!found) return std::unexpected(Failure::store(found.error().message));
  return *found != 0;
}

struct CandidateRow {
  std::string document_id;
  std::string invoice_number;
  std::string invoice_date;
  static constexpr auto columns() {
    return sql::columns(&CandidateRow::document_id, &CandidateRow::invoice_number, &CandidateRow::invoice_date);
  }
};

// The supplier of the tenant's credit: unreadable AccountingReferenceInvalid,
// absent CrossTenantReference.
Outcome<std::string> credit_supplier(sql::Connection& db, std::string_view tenant_id,
                                     std::string_view supplier_credit_id) {
  auto supplier = sql::query_optional_text(
      db,
      "SELECT credit.supplier_id FROM local_supplier_credits AS credit JOIN local_creditor_documents AS document "
      "ON document.document_id = credit.document_id WHERE credit.tenant_id = ?1 AND credit.supplier_credit_id = ?2 "
      "AND document.tenant_id = credit.tenant_id AND document.document_type = 'supplier_credit'",
      tenant_id, supplier_credit_id);
  if (!supplier) return std::unexpected(Kind::AccountingReferenceInvalid);
  if (!*supplier) return std::unexpected(Kind::CrossTenantReference);
  return std::move(**supplier);
}

RefundOrigin origin_of(CandidateRow row) {
  return RefundOrigin{std::move(row.document_id), row.invoice_number + " \u00b7 " + row.invoice_date};
}

// The candidates of the cash method whose realized expense is not yet
// refunded, grouped by supplier in the order of the origin list: the same
// origins as refund_origins_of_supplier gives for each supplier, from three
// statements over the whole year instead of two per candidate.
using OriginsBySupplier = std::map<std::string, std::vector<RefundOrigin>, std::less<>>;
Outcome<OriginsBySupplier> cash_refund_origins_of_year(sql::Connection& db, std::string_view tenant_id,
                                                       std::string_view fiscal_year_id) {
  auto realized = posting::realized_cash_expenses_of_year(db, tenant_id, fiscal_year_id);
  if (!realized) return std::unexpected(realized.error());
  auto refunded = credit_refunds_by_origin(db, tenant_id, fiscal_year_id);
  if (!refunded) return std::unexpected(refunded.error());
  auto st = db.prepare(
      "SELECT document.supplier_id, document.document_id, document.invoice_number, document.invoice_date "
      "FROM local_creditor_documents AS document WHERE document.tenant_id = ?1 AND document.fiscal_year_id = ?2 "
      "AND document.supplier_id IS NOT NULL AND document.document_type IN ('supplier_invoice', 'direct_expense') "
      "ORDER BY document.invoice_date, document.invoice_number, document.document_id");
  if (!st) return std::unexpected(Kind::AccountingReferenceInvalid);
  st->bind_all(tenant_id, fiscal_year_id);
  OriginsBySupplier origins;
  while (true) {
    auto has = st->step();
    if (!has) return std::unexpected(Kind::AccountingReferenceInvalid);
    if (!*has) break;
    auto supplier = sql::text_column(*st, 0);
    auto document_id = sql::text_column(*st, 1);
    auto number = sql::text_column(*st, 2);
    auto date = sql::text_column(*st, 3);
    if (!supplier || !document_id || !number || !date) return std::unexpected(Kind::AccountingReferenceInvalid);
    auto& of_supplier = origins[*supplier];
    const auto expense = realized->find(*document_id);
    if (expense == realized->end() || expense->second < 1) continue;  // no realizing entry, or nothing paid by it
    const auto refund = refunded->find(*document_id);
    if (refund != refunded->end() && refund->second >= expense->second) continue;
    of_supplier.push_back(origin_of(CandidateRow{std::move(*document_id), std::move(*number), std::move(*date)}));
  }
  return origins;
}

}  // namespace

Outcome<void> void_live_credit_allocation(sql::Connection& db, const AccessContext& access, CreditAllocationKind kind,
                                          std::string_view allocation_id, std::string_view reason,
                                          std::string_view now) {
  const bool refund = kind == CreditAllocationKind::Refund;
  const std::string why(trim_unicode_white_space(reason));
  auto voided = sql::execute(db,
                             refund ? "UPDATE local_credit_refund_allocations SET voided_at = ?1, voided_by = ?2, "
                                      "void_reason = ?3 WHERE tenant_id = ?4 AND credit_refund_allocation_id = ?5 "
                                      "AND voided_at IS NULL"
                                    : "UPDATE local_credit_allocations SET voided_at = ?1, voided_by = ?2, "
                                      "void_reason = ?3 WHERE tenant_id = ?4 AND credit_allocation_id = ?5 "
                                      "AND voided_at IS NULL",
                             now, access.user_id, why, access.tenant_id, allocation_id);
  if (!voided) return std::unexpected(Kind::InvalidDoubleEntry);
  return insert_creditor_audit_event(db, access.tenant_id, std::nullopt, access.user_id,
                                     refund ? "creditor.supplier_credit_refund_allocation_voided"
                                            : "creditor.supplier_credit_allocation_voided",
                                     why, now);
}

std::optional<SupplierCreditForAllocation> load_supplier_credit_for_allocation(sql::Connection& db,
                                                                               std::string_view tenant_id,
                                                                               std::string_view supplier_credit_id) {
  auto st = db.prepare(
      "SELECT credit.supplier_id, credit.currency, credit.total_minor, credit.document_id, document.document_status "
      "FROM local_supplier_credits AS credit JOIN local_creditor_documents AS document "
      "ON document.document_id = credit.document_id AND document.tenant_id = credit.tenant_id "
      "WHERE credit.tenant_id = ?1 AND credit.supplier_credit_id = ?2 AND document.document_type = 'supplier_credit'");
  if (!st) return std::nullopt;
  st->bind_all(tenant_id, supplier_credit_id);
  auto credits = sql::read_rows<SupplierCreditForAllocation>(*st);
  if (!credits || credits->empty()) return std::nullopt;
  return std::move(credits->front());
}

Outcome<std::int64_t> remaining_supplier_credit_amount(sql::Connection& db, std::string_view tenant_id,
                                                       std::string_view supplier_credit_id, std::int64_t total_minor) {
  auto allocated = sql::query_int64(db,
                                    "SELECT COALESCE(SUM(amount_minor), 0) FROM local_credit_allocations "
                                    "WHERE tenant_id = ?1 AND supplier_credit_id = ?2 AND voided_at IS NULL",
                                    tenant_id, supplier_credit_id);
  auto refunded = sql::query_int64(db,
                                   "SELECT COALESCE(SUM(amount_minor), 0) FROM local_credit_refund_allocations "
                                   "WHERE tenant_id = ?1 AND supplier_credit_id = ?2 AND voided_at IS NULL",
                                   tenant_id, supplier_credit_id);
  if (!allocated || !refunded) return std::unexpected(Kind::InvalidDoubleEntry);
  auto after_allocations = checked_sub(total_minor, *allocated);
  if (!after_allocations) return std::unexpected(Kind::InvalidDoubleEntry);
  auto remaining = checked_sub(*after_allocations, *refunded);
  if (!remaining) return std::unexpected(Kind::InvalidDoubleEntry);
  return *remaining;
}

Outcome<std::optional<bool>> is_standalone_supplier_credit(sql::Connection& db, std::string_view tenant_id,
                                                           std::string_view supplier_credit_id) {
  auto standalone = sql::query_optional_int64(
      db, "SELECT original_document_id IS NULL FROM local_supplier_credits WHERE tenant_id = ?1 AND supplier_credit_id = ?2",
      tenant_id, supplier_credit_id);
  if (!standalone) return std::unexpected(Failure::store(standalone.error().message));
  if (!*standalone) return std::optional<bool>{};
  return std::optional<bool>{**standalone != 0};
}

Outcome<std::optional<std::string>> find_credit_origin_open_item(sql::Connection& db, std::string_view tenant_id,
                                                                 std::string_view supplier_credit_id) {
  auto item = sql::query_optional_text(
      db,
      "SELECT item.open_item_id FROM local_supplier_credits AS credit JOIN local_supplier_open_items AS item "
      "ON item.tenant_id = credit.tenant_id AND item.document_id = credit.original_document_id "
      "WHERE credit.tenant_id = ?1 AND credit.supplier_credit_id = ?2",
      tenant_id, supplier_credit_id);
  if (!item) return std::unexpected(Failure::store(item.error().message));
  return std::move(*item);
}

namespace {

// The credit's remaining amount; a stored amount too large to sum fails with
// `overflow`, any other failure with InvalidDoubleEntry.
Outcome<std::int64_t> realized_credit_remaining(sql::Connection& db, std::string_view supplier_credit_id,
                                                const Failure& overflow) {
  auto total = sql::query_optional_int64(
      db,
      "SELECT credit.total_minor FROM local_supplier_credits AS credit "
      "JOIN local_creditor_documents AS document ON document.document_id = credit.document_id "
      "WHERE credit.supplier_credit_id = ?1 AND document.tenant_id = credit.tenant_id "
      "AND document.document_type = 'supplier_credit'",
      supplier_credit_id);
  if (!total || !*total) return std::unexpected(Kind::InvalidDoubleEntry);
  auto allocated = sql::query_int64(db, kRealizedAllocationsSql, supplier_credit_id);
  auto refunded = sql::query_int64(db, kRealizedRefundsSql, supplier_credit_id);
  if ((!allocated && is_sum_overflow(allocated.error())) || (!refunded && is_sum_overflow(refunded.error())))
    return std::unexpected(overflow);
  if (!allocated || !refunded) return std::unexpected(Kind::InvalidDoubleEntry);
  auto after_allocations = checked_sub(**total, *allocated);
  if (!after_allocations) return std::unexpected(overflow);
  auto remaining = checked_sub(*after_allocations, *refunded);
  if (!remaining) return std::unexpected(overflow);
  return *remaining;
}

}  // namespace

Outcome<std::int64_t> compute_supplier_credit_remaining(sql::Connection& db, std::string_view supplier_credit_id) {
  return realized_credit_remaining(db, supplier_credit_id, Kind::InvalidDoubleEntry);
}

sql::Result<SupplierCreditRow> read_supplier_credit_list_row(const sql::Statement& st) {
  struct ListRow {
    std::string supplier_credit_id, document_id, supplier_name, credit_number, credit_date;
    std::int64_t total_minor = 0;
    bool is_standalone = false;
    std::optional<std::string> archived_at;
    static constexpr auto columns() {
      return sql::columns(&ListRow::supplier_credit_id, &ListRow::document_id, &ListRow::supplier_name,
                          &ListRow::credit_number, &ListRow::credit_date, &ListRow::total_minor,
                          &ListRow::is_standalone, &ListRow::archived_at);
    }
  };
  auto row = sql::read_row<ListRow>(st);
  if (!row) return std::unexpected(std::move(row.error()));
  SupplierCreditRow out;
  out.supplier_credit_id = std::move(row->supplier_credit_id);
  out.document_id = std::move(row->document_id);
  out.supplier_name = std::move(row->supplier_name);
  out.credit_number = std::move(row->credit_number);
  out.credit_date = std::move(row->credit_date);
  out.total_minor = row->total_minor;
  out.is_standalone = row->is_standalone;
  out.archived_at = std::move(row->archived_at);
  return out;
}

Outcome<std::vector<SupplierCreditRow>> list_supplier_credits(sql::Connection& db, const AccessContext& access,
                                                              std::string_view fiscal_year_id) {
  std::vector<SupplierCreditRow> rows;
  {
    auto st = db.prepare(kListSql);
    if (!st) return std::unexpected(Failure::store(st.error().message));
    st->bind_all(access.tenant_id, fiscal_year_id);
    while (true) {
      auto has = st->step();
      if (!has) return std::unexpected(Failure::store(has.error().message));
      if (!*has) break;
      auto row = read_supplier_credit_list_row(*st);
      if (!row) return std::unexpected(Failure::store(row.error().message));
      rows.push_back(std::move(*row));
    }
  }
  std::vector<SupplierCreditRow> kept;
  kept.reserve(rows.size());
  for (auto& row : rows) {
    auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
    if (!tx) return std::unexpected(Failure::store(tx.error().message));
    auto exists = credit_of_tenant_exists(db, access.tenant_id, row.supplier_credit_id);
    if (!exists) return std::unexpected(exists.error());
    if (!*exists) return std::unexpected(std::string(kInvalidCreditText));
    auto remaining =
        realized_credit_remaining(db, row.supplier_credit_id, Failure::refused(kStoredAmountTooLargeToSum));
    if (!remaining && remaining.error().text == kStoredAmountTooLargeToSum) return std::unexpected(remaining.error());
    if (!remaining) return std::unexpected(std::string(kInvalidCreditText));
    if (auto done = tx->commit(); !done) return std::unexpected(Failure::store(done.error().message));
    if (*remaining < 1) continue;
    row.remaining_supplier_credit_minor = *remaining;
    kept.push_back(std::move(row));
  }
  return kept;
}

Outcome<std::vector<RefundOrigin>> list_supplier_credit_refund_origins(sql::Connection& db, const AccessContext& access,
                                                                       std::string_view fiscal_year_id,
                                                                       std::string_view supplier_credit_id,
                                                                       AccountingMethod method) {
  auto supplier = credit_supplier(db, access.tenant_id, supplier_credit_id);
  if (!supplier) return std::unexpected(supplier.error());
  return refund_origins_of_supplier(db, access.tenant_id, fiscal_year_id, *supplier, method);
}

Outcome<std::vector<RefundOrigin>> refund_origins_of_supplier(sql::Connection& db, std::string_view tenant_id,
                                                              std::string_view fiscal_year_id,
                                                              std::string_view supplier_id, AccountingMethod method) {
  if (method != AccountingMethod::Cash && method != AccountingMethod::IncomeExpense) return std::vector<RefundOrigin>{};

  std::string sql =
      "SELECT document.document_id, document.invoice_number, document.invoice_date FROM local_creditor_documents AS "
      "document WHERE document.tenant_id = ?1 AND document.fiscal_year_id = ?2 AND document.supplier_id = ?3 "
      "AND document.document_type IN ('supplier_invoice', 'direct_expense') ";
  if (method == AccountingMethod::IncomeExpense)
    sql += std::string("AND EXISTS (SELECT 1 FROM local_income_expense_method_records AS record "
                       "WHERE record.tenant_id = document.tenant_id AND record.fiscal_year_id = document.fiscal_year_id "
                       "AND record.reference_case_id IN ('IE-01', 'IE-03') AND record.source_record_id = "
                       "document.document_id AND ") +
           kUnreversedRecord + ") ";
  sql += "ORDER BY document.invoice_date, document.invoice_number, document.document_id";
  auto st = db.prepare(sql);
  if (!st) return std::unexpected(Kind::AccountingReferenceInvalid);
  st->bind_all(tenant_id, fiscal_year_id, supplier_id);
  auto candidates = sql::read_rows<CandidateRow>(*st);
  if (!candidates) return std::unexpected(Kind::AccountingReferenceInvalid);
  std::vector<RefundOrigin> origins;
  for (auto& candidate : *candidates) {
    if (method == AccountingMethod::Cash) {
      auto realized = posting::sum_realized_cash_expense(db, tenant_id, fiscal_year_id, candidate.document_id);
      if (!realized) return std::unexpected(realized.error());
      if (*realized < 1) continue;  // no realizing entry, or nothing paid by it
      auto refunded = sum_credit_refunds_for_origin(db, tenant_id, fiscal_year_id, candidate.document_id);
      if (!refunded) return std::unexpected(refunded.error());
      if (*refunded >= *realized) continue;
    }
    origins.push_back(origin_of(std::move(candidate)));
  }
  return origins;
}

Outcome<std::vector<SupplierCreditRow>> list_supplier_credits_with_refund_origins(sql::Connection& db,
                                                                                  const AccessContext& access,
                                                                                  std::string_view fiscal_year_id,
                                                                                  AccountingMethod method) {
  if (auto allowed = check_accounting_permission(access, kPermissionRead); !allowed)
    return std::unexpected(allowed.error());
  auto rows = list_supplier_credits(db, access, fiscal_year_id);
  if (!rows && rows.error().text == kStoredAmountTooLargeToSum) return std::unexpected(std::move(rows.error()));
  if (!rows) return std::unexpected(Kind::InvalidDoubleEntry);
  // The origins depend on the credit's supplier only. Under the cash method
  // they are read for the whole year at once, when the first standalone
  // credit needs them; should that fail, each supplier's are listed on
  // their own, so that a failure blocks only the credits it concerns.
  std::optional<Outcome<OriginsBySupplier>> of_year;
  std::map<std::string, Outcome<std::vector<RefundOrigin>>> by_supplier;
  const auto origins_of = [&](const std::string& supplier) -> Outcome<std::vector<RefundOrigin>> {
    if (method == AccountingMethod::Cash) {
      if (!of_year) of_year = cash_refund_origins_of_year(db, access.tenant_id, fiscal_year_id);
      if (*of_year) {
        auto known = (*of_year)->find(supplier);
        return known == (*of_year)->end() ? std::vector<RefundOrigin>{} : known->second;
      }
    }
    auto known = by_supplier.find(supplier);
    if (known == by_supplier.end())
      known =
          by_supplier.emplace(supplier, refund_origins_of_supplier(db, access.tenant_id, fiscal_year_id, supplier, method))
              .first;
    return known->second;
  };
  for (auto& row : *rows) {
    std::optional<Failure> blocked;
    if (auto book = check_accounting_permission(access, kPermissionBook); !book) blocked = book.error();
    else if (method == AccountingMethod::CashBook) blocked = Kind::UnsupportedAccountingOperation;
    if (!blocked && (method == AccountingMethod::Cash || method == AccountingMethod::IncomeExpense) &&
        row.is_standalone) {
      auto supplier = credit_supplier(db, access.tenant_id, row.supplier_credit_id);
      if (!supplier) {
        blocked = supplier.error();
      } else {
        auto origins = origins_of(*supplier);
        if (!origins) blocked = origins.error();
        else if (origins->empty()) blocked = Kind::RefundOriginRequired;
        else row.refund_origins = std::move(*origins);
      }
    }
    row.can_refund = !blocked;
    // The reason is the kind's name; a failure without a kind (the store)
    // is named like any other failed read.
    if (blocked)
      row.refund_block_reason =
          std::string(accounting_error_name(blocked->accounting.value_or(Kind::InvalidDoubleEntry)));
  }
  return std::move(*rows);
}

Outcome<std::vector<SupplierCreditRow>> get_local_supplier_credits(Session& session) {
  auto method = load_active_payment_method(session);
  if (!method) return std::unexpected(std::move(method.error()));
  auto rows = list_supplier_credits_with_refund_origins(session.db(), session.access, method->fiscal_year_id,
                                                        method->method);
  if (!rows) return std::unexpected(rows.error());
  return std::move(*rows);
}

Outcome<SupplierCreditCommandStart> start_supplier_credit_command(Session& session,
                                                                  std::string_view supplier_credit_id) {
  auto method = load_active_payment_method(session);
  if (!method) return std::unexpected(std::move(method.error()));
  if (method->method == AccountingMethod::CashBook) return std::unexpected(Kind::UnsupportedAccountingOperation);
  auto& db = session.db();
  const std::string& tenant_id = session.access.tenant_id;
  auto credit = load_supplier_credit_with_type(db, tenant_id, supplier_credit_id);
  if (!credit) return std::unexpected(Kind::AccountingReferenceInvalid);
  if (!*credit) return std::unexpected(Kind::CrossTenantReference);
  auto standalone = is_standalone_supplier_credit(db, tenant_id, supplier_credit_id);
  if (!standalone) return std::unexpected(Kind::AccountingReferenceInvalid);
  if (!*standalone) return std::unexpected(Kind::CrossTenantReference);
  return SupplierCreditCommandStart{std::move(*method),           std::move((*credit)->supplier_credit_id),
                                    std::move((*credit)->document_id), std::move((*credit)->supplier_id),
                                    (*credit)->total_minor,        **standalone};
}

}  // namespace vt
