// Recording cash movements through vantorine-headless on a cash-book
// tenant: the balance rule for every out-movement, refunds, partial payments
// and reimbursements up to their remainders, the refusals of the rows they
// name, the default receipt texts, the draft and its finalization (twice,
// without opening balance, already posted), and a crash before the commit.
#include <gtest/gtest.h>

#include <limits>


#include "cash_book_calls.h"
#include "fixtures/book_rows.h"
#include "fixtures/cash_book.h"
#include "fixtures/headless_app.h"
#include "phase6_cash_book/cash_book_transaction.h"
#include "shared/crash_point.h"
#include "shared/uuid.h"

namespace vt {
namespace {

using testing::CashBook;
using testing::Headless;
using namespace testing::cash_calls;

constexpr const char* kDraft = "create_local_cash_book_expense_draft";
constexpr const char* kFinalize = "finalize_local_cash_book_expense";
constexpr const char* kRefund = "record_local_cash_book_refund";
constexpr const char* kPay = "record_local_cash_book_supplier_payment";
constexpr const char* kReimburse = "record_local_cash_book_private_reimbursement";

// A cash expense drafted and finalized; the movement answered.
Json spend(Headless& app, std::int64_t amount, Json reference = nullptr) {
  const Json draft_answer = app.call(kDraft, draft(amount, std::move(reference)));
  EXPECT_TRUE(draft_answer.contains("ok")) << draft_answer.dump();
  if (!draft_answer.contains("ok")) return draft_answer;
  return app.call(kFinalize, finalize(draft_answer["ok"]["documentId"]));
}

// "Kasse-" and a fresh UUID in its hyphenated form.
bool is_default_receipt(const Json& text) {
  const std::string value = text.is_string() ? text.get<std::string>() : "";
  return value.rfind("Kasse-", 0) == 0 && is_uuid_v4_hyphenated(value.substr(6));
}

std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// Everything a refused recording could leave behind.
std::string traces(CashBook& book) {
  return book.text("SELECT (SELECT COUNT(*) FROM local_payments) || '/' || (SELECT COUNT(*) FROM "
                   "local_payment_allocations) || '/' || (SELECT COUNT(*) FROM local_reimbursement_payments) || '/' || "
                   "(SELECT COUNT(*) FROM local_reimbursement_allocations) || '/' || (SELECT COUNT(*) FROM "
                   "local_cash_book_method_records) || '/' || (SELECT COUNT(*) FROM "
                   "local_creditor_document_audit_events WHERE event_type != 'cash_book.expense_draft_created')");
}

TEST(CashBookRecording, AnOutMovementMayEmptyTheCashBoxButNotGoBelow) {
  struct Path {
    const char* name;
    std::function<Json(Headless&, std::int64_t)> record;
  };
  const Path paths[] = {
      {"cash expense", [](Headless& app, std::int64_t amount) { return spend(app, amount); }},
      {"supplier payment", [](Headless& app, std::int64_t amount) { return app.call(kPay, pay("oi-d1", amount)); }},
      {"reimbursement",
       [](Headless& app, std::int64_t amount) { return app.call(kReimburse, reimburse("pe1", amount)); }},
  };
  for (const Path& path : paths) {
    SCOPED_TRACE(path.name);
    CashBook book;
    book.opening_balance(5000);
    book.invoice("d1", 10000);
    book.private_expense({.document_id = "pe1", .total_minor = 10000});
    book.sign_in();
    book.close();
    {
      Headless app(book.home());
      EXPECT_EQ(err(path.record(app, 5001)), negative(5001, 5000));
      const Json exact = path.record(app, 5000);
      ASSERT_TRUE(exact.contains("ok")) << exact.dump() << app.stderr_text();
      EXPECT_EQ(keys_of(exact["ok"]),
                (std::vector<std::string>{"movementId", "referenceCaseId", "cashAccountId", "direction", "amountMinor",
                                          "balanceAfterMinor", "occurredOn", "sourceKind", "sourceRecordId",
                                          "paymentId", "receiptReference", "originMovementId", "reversalOfMovementId",
                                          "correctionReason"}));
      EXPECT_EQ(exact["ok"]["balanceAfterMinor"], 0);
      EXPECT_EQ(exact["ok"]["direction"], "out");
      EXPECT_EQ(exact["ok"]["cashAccountId"], "a1000");
      EXPECT_EQ(app.finish(), 0);
    }
    book.reopen();
    // The refusal left nothing: one payment, one movement, one audit row.
    const bool reimbursed = std::string(path.name) == "reimbursement";
    const bool paid = std::string(path.name) == "supplier payment";
    EXPECT_EQ(traces(book), reimbursed ? "0/0/1/1/1/1" : paid ? "1/1/0/0/1/1" : "1/0/0/0/1/1");
  }
}

TEST(CashBookRecording, RefundsPaymentsAndReimbursementsUpToWhatRemains) {
  CashBook book;
  book.opening_balance(100000);
  book.invoice("d1", 50000);
  book.private_expense({.document_id = "pe1", .total_minor = 12000});
  book.sign_in();
  book.close();
  {
    Headless app(book.home());
    const Json expense = spend(app, 8000, "  Q-17  ");
    ASSERT_TRUE(expense.contains("ok")) << expense.dump() << app.stderr_text();
    const std::string expense_id = expense["ok"]["movementId"];
    EXPECT_EQ(expense["ok"]["referenceCaseId"], "CB-01");
    EXPECT_EQ(expense["ok"]["receiptReference"], "Q-17");
    EXPECT_EQ(expense["ok"]["balanceAfterMinor"], 92000);
    EXPECT_EQ(expense["ok"]["occurredOn"], "2025-03-10");

    // 80.00 = 30.00 + 50.00, then one Rappen more is refused.
    const Json first = app.call(kRefund, refund(expense_id, 3000, " R-1 "));
    ASSERT_TRUE(first.contains("ok")) << first.dump();
    EXPECT_EQ(first["ok"]["referenceCaseId"], "CB-02");
    EXPECT_EQ(first["ok"]["direction"], "in");
    EXPECT_EQ(first["ok"]["balanceAfterMinor"], 95000);
    EXPECT_EQ(first["ok"]["originMovementId"], expense_id);
    EXPECT_EQ(first["ok"]["sourceRecordId"], expense["ok"]["sourceRecordId"]);
    EXPECT_EQ(first["ok"]["receiptReference"], "R-1");
    const Json second = app.call(kRefund, refund(expense_id, 5000));
    ASSERT_TRUE(second.contains("ok")) << second.dump();
    EXPECT_EQ(second["ok"]["balanceAfterMinor"], 100000);
    EXPECT_EQ(err(app.call(kRefund, refund(expense_id, 1))), kAmbiguous);
    // A refund is not refunded; a refund of 0 never begins.
    EXPECT_EQ(err(app.call(kRefund, refund(first["ok"]["movementId"], 1))), kAmbiguous);
    EXPECT_EQ(err(app.call(kRefund, refund(expense_id, 0))), kAmbiguous);
    EXPECT_EQ(err(app.call(kRefund, refund("none", 1))), kAmbiguous);

    // 500.00 = 300.00 + 200.00, then 1 Rappen is refused.
    const Json part = app.call(kPay, pay("oi-d1", 30000, " Quittung 4 "));
    ASSERT_TRUE(part.contains("ok")) << part.dump();
    EXPECT_EQ(part["ok"]["referenceCaseId"], "CB-05");
    EXPECT_EQ(part["ok"]["sourceRecordId"], "d1");
    EXPECT_EQ(part["ok"]["receiptReference"], "Quittung 4");
    ASSERT_TRUE(app.call(kPay, pay("oi-d1", 20000)).contains("ok"));
    EXPECT_EQ(err(app.call(kPay, pay("oi-d1", 1))), kAmbiguous);

    // 120.00 = 50.00 + 70.00, then 0.01 is refused.
    const Json fifty = app.call(kReimburse, reimburse("pe1", 5000));
    ASSERT_TRUE(fifty.contains("ok")) << fifty.dump();
    EXPECT_EQ(fifty["ok"]["referenceCaseId"], "CB-07");
    EXPECT_EQ(fifty["ok"]["sourceKind"], "reimbursement");
    EXPECT_EQ(fifty["ok"]["sourceRecordId"], "pe1");
    EXPECT_EQ(fifty["ok"]["balanceAfterMinor"], 45000);
    ASSERT_TRUE(app.call(kReimburse, reimburse("pe1", 7000, "Beleg 9")).contains("ok"));
    EXPECT_EQ(err(app.call(kReimburse, reimburse("pe1", 1))), kAmbiguous);
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  EXPECT_EQ(book.text("SELECT group_concat(x, ' ') FROM (SELECT direction || ':' || amount_minor || ':' || "
                      "posting_status || ':' || allocation_status || ':' || source AS x FROM local_payments ORDER BY "
                      "rowid)"),
            "supplier_payment:8000:posted:unallocated:cash_book supplier_refund:3000:posted:unallocated:cash_book "
            "supplier_refund:5000:posted:unallocated:cash_book supplier_payment:30000:posted:fully_allocated:cash_book "
            "supplier_payment:20000:posted:fully_allocated:cash_book");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_payments p JOIN local_creditor_documents d ON "
                       "d.document_id = p.external_source_id WHERE p.payment_account_id = 'a1000'"),
            5);
  EXPECT_EQ(book.text("SELECT group_concat(x, ' ') FROM (SELECT r.amount_minor || ':' || r.posting_status || ':' || "
                      "r.source || ':' || a.clearing_account_id AS x FROM local_reimbursement_payments r JOIN "
                      "local_reimbursement_allocations a ON a.reimbursement_payment_id = r.reimbursement_payment_id "
                      "ORDER BY r.rowid)"),
            "5000:posted:cash_book:a2100 7000:posted:cash_book:a2100");
  EXPECT_EQ(book.text("SELECT group_concat(x, ' ') FROM (SELECT reference_case_id || ':' || receipt_reference || ':' "
                      "|| balance_after_minor AS x FROM local_cash_book_method_records ORDER BY rowid)"),
            "CB-01:Q-17:92000 CB-02:R-1:95000 CB-02:" +
                book.text("SELECT receipt_reference FROM local_cash_book_method_records WHERE amount_minor = 5000 "
                          "AND reference_case_id = 'CB-02'") +
                ":100000 CB-05:Quittung 4:70000 CB-05:Barzahlung:50000 CB-07:Bar zurückerstattet:45000 "
                "CB-07:Beleg 9:38000");
  EXPECT_EQ(book.text("SELECT document_status FROM local_creditor_documents WHERE document_type = 'direct_expense'"),
            "posted");
  // A refund without a reference gets one of its own.
  const std::string own = book.text(
      "SELECT receipt_reference FROM local_cash_book_method_records WHERE amount_minor = 5000 AND reference_case_id = 'CB-02'");
  EXPECT_EQ(own.rfind("Kassenrückerstattung-", 0), 0u) << own;
  EXPECT_TRUE(is_uuid_v4_hyphenated(own.substr(std::string("Kassenrückerstattung-").size()))) << own;
}

TEST(CashBookRecording, RowsOfTheWrongTypeStatusOrYearAreRefused) {
  CashBook book;
  book.opening_balance(100000);
  testing::rows::insert_fiscal_year(book.db(), {"fy2024", "t1", "2024-01-01", "2024-12-31", "closed"});
  book.add_invoice({.document_id = "draft-inv", .status = "draft"});
  book.add_invoice({.document_id = "reversed-inv", .status = "reversed"});
  book.add_invoice({.document_id = "direct", .document_type = "direct_expense"});
  book.add_invoice({.document_id = "old-inv", .fiscal_year = "fy2024"});
  book.private_expense({.document_id = "pe-draft", .status = "draft"});
  book.private_expense({.document_id = "pe-reversed", .status = "reversed"});
  book.private_expense({.document_id = "pe-no-clearing", .clearing_account = std::nullopt});
  book.private_expense({.document_id = "pe-old", .fiscal_year = "fy2024"});
  book.add_invoice({.document_id = "posted-direct", .document_type = "direct_expense"});
  book.sign_in();
  book.close();
  Headless app(book.home());
  for (const char* item : {"oi-draft-inv", "oi-reversed-inv", "oi-direct", "oi-old-inv", "oi-none"})
    EXPECT_EQ(err(app.call(kPay, pay(item, 100))), kAmbiguous) << item;
  for (const char* document : {"pe-draft", "pe-reversed", "pe-no-clearing", "pe-old", "direct", "none"})
    EXPECT_EQ(err(app.call(kReimburse, reimburse(document, 100))), kAmbiguous) << document;
  // Neither a supplier invoice nor a posted direct expense without its
  // movement is finalized.
  EXPECT_EQ(err(app.call(kFinalize, finalize("draft-inv"))), kAmbiguous);
  EXPECT_EQ(err(app.call(kFinalize, finalize("posted-direct"))), kAmbiguous);
  EXPECT_EQ(err(app.call(kFinalize, finalize("none"))), kAmbiguous);
  // Dates outside the year or not a real day.
  for (const char* date : {"2024-12-31", "2026-01-01", "2025-02-30", "31.01.2025", "2025-3-5"}) {
    EXPECT_EQ(err(app.call(kPay, pay("oi-posted-direct", 100, nullptr, date))), kNoYear) << date;
    EXPECT_EQ(err(app.call(kReimburse, reimburse("pe-draft", 100, nullptr, date))), kNoYear) << date;
    EXPECT_EQ(err(app.call(kDraft, draft(100, nullptr, date))), kNoYear) << date;
  }
  // Amounts not above 0 are refused before anything is read.
  EXPECT_EQ(err(app.call(kPay, pay("oi-none", 0))), kAmbiguous);
  EXPECT_EQ(err(app.call(kReimburse, reimburse("none", -1))), kAmbiguous);
  EXPECT_EQ(app.finish(), 0);
  book.reopen();
  EXPECT_EQ(traces(book), "0/0/0/0/0/0");
}

TEST(CashBookRecording, TheDraftItsDefaultsAndItsFinalization) {
  CashBook book;
  book.exec("INSERT INTO local_contacts (contact_id, tenant_id, display_name, created_by, created_at, updated_by, "
            "updated_at) VALUES ('c1', 't1', 'Kundin AG', 'u', '1', 'u', '1');"
            "INSERT INTO local_contact_roles (tenant_id, contact_id, role_key, created_by, created_at) "
            "VALUES ('t1', 'c1', 'customer', 'u', '1');"
            "UPDATE local_accounting_accounts SET is_active = 0 WHERE id = 'a1021';");
  testing::rows::insert_account(book.db(), {.id = "a6500", .tenant_id = "t1", .number = "6500", .name = "Gruppe",
                                            .kind = "expense", .is_directly_bookable = 0});
  book.sign_in();
  book.close();
  std::string posted_twice, no_opening;
  {
    Headless app(book.home());
    // Refused drafts.
    EXPECT_EQ(err(app.call(kDraft, draft(100, nullptr, "2025-03-10", " \t "))), kAmbiguous);
    EXPECT_EQ(err(app.call(kDraft, draft(0))), kAmbiguous);
    EXPECT_EQ(err(app.call(kDraft, draft(100, nullptr, "2025-03-10", "x", "c1"))), kAmbiguous);
    EXPECT_EQ(err(app.call(kDraft, draft(100, nullptr, "2025-03-10", "x", "none"))), kAmbiguous);
    EXPECT_EQ(err(app.call(kDraft, draft(100, nullptr, "2025-03-10", "x", "s1", "a1021"))), kAmbiguous);
    EXPECT_EQ(err(app.call(kDraft, draft(100, nullptr, "2025-03-10", "x", "s1", "a6500"))), kAmbiguous);

    // A draft on the year's first and last day; blank references get
    // "Kasse-" with a UUID of their own, and the description is trimmed.
    const Json first = app.call(kDraft, draft(1250, "   ", "2025-01-01", "  Kaffee  "));
    ASSERT_TRUE(first.contains("ok")) << first.dump() << app.stderr_text();
    EXPECT_EQ(keys_of(first["ok"]),
              (std::vector<std::string>{"documentId", "tenantId", "supplierId", "invoiceNumber", "totalMinor",
                                        "documentType", "documentStatus", "reviewStatus", "reviewedAt", "reviewedBy",
                                        "reviewComment", "archivedAt", "archivedBy"}));
    EXPECT_EQ(first["ok"]["documentType"], "direct_expense");
    EXPECT_EQ(first["ok"]["documentStatus"], "draft");
    EXPECT_EQ(first["ok"]["totalMinor"], 1250);
    EXPECT_TRUE(is_default_receipt(first["ok"]["invoiceNumber"])) << first.dump();
    const Json last = app.call(kDraft, request({{"supplierId", "s1"},
                                                {"occurredOn", "2025-12-31"},
                                                {"description", "Porto"},
                                                {"amountMinor", 300},
                                                {"categoryAccountId", "a6000"}}));
    ASSERT_TRUE(last.contains("ok")) << last.dump();
    EXPECT_TRUE(is_default_receipt(last["ok"]["invoiceNumber"]));
    EXPECT_NE(last["ok"]["invoiceNumber"], first["ok"]["invoiceNumber"]);
    no_opening = first["ok"]["documentId"];

    // Without an opening balance the finalization refuses and stores nothing.
    EXPECT_EQ(err(app.call(kFinalize, finalize(no_opening))), kNotConfigured);

    // Requests are read strictly.
    const std::string refused = "invalid args `request` for command `create_local_cash_book_expense_draft`: ";
    Json extra = draft(5);
    extra["request"]["note"] = "x";
    EXPECT_EQ(err(app.call(kDraft, extra)).rfind(refused + "unknown field `note`", 0), 0u);
    EXPECT_EQ(err(app.call(kDraft, request(Json::array({"s1", nullptr, "2025-03-10", "x", 5})))).rfind(refused + "invalid length 5", 0), 0u);
    EXPECT_EQ(err(app.call(kFinalize, request(Json::array({"a", "b"})))).rfind("invalid args `request` for command `finalize_local_cash_book_expense`: invalid length 2", 0), 0u);
    EXPECT_EQ(err(app.call(kRefund, request(Json::array({"m", "2025-03-01", 5})))).rfind("invalid args `request` for command `record_local_cash_book_refund`: invalid length 3", 0), 0u);
    EXPECT_EQ(err(app.call(kPay, request({{"openItemId", "x"}, {"paymentDate", "2025-01-01"}}))), "invalid args `request` for command `record_local_cash_book_supplier_payment`: missing field `amountMinor`");
    // In the array form the optional reference is still an element.
    EXPECT_EQ(err(app.call(kReimburse, request(Json::array({"pe", "2025-05-01", 5})))).rfind("invalid args `request` for command `record_local_cash_book_private_reimbursement`: invalid length 3", 0), 0u);
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  EXPECT_EQ(traces(book), "0/0/0/0/0/0");
  EXPECT_EQ(book.text("SELECT document_status || '|' || description || '|' || invoice_date || '|' || "
                      "(SELECT group_concat(line_index || ':' || account_id || ':' || amount_minor) FROM "
                      "local_creditor_document_lines l WHERE l.document_id = d.document_id) || '|' || "
                      "(SELECT details FROM local_creditor_document_audit_events a WHERE a.document_id = d.document_id "
                      "AND a.event_type = 'cash_book.expense_draft_created') FROM local_creditor_documents d WHERE "
                      "document_id = '" + no_opening + "'"),
            "draft|Kaffee|2025-01-01|0:a6000:1250|Kaffee");

  book.opening_balance(5000);
  book.close();
  {
    Headless app(book.home());
    const Json once = app.call(kFinalize, finalize(no_opening));
    ASSERT_TRUE(once.contains("ok")) << once.dump() << app.stderr_text();
    // Finalizing again answers the stored movement and writes nothing.
    EXPECT_EQ(app.call(kFinalize, finalize(no_opening))["ok"], once["ok"]);
    EXPECT_TRUE(is_default_receipt(once["ok"]["receiptReference"]));
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  EXPECT_EQ(traces(book), "1/0/0/0/1/1");
}

TEST(CashBookRecording, ACrashBeforeTheCommitLeavesTheDraftAsItWas) {
  CashBook book;
  book.opening_balance(5000);
  book.sign_in();
  book.close();
  std::string document;
  {
    Headless app(book.home());
    const Json created = app.call(kDraft, draft(1200));
    ASSERT_TRUE(created.contains("ok")) << created.dump();
    document = created["ok"]["documentId"];
    EXPECT_EQ(app.finish(), 0);
  }
  {
    Headless app(book.home(), {std::string("VANTORINE_CRASH_AT=") + kCashBookBeforeCommitCrashPoint});
    EXPECT_TRUE(app.call(kFinalize, finalize(document)).is_null());
    EXPECT_EQ(app.finish(), kCrashPointExitStatus);
  }
  {
    // The next start finds no payment, movement or audit row of it.
    Headless app(book.home());
    EXPECT_EQ(app.call("get_local_cash_book_opening_balance_settings")["ok"]["canEdit"], false);  // book only
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  EXPECT_EQ(traces(book), "0/0/0/0/0/0");
  EXPECT_EQ(book.text("SELECT document_status FROM local_creditor_documents WHERE document_id = '" + document + "'"),
            "draft");
  EXPECT_EQ(book.text("SELECT group_concat(event_type) FROM local_creditor_document_audit_events"),
            "cash_book.expense_draft_created");
}

// An amount the books could not sum is refused where it enters the cash
// book, as an amount of nothing is: the expense draft, a payment, a
// reimbursement and the opening balance.
TEST(CashBookRecording, AmountsBeyondTheBoundAreRefusedWhereTheyEnter) {
  CashBook book;
  book.opening_balance(5000);
  book.invoice("d1", 10000);
  book.private_expense({.document_id = "pe1", .total_minor = 10000});
  book.sign_in({"read", "book", "review"});
  const std::string documents = book.text("SELECT COUNT(*) FROM local_creditor_documents");
  book.close();
  const std::int64_t beyond = 1'000'000'000'000'001;
  {
    Headless app(book.home());
    for (std::int64_t amount : {beyond, std::numeric_limits<std::int64_t>::max()}) {
      SCOPED_TRACE(amount);
      EXPECT_EQ(err(app.call(kDraft, draft(amount))), err(app.call(kDraft, draft(0))));
      EXPECT_EQ(err(app.call(kPay, pay("oi-d1", amount))), err(app.call(kPay, pay("oi-d1", 0))));
      EXPECT_EQ(err(app.call(kReimburse, reimburse("pe1", amount))), err(app.call(kReimburse, reimburse("pe1", 0))));
      EXPECT_EQ(err(app.call("set_local_cash_book_opening_balance", opening(amount))), kAmbiguous);
    }
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  EXPECT_EQ(traces(book), "0/0/0/0/0/0");
  EXPECT_EQ(book.text("SELECT COUNT(*) FROM local_creditor_documents"), documents);
}

}  // namespace
}  // namespace vt
