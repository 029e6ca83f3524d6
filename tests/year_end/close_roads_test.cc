// The roads a user takes through a year and the year-end check after each,
// through vantorine-headless on a real encrypted store: a supplier invoice
// reversed, an expense paid directly, a payment refused after its draft, a
// payment, batch payment and refund killed between their commits and the
// program started again, a credit refunded in full and refunded in a row
// until it is used up, a payment of the income/expense method. After each the year can be closed, and the list of
// counted cases holds exactly what the check counts.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "fixtures/book_rows.h"
#include "fixtures/headless_app.h"
#include "fixtures/login_tokens.h"
#include "fixtures/payment_book.h"
#include "shared/crash_point.h"

namespace vt {
namespace {

using testing::Headless;
using testing::PaymentBook;
using Json = nlohmann::ordered_json;

constexpr const char* kRoles = "Die Kontorollen oder Standardkonten sind für diese Aktion nicht gültig.";
constexpr const char* kExceeds = "Die Zuordnung überschreitet den noch verfügbaren Betrag.";

std::string err(const Json& answer) { return answer.contains("err") ? answer["err"].get<std::string>() : answer.dump(); }

Json year() { return {{"request", {{"fiscalYearId", "fy2025"}}}}; }

Json pay(const std::string& item, std::int64_t amount, const std::string& account = "a1020") {
  return {{"request",
           {{"openItemId", item},
            {"paymentDate", "2025-05-10"},
            {"amountMinor", amount},
            {"paymentAccountId", account},
            {"reference", nullptr}}}};
}

Json batch(const Json& allocations) {
  return {{"request",
           {{"paymentDate", "2025-05-10"}, {"paymentAccountId", "a1020"}, {"reference", nullptr},
            {"allocations", allocations}}}};
}

Json refund(const std::string& credit, std::int64_t amount) {
  return {{"request",
           {{"supplierCreditId", credit},
            {"paymentDate", "2025-06-10"},
            {"amountMinor", amount},
            {"paymentAccountId", "a1020"},
            {"reference", nullptr},
            {"realizedOriginDocumentId", nullptr}}}};
}

Json finalize(const std::string& credit, Json allocations) {
  return {{"request", {{"supplierCreditId", credit}, {"allocations", std::move(allocations)}}}};
}

// The payment book made ready for a close: an equity account to take the
// result, no opening booking pending, the year's workpaper reviewed (on the
// first start) and the tenant administrator signed in with every right.
void ready_for_close(PaymentBook& book) {
  testing::rows::insert_account(book.db(), {.id = "a2800", .tenant_id = "t1", .number = "2800",
                                            .name = "Eigenkapital", .kind = "equity", .chart_version_id = "cv1"});
  ASSERT_TRUE(testing::rows::insert_chart_configuration(book.db(), "t1", "fy2025", "cv1"));
  book.exec("UPDATE local_tenant_setup SET opening_route = 'no_opening_balances'");
  testing::sign_in(book.store(), "t1", "admin", {"read", "book", "review", "close"}, "admin-1");
}

void review_workpaper(Headless& app) {
  const Json saved = app.call(
      "save_local_year_end_workpaper",
      {{"request",
        {{"fiscalYearId", "fy2025"},
         {"expectedRevision", 0},
         {"input", {{"step", "workpaper"}, {"reviewed", true}, {"items", Json::array()}}}}}});
  ASSERT_TRUE(saved.contains("ok")) << saved.dump();
}

// The counts of the blocking checks that are not passed, by code.
std::map<std::string, std::int64_t> blocking(const Json& preflight) {
  std::map<std::string, std::int64_t> open;
  for (const auto& check : preflight["checks"])
    if (check["severity"] == "blocking" && check["count"].get<std::int64_t>() != 0)
      open[check["code"].get<std::string>()] = check["count"].get<std::int64_t>();
  return open;
}

// The preflight and its case list agree: as many cases per code as counted.
std::map<std::string, std::int64_t> check_year(Headless& app) {
  const Json preflight = app.call("get_local_year_end_preflight", year());
  EXPECT_TRUE(preflight.contains("ok")) << preflight.dump();
  if (!preflight.contains("ok")) return {{"<error>", 1}};
  const Json cases = app.call("get_local_year_end_preflight_cases", year());
  EXPECT_TRUE(cases.contains("ok") && cases["ok"].is_array()) << cases.dump();
  std::map<std::string, std::int64_t> listed;
  for (const auto& c : cases["ok"]) ++listed[c["code"].get<std::string>()];
  auto open = blocking(preflight["ok"]);
  auto counted = open;
  counted.erase("depreciation_workpaper");
  counted.erase("closing_account_invalid");
  EXPECT_EQ(listed, counted) << cases.dump();
  EXPECT_EQ(preflight["ok"]["canClose"].get<bool>(), open.empty()) << preflight.dump();
  return open;
}

const std::map<std::string, std::int64_t> kClosable{};

TEST(CloseRoads, ARefusedPaymentLeavesNothingAndTheYearCloses) {
  PaymentBook book;
  book.add_invoice({.document_id = "d1", .total_minor = 50000, .number = "R-1"});
  ready_for_close(book);
  book.close();
  {
    Headless app(book.home());
    review_workpaper(app);
    EXPECT_EQ(check_year(app), (std::map<std::string, std::int64_t>{{"open_creditors", 1}}));
    // From a bank account that is not the year's default: the booking is
    // refused after the draft and its allocation were written.
    EXPECT_EQ(err(app.call("record_local_supplier_payment", pay("oi-d1", 3000, "a1021"))), kRoles);
    // More than is open: refused at the allocation.
    EXPECT_EQ(err(app.call("record_local_supplier_payment", pay("oi-d1", 50000, "a1021"))), kRoles);
    const Json paid = app.call("record_local_supplier_payment", pay("oi-d1", 50000));
    ASSERT_TRUE(paid.contains("ok")) << paid.dump();
    EXPECT_EQ(check_year(app), kClosable);
    const Json preview =
        app.call("get_local_year_end_close_preview", {{"request", {{"fiscalYearId", "fy2025"}, {"closingAccountId", "a2800"}}}});
    EXPECT_TRUE(preview.contains("ok")) << preview.dump();
    const Json started =
        app.call("start_local_year_end_close", {{"request", {{"fiscalYearId", "fy2025"}, {"closingAccountId", "a2800"}}}});
    EXPECT_TRUE(started.contains("ok")) << started.dump();
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  EXPECT_EQ(book.text("SELECT group_concat(posting_status || ':' || amount_minor) FROM local_payments"), "posted:50000");
  // What the refusals did stays in the audit trail.
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_creditor_document_audit_events WHERE event_type = "
                       "'creditor.payment_draft_discarded' AND details LIKE '%:Definitive Zahlung konnte nicht "
                       "gebucht werden'"),
            2);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_creditor_document_audit_events WHERE event_type = "
                       "'creditor.payment_allocation_voided'"),
            2);
}

// Under the income/expense method the payment is booked by its record, not
// by a journal entry, and its stored status stays "unallocated": its live
// allocation to the open item allocates it.
TEST(CloseRoads, AnIncomeExpensePaymentIsAllocatedByItsOpenItem) {
  PaymentBook book("income_expense");
  book.income_expense_roles();
  book.add_invoice({.document_id = "d1", .total_minor = 50000, .status = "draft", .number = "R-1", .open_item = false});
  ready_for_close(book);
  book.close();
  Headless app(book.home());
  review_workpaper(app);
  ASSERT_TRUE(app.call("finalize_local_supplier_invoice", {{"request", {{"documentId", "d1"}}}}).contains("ok"));
  const Json items = app.call("get_local_supplier_open_items", {{"request", Json::object()}});
  ASSERT_TRUE(items.contains("ok") && items["ok"]["items"].size() == 1) << items.dump();
  const std::string item = items["ok"]["items"][0]["openItemId"];
  const Json paid = app.call("record_local_supplier_payment", pay(item, 50000));
  ASSERT_TRUE(paid.contains("ok")) << paid.dump();
  EXPECT_EQ(check_year(app), kClosable);
  EXPECT_EQ(app.finish(), 0);
}

// Runs one call in a process that ends at `point`; the call never answers.
void kill_at(PaymentBook& book, const std::string& point, const std::string& cmd, const Json& args) {
  Headless app(book.home(), {"VANTORINE_CRASH_AT=" + point});
  const Json answer = app.call(cmd, args);
  EXPECT_TRUE(answer.is_null()) << point << ": " << answer.dump();
  EXPECT_EQ(app.finish(), kCrashPointExitStatus) << point << app.stderr_text();
}

TEST(CloseRoads, APaymentKilledBetweenItsCommitsLeavesNothingAfterTheNextStart) {
  const struct {
    std::string point;
    std::string command;
    Json args;
  } cases[] = {
      {"supplier-payment-draft", "record_local_supplier_payment", pay("oi-d1", 3000)},
      {"supplier-payment-allocated", "record_local_supplier_payment", pay("oi-d1", 3000)},
      {"batch-payment-draft", "record_local_supplier_batch_payment",
       batch(Json::array({Json::array({"oi-d1", 3000})}))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point);
    PaymentBook book;
    book.add_invoice({.document_id = "d1", .total_minor = 50000, .number = "R-1"});
    ready_for_close(book);
    book.close();
    kill_at(book, c.point, c.command, c.args);
    {
      Headless app(book.home());
      review_workpaper(app);
      const Json paid = app.call("record_local_supplier_payment", pay("oi-d1", 50000));
      ASSERT_TRUE(paid.contains("ok")) << paid.dump();
      EXPECT_EQ(check_year(app), kClosable);
      EXPECT_EQ(app.finish(), 0);
    }
    book.reopen();
    EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_payments WHERE posting_status = 'draft'"), 0);
    EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_creditor_document_audit_events WHERE event_type = "
                         "'creditor.payment_draft_discarded'"),
              1);
  }
}

// A store of an earlier version that kept a taken-back draft with its voided
// allocation: the start removes it once.
TEST(CloseRoads, AnEarlierTakenBackDraftIsRemovedAtTheStart) {
  PaymentBook book;
  book.add_invoice({.document_id = "d1", .total_minor = 50000, .number = "R-1"});
  book.payment({.payment_id = "p-old", .amount_minor = 3000, .external_source_id = std::string("d1")});
  book.allocate("al-old", "p-old", "oi-d1", 3000, true);
  book.payment({.payment_id = "p-bare", .amount_minor = 3000, .external_source_id = std::string("d1")});
  ready_for_close(book);
  book.close();
  {
    Headless app(book.home());
    review_workpaper(app);
    EXPECT_EQ(check_year(app), (std::map<std::string, std::int64_t>{{"open_creditors", 1}}));
    ASSERT_TRUE(app.call("record_local_supplier_payment", pay("oi-d1", 50000)).contains("ok"));
    EXPECT_EQ(check_year(app), kClosable);
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_payments WHERE payment_id IN ('p-old', 'p-bare')"), 0);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_payment_allocations WHERE payment_id = 'p-old'"), 0);
}

// A standalone credit of s1 over `total` on a6000, created by the command.
std::string standalone_credit(Headless& app, std::int64_t total) {
  const Json draft = app.call("create_local_supplier_credit_draft",
                              {{"request", Json::array({nullptr, "s1", "GS-1", "2025-06-01", total, "a6000"})}});
  EXPECT_TRUE(draft.contains("ok")) << draft.dump() << app.stderr_text();
  return draft.contains("ok") ? draft["ok"]["supplierCreditId"].get<std::string>() : "";
}

std::int64_t remaining(Headless& app, const std::string& credit) {
  const Json list = app.call("get_local_supplier_credits", Json::object());
  for (const auto& row : list["ok"])
    if (row["supplierCreditId"] == credit) return row["remainingSupplierCreditMinor"].get<std::int64_t>();
  return -1;
}

TEST(CloseRoads, ACreditRefundedInFullDoesNotBlockTheClose) {
  PaymentBook book;
  book.add_invoice({.document_id = "d1", .total_minor = 50000, .number = "R-1"});
  ready_for_close(book);
  book.close();
  Headless app(book.home());
  review_workpaper(app);
  ASSERT_TRUE(app.call("record_local_supplier_payment", pay("oi-d1", 50000)).contains("ok"));
  const std::string credit = standalone_credit(app, 9000);
  ASSERT_TRUE(app.call("finalize_local_supplier_credit", finalize(credit, Json::array())).contains("ok"));
  EXPECT_EQ(check_year(app), kClosable);
  const Json refunded = app.call("record_local_supplier_refund", refund(credit, 9000));
  ASSERT_TRUE(refunded.contains("ok")) << refunded.dump();
  // Used up: the list no longer offers it.
  EXPECT_EQ(remaining(app, credit), -1);
  EXPECT_EQ(check_year(app), kClosable);
  EXPECT_EQ(app.finish(), 0);
}

TEST(CloseRoads, RefundsOfOneCreditInARowUntilItIsUsedUp) {
  PaymentBook book;
  book.add_invoice({.document_id = "d1", .total_minor = 5000, .number = "R-1"});
  ready_for_close(book);
  book.close();
  Headless app(book.home());
  review_workpaper(app);
  // A credit of 20.00 with 10.00 set against the invoice, which the rest pays.
  const std::string credit = standalone_credit(app, 2000);
  ASSERT_TRUE(
      app.call("finalize_local_supplier_credit", finalize(credit, Json::array({Json::array({"oi-d1", 1000})})))
          .contains("ok"));
  ASSERT_TRUE(app.call("record_local_supplier_payment", pay("oi-d1", 4000)).contains("ok"));
  std::int64_t left = 1000;
  for (const std::int64_t amount : {100, 100, 300, 500}) {
    SCOPED_TRACE(amount);
    EXPECT_EQ(remaining(app, credit), left);
    left -= amount;
    const Json refunded = app.call("record_local_supplier_refund", refund(credit, amount));
    ASSERT_TRUE(refunded.contains("ok")) << refunded.dump();
    EXPECT_EQ(refunded["ok"]["postingStatus"], "posted");
    EXPECT_EQ(check_year(app), kClosable);
  }
  EXPECT_EQ(remaining(app, credit), -1);  // used up: no longer listed
  EXPECT_EQ(err(app.call("record_local_supplier_refund", refund(credit, 1))), kExceeds);
  EXPECT_EQ(check_year(app), kClosable);
  EXPECT_EQ(app.finish(), 0);
  book.reopen();
  EXPECT_EQ(book.text("SELECT group_concat(amount_minor, ',') FROM (SELECT amount_minor FROM local_payments WHERE "
                      "direction = 'supplier_refund' AND posting_status = 'posted' ORDER BY created_at, rowid)"),
            "100,100,300,500");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_payments WHERE posting_status = 'draft'"), 0);
}

TEST(CloseRoads, ARefundKilledBetweenItsCommitsLeavesNothingAfterTheNextStart) {
  for (const char* point : {"supplier-refund-draft", "supplier-refund-allocated"}) {
    SCOPED_TRACE(point);
    PaymentBook book;
    ready_for_close(book);
    book.close();
    std::string credit;
    {
      Headless app(book.home());
      review_workpaper(app);
      credit = standalone_credit(app, 9000);
      ASSERT_TRUE(app.call("finalize_local_supplier_credit", finalize(credit, Json::array())).contains("ok"));
      EXPECT_EQ(app.finish(), 0);
    }
    kill_at(book, point, "record_local_supplier_refund", refund(credit, 9000));
    Headless app(book.home());
    EXPECT_EQ(check_year(app), kClosable);
    EXPECT_EQ(remaining(app, credit), 9000);
    ASSERT_TRUE(app.call("record_local_supplier_refund", refund(credit, 9000)).contains("ok"));
    EXPECT_EQ(check_year(app), kClosable);
    EXPECT_EQ(app.finish(), 0);
  }
}

TEST(CloseRoads, AReversedInvoiceIsSettled) {
  PaymentBook book;
  // The year reaches past today, so that the reversal dated today falls into it.
  book.exec("UPDATE local_tenant_fiscal_years SET ends_on = '2099-12-31'");
  book.add_invoice({.document_id = "d1", .total_minor = 65000, .number = "R-1"});
  ready_for_close(book);
  book.close();
  Headless app(book.home());
  review_workpaper(app);
  EXPECT_EQ(check_year(app), (std::map<std::string, std::int64_t>{{"open_creditors", 1}}));
  const Json cases = app.call("get_local_year_end_preflight_cases", year());
  EXPECT_EQ(cases["ok"].dump(), Json::array({{{"code", "open_creditors"},
                                              {"sourceKind", "creditor_document"},
                                              {"sourceId", "d1"},
                                              {"documentId", "d1"},
                                              {"reference", "R-1"},
                                              {"date", "2025-04-01"},
                                              {"amountMinor", 65000},
                                              {"description", "Offene Lieferantenrechnung"}}})
                                    .dump());
  const Json reversed = app.call("reverse_local_creditor_document",
                                 {{"request", {{"documentId", "d1"}, {"reason", "Falsch erfasst"}}}});
  ASSERT_TRUE(reversed.contains("ok")) << reversed.dump();
  EXPECT_EQ(check_year(app), kClosable);
  const Json detail = app.call("get_local_creditor_document_detail", {{"request", {{"documentId", "d1"}}}});
  ASSERT_TRUE(detail.contains("ok")) << detail.dump();
  EXPECT_EQ(detail["ok"]["documentStatus"], "reversed");
  EXPECT_EQ(detail["ok"]["openMinor"], 0);
  EXPECT_EQ(app.finish(), 0);
}

Json direct_expense() {
  return {{"request",
           {{"input",
             {{"supplier", {{"kind", "existing"}, {"contact_id", "s1"}}},
              {"documentDate", "2025-05-06"},
              {"description", "Druckerpapier"},
              {"reference", nullptr},
              {"note", nullptr},
              {"totalMinor", 2500},
              {"paymentAccountId", "a1020"},
              {"lines", Json::array({{{"accountId", "a6000"}, {"amountMinor", 2500}}})}}},
            {"attachments", Json::array()}}}};
}

TEST(CloseRoads, AnExpensePaidDirectlyIsAllocatedByNature) {
  for (const char* method : {"accrual", "cash", "income_expense"}) {
    SCOPED_TRACE(method);
    PaymentBook book(method);
    if (std::string(method) == "income_expense") book.income_expense_roles();
    ready_for_close(book);
    book.close();
    Headless app(book.home());
    review_workpaper(app);
    const Json booked = app.call("book_local_direct_expense_direct", direct_expense());
    ASSERT_TRUE(booked.contains("ok")) << booked.dump();
    EXPECT_EQ(check_year(app), kClosable);
    EXPECT_EQ(app.finish(), 0);
  }
}

// A book with several causes at once: each counted case is listed once
// under its code, with what the user recognises it by.
TEST(CloseRoads, TheCaseListHoldsEveryCountedCase) {
  PaymentBook book;
  book.add_invoice({.document_id = "d1", .total_minor = 50000, .number = "R-1"});
  book.add_invoice({.document_id = "d2", .total_minor = 20000, .number = "R-2"});
  // A posted payment of d2 whose allocation covers only part of it.
  book.payment({.payment_id = "p1", .amount_minor = 8000, .external_source_id = std::string("d2")});
  book.allocate("al-p1", "p1", "oi-d2", 5000);
  book.journal_payment("p1");
  book.exec("UPDATE local_payments SET posting_status = 'posted', allocation_status = 'partial' WHERE payment_id = 'p1'");
  // A journal draft.
  book.exec("INSERT INTO local_accounting_journal_entries (id, tenant_id, fiscal_year_id, booked_on, description, "
            "status, created_at, document_number) VALUES ('j1', 't1', 'fy2025', '2025-03-01', 'Entwurf', 'draft', "
            "'1', NULL)");
  ready_for_close(book);
  book.exec("UPDATE local_tenant_setup SET opening_route = 'opening_balances_pending'");
  book.close();
  Headless app(book.home());
  review_workpaper(app);
  // A direct expense kept as a draft, whose payment waits with it.
  const Json draft = app.call("create_local_direct_expense_draft", {{"request", direct_expense()["request"]["input"]}});
  ASSERT_TRUE(draft.contains("ok")) << draft.dump();
  const std::string expense = draft["ok"]["documentId"];
  EXPECT_EQ(check_year(app), (std::map<std::string, std::int64_t>{{"journal_drafts", 1},
                                                                   {"payment_drafts", 1},
                                                                   {"open_creditors", 2},
                                                                   {"missing_allocations", 1},
                                                                   {"invalid_opening", 1}}));
  const Json cases = app.call("get_local_year_end_preflight_cases", year());
  ASSERT_TRUE(cases.contains("ok")) << cases.dump();
  std::string shown;
  for (auto c : cases["ok"]) {
    if (c["sourceKind"] == "supplier_payment" && c["code"] == "payment_drafts") {
      EXPECT_EQ(c["documentId"], expense);
      c["sourceId"] = "<payment>";
    }
    std::vector<std::string> keys;
    for (auto it = c.begin(); it != c.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"code", "sourceKind", "sourceId", "documentId", "reference", "date",
                                              "amountMinor", "description"}));
    shown += c["code"].get<std::string>() + ":" + c["sourceKind"].get<std::string>() + ":" +
             c["sourceId"].get<std::string>() + ":" + (c["amountMinor"].is_null() ? "-" : c["amountMinor"].dump()) +
             ":" + c["description"].get<std::string>() + "\n";
  }
  EXPECT_EQ(shown,
            "journal_drafts:journal_entry:j1:-:Journalentwurf\n"
            "payment_drafts:supplier_payment:<payment>:2500:Zahlungsentwurf\n"
            "open_creditors:creditor_document:d1:50000:Offene Lieferantenrechnung\n"
            "open_creditors:creditor_document:d2:15000:Offene Lieferantenrechnung\n"
            "missing_allocations:supplier_payment:p1:8000:Zahlung ohne vollständige Zuordnung\n"
            "invalid_opening:tenant_setup:t1:-:Eröffnungsbuchung fehlt\n");
  // The same rights and year checks as the check itself.
  EXPECT_EQ(err(app.call("get_local_year_end_preflight_cases", {{"request", {{"fiscalYearId", " "}}}})),
            "Die angeforderten Daten gehören nicht zum aktiven Mandanten.");
  EXPECT_EQ(app.finish(), 0);
  book.reopen();
  testing::sign_in(book.store(), "t1", "admin", {"read", "book"}, "admin-1");
  book.close();
  Headless reader(book.home());
  EXPECT_EQ(err(reader.call("get_local_year_end_preflight_cases", year())),
            err(reader.call("get_local_year_end_preflight", year())));
  EXPECT_EQ(reader.finish(), 0);
}

}  // namespace
}  // namespace vt
