// The view reads the rows' facts for all rows at once; each row must be the
// one the per-row reading gives (describe_cash_book_movement_row), for every
// case, block reason and kind of user, and before and after the year's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "fixtures/cash_book.h"
#include "phase6_cash_book/cash_book_lookups.h"
#include "phase6_cash_book/cash_book_recording.h"
#include "phase6_cash_book/cash_book_reversal.h"
#include "phase6_cash_book/cash_book_view.h"
#include "shared/encode.h"
#include "shared/time.h"

namespace vt {
namespace {

using testing::CashBook;

const AccountingMethodContext kMethod{"t1", "fy2025", kAccountingProfileVersion, AccountingMethod::CashBook};
const AccessContext kBooker{"t1", "user-1", {"read", "book"}};
const AccessContext kReviewer{"t1", "user-2", {"read", "book", "review"}};
const AccessContext kReader{"t1", "user-3", {"read"}};

std::string must(const CashBookResult<CashBookMovementRecord>& recorded) {
  EXPECT_TRUE(recorded) << (recorded ? "" : cash_book_error_text(recorded.error()));
  return recorded ? recorded->movement_id : "";
}

std::string spend(CashBook& book, const AccessContext& access, std::int64_t amount,
                  const std::string& date = "2025-03-10") {
  auto document = create_cash_book_expense_draft(book.db(), access, kMethod,
                                                 {"s1", std::nullopt, date, "Ausgabe", amount, "a6000"});
  EXPECT_TRUE(document);
  return must(finalize_cash_book_expense(book.db(), access, kMethod, document.value_or("")));
}

// The expenses a refund can still take money back from, with what remains.
struct Refundable {
  std::string movement_id;
  std::int64_t remaining_minor = 0;
  std::string date = "2025-03-10";
};

// A book with every case and most refusals of the reversal decision; its
// refundable expenses are answered.
std::vector<Refundable> fill(CashBook& book) {
  book.opening_balance(20000);
  book.invoice("d1", 50000);
  book.invoice("d2", 50000);
  book.invoice("d3", 50000);
  book.private_expense({.document_id = "pe1", .total_minor = 12000});
  book.private_expense({.document_id = "pe2", .total_minor = 12000});
  book.credit("c1", 1000);
  // Mostly recorded in date order; the reversal, dated today, is listed
  // last, and the WBS receipt recorded last is listed by its earlier date.
  const std::string own = spend(book, kBooker, 1000);
  const std::string foreign = spend(book, kReviewer, 1500);
  const std::string refunded = spend(book, kBooker, 4000);
  must(record_cash_book_refund(book.db(), kBooker, kMethod, refunded, "2025-03-11", 3000, std::nullopt));
  const std::string reversed = spend(book, kBooker, 700, "2025-03-11");
  must(record_cash_book_supplier_payment(book.db(), kBooker, kMethod, "oi-d1", "2025-05-02", 2000, std::nullopt));
  must(record_cash_book_supplier_payment(book.db(), kBooker, kMethod, "oi-d2", "2025-05-02", 2000, "Q"));
  must(record_cash_book_supplier_payment(book.db(), kBooker, kMethod, "oi-d3", "2025-05-02", 1000, std::nullopt));
  must(record_cash_book_private_reimbursement(book.db(), kBooker, kMethod, "pe1", "2025-05-03", 1200, std::nullopt));
  must(record_cash_book_private_reimbursement(book.db(), kBooker, kMethod, "pe2", "2025-05-03", 800, std::nullopt));
  must(record_cash_book_private_reimbursement(book.db(), kBooker, kMethod, "pe2", "2025-05-04", 900, std::nullopt));
  // A live credit on d2's item; a second live allocation on the d3 payment;
  // a big refund that the cash cannot give back later.
  book.credit_allocation("ca1", "c1", "oi-d2", 500);
  book.exec("INSERT INTO local_payment_allocations (payment_allocation_id, tenant_id, payment_id, open_item_id, "
            "amount_minor, created_by, created_at) SELECT 'extra', 't1', payment_id, open_item_id, 1, 'x', 'x' FROM "
            "local_payment_allocations a JOIN local_supplier_open_items i USING (open_item_id) WHERE i.document_id = 'd3'");
  const std::string big = spend(book, kBooker, 5000, "2025-05-05");
  must(record_cash_book_refund(book.db(), kBooker, kMethod, big, "2025-05-06", 5000, std::nullopt));
  const std::string untouched = spend(book, kBooker, 4000, "2025-05-06");
  must(reverse_cash_book_movement(book.db(), kBooker, kMethod, reversed, "Fehler"));
  book.exec("UPDATE local_creditor_documents SET review_status = 'in_review' WHERE document_id = (SELECT "
            "source_record_id FROM local_cash_book_method_records WHERE movement_id = '" + own + "')");
  (void)foreign;
  book.movement({.movement_id = "wbs", .case_id = "WBS-CB-01", .direction = "in", .amount_minor = 1,
                 .source_kind = "wbs_sales_payment", .source_record_id = "none", .payment_id = "p",
                 .created_at = "2030-01-01T00:00:00.000Z"});
  // The reversed expense and the one refunded in full take nothing more.
  return {{own, 1000}, {foreign, 1500}, {refunded, 1000}, {untouched, 4000, "2025-05-06"}};
}

std::string rows_one_by_one(sql::Connection& db, const AccessContext& access) {
  std::vector<std::string> ids;
  auto st = db.prepare("SELECT movement_id FROM local_cash_book_method_records ORDER BY occurred_on, created_at, movement_id");
  EXPECT_TRUE(st);
  while (st && *st->step()) ids.push_back(st->text(0));
  std::vector<CashBookMovementRow> rows;
  for (const std::string& id : ids) {
    auto row = describe_cash_book_movement_row(db, access, kMethod, id);
    EXPECT_TRUE(row) << id;
    if (row) rows.push_back(std::move(*row));
  }
  return decode::Encoder<std::vector<CashBookMovementRow>>::write(rows).dump();
}

std::string rows_of_view(sql::Connection& db, const AccessContext& access) {
  auto model = build_cash_book_movement_view_model(db, access, kMethod);
  EXPECT_TRUE(model) << (model ? "" : cash_book_error_text(model.error()));
  return model ? decode::Encoder<std::vector<CashBookMovementRow>>::write(model->movements).dump() : "";
}

// The candidates as the view must list them: by date, then by movement id,
// each with the expense's text.
std::string expected_candidates(std::vector<Refundable> refundable) {
  std::sort(refundable.begin(), refundable.end(), [](const Refundable& a, const Refundable& b) {
    return a.date != b.date ? a.date < b.date : a.movement_id < b.movement_id;
  });
  std::vector<CashBookRefundCandidate> out;
  for (const auto& r : refundable) out.push_back({r.movement_id, r.date + " · Ausgabe", r.remaining_minor});
  return decode::Encoder<std::vector<CashBookRefundCandidate>>::write(out).dump();
}

TEST(CashBookViewRows, EveryRowIsTheOneThePerRowReadingGives) {
  CashBook book;
  book.exec("UPDATE local_tenant_fiscal_years SET ends_on = '2099-12-31'");
  const auto refundable = fill(book);
  std::set<std::string> reasons;
  for (const AccessContext& access : {kBooker, kReviewer, kReader}) {
    const std::string one_by_one = rows_one_by_one(book.db(), access);
    EXPECT_EQ(rows_of_view(book.db(), access), one_by_one) << access.user_id;
    auto model = build_cash_book_movement_view_model(book.db(), access, kMethod);
    ASSERT_TRUE(model);
    for (const auto& row : model->movements) reasons.insert(row.reversal_block_reason.value_or("(reversible)"));
  }
  // The book shows every block reason but the closed year's and the date's.
  EXPECT_EQ(reasons, (std::set<std::string>{
                         "(reversible)",
                         "Die Gegenbewegung würde einen negativen Kassenbestand erzeugen.",
                         "Die Kassenbewegung hat Folgeabhängigkeiten und kann nicht sicher storniert werden.",
                         "Die Kassenbewegung kann nicht erneut storniert werden.",
                         "Die Kassenbewegung wurde bereits storniert.",
                         "Diese Kassenbewegung ist aktuell nicht stornierbar.",
                         "Zum Stornieren dieser Kassenbewegung ist ein Review-Recht erforderlich.",
                         "Zum Stornieren ist eine Buchungsberechtigung erforderlich.",
                         // The expenses whose refunds stand wait for them.
                         "Zu dieser Kassenausgabe ist eine Bar-Rückerstattung vom 11.03.2025 über CHF 30.00 erfasst. "
                         "Bitte stornieren Sie zuerst die Rückerstattung und danach die Kassenausgabe.",
                         "Zu dieser Kassenausgabe ist eine Bar-Rückerstattung vom 06.05.2025 über CHF 50.00 erfasst. "
                         "Bitte stornieren Sie zuerst die Rückerstattung und danach die Kassenausgabe.",
                     }));

  auto model = build_cash_book_movement_view_model(book.db(), kReviewer, kMethod);
  ASSERT_TRUE(model);
  EXPECT_EQ(decode::Encoder<std::vector<CashBookRefundCandidate>>::write(model->refund_candidates).dump(),
            expected_candidates(refundable));

  // After the year's end (its movements are reversed on its last day, so no
  // row lacks a year), and in a closing year.
  const std::string before_end = rows_of_view(book.db(), kReviewer);
  book.exec("UPDATE local_tenant_fiscal_years SET ends_on = '2025-12-31'");
  EXPECT_EQ(rows_of_view(book.db(), kReviewer), rows_one_by_one(book.db(), kReviewer));
  EXPECT_EQ(rows_of_view(book.db(), kReviewer), before_end);
  EXPECT_EQ(rows_of_view(book.db(), kReviewer).find("kein passendes aktives Geschäftsjahr"), std::string::npos);
  book.set_year_status("closing");
  const AccountingMethodContext method = kMethod;
  auto closed = build_cash_book_movement_view_model(book.db(), kReviewer, method);
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->movements[1].reversal_block_reason, "Das aktive Geschäftsjahr ist geschlossen.");
  EXPECT_EQ(rows_of_view(book.db(), kReviewer), rows_one_by_one(book.db(), kReviewer));
}

}  // namespace
}  // namespace vt
