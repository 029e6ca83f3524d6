// The rules that keep a cash book sound, through vantorine-headless: a
// movement dated before the latest one is booked and listed by its date,
// each row with the cash after it in the listing's order, a cash expense
// cannot land on the cash account or a revenue account, a refund stays
// within what remains of its expense and may not precede it, and an expense whose refund
// stands is reversed after that refund, which the expense's own booker may
// reverse with the book right alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cash_book_calls.h"
#include "fixtures/book_rows.h"
#include "fixtures/cash_book.h"
#include "fixtures/headless_app.h"

namespace vt {
namespace {

using testing::CashBook;
using testing::Headless;
using namespace testing::cash_calls;

constexpr const char* kDraft = "create_local_cash_book_expense_draft";
constexpr const char* kFinalize = "finalize_local_cash_book_expense";
constexpr const char* kRefund = "record_local_cash_book_refund";
constexpr const char* kPay = "record_local_cash_book_supplier_payment";
constexpr const char* kReverse = "reverse_local_cash_book_movement";
constexpr const char* kView = "get_local_cash_book_movement_view_model";

constexpr const char* kCategory =
    "Eine Kassenausgabe kann weder auf das Kassenkonto noch auf ein Ertragskonto gebucht werden. Bitte wählen Sie "
    "ein Aufwandskonto oder ein anderes passendes Konto als Kategorie.";

// The year reaches past today: reversals are dated on today's UTC date.
void reach_today(CashBook& book) { book.exec("UPDATE local_tenant_fiscal_years SET ends_on = '2099-12-31'"); }

std::string created(const Json& answer) {
  EXPECT_TRUE(answer.contains("ok")) << answer.dump();
  return answer.value("ok", Json::object()).value("documentId", "");
}

std::string recorded(const Json& answer) {
  EXPECT_TRUE(answer.contains("ok")) << answer.dump();
  return answer.value("ok", Json::object()).value("movementId", "");
}

std::string spend(Headless& app, std::int64_t amount, const std::string& date) {
  return recorded(app.call(kFinalize, finalize(created(app.call(kDraft, draft(amount, nullptr, date))))));
}

TEST(CashBookOrder, ABackDatedMovementIsListedByItsDateWithTheCashAfterIt) {
  CashBook book;
  book.opening_balance(100000);
  book.invoice("d1", 50000);
  book.sign_in();
  book.close();
  Headless app(book.home());
  spend(app, 5000, "2025-04-01");
  // Saved before the later movement; finalized after it.
  const std::string waiting = created(app.call(kDraft, draft(1000, "W-1", "2025-04-10")));
  spend(app, 2000, "2025-05-15");
  const Json finalized = app.call(kFinalize, finalize(waiting));
  ASSERT_TRUE(finalized.contains("ok")) << finalized.dump();
  // The answer keeps the cash on hand after recording.
  EXPECT_EQ(finalized["ok"]["balanceAfterMinor"], 100000 - 5000 - 2000 - 1000);
  const Json paid = app.call(kPay, pay("oi-d1", 700, nullptr, "2025-04-02"));
  ASSERT_TRUE(paid.contains("ok")) << paid.dump();
  EXPECT_EQ(paid["ok"]["balanceAfterMinor"], 100000 - 5000 - 2000 - 1000 - 700);
  const Json model = app.call(kView)["ok"];
  std::vector<std::string> rows;
  for (const Json& row : model["movements"])
    rows.push_back(row["occurredOn"].get<std::string>() + " " + std::to_string(row["balanceAfterMinor"].get<std::int64_t>()));
  EXPECT_EQ(rows, (std::vector<std::string>{"2025-04-01 95000", "2025-04-02 94300", "2025-04-10 93300",
                                            "2025-05-15 91300"}));
  EXPECT_EQ(model["balanceMinor"], 91300);
  EXPECT_EQ(app.finish(), 0);
}

TEST(CashBookOrder, ACashExpenseLandsOnNeitherTheCashAccountNorARevenueAccount) {
  CashBook book;
  book.opening_balance(10000);
  testing::rows::insert_account(book.db(), {.id = "a3000", .tenant_id = "t1", .number = "3000", .name = "Ertrag",
                                            .kind = "revenue", .is_standard = 1, .chart_version_id = "cv1"});
  // A second account carrying the cash role, beside the year's default.
  testing::rows::insert_account(book.db(), {.id = "a1001", .tenant_id = "t1", .number = "1001", .name = "Nebenkasse",
                                            .kind = "asset", .is_standard = 1, .chart_version_id = "cv1"});
  testing::rows::insert_role_assignment(book.db(),
                                        {"r-cash-2", "t1", "fy2025", "cv1", "a1001", "cash", "template", "system"});
  book.sign_in();
  book.close();
  {
    Headless app(book.home());
    for (const char* category : {"a1000", "a1001", "a3000"}) {
      SCOPED_TRACE(category);
      EXPECT_EQ(err(app.call(kDraft, draft(4280, nullptr, "2025-03-10", "Kaffee", "s1", category))), kCategory);
    }
    // An unknown account is still the old refusal.
    EXPECT_EQ(err(app.call(kDraft, draft(4280, nullptr, "2025-03-10", "Kaffee", "s1", "nope"))), kAmbiguous);
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_creditor_documents"), 0);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_creditor_document_audit_events"), 0);
  // A draft saved on the cash account before the rule held is not booked.
  book.exec("INSERT INTO local_creditor_documents (document_id, tenant_id, fiscal_year_id, supplier_id, invoice_number, "
            "invoice_date, currency, total_minor, document_status, legal_hold, created_by, created_at, updated_by, "
            "updated_at, document_type, description) VALUES ('old', 't1', 'fy2025', 's1', 'K-1', '2025-03-10', 'CHF', "
            "500, 'draft', 0, 'user-1', '1', 'user-1', '1', 'direct_expense', 'Alt')");
  book.exec("INSERT INTO local_creditor_document_lines (creditor_document_line_id, document_id, tenant_id, "
            "line_index, account_id, amount_minor, created_at, updated_at) VALUES ('old-l', 'old', 't1', 0, 'a1000', "
            "500, '1', '1')");
  book.close();
  {
    Headless app(book.home());
    EXPECT_EQ(err(app.call(kFinalize, finalize("old"))), kCategory);
    EXPECT_FALSE(recorded(app.call(kFinalize, finalize(created(app.call(kDraft, draft(4280))))))
                     .empty());
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_payments"), 1);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_cash_book_method_records"), 1);
  EXPECT_EQ(book.text("SELECT document_status FROM local_creditor_documents WHERE document_id = 'old'"), "draft");
}

TEST(CashBookOrder, ARefundStaysWithinWhatRemainsAndMayNotPrecedeItsExpense) {
  CashBook book;
  book.opening_balance(125000);
  book.sign_in();
  book.close();
  std::string expense;
  {
    Headless app(book.home());
    expense = spend(app, 4280, "2025-03-10");
    const struct {
      std::int64_t amount;
      const char* date;
      std::string text;
    } refused[] = {
        {5000, "2025-03-20", kAmbiguous},
        {1000, "2025-03-01", "Die Rückerstattung vom 01.03.2025 kann nicht vor der Kassenausgabe vom 10.03.2025 erfasst werden."},
    };
    for (const auto& c : refused) {
      SCOPED_TRACE(c.text);
      EXPECT_EQ(err(app.call(kRefund, refund(expense, c.amount, nullptr, c.date))), c.text);
    }
    EXPECT_FALSE(recorded(app.call(kRefund, refund(expense, 1000, nullptr, "2025-03-20"))).empty());
    EXPECT_EQ(err(app.call(kRefund, refund(expense, 3281, nullptr, "2025-03-21"))), kAmbiguous);
    EXPECT_FALSE(recorded(app.call(kRefund, refund(expense, 3280, nullptr, "2025-03-21"))).empty());
    EXPECT_EQ(err(app.call(kRefund, refund(expense, 1, nullptr, "2025-03-22"))), kAmbiguous);
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_cash_book_method_records"), 3);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_payments"), 3);
}

TEST(CashBookOrder, AnExpenseWhoseRefundStandsIsReversedAfterIt) {
  CashBook book;
  reach_today(book);
  book.opening_balance(125000);
  // The expense's own booker, with the book right alone.
  book.sign_in({"read", "book"});
  book.close();
  const std::string refund_first =
      "Zu dieser Kassenausgabe ist eine Bar-Rückerstattung vom 20.03.2025 über CHF 10.00 erfasst. Bitte stornieren Sie "
      "zuerst die Rückerstattung und danach die Kassenausgabe.";
  {
    Headless app(book.home());
    const std::string expense = spend(app, 4280, "2025-03-10");
    const std::string back = recorded(app.call(kRefund, refund(expense, 1000, nullptr, "2025-03-20")));
    EXPECT_EQ(err(app.call(kReverse, reverse(expense, "Falsch erfasst"))), refund_first);
    // The view says the same on the expense's row and offers the refund's.
    Json model = app.call(kView)["ok"];
    ASSERT_EQ(model["movements"].size(), 2u);
    EXPECT_EQ(model["movements"][0]["canReverse"], false);
    EXPECT_EQ(model["movements"][0]["reversalBlockReason"], refund_first);
    EXPECT_EQ(model["movements"][1]["canReverse"], true);
    EXPECT_EQ(model["balanceMinor"], 125000 - 4280 + 1000);

    EXPECT_FALSE(recorded(app.call(kReverse, reverse(back, "Rückerstattung falsch"))).empty());
    // The reversed refund still counts against what the expense may get back.
    EXPECT_EQ(err(app.call(kRefund, refund(expense, 3281, nullptr, "2025-03-21"))), kAmbiguous);
    model = app.call(kView)["ok"];
    EXPECT_EQ(model["movements"][0]["canReverse"], true) << model.dump();
    EXPECT_FALSE(recorded(app.call(kReverse, reverse(expense, "Falsch erfasst"))).empty());
    // Nothing left booked: the box holds its opening again.
    EXPECT_EQ(app.call(kView)["ok"]["balanceMinor"], 125000);
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_cash_book_method_records WHERE reference_case_id = 'CB-09'"), 2);
}

TEST(CashBookOrder, AYearBeingClosedOrClosedStaysReadable) {
  CashBook book;
  book.opening_balance(125000);
  book.sign_in();
  book.close();
  std::string expense;
  {
    Headless app(book.home());
    expense = spend(app, 4280, "2025-03-10");
    EXPECT_FALSE(recorded(app.call(kRefund, refund(expense, 1000, nullptr, "2025-03-20"))).empty());
    EXPECT_EQ(app.finish(), 0);
  }
  for (const char* status : {"closing", "closed"}) {
    SCOPED_TRACE(status);
    book.reopen();
    book.set_year_status(status);
    book.close();
    Headless app(book.home());
    const Json answer = app.call(kView);
    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    const Json& model = answer["ok"];
    EXPECT_EQ(model["balanceMinor"], 125000 - 4280 + 1000);
    ASSERT_EQ(model["movements"].size(), 2u);
    for (const Json& row : model["movements"]) {
      EXPECT_EQ(row["canReverse"], false);
      EXPECT_EQ(row["reversalBlockReason"], "Das aktive Geschäftsjahr ist geschlossen.");
    }
    // Read only: nothing offered for a refund, and every recording refused.
    EXPECT_TRUE(model["refundCandidates"].empty());
    EXPECT_EQ(err(app.call(kRefund, refund(expense, 100, nullptr, "2025-03-21"))), kNoYear);
    EXPECT_EQ(app.finish(), 0);
  }
  // Another method's closed year is not read as a cash book.
  book.reopen();
  book.exec("UPDATE local_accounting_profiles SET accounting_method = 'accrual'");
  book.close();
  Headless app(book.home());
  EXPECT_EQ(err(app.call(kView)), kNoYear);
  EXPECT_EQ(app.finish(), 0);
}

}  // namespace
}  // namespace vt
