// The dates of a cash book, on the store with a fixed clock: a movement may
// take any date of its open year, also one before movements recorded
// earlier; the list runs by date (one day's movements in recording order)
// and each row's balance is the cash after it in that order, while the
// recording answers the cash on hand after recording; the overdraft rule
// counts the cash on hand whatever the date; and a reversal is dated today,
// never before its movement and never after the end of the movement's year.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/cash_book.h"
#include "phase6_cash_book/cash_book_recording.h"
#include "phase6_cash_book/cash_book_reversal.h"
#include "phase6_cash_book/cash_book_view.h"
#include "shared/time.h"

namespace vt {
namespace {

using testing::CashBook;

const AccountingMethodContext kMethod{"t1", "fy2025", kAccountingProfileVersion, AccountingMethod::CashBook};
const AccessContext kBooker{"t1", "user-1", {"read", "book"}};

// Today is the given UTC date for the life of the value; the clock moves on
// by a second at each reading, so movements keep their recording order.
class Today {
 public:
  explicit Today(std::chrono::year_month_day day) {
    auto at = std::make_shared<SystemTime>(std::chrono::sys_days{day} + std::chrono::hours{10});
    set_clock_for_tests([at] { return *at += std::chrono::seconds{1}; });
  }
  ~Today() { set_clock_for_tests({}); }
};

std::string must(const CashBookResult<CashBookMovementRecord>& recorded) {
  EXPECT_TRUE(recorded) << (recorded ? "" : cash_book_error_text(recorded.error()));
  return recorded ? recorded->movement_id : "";
}

CashBookResult<CashBookMovementRecord> spend(CashBook& book, std::int64_t amount, const std::string& date,
                                             const std::string& text = "Ausgabe") {
  auto document = create_cash_book_expense_draft(book.db(), kBooker, kMethod, {"s1", std::nullopt, date, text, amount, "a6000"});
  if (!document) return std::unexpected(document.error());
  return finalize_cash_book_expense(book.db(), kBooker, kMethod, *document);
}

CashBookMovementViewModel view(CashBook& book) {
  auto model = build_cash_book_movement_view_model(book.db(), kBooker, kMethod);
  EXPECT_TRUE(model) << (model ? "" : cash_book_error_text(model.error()));
  return model ? std::move(*model) : CashBookMovementViewModel{};
}

// "date amount balance" per row, the amount signed.
std::vector<std::string> listing(const CashBookMovementViewModel& model) {
  std::vector<std::string> rows;
  for (const auto& row : model.movements)
    rows.push_back(row.occurred_on + " " + (row.direction == "in" ? "+" : "-") + std::to_string(row.amount_minor) +
                   " " + std::to_string(row.balance_after_minor));
  return rows;
}

TEST(CashBookMovementDates, AYearStillOpenAfterItsEndIsCorrectedOnItsLastDay) {
  // The treasurer closes 2025 in January 2026 and enters the late receipts.
  const Today today{std::chrono::year{2026} / 1 / 15};
  CashBook book;
  book.opening_balance(100000);
  const std::string march = must(spend(book, 5000, "2025-03-05", "März"));
  auto reversal = reverse_cash_book_movement(book.db(), kBooker, kMethod, march, "Doppelt");
  ASSERT_TRUE(reversal) << cash_book_error_text(reversal.error());
  EXPECT_EQ(reversal->occurred_on, "2025-12-31");
  // After it, every date of the year is still taken.
  auto june = spend(book, 2000, "2025-06-01", "Juni");
  ASSERT_TRUE(june) << cash_book_error_text(june.error());
  // The answer keeps the cash on hand after recording.
  EXPECT_EQ(june->balance_after_minor, 98000);
  EXPECT_EQ(listing(view(book)),
            (std::vector<std::string>{"2025-03-05 -5000 95000", "2025-06-01 -2000 93000", "2025-12-31 +5000 98000"}));
}

TEST(CashBookMovementDates, AnExpenseOfTheLastDayTypedByMistakeLeavesTheYearOpen) {
  const Today today{std::chrono::year{2025} / 6 / 15};
  CashBook book;
  book.opening_balance(100000);
  const std::string mistake = must(spend(book, 3000, "2025-12-31", "Vertippt"));
  auto reversal = reverse_cash_book_movement(book.db(), kBooker, kMethod, mistake, "Datum falsch");
  ASSERT_TRUE(reversal) << cash_book_error_text(reversal.error());
  // Never before the movement it reverses.
  EXPECT_EQ(reversal->occurred_on, "2025-12-31");
  must(spend(book, 3000, "2025-06-10", "Richtig"));
  must(spend(book, 1000, "2025-01-02", "Nachtrag"));
  const CashBookMovementViewModel model = view(book);
  EXPECT_EQ(listing(model), (std::vector<std::string>{"2025-01-02 -1000 99000", "2025-06-10 -3000 96000",
                                                      "2025-12-31 -3000 93000", "2025-12-31 +3000 96000"}));
  EXPECT_EQ(model.balance_minor, 96000);
}

TEST(CashBookMovementDates, AMovementOfAYearOpenedBeforeItBeginsIsReversedOnItsOwnDate) {
  // 2026 opened on 29.12.2025 for the first receipts of January.
  const Today today{std::chrono::year{2025} / 12 / 29};
  CashBook book;
  book.exec("UPDATE local_tenant_fiscal_years SET starts_on = '2026-01-01', ends_on = '2026-12-31'");
  book.opening_balance(10000);
  const std::string january = must(spend(book, 4000, "2026-01-05"));
  const CashBookMovementViewModel model = view(book);
  ASSERT_EQ(model.movements.size(), 1u);
  EXPECT_TRUE(model.movements[0].can_reverse) << model.movements[0].reversal_block_reason.value_or("");
  auto reversal = reverse_cash_book_movement(book.db(), kBooker, kMethod, january, "Falsch");
  ASSERT_TRUE(reversal) << cash_book_error_text(reversal.error());
  EXPECT_EQ(reversal->occurred_on, "2026-01-05");
}

TEST(CashBookMovementDates, EveryPathTakesADateBeforeTheLatestMovement) {
  const Today today{std::chrono::year{2025} / 12 / 29};
  CashBook book;
  book.opening_balance(100000);
  book.invoice("d1", 50000);
  book.private_expense({.document_id = "pe1", .total_minor = 12000});
  // A draft of 05.03 waits while a movement of 10.03 is booked.
  auto waiting = create_cash_book_expense_draft(book.db(), kBooker, kMethod,
                                                {"s1", std::nullopt, "2025-03-05", "Entwurf", 1000, "a6000"});
  ASSERT_TRUE(waiting);
  const std::string early = must(spend(book, 8000, "2025-03-01", "Früh"));
  must(spend(book, 2000, "2025-03-10", "Später"));
  struct Path {
    const char* name;
    CashBookResult<CashBookMovementRecord> recorded;
    std::int64_t cash_after;
  };
  const Path paths[] = {
      {"finalizing the waiting draft", finalize_cash_book_expense(book.db(), kBooker, kMethod, *waiting), 89000},
      {"a new expense", spend(book, 500, "2025-03-04"), 88500},
      // Between its expense (01.03) and a later movement (10.03).
      {"a refund", record_cash_book_refund(book.db(), kBooker, kMethod, early, "2025-03-02", 3000, std::nullopt), 91500},
      {"a supplier payment", record_cash_book_supplier_payment(book.db(), kBooker, kMethod, "oi-d1", "2025-03-03", 1500, std::nullopt), 90000},
      {"a reimbursement", record_cash_book_private_reimbursement(book.db(), kBooker, kMethod, "pe1", "2025-03-06", 1200, std::nullopt), 88800},
  };
  for (const Path& path : paths) {
    SCOPED_TRACE(path.name);
    ASSERT_TRUE(path.recorded) << cash_book_error_text(path.recorded.error());
    EXPECT_EQ(path.recorded->balance_after_minor, path.cash_after);
  }
  // A refund still never precedes its expense.
  auto before_expense = record_cash_book_refund(book.db(), kBooker, kMethod, early, "2025-02-28", 100, std::nullopt);
  ASSERT_FALSE(before_expense);
  EXPECT_EQ(cash_book_error_text(before_expense.error()),
            "Die Rückerstattung vom 28.02.2025 kann nicht vor der Kassenausgabe vom 01.03.2025 erfasst werden.");
  // By date; the balances are the cash after each row in that order.
  const CashBookMovementViewModel model = view(book);
  EXPECT_EQ(listing(model), (std::vector<std::string>{
                                "2025-03-01 -8000 92000", "2025-03-02 +3000 95000", "2025-03-03 -1500 93500",
                                "2025-03-04 -500 93000", "2025-03-05 -1000 92000", "2025-03-06 -1200 90800",
                                "2025-03-10 -2000 88800"}));
  EXPECT_EQ(model.balance_minor, 88800);
}

TEST(CashBookMovementDates, OneDaysMovementsKeepTheirRecordingOrder) {
  const Today today{std::chrono::year{2025} / 12 / 29};
  CashBook book;
  book.opening_balance(10000);
  // Stored out of their recording order's dates, as a store may hold them.
  book.movement({.movement_id = "z-first", .amount_minor = 100, .source_record_id = "d-a",
                 .created_at = "2025-05-01T08:00:00.000Z", .occurred_on = "2025-05-01"});
  book.movement({.movement_id = "a-second", .amount_minor = 200, .source_record_id = "d-a",
                 .created_at = "2025-05-01T09:00:00.000Z", .occurred_on = "2025-05-01"});
  book.movement({.movement_id = "earlier", .amount_minor = 300, .source_record_id = "d-a",
                 .created_at = "2025-05-02T09:00:00.000Z", .occurred_on = "2025-04-30"});
  book.exec("INSERT INTO local_creditor_documents (document_id, tenant_id, fiscal_year_id, supplier_id, invoice_number, "
            "invoice_date, currency, total_minor, document_status, legal_hold, created_by, created_at, updated_by, "
            "updated_at, document_type, description) VALUES ('d-a', 't1', 'fy2025', 's1', 'A-1', '2025-05-01', 'CHF', "
            "600, 'posted', 0, 'user-1', '1', 'user-1', '1', 'direct_expense', 'Büro')");
  const CashBookMovementViewModel model = view(book);
  std::vector<std::string> ids;
  for (const auto& row : model.movements) ids.push_back(row.movement_id + " " + std::to_string(row.balance_after_minor));
  EXPECT_EQ(ids, (std::vector<std::string>{"earlier 9700", "z-first 9600", "a-second 9400"}));
  // A row read alone carries the same balance.
  for (const auto& row : model.movements) {
    auto alone = describe_cash_book_movement_row(book.db(), kBooker, kMethod, row.movement_id);
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->balance_after_minor, row.balance_after_minor) << row.movement_id;
  }
}

TEST(CashBookMovementDates, TheOverdraftRuleCountsTheCashOnHandWhateverTheDate) {
  const Today today{std::chrono::year{2025} / 12 / 29};
  CashBook book;
  book.opening_balance(10000);
  must(spend(book, 8000, "2025-05-01"));
  // On 01.03 the box still held 100.00, but now it holds 20.00.
  auto refused = spend(book, 3000, "2025-03-01");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), CashBookError::negative_balance(2000, 3000, -1000));
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_payments"), 1);
  auto exact = spend(book, 2000, "2025-03-01");
  ASSERT_TRUE(exact) << cash_book_error_text(exact.error());
  EXPECT_EQ(exact->balance_after_minor, 0);
  EXPECT_EQ(listing(view(book)), (std::vector<std::string>{"2025-03-01 -2000 8000", "2025-05-01 -8000 0"}));
}

}  // namespace
}  // namespace vt
