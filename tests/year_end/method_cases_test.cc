// Each payment, settlement and correction case of a tenant on the cash-book
// or the income/expense method, booked through vantorine-headless: the
// postings it stands for, the snapshot's figures per account against a hand
// computation, the grouped snapshot against the one built account by
// account, the close preview's result (revenue − expense) and the
// successor's opening of the balance accounts after the close. A reversed
// record counts not at all.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "fiscal_years/accounting_method_guards.h"
#include "fixtures/cash_book.h"
#include "fixtures/headless_app.h"
#include "fixtures/payment_book.h"
#include "phase6_cash_book/cash_book_calls.h"
#include "phase6_cash_book/cash_book_error.h"
#include "phase6_cash_book/cash_book_reversal.h"
#include "phase6_income_expense/income_expense_reversal.h"
#include "reporting/method_postings.h"
#include "reporting/reporting_snapshot.h"
#include "year_end/method_book.h"

namespace vt {
namespace {

using testing::Headless;
using testing::PaymentBook;
using Json = nlohmann::ordered_json;
using testing::method_book::account;
using testing::method_book::admin;
using testing::method_book::brief;
using testing::method_book::closing_of;
using testing::method_book::expect_builds_agree;
using testing::method_book::Figures;
using testing::method_book::FixedClock;
using testing::method_book::journal_entry;
using testing::method_book::opening_lines;
using testing::method_book::ready_for_close;
using testing::method_book::request;
using testing::method_book::review_workpaper;
using testing::method_book::year_row;

using Lines = std::vector<std::pair<std::string, std::int64_t>>;

// The document's lines replaced by these (account, amount), in order.
void set_lines(PaymentBook& book, const std::string& document, const Lines& lines) {
  book.exec("DELETE FROM local_creditor_document_lines WHERE document_id = '" + document + "'");
  int index = 0;
  for (const auto& [account_id, amount] : lines) {
    book.exec("INSERT INTO local_creditor_document_lines (creditor_document_line_id, document_id, tenant_id, "
              "line_index, account_id, amount_minor, created_at, updated_at) VALUES ('" +
              document + "-l" + std::to_string(index) + "', '" + document + "', 't1', " + std::to_string(index) +
              ", '" + account_id + "', " + std::to_string(amount) + ", '1', '1')");
    ++index;
  }
}

const Json& ok_of(const Json& answer) {
  static const Json none = Json::object();
  EXPECT_TRUE(answer.contains("ok")) << answer.dump();
  return answer.contains("ok") ? answer["ok"] : none;
}

// ---- the cash book: opening cash 1'000.00 -------------------------------

void cash_pay(Headless& app, const std::string& item, std::int64_t amount, const std::string& date) {
  ok_of(app.call("record_local_cash_book_supplier_payment", testing::cash_calls::pay(item, amount, nullptr, date)));
}
void cash_reimburse(Headless& app, const std::string& document, std::int64_t amount, const std::string& date) {
  ok_of(app.call("record_local_cash_book_private_reimbursement",
                 testing::cash_calls::reimburse(document, amount, nullptr, date)));
}
// The movement of the case and amount reversed in the year.
void reverse_movement(PaymentBook& book, const std::string& case_id, std::int64_t amount) {
  const std::string movement =
      book.text("SELECT movement_id FROM local_cash_book_method_records WHERE reference_case_id = '" + case_id +
                "' AND amount_minor = " + std::to_string(amount));
  ASSERT_FALSE(movement.empty());
  FixedClock clock{std::chrono::sys_days{std::chrono::year{2025} / 6 / 30}};
  const AccountingMethodContext method{"t1", "fy2025", kAccountingProfileVersion, AccountingMethod::CashBook};
  auto reversed = reverse_cash_book_movement(book.db(), admin(), method, movement, "Falsch erfasst");
  ASSERT_TRUE(reversed.has_value()) << cash_book_error_text(reversed.error());
}

// ---- the income/expense method: bank 5'000.00 opened in the journal ------

// The latest record of the case that is not itself a reversal.
std::string record_of(PaymentBook& book, const std::string& case_id) {
  return book.text("SELECT record_id FROM local_income_expense_method_records WHERE reference_case_id = '" + case_id +
                   "' AND reversal_of_record_id IS NULL ORDER BY created_at DESC, record_id LIMIT 1");
}
void reverse_record(PaymentBook& book, const std::string& case_id) {
  const std::string record = record_of(book, case_id);
  ASSERT_FALSE(record.empty()) << case_id;
  FixedClock clock{std::chrono::sys_days{std::chrono::year{2025} / 6 / 30}};
  const AccountingMethodContext method{"t1", "fy2025", kAccountingProfileVersion, AccountingMethod::IncomeExpense};
  auto reversed = reverse_native_income_expense_record(book.db(), admin(), method, {record, "Falsch erfasst"});
  ASSERT_TRUE(reversed.has_value()) << case_id << ": " << accounting_error_name(reversed.error());
}

// Two supplier invoices of s1 taken up (IE-02): d1 1'380.00 on 4000, d2
// 220.00 on 6500; paid together by one batch payment from the bank (IE-04).
void batch_payment(Headless& app) {
  for (const char* doc : {"d1", "d2"})
    ok_of(app.call("finalize_local_supplier_invoice", request({{"documentId", doc}})));
  const Json items = ok_of(app.call("get_local_supplier_open_items", request(Json::object())));
  std::string d1, d2;
  for (const auto& row : items["items"]) (row["totalMinor"] == 138000 ? d1 : d2) = row["openItemId"];
  ASSERT_FALSE(d1.empty() || d2.empty()) << items.dump();
  ok_of(app.call("record_local_supplier_batch_payment",
                 request({{"paymentDate", "2025-05-10"},
                          {"paymentAccountId", "a1020"},
                          {"reference", nullptr},
                          {"allocations", Json::array({Json::array({d1, 138000}), Json::array({d2, 22000})})}})));
}
void batch_invoices(PaymentBook& book) {
  book.add_invoice({.document_id = "d1", .total_minor = 138000, .status = "draft", .number = "R-1", .open_item = false});
  book.add_invoice({.document_id = "d2", .total_minor = 22000, .status = "draft", .number = "R-2", .open_item = false});
  set_lines(book, "d1", {{"a4000", 138000}});
  set_lines(book, "d2", {{"a6500", 22000}});
}

// A private expense of 89.50 on 4000 over the owner's account (IE-07),
// repaid from the bank in 30.00 and 59.50 (IE-08).
void private_expense(Headless& app, bool repay_rest) {
  ok_of(app.call("book_local_private_expense_direct",
                 request({{"input",
                           {{"reference", "Q-1"},
                            {"documentDate", "2025-05-20"},
                            {"totalMinor", 8950},
                            {"clearingAccountId", "a2850"},
                            {"lines", Json::array({{{"accountId", "a4000"}, {"amountMinor", 8950}}})}}},
                          {"attachments", Json::array()}})));
  const Json list = ok_of(app.call("get_local_private_expense_worklist"));
  ASSERT_EQ(list.size(), 1u) << list.dump();
  const std::string document = list[0]["documentId"];
  const auto repay = [&](std::int64_t amount, const std::string& date) {
    ok_of(app.call("record_local_private_expense_reimbursement",
                   request({{"privateExpenseDocumentId", document},
                            {"paymentDate", date},
                            {"amountMinor", amount},
                            {"paymentAccountId", "a1020"},
                            {"reference", nullptr}})));
  };
  repay(3000, "2025-06-02");
  if (repay_rest) repay(5950, "2025-06-20");
}

// A direct expense of 38.90 booked on 4000 (IE-01), moved to 6500 (IE-09).
void reclassified_expense(Headless& app) {
  ok_of(app.call("book_local_direct_expense_direct",
                 request({{"input",
                           {{"supplier", {{"kind", "existing"}, {"contact_id", "s1"}}},
                            {"documentDate", "2025-05-06"},
                            {"description", "Druckerpapier"},
                            {"reference", nullptr},
                            {"note", nullptr},
                            {"totalMinor", 3890},
                            {"paymentAccountId", "a1020"},
                            {"lines", Json::array({{{"accountId", "a4000"}, {"amountMinor", 3890}}})}}},
                          {"attachments", Json::array()}})));
  const Json view = ok_of(app.call("get_local_income_expense_entry_view_model"));
  std::string direct;
  for (const auto& entry : view["entries"])
    if (entry["referenceCaseId"] == "IE-01") direct = entry["recordId"];
  ASSERT_FALSE(direct.empty()) << view.dump();
  const Json reclassified = ok_of(app.call(
      "submit_local_income_expense_entry",
      request({{"referenceCaseId", "IE-09"}, {"originalRecordId", direct}, {"correctCategoryAccountId", "a6500"},
               {"reason", "Falsches Konto"}})));
  EXPECT_EQ(reclassified["expenseEffectMinor"], 0);
}

struct Case {
  std::string name;
  bool cash_book = false;
  std::function<void(PaymentBook&)> documents = [](PaymentBook&) {};
  std::function<void(Headless&)> record;
  std::function<void(PaymentBook&)> reverse = [](PaymentBook&) {};
  std::function<void(Headless&)> settle;  // after the reversal
  bool closes = true;
  // The method postings of the year in their order, as "account:debit:credit"
  // (the cash book's opening balance left out).
  std::vector<std::string> postings;
  Figures year_end;  // closing balance by account number
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<Case> cases() {
  std::vector<Case> out;
  // A supplier invoice of 300.01 over three lines, paid in cash in 100.00,
  // 100.00 and 100.01: each payment is spread over what its lines still
  // have open, so that the three add up to the lines.
  out.push_back({.name = "CB-05 three payments of an invoice of three lines",
                 .cash_book = true,
                 .documents =
                     [](PaymentBook& book) {
                       book.add_invoice({.document_id = "d1", .total_minor = 30001});
                       set_lines(book, "d1", {{"a4000", 10000}, {"a4100", 10000}, {"a6000", 10001}});
                     },
                 .record =
                     [](Headless& app) {
                       cash_pay(app, "oi-d1", 10000, "2025-05-02");
                       cash_pay(app, "oi-d1", 10000, "2025-05-03");
                       cash_pay(app, "oi-d1", 10001, "2025-05-04");
                     },
                 .postings = {"a1000:0:10000,a4000:3333:0,a4100:3333:0,a6000:3334:0",
                              "a1000:0:10000,a4000:3334:0,a4100:3333:0,a6000:3333:0",
                              "a1000:0:10001,a4000:3333:0,a4100:3334:0,a6000:3334:0"},
                 .year_end = {{"1000", 69999}, {"2800", -100000}, {"4000", 10000}, {"4100", 10000}, {"6000", 10001}}});
  // Two partial payments of 500.00 over 200.00 and 300.00: 123.47 (493.88
  // and 740.82, the unit left going to the larger remainder), then the rest.
  out.push_back({.name = "CB-05 an invoice paid in two parts",
                 .cash_book = true,
                 .documents =
                     [](PaymentBook& book) {
                       book.add_invoice({.document_id = "d1", .total_minor = 50000});
                       set_lines(book, "d1", {{"a4000", 20000}, {"a6000", 30000}});
                     },
                 .record =
                     [](Headless& app) {
                       cash_pay(app, "oi-d1", 12347, "2025-05-02");
                       cash_pay(app, "oi-d1", 37653, "2025-05-03");
                     },
                 .postings = {"a1000:0:12347,a4000:4939:0,a6000:7408:0",
                              "a1000:0:37653,a4000:15061:0,a6000:22592:0"},
                 .year_end = {{"1000", 50000}, {"2800", -100000}, {"4000", 20000}, {"6000", 30000}}});
  // The first of two payments reversed and paid again: the second is spread
  // as if it had been the first, the new one takes what is left.
  out.push_back({.name = "CB-05 a reversed payment",
                 .cash_book = true,
                 .documents =
                     [](PaymentBook& book) {
                       book.add_invoice({.document_id = "d1", .total_minor = 50000});
                       set_lines(book, "d1", {{"a4000", 20000}, {"a6000", 30000}});
                     },
                 .record =
                     [](Headless& app) {
                       cash_pay(app, "oi-d1", 12347, "2025-05-02");
                       cash_pay(app, "oi-d1", 37653, "2025-05-03");
                     },
                 .reverse = [](PaymentBook& book) { reverse_movement(book, "CB-05", 12347); },
                 .settle = [](Headless& app) { cash_pay(app, "oi-d1", 12347, "2025-07-01"); },
                 .postings = {"a1000:0:37653,a4000:15061:0,a6000:22592:0",
                              "a1000:0:12347,a4000:4939:0,a6000:7408:0"},
                 .year_end = {{"1000", 50000}, {"2800", -100000}, {"4000", 20000}, {"6000", 30000}}});
  // A private expense of 120.01 over two lines, reimbursed in cash at once.
  out.push_back({.name = "CB-07 a reimbursement in full",
                 .cash_book = true,
                 .documents =
                     [](PaymentBook& book) {
                       static_cast<testing::CashBook&>(book).private_expense({.document_id = "pe1", .total_minor = 12001});
                       set_lines(book, "pe1", {{"a4000", 6000}, {"a6000", 6001}});
                     },
                 .record = [](Headless& app) { cash_reimburse(app, "pe1", 12001, "2025-05-03"); },
                 .postings = {"a1000:0:12001,a4000:6000:0,a6000:6001:0"},
                 .year_end = {{"1000", 87999}, {"2100", 0}, {"2800", -100000}, {"4000", 6000}, {"6000", 6001}}});
  // 100.00 over 33.33, 33.33 and 33.34, reimbursed in two halves: the tie
  // of the first goes to the earlier line, the second takes what is left.
  out.push_back({.name = "CB-07 two partial reimbursements",
                 .cash_book = true,
                 .documents =
                     [](PaymentBook& book) {
                       static_cast<testing::CashBook&>(book).private_expense({.document_id = "pe1", .total_minor = 10000});
                       set_lines(book, "pe1", {{"a4000", 3333}, {"a4100", 3333}, {"a6000", 3334}});
                     },
                 .record =
                     [](Headless& app) {
                       cash_reimburse(app, "pe1", 5000, "2025-05-03");
                       cash_reimburse(app, "pe1", 5000, "2025-05-04");
                     },
                 .postings = {"a1000:0:5000,a4000:1667:0,a4100:1666:0,a6000:1667:0",
                              "a1000:0:5000,a4000:1666:0,a4100:1667:0,a6000:1667:0"},
                 .year_end = {{"1000", 90000}, {"2800", -100000}, {"4000", 3333}, {"4100", 3333}, {"6000", 3334}}});
  // A reimbursement reversed (the only one of its expense: another one of
  // the same expense would hold it), beside one of another expense.
  out.push_back({.name = "CB-07 a reversed reimbursement",
                 .cash_book = true,
                 .documents =
                     [](PaymentBook& book) {
                       auto& cash = static_cast<testing::CashBook&>(book);
                       cash.private_expense({.document_id = "pe1", .total_minor = 12000});
                       cash.private_expense({.document_id = "pe2", .total_minor = 3000});
                       set_lines(book, "pe2", {{"a4100", 3000}});
                     },
                 .record =
                     [](Headless& app) {
                       cash_reimburse(app, "pe1", 5000, "2025-05-03");
                       cash_reimburse(app, "pe2", 2000, "2025-05-04");
                     },
                 .reverse = [](PaymentBook& book) { reverse_movement(book, "CB-07", 5000); },
                 .postings = {"a1000:0:2000,a4100:2000:0"},
                 .year_end = {{"1000", 98000}, {"2100", 0}, {"2800", -100000}, {"4100", 2000}, {"6000", 0}}});

  out.push_back({.name = "IE-04 a batch payment",
                 .documents = batch_invoices,
                 .record = batch_payment,
                 .postings = {"a4000:138000:0,a6500:22000:0,a1020:0:160000"},
                 .year_end = {{"1020", 340000}, {"2800", -500000}, {"4000", 138000}, {"6500", 22000}}});
  out.push_back({.name = "IE-04 a reversed batch payment",
                 .documents = batch_invoices,
                 .record = batch_payment,
                 .reverse = [](PaymentBook& book) { reverse_record(book, "IE-04"); },
                 .postings = {},
                 .year_end = {{"1020", 500000}, {"2800", -500000}, {"4000", 0}, {"6500", 0}}});
  out.push_back({.name = "IE-08 a private expense repaid in two parts",
                 .record = [](Headless& app) { private_expense(app, true); },
                 .postings = {"a4000:8950:0,a2850:0:8950", "a1020:0:3000,a2850:3000:0", "a1020:0:5950,a2850:5950:0"},
                 .year_end = {{"1020", 491050}, {"2800", -500000}, {"2850", 0}, {"4000", 8950}}});
  out.push_back({.name = "IE-08 a reversed repayment",
                 .record = [](Headless& app) { private_expense(app, false); },
                 .reverse = [](PaymentBook& book) { reverse_record(book, "IE-08"); },
                 .postings = {"a4000:8950:0,a2850:0:8950"},
                 .year_end = {{"1020", 500000}, {"2800", -500000}, {"2850", -8950}, {"4000", 8950}}});
  out.push_back({.name = "IE-09 a reclassified expense",
                 .record = reclassified_expense,
                 .postings = {"a4000:3890:0,a1020:0:3890", "a4000:0:3890,a6500:3890:0"},
                 .year_end = {{"1020", 496110}, {"2800", -500000}, {"4000", 0}, {"6500", 3890}}});
  out.push_back({.name = "IE-09 a reversed reclassification",
                 .record = reclassified_expense,
                 .reverse = [](PaymentBook& book) { reverse_record(book, "IE-09"); },
                 .postings = {"a4000:3890:0,a1020:0:3890"},
                 .year_end = {{"1020", 496110}, {"2800", -500000}, {"4000", 3890}, {"6500", 0}}});
  // The reclassified expense itself reversed: its reclassification goes
  // with it.
  out.push_back({.name = "IE-09 a reclassified expense reversed",
                 .record = reclassified_expense,
                 .reverse = [](PaymentBook& book) { reverse_record(book, "IE-01"); },
                 .postings = {},
                 .year_end = {{"1020", 500000}, {"2800", -500000}, {"4000", 0}, {"6500", 0}}});
  // A refund of 10.00 on the reclassified expense is a refund of its new
  // category.
  out.push_back({.name = "IE-09 a reclassified expense partly refunded",
                 .record =
                     [](Headless& app) {
                       reclassified_expense(app);
                       const Json list = ok_of(app.call("get_local_direct_expense_worklist"));
                       ASSERT_EQ(list.size(), 1u) << list.dump();
                       const std::string direct = list[0]["documentId"];
                       const Json credit = ok_of(app.call(
                           "create_local_supplier_credit_draft",
                           request(Json::array({nullptr, "s1", "GS-1", "2025-05-10", 1000, "a4000"}))));
                       const std::string credit_id = credit.value("supplierCreditId", "");
                       ok_of(app.call("finalize_local_supplier_credit",
                                      request({{"supplierCreditId", credit_id}, {"allocations", Json::array()}})));
                       ok_of(app.call("record_local_supplier_refund",
                                      request({{"supplierCreditId", credit_id},
                                               {"paymentDate", "2025-05-20"},
                                               {"amountMinor", 1000},
                                               {"paymentAccountId", "a1020"},
                                               {"reference", nullptr},
                                               {"realizedOriginDocumentId", direct}})));
                     },
                 .postings = {"a4000:3890:0,a1020:0:3890", "a4000:0:3890,a6500:3890:0", "a6500:0:1000,a1020:1000:0"},
                 .year_end = {{"1020", 497110}, {"2800", -500000}, {"4000", 0}, {"6500", 2890}}});
  return out;
}

std::unique_ptr<PaymentBook> book_of(const Case& c) {
  std::unique_ptr<PaymentBook> book;
  if (c.cash_book) {
    auto cash = std::make_unique<testing::CashBook>();
    account(*cash, "a4000", "4000", "Material", "expense");
    account(*cash, "a4100", "4100", "Spesen", "expense");
    ready_for_close(*cash);
    cash->opening_balance(100000);
    book = std::move(cash);
  } else {
    book = std::make_unique<PaymentBook>("income_expense");
    book->income_expense_roles();
    account(*book, "a4000", "4000", "Materialaufwand", "expense", true);
    account(*book, "a6500", "6500", "Büroaufwand", "expense", true);
    ready_for_close(*book);
    journal_entry(*book, "open-2025", "fy2025", "2025-01-01", "ERÖFFNUNG-2025",
                  {{"a1020", 500000, 0}, {"a2800", 0, 500000}});
  }
  return book;
}

void run_case(const Case& c) {
  {
    auto owned = book_of(c);
    PaymentBook& book = *owned;
    c.documents(book);
    book.close();
    {
      Headless app(book.home());
      review_workpaper(app);
      c.record(app);
      EXPECT_EQ(app.finish(), 0);
    }
    book.reopen();
    c.reverse(book);
    if (::testing::Test::HasFatalFailure()) return;
    if (c.settle) {
      book.close();
      {
        Headless app(book.home());
        c.settle(app);
        EXPECT_EQ(app.finish(), 0);
      }
      book.reopen();
    }

    expect_builds_agree(book, "fy2025", "2025-01-01", "2025-12-31");
    expect_builds_agree(book, "fy2025", "2025-05-03", "2025-09-30");
    std::vector<std::string> numbers;
    for (const auto& [number, balance] : c.year_end) numbers.push_back(number);
    auto snapshot =
        reporting::build_reporting_snapshot(book.db(), "t1", year_row(book, "fy2025"), "2025-01-01", "2025-12-31");
    ASSERT_TRUE(snapshot.has_value()) << snapshot.error().text;
    EXPECT_EQ(closing_of(snapshot->accounts, numbers), c.year_end);
    std::vector<std::string> postings;
    for (const auto& entry : snapshot->journal_entries) {
      if (!reporting::is_method_posting(entry) || entry.id.starts_with("cash-book-opening:")) continue;
      Json lines = Json::array();
      for (const auto& line : entry.lines)
        lines.push_back({{"accountId", line.account_id}, {"debitMinor", line.debit_minor}, {"creditMinor", line.credit_minor}});
      postings.push_back(brief(lines));
    }
    EXPECT_EQ(postings, c.postings);
    // The year's result by hand: revenue − expense of the figures above.
    std::int64_t result = 0;
    for (const auto& row : snapshot->accounts) {
      if (row.kind == "revenue") result -= row.closing_balance_minor;
      if (row.kind == "expense") result -= row.closing_balance_minor;
    }
    std::int64_t expenses = 0;
    for (const auto& [number, balance] : c.year_end)
      if (number[0] >= '3') expenses += balance;
    EXPECT_EQ(result, -expenses);
    if (!c.closes) return;
    book.close();

    std::string close_run;
    {
      Headless app(book.home());
      const Json close = request({{"fiscalYearId", "fy2025"}, {"closingAccountId", "a2800"}});
      const Json preview = ok_of(app.call("get_local_year_end_close_preview", close));
      EXPECT_EQ(preview.value("resultMinor", INT64_MIN), result);
      const Json started = ok_of(app.call("start_local_year_end_close", close));
      close_run = started.value("closeRunId", "");
      EXPECT_EQ(app.finish(), 0);
    }
    book.reopen();
    ASSERT_FALSE(close_run.empty());
    // The successor opens every balance account at its closing balance, the
    // year's result added to the equity account.
    Figures opening;
    for (const auto& [number, balance] : c.year_end) {
      const std::int64_t carried = number == "2800" ? balance - result : balance;
      if (number[0] < '3' && carried != 0) opening[number] = carried;
    }
    EXPECT_EQ(opening_lines(book, "ERÖFFNUNG-2026-v1"), opening);
    if (c.cash_book) {
      const std::string successor = book.text(
          "SELECT successor_fiscal_year_id FROM local_year_end_close_runs WHERE close_run_id = '" + close_run + "'");
      EXPECT_EQ(book.text("SELECT group_concat(cash_account_id || ':' || opening_balance_minor) FROM "
                          "local_cash_book_opening_balances WHERE fiscal_year_id = '" + successor + "'"),
                "a1000:" + std::to_string(c.year_end.at("1000")));
    }
  }
}

class MethodCases : public ::testing::TestWithParam<Case> {};

TEST_P(MethodCases, IsCountedAsItsPostingAndClosedIntoTheSuccessor) { run_case(GetParam()); }

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (char ch : info.param.name)
    if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
  return name;
}

INSTANTIATE_TEST_SUITE_P(EachCase, MethodCases, ::testing::ValuesIn(cases()), case_name);

}  // namespace
}  // namespace vt
