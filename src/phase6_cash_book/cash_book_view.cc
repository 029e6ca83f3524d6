#include "phase6_cash_book/cash_book_view.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "fiscal_years/accounting_method.h"
#include "fiscal_years/fiscal_year.h"
#include "shared/text_rules.h"
#include "phase6_cash_book/cash_book_lookups.h"
#include "phase6_cash_book/cash_book_reversal.h"
#include "phase6_cash_book/cash_book_transaction.h"

namespace vt {
namespace {

constexpr const char* kAlreadyReversedText = "Die Kassenbewegung wurde bereits storniert.";
constexpr const char* kYearClosedText = "Das Geschäftsjahr ist geschlossen.";
constexpr const char* kYearReadOnlyText = "Dieses Geschäftsjahr wird hier nur gelesen.";

// The text of a creditor document as the rows and candidates show it.
#define CASH_BOOK_DOCUMENT_TEXT "COALESCE(NULLIF(document.description,''), NULLIF(document.invoice_number,''), 'Kassenausgabe')"

std::string describe_by_case(std::string_view reference_case, const std::string& base) {
  if (reference_case == kCashRefundCase) return "Bar-Rückerstattung zu " + base;
  if (reference_case == kCashSupplierPaymentCase) return "Barzahlung zu " + base;
  if (reference_case == kCashReimbursementCase) return "Bar zurückerstattet zu " + base;
  if (reference_case == kCashReversalCase) return "Storno zu " + base;
  return base;
}

struct TextRow {
  std::string text;
  static constexpr auto columns() { return sql::columns(&TextRow::text); }
};

struct WbsDocumentRow {
  std::string document_number;
  std::string customer_name;
  static constexpr auto columns() {
    return sql::columns(&WbsDocumentRow::document_number, &WbsDocumentRow::customer_name);
  }
};

// A creditor document's columns as load_cash_book_document reads them.
struct DocumentColumns {
  std::string fiscal_year_id;
  std::string document_type;
  std::string document_status;
  std::int64_t total_minor = 0;
  std::optional<std::string> supplier_id;
  std::optional<std::string> clearing_account_id;
  std::string created_by;
  std::string review_status;
  static constexpr auto columns() {
    using D = DocumentColumns;
    return sql::columns(&D::fiscal_year_id, &D::document_type, &D::document_status, &D::total_minor,
                        &D::supplier_id, &D::clearing_account_id, &D::created_by, &D::review_status);
  }
  CashBookDocumentRow row() && {
    return {std::move(fiscal_year_id), std::move(document_type), std::move(document_status), total_minor,
            supplier_id.value_or(""), std::move(clearing_account_id), std::move(created_by), std::move(review_status)};
  }
};

// One movement of the listing with what the rows show and decide from.
struct ListedMovement {
  CashBookMovementRecord movement;
  std::optional<std::string> document_text;  // none: no creditor document
  std::optional<CashBookDocumentRow> document;  // its creator and review status only
  std::optional<WbsDocumentRow> wbs_document;
};

// Runs `statement` and hands every row to `f` (the statement's Row read by
// its columns); a failed statement or read is StorageInvalid.
template <class Row, class F, class... A>
CashBookResult<void> each_row(sql::Connection& db, std::string_view statement, F&& f, A&&... args) {
  auto st = db.prepare(statement);
  if (!st) return std::unexpected(kCashBookStorageInvalid);
  st->bind_all(std::forward<A>(args)...);
  if (!sql::for_each_row<Row>(*st, std::forward<F>(f))) return std::unexpected(kCashBookStorageInvalid);
  return {};
}

struct KeyCount {
  std::string key;
  std::int64_t count = 0;
  static constexpr auto columns() { return sql::columns(&KeyCount::key, &KeyCount::count); }
};

struct LiveRefundListed {
  std::string origin_movement_id;
  std::string movement_id;
  std::string occurred_on;
  std::int64_t amount_minor = 0;
  static constexpr auto columns() {
    using R = LiveRefundListed;
    return sql::columns(&R::origin_movement_id, &R::movement_id, &R::occurred_on, &R::amount_minor);
  }
};

// Every row fact of the listed movements, read with one statement per kind
// of fact.
struct RowFactIndex {
  std::unordered_set<std::string> reversed;
  std::unordered_set<std::string> documents_with_dependants;
  std::unordered_map<std::string, CashPaymentAllocationFact> first_payment_allocation;
  std::unordered_map<std::string, std::int64_t> live_payment_allocations;
  std::unordered_map<std::string, CashBookPaymentRow> payments;
  std::unordered_set<std::string> open_items_with_live_credit;
  std::unordered_map<std::string, CashReimbursementAllocationFact> first_reimbursement_allocation;
  std::unordered_map<std::string, std::int64_t> live_reimbursement_allocations;
  std::unordered_map<std::string, CashBookDocumentRow> private_expenses;
  std::unordered_map<std::string, std::int64_t> live_allocations_on_private_expense;
  // Per CB-01 expense, its first refund that is not reversed.
  std::unordered_map<std::string, CashLiveRefundFact> live_refunds;

  // The listed movement's document moves into its facts.
  CashBookReversalRowFacts facts_of(ListedMovement& listed) const {
    const CashBookMovementRecord& m = listed.movement;
    CashBookReversalRowFacts row;
    row.reversed = reversed.contains(m.movement_id);
    if (listed.document) {
      row.document = std::move(*listed.document);
      row.document_has_dependants = documents_with_dependants.contains(m.source_record_id);
    }
    if (m.reference_case_id == kCashExpenseCase) {
      if (auto refund = live_refunds.find(m.movement_id); refund != live_refunds.end())
        row.live_refund = std::optional<CashLiveRefundFact>{refund->second};
    }
    if (m.reference_case_id == kCashSupplierPaymentCase && m.payment_id && m.source_kind == "payment") {
      auto& facts = row.payment.emplace();
      facts.first = std::optional<CashPaymentAllocationFact>{};
      if (auto first = first_payment_allocation.find(*m.payment_id); first != first_payment_allocation.end()) {
        facts.first = std::optional<CashPaymentAllocationFact>{first->second};
        auto count = live_payment_allocations.find(*m.payment_id);
        facts.live_count = count == live_payment_allocations.end() ? 0 : count->second;
        auto payment = payments.find(*m.payment_id);
        if (payment == payments.end()) facts.payment = std::unexpected(kAmbiguousCashReference);
        else facts.payment = payment->second;
        facts.live_credit = open_items_with_live_credit.contains(first->second.open_item_id);
      }
    }
    if (m.reference_case_id == kCashReimbursementCase && m.payment_id && m.source_kind == "reimbursement") {
      auto& facts = row.reimbursement.emplace();
      facts.first = std::optional<CashReimbursementAllocationFact>{};
      if (auto first = first_reimbursement_allocation.find(*m.payment_id);
          first != first_reimbursement_allocation.end()) {
        const CashReimbursementAllocationFact& allocation = first->second;
        facts.first = std::optional<CashReimbursementAllocationFact>{allocation};
        auto count = live_reimbursement_allocations.find(*m.payment_id);
        facts.live_count = count == live_reimbursement_allocations.end() ? 0 : count->second;
        auto document = private_expenses.find(allocation.private_expense_document_id);
        if (document == private_expenses.end()) facts.document = std::unexpected(kAmbiguousCashReference);
        else facts.document = document->second;
        auto on_document = live_allocations_on_private_expense.find(allocation.private_expense_document_id);
        // The allocation itself is one of them.
        facts.other_live = on_document != live_allocations_on_private_expense.end() && on_document->second > 1;
      }
    }
    return row;
  }
};

// Every row fact of the listed movements, each kind read in one pass over
// its table: the facts are the per-row queries' answers for the ids the
// rows name (so a table is read whole where the per-row query has no index
// to use either), gathered into maps.
CashBookResult<RowFactIndex> load_row_facts(sql::Connection& db, const AccessContext& access,
                                            const AccountingMethodContext& method,
                                            const std::vector<ListedMovement>& listed, bool whole_year_listed) {
  RowFactIndex index;
  const std::string& tenant = access.tenant_id;
  const std::string& year = method.fiscal_year_id;
  std::unordered_set<std::string> paid, reimbursed;
  for (const ListedMovement& item : listed) {
    const CashBookMovementRecord& m = item.movement;
    if (!m.payment_id) continue;
    if (m.reference_case_id == kCashSupplierPaymentCase) paid.insert(*m.payment_id);
    if (m.reference_case_id == kCashReimbursementCase) reimbursed.insert(*m.payment_id);
  }

  if (whole_year_listed) {
    for (const ListedMovement& item : listed)
      if (item.movement.reversal_of_movement_id) index.reversed.insert(*item.movement.reversal_of_movement_id);
  } else if (auto r = each_row<TextRow>(
                 db,
                 "SELECT reversal_of_movement_id FROM local_cash_book_method_records WHERE tenant_id=?1 AND "
                 "fiscal_year_id=?2 AND reversal_of_movement_id IS NOT NULL",
                 [&](TextRow row) { index.reversed.insert(std::move(row.text)); }, tenant, year);
             !r) {
    return std::unexpected(r.error());
  }
  if (auto r = each_row<TextRow>(
          db,
          "SELECT document_id FROM local_supplier_open_items WHERE tenant_id=?1 UNION SELECT document_id FROM "
          "local_supplier_credits WHERE tenant_id=?1 UNION SELECT private_expense_document_id FROM "
          "local_reimbursement_allocations WHERE tenant_id=?1 AND voided_at IS NULL",
          [&](TextRow row) { index.documents_with_dependants.insert(std::move(row.text)); }, tenant);
      !r)
    return std::unexpected(r.error());

  if (!paid.empty()) {
    // Every live allocation counts; the first one that joins its open item
    // is the payment's first allocation.
    struct PaymentAllocation {
      std::string payment_id;
      std::optional<std::string> payment_allocation_id;
      std::optional<std::string> tenant_id;
      std::optional<std::string> document_id;
      std::optional<std::string> fiscal_year_id;
      std::optional<std::int64_t> amount_minor;
      std::optional<std::string> open_item_id;
      static constexpr auto columns() {
        using R = PaymentAllocation;
        return sql::columns(&R::payment_id, &R::payment_allocation_id, &R::tenant_id, &R::document_id,
                            &R::fiscal_year_id, &R::amount_minor, &R::open_item_id);
      }
    };
    if (auto r = each_row<PaymentAllocation>(
            db,
            "SELECT allocation.payment_id, CASE WHEN item.open_item_id IS NULL THEN NULL ELSE "
            "allocation.payment_allocation_id END, allocation.tenant_id, item.document_id, item.fiscal_year_id, "
            "allocation.amount_minor, allocation.open_item_id FROM local_payment_allocations allocation LEFT JOIN "
            "local_supplier_open_items item ON item.tenant_id=allocation.tenant_id AND "
            "item.open_item_id=allocation.open_item_id WHERE allocation.voided_at IS NULL",
            [&](PaymentAllocation row) {
              if (!paid.contains(row.payment_id)) return;
              ++index.live_payment_allocations[row.payment_id];
              if (!row.payment_allocation_id || !row.tenant_id || !row.document_id || !row.fiscal_year_id ||
                  !row.amount_minor || !row.open_item_id)
                return;
              index.first_payment_allocation.try_emplace(
                  row.payment_id,
                  CashPaymentAllocationFact{std::move(*row.payment_allocation_id), std::move(*row.tenant_id),
                                            std::move(*row.document_id), std::move(*row.fiscal_year_id),
                                            *row.amount_minor, std::move(*row.open_item_id)});
            });
        !r)
      return std::unexpected(r.error());
    auto st = db.prepare(
        "SELECT payment.payment_id, payment.fiscal_year_id, payment.payment_date, payment.direction, "
        "payment.amount_minor, payment.payment_account_id, payment.supplier_contact_id, payment.source, "
        "payment.external_source_id, payment.posting_status FROM local_cash_book_method_records movement JOIN "
        "local_payments payment ON payment.payment_id=movement.payment_id AND payment.tenant_id=?1 WHERE "
        "movement.tenant_id=?1 AND movement.fiscal_year_id=?2 AND movement.reference_case_id='CB-05'");
    if (!st) return std::unexpected(kCashBookStorageInvalid);
    st->bind_all(tenant, year);
    while (true) {
      auto has = st->step();
      if (!has) return std::unexpected(kCashBookStorageInvalid);
      if (!*has) break;
      auto id = sql::text_column(*st, 0);
      CashBookPaymentRow payment;
      if (!id || !sql::read_columns(*st, CashBookPaymentRow::columns(), payment, 1))
        return std::unexpected(kCashBookStorageInvalid);
      index.payments.try_emplace(std::move(*id), std::move(payment));
    }
    if (auto r = each_row<TextRow>(
            db, "SELECT DISTINCT open_item_id FROM local_credit_allocations WHERE voided_at IS NULL",
            [&](TextRow row) { index.open_items_with_live_credit.insert(std::move(row.text)); });
        !r)
      return std::unexpected(r.error());
  }

  if (!reimbursed.empty()) {
    // One pass over the live allocations gives each payment's first one
    // with its payment, each payment's count and each expense's count.
    struct ReimbursementAllocation {
      std::string payment_id;
      std::string reimbursement_allocation_id;
      std::string tenant_id;
      std::string private_expense_document_id;
      std::string clearing_account_id;
      std::int64_t amount_minor = 0;
      std::optional<std::string> payment_tenant_id;
      std::optional<std::string> payment_fiscal_year_id;
      std::optional<std::int64_t> payment_amount_minor;
      std::optional<std::string> payment_account_id;
      std::optional<std::string> payment_posting_status;
      static constexpr auto columns() {
        using R = ReimbursementAllocation;
        return sql::columns(&R::payment_id, &R::reimbursement_allocation_id, &R::tenant_id,
                            &R::private_expense_document_id, &R::clearing_account_id, &R::amount_minor,
                            &R::payment_tenant_id, &R::payment_fiscal_year_id, &R::payment_amount_minor,
                            &R::payment_account_id, &R::payment_posting_status);
      }
    };
    std::unordered_set<std::string> documents;
    if (auto r = each_row<ReimbursementAllocation>(
            db,
            "SELECT allocation.reimbursement_payment_id, allocation.reimbursement_allocation_id, allocation.tenant_id, "
            "allocation.private_expense_document_id, allocation.clearing_account_id, allocation.amount_minor, "
            "payment.tenant_id, payment.fiscal_year_id, payment.amount_minor, payment.payment_account_id, "
            "payment.posting_status FROM local_reimbursement_allocations allocation LEFT JOIN "
            "local_reimbursement_payments payment ON payment.reimbursement_payment_id=allocation.reimbursement_payment_id "
            "WHERE allocation.voided_at IS NULL",
            [&](ReimbursementAllocation row) {
              ++index.live_allocations_on_private_expense[row.private_expense_document_id];
              if (!reimbursed.contains(row.payment_id)) return;
              ++index.live_reimbursement_allocations[row.payment_id];
              if (!row.payment_tenant_id || !row.payment_fiscal_year_id || !row.payment_amount_minor ||
                  !row.payment_account_id || !row.payment_posting_status)
                return;
              documents.insert(row.private_expense_document_id);
              index.first_reimbursement_allocation.try_emplace(
                  row.payment_id,
                  CashReimbursementAllocationFact{
                      std::move(row.reimbursement_allocation_id), std::move(row.tenant_id),
                      std::move(row.private_expense_document_id), std::move(row.clearing_account_id),
                      row.amount_minor, std::move(*row.payment_tenant_id), std::move(*row.payment_fiscal_year_id),
                      *row.payment_amount_minor, std::move(*row.payment_account_id),
                      std::move(*row.payment_posting_status)});
            });
        !r)
      return std::unexpected(r.error());
    auto st = db.prepare(
        "SELECT document_id, fiscal_year_id, document_type, document_status, total_minor, supplier_id, "
        "clearing_account_id, created_by, review_status FROM local_creditor_documents WHERE tenant_id=?1 AND "
        "document_id=?2");
    if (!st) return std::unexpected(kCashBookStorageInvalid);
    for (const std::string& id : documents) {
      if (!st->reset()) return std::unexpected(kCashBookStorageInvalid);
      st->bind_all(tenant, id);
      auto has = st->step();
      if (!has) return std::unexpected(kCashBookStorageInvalid);
      if (!*has) continue;
      DocumentColumns document;
      if (!sql::read_columns(*st, DocumentColumns::columns(), document, 1)) return std::unexpected(kCashBookStorageInvalid);
      index.private_expenses.emplace(id, std::move(document).row());
    }
  }
  return index;
}

// The listing by date, movements of one day in recording order, with each
// movement's document and texts.
CashBookResult<std::vector<ListedMovement>> list_movements(sql::Connection& db, const AccessContext& access,
                                                           const AccountingMethodContext& method,
                                                           const std::string& account_id) {
  auto st = db.prepare(
      "SELECT movement.movement_id, movement.reference_case_id, movement.cash_account_id, movement.direction, "
      "movement.amount_minor, movement.balance_after_minor, movement.occurred_on, movement.source_kind, "
      "movement.source_record_id, movement.payment_id, movement.receipt_reference, movement.origin_movement_id, "
      "movement.reversal_of_movement_id, movement.correction_reason, document.document_id IS NOT NULL, "
      CASH_BOOK_DOCUMENT_TEXT
      ", document.created_by, document.review_status, wbs.sales_document_id IS NOT NULL, wbs.document_number, wbs.customer_name FROM local_cash_book_method_records "
      "movement LEFT JOIN local_creditor_documents document ON document.tenant_id=movement.tenant_id AND "
      "document.document_id=movement.source_record_id LEFT JOIN local_wbs_sales_documents wbs ON "
      "movement.reference_case_id='WBS-CB-01' AND wbs.tenant_id=movement.tenant_id AND "
      "wbs.sales_document_id=movement.source_record_id WHERE movement.tenant_id=?1 AND movement.fiscal_year_id=?2 AND "
      "movement.cash_account_id=?3 AND movement.reference_case_id IN ('CB-01','CB-02','CB-05','CB-07','CB-09',"
      "'WBS-CB-01') ORDER BY movement.occurred_on, movement.created_at, movement.movement_id");
  if (!st) return std::unexpected(kCashBookStorageInvalid);
  st->bind_all(access.tenant_id, method.fiscal_year_id, account_id);
  std::vector<ListedMovement> listed;
  constexpr int kDocument = 14;
  constexpr int kWbs = 18;
  while (true) {
    auto has = st->step();
    if (!has) return std::unexpected(kCashBookStorageInvalid);
    if (!*has) break;
    ListedMovement item;
    if (!sql::read_columns(*st, CashBookMovementRecord::columns(), item.movement)) return std::unexpected(kCashBookStorageInvalid);
    if (st->int64(kDocument) != 0) {
      auto text = sql::text_column(*st, kDocument + 1);
      auto created_by = sql::text_column(*st, kDocument + 2);
      auto review_status = sql::text_column(*st, kDocument + 3);
      if (!text || !created_by || !review_status) return std::unexpected(kCashBookStorageInvalid);
      item.document_text = std::move(*text);
      // The review rule reads the creator and the review status of the
      // movement's document, nothing else of it.
      CashBookDocumentRow document;
      document.created_by = std::move(*created_by);
      document.review_status = std::move(*review_status);
      item.document = std::move(document);
    }
    if (st->int64(kWbs) != 0) {
      WbsDocumentRow wbs;
      if (!sql::read_columns(*st, WbsDocumentRow::columns(), wbs, kWbs + 1)) return std::unexpected(kCashBookStorageInvalid);
      item.wbs_document = std::move(wbs);
    }
    listed.push_back(std::move(item));
  }
  return listed;
}

// The refundable cash expenses of the account: every listed CB-01
// out-movement with its creditor document, not reversed, whose amount
// exceeds the CB-02 in-movements of the year naming it (reversed refunds
// included), by date and id. The refunds are summed in one pass, not
// joined to every expense: no index leads from an expense to its refunds.
CashBookResult<std::vector<CashBookRefundCandidate>> refund_candidates(sql::Connection& db,
                                                                       const AccessContext& access,
                                                                       const AccountingMethodContext& method,
                                                                       const std::vector<ListedMovement>& listed,
                                                                       const RowFactIndex& facts,
                                                                       bool whole_year_listed) {
  std::unordered_map<std::string, std::int64_t> refunded;
  bool overflow = false;
  auto add = [&](const std::string& origin, std::int64_t amount) {
    auto sum = cash_book_add(refunded[origin], amount);
    if (sum) refunded[origin] = *sum;
    else overflow = true;
  };
  if (whole_year_listed) {
    for (const ListedMovement& item : listed) {
      const CashBookMovementRecord& m = item.movement;
      if (m.reference_case_id == kCashRefundCase && m.direction == "in" && m.origin_movement_id)
        add(*m.origin_movement_id, m.amount_minor);
    }
  } else if (auto r = each_row<KeyCount>(
                 db,
                 "SELECT origin_movement_id, SUM(amount_minor) FROM local_cash_book_method_records WHERE "
                 "tenant_id=?1 AND fiscal_year_id=?2 AND reference_case_id='CB-02' AND direction='in' AND "
                 "origin_movement_id IS NOT NULL GROUP BY origin_movement_id",
                 [&](KeyCount row) { add(row.key, row.count); }, access.tenant_id, method.fiscal_year_id);
             !r) {
    return std::unexpected(r.error());
  }
  if (overflow) return std::unexpected(kCashBookStorageInvalid);
  std::vector<std::pair<const std::string*, CashBookRefundCandidate>> dated;
  for (const ListedMovement& item : listed) {
    const CashBookMovementRecord& m = item.movement;
    if (m.reference_case_id != kCashExpenseCase || m.direction != "out" || !item.document_text ||
        facts.reversed.contains(m.movement_id))
      continue;
    auto sum = refunded.find(m.movement_id);
    auto remainder = cash_book_subtract(m.amount_minor, sum == refunded.end() ? 0 : sum->second);
    if (!remainder) return std::unexpected(kCashBookStorageInvalid);
    if (*remainder > 0)
      dated.emplace_back(&m.occurred_on,
                         CashBookRefundCandidate{m.movement_id, m.occurred_on + " · " + *item.document_text, *remainder});
  }
  // By date, then id, byte-wise as the store orders texts.
  std::sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) {
    if (*a.first != *b.first) return *a.first < *b.first;
    return a.second.movement_id < b.second.movement_id;
  });
  std::vector<CashBookRefundCandidate> candidates;
  candidates.reserve(dated.size());
  for (auto& [date, candidate] : dated) candidates.push_back(std::move(candidate));
  return candidates;
}

// A row's status, and for a movement not reversed the decision's outcome.
void fill_reversal(CashBookMovementRow& row, bool reversed, const CashBookResult<CashBookReversalPlan>& decision) {
  if (reversed) {
    row.status = "storniert";
    row.can_reverse = false;
    row.reversal_block_reason = kAlreadyReversedText;
    return;
  }
  row.status = "erfasst";
  row.can_reverse = decision.has_value();
  if (!decision) row.reversal_block_reason = cash_book_reversal_block_text(decision.error());
}

// The movement's effect on the cash: its amount, negative when it goes out.
std::int64_t signed_amount(const CashBookMovementRecord& m) {
  // The stored amount is positive (a table check), so it has a negative.
  return m.direction == "in" ? m.amount_minor : -m.amount_minor;
}

CashBookMovementRow row_of(CashBookMovementRecord&& m, std::string description) {
  CashBookMovementRow row;
  row.movement_id = std::move(m.movement_id);
  row.document_id = std::move(m.source_record_id);
  row.occurred_on = std::move(m.occurred_on);
  row.description = std::move(description);
  row.direction = std::move(m.direction);
  row.amount_minor = m.amount_minor;
  row.balance_after_minor = m.balance_after_minor;
  row.receipt_reference = std::move(m.receipt_reference);
  return row;
}

}  // namespace

std::string describe_wbs_cash_receipt(std::string_view document_number, std::string_view customer_name) {
  const std::string number(trim_unicode_white_space(document_number));
  const std::string name(trim_unicode_white_space(customer_name));
  if (!number.empty() && !name.empty()) return "WBS Zahlung " + number + " – " + name;
  if (!number.empty()) return "WBS Zahlung " + number;
  if (!name.empty()) return "WBS Zahlung – " + name;
  return "WBS-Barzahlung";
}

CashBookResult<CashBookMovementRow> describe_cash_book_movement_row(sql::Connection& db, const AccessContext& access,
                                                                    const AccountingMethodContext& method,
                                                                    std::string_view movement_id) {
  auto movement = load_cash_book_movement(db, access, method, movement_id);
  if (!movement) return std::unexpected(movement.error());
  std::string base;
  if (movement->reference_case_id == kWbsCashReceiptCase) {
    auto wbs = cash_book_row<WbsDocumentRow>(db,
                                             "SELECT document_number, customer_name FROM local_wbs_sales_documents "
                                             "WHERE tenant_id=?1 AND sales_document_id=?2",
                                             access.tenant_id, movement->source_record_id);
    if (!wbs) return std::unexpected(wbs.error());
    base = *wbs ? describe_wbs_cash_receipt((*wbs)->document_number, (*wbs)->customer_name) : "WBS-Barzahlung";
  } else {
    auto text = cash_book_row<TextRow>(db,
                                       "SELECT " CASH_BOOK_DOCUMENT_TEXT
                                       " FROM local_creditor_documents document WHERE tenant_id=?1 AND document_id=?2",
                                       access.tenant_id, movement->source_record_id);
    if (!text) return std::unexpected(text.error());
    if (!*text) return std::unexpected(kCashBookStorageInvalid);
    base = std::move((*text)->text);
  }
  CashBookMovementRow row = row_of(CashBookMovementRecord(*movement), describe_by_case(movement->reference_case_id, base));
  // The cash after the row in the listing's order: the opening balance and
  // every movement of the account listed up to it.
  auto opening = load_cash_book_opening_balance(db, access, method, movement->cash_account_id);
  if (!opening) return std::unexpected(opening.error());
  if (!*opening) return std::unexpected(kCashAccountNotConfigured);
  auto before = cash_book_integer(
      db,
      "SELECT COALESCE(SUM(CASE listed.direction WHEN 'in' THEN listed.amount_minor ELSE -listed.amount_minor END),0) "
      "FROM local_cash_book_method_records listed JOIN local_cash_book_method_records this ON "
      "this.tenant_id=listed.tenant_id AND this.fiscal_year_id=listed.fiscal_year_id AND this.movement_id=?4 WHERE "
      "listed.tenant_id=?1 AND listed.fiscal_year_id=?2 AND listed.cash_account_id=?3 AND listed.reference_case_id IN "
      "('CB-01','CB-02','CB-05','CB-07','CB-09','WBS-CB-01') AND (listed.occurred_on, listed.created_at, "
      "listed.movement_id) <= (this.occurred_on, this.created_at, this.movement_id)",
      access.tenant_id, method.fiscal_year_id, movement->cash_account_id, movement->movement_id);
  if (!before) return std::unexpected(before.error());
  auto after = cash_book_add(**opening, *before);
  if (!after) return std::unexpected(after.error());
  row.balance_after_minor = *after;
  auto reversed = cash_book_movement_has_reversal(db, access.tenant_id, method.fiscal_year_id, movement->movement_id);
  if (!reversed) return std::unexpected(reversed.error());
  CashBookResult<CashBookReversalPlan> decision = CashBookReversalPlan{};
  if (!*reversed) {
    auto checked = check_cash_book_movement_reversible(db, access, method, *movement);
    if (!checked) decision = std::unexpected(checked.error());
  }
  fill_reversal(row, *reversed, decision);
  return row;
}

CashBookResult<CashBookMovementViewModel> build_cash_book_movement_view_model(sql::Connection& db,
                                                                              const AccessContext& access,
                                                                              const AccountingMethodContext& method) {
  if (auto allowed = check_accounting_permission(access, kPermissionRead); !allowed)
    return std::unexpected(allowed.error());
  if (method.method != AccountingMethod::CashBook)
    return std::unexpected(AccountingError::UnsupportedAccountingOperation);
  if (method.tenant_id != access.tenant_id) return std::unexpected(AccountingError::CrossTenantReference);
  auto transaction = begin_cash_book_transaction(db);
  if (!transaction) return std::unexpected(transaction.error());
  if (auto ok = check_cash_book_method_profile(db, access, method); !ok) return std::unexpected(ok.error());
  auto account = load_cash_book_account(db, access, method, std::nullopt);
  if (!account) return std::unexpected(account.error());
  auto opening = load_cash_book_opening_balance(db, access, method, account->account_id);
  if (!opening) return std::unexpected(opening.error());
  CashBookMovementViewModel model;
  model.cash_account_label = account->label;
  if (!*opening) {
    if (auto done = finish_cash_book_transaction(db, *transaction); !done) return std::unexpected(done.error());
    return model;
  }
  model.opening_balance_configured = true;
  auto sum = sum_cash_book_movements(db, access, method, account->account_id);
  if (!sum) return std::unexpected(sum.error());
  auto balance = cash_book_add(**opening, *sum);
  if (!balance) return std::unexpected(balance.error());
  model.balance_minor = *balance;

  auto listed = list_movements(db, access, method, account->account_id);
  if (!listed) return std::unexpected(listed.error());
  // When the year holds no movement on another account, the listing is the
  // whole year and the year-wide facts come from it.
  // Two seeks of the listing's index, below and above the account.
  auto elsewhere = cash_book_integer(
      db,
      "SELECT EXISTS(SELECT 1 FROM local_cash_book_method_records WHERE tenant_id=?1 AND fiscal_year_id=?2 AND "
      "cash_account_id<?3) OR EXISTS(SELECT 1 FROM local_cash_book_method_records WHERE tenant_id=?1 AND "
      "fiscal_year_id=?2 AND cash_account_id>?3)",
      access.tenant_id, method.fiscal_year_id, account->account_id);
  if (!elsewhere) return std::unexpected(elsewhere.error());
  const bool whole_year_listed = *elsewhere == 0;
  auto facts = load_row_facts(db, access, method, *listed, whole_year_listed);
  if (!facts) return std::unexpected(facts.error());
  // The refunds of the year that stand, first recorded first.
  if (auto r = each_row<LiveRefundListed>(
          db,
          "SELECT refund.origin_movement_id, refund.movement_id, refund.occurred_on, refund.amount_minor FROM "
          "local_cash_book_method_records refund WHERE refund.tenant_id=?1 AND refund.fiscal_year_id=?2 AND "
          "refund.reference_case_id='CB-02' AND refund.direction='in' AND refund.origin_movement_id IS NOT NULL AND "
          "NOT EXISTS(SELECT 1 FROM local_cash_book_method_records reversal WHERE "
          "reversal.tenant_id=refund.tenant_id AND reversal.fiscal_year_id=refund.fiscal_year_id AND "
          "reversal.reversal_of_movement_id=refund.movement_id) ORDER BY refund.created_at, refund.movement_id",
          [&](LiveRefundListed row) {
            facts->live_refunds.try_emplace(row.origin_movement_id,
                                            CashLiveRefundFact{row.movement_id, row.occurred_on, row.amount_minor});
          },
          access.tenant_id, method.fiscal_year_id);
      !r)
    return std::unexpected(r.error());
  const CashBookReversalCallFacts call = load_cash_book_reversal_call_facts(db, access, method, account->account_id);
  auto candidates = refund_candidates(db, access, method, *listed, *facts, whole_year_listed);
  if (!candidates) return std::unexpected(candidates.error());
  model.movements.reserve(listed->size());
  // Each row's balance is the cash after it in the listing's order: the cash
  // on hand at the end of its date (and after the day's earlier rows), not
  // the balance stored when it was recorded, which a movement dated earlier
  // but recorded later never entered. The last row's is the current balance.
  std::int64_t running = **opening;
  for (ListedMovement& item : *listed) {
    const CashBookMovementRecord& m = item.movement;
    std::string base;
    if (m.reference_case_id == kWbsCashReceiptCase) {
      base = item.wbs_document ? describe_wbs_cash_receipt(item.wbs_document->document_number,
                                                           item.wbs_document->customer_name)
                               : "WBS-Barzahlung";
    } else {
      if (!item.document_text) return std::unexpected(kCashBookStorageInvalid);
      base = *item.document_text;
    }
    const bool reversed = facts->reversed.contains(m.movement_id);
    CashBookResult<CashBookReversalPlan> decision = CashBookReversalPlan{};
    if (!reversed) decision = decide_cash_book_reversal(access, method, call, m, facts->facts_of(item));
    auto after = cash_book_add(running, signed_amount(m));
    if (!after) return std::unexpected(after.error());
    running = *after;
    CashBookMovementRow row = row_of(std::move(item.movement), describe_by_case(m.reference_case_id, base));
    row.balance_after_minor = running;
    fill_reversal(row, reversed, decision);
    model.movements.push_back(std::move(row));
  }
  model.refund_candidates = std::move(*candidates);
  if (auto done = finish_cash_book_transaction(db, *transaction); !done) return std::unexpected(done.error());
  return model;
}

CashBookResult<std::optional<CashBookMovementViewModel>> build_fiscal_year_cash_book_view_model(
    sql::Connection& db, const AccessContext& access, std::string_view fiscal_year_id) {
  if (auto allowed = check_accounting_permission(access, kPermissionRead); !allowed)
    return std::unexpected(allowed.error());
  const std::string year_id(trim_unicode_white_space(fiscal_year_id));
  if (year_id.empty()) return std::unexpected(AccountingError::CrossTenantReference);
  auto year = load_fiscal_year(db, access.tenant_id, year_id);
  if (!year) return std::unexpected(kCashBookStorageInvalid);
  if (!*year || (*year)->tenant_id != access.tenant_id) return std::unexpected(AccountingError::CrossTenantReference);
  auto stored = load_fiscal_year_accounting_method(db, access.tenant_id, year_id);
  if (!stored) return std::unexpected(kCashBookStorageInvalid);
  if (!*stored || **stored != accounting_method_text(AccountingMethod::CashBook))
    return std::optional<CashBookMovementViewModel>{};
  const AccountingMethodContext method{access.tenant_id, year_id, kAccountingProfileVersion, AccountingMethod::CashBook};
  auto model = build_cash_book_movement_view_model(db, access, method);
  if (!model) return std::unexpected(model.error());
  // This year is only read here: whatever the reversal would decide for the
  // active year, no row is offered, and no expense for a refund.
  const char* const blocked = (*year)->status == "closed" ? kYearClosedText : kYearReadOnlyText;
  for (CashBookMovementRow& row : model->movements) {
    if (row.status == "storniert") continue;
    row.can_reverse = false;
    row.reversal_block_reason = blocked;
  }
  model->refund_candidates.clear();
  return std::optional<CashBookMovementViewModel>{std::move(*model)};
}

#undef CASH_BOOK_DOCUMENT_TEXT

}  // namespace vt
