// A tenant on the income/expense method through vantorine-headless: the
// creditor, payment and expense commands record their method cases and the
// reversal commands take them back, as on the other methods.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/headless_app.h"
#include "fixtures/payment_book.h"
#include "shared/crash_point.h"

namespace vt {
namespace {

using testing::Headless;
using testing::PaymentBook;
using Json = nlohmann::ordered_json;

constexpr const char* kNotReversible = "Dieser Beleg kann nicht storniert werden.";
constexpr const char* kReview = "Für diese Aktion fehlt die Prüfberechtigung.";
constexpr const char* kFallback = "Die Kreditorenaktion konnte nicht ausgeführt werden.";

std::string err(const Json& answer) { return answer.contains("err") ? answer["err"].get<std::string>() : answer.dump(); }
Json request(Json value) { return {{"request", std::move(value)}}; }
Json action(const std::string& document_id) { return request({{"documentId", document_id}}); }
Json reverse_document(const std::string& document_id, const std::string& reason = "Falsch erfasst") {
  return request({{"documentId", document_id}, {"reason", reason}});
}
Json reverse_payment(const std::string& payment_id, const std::string& reason = "Irrtum") {
  return request({{"paymentId", payment_id}, {"reason", reason}});
}
Json pay(const std::string& item, std::int64_t amount, const std::string& account = "a1020") {
  return request({{"openItemId", item},
                  {"paymentDate", "2025-05-10"},
                  {"amountMinor", amount},
                  {"paymentAccountId", account},
                  {"reference", nullptr}});
}
Json lines(std::int64_t amount) { return Json::array({{{"accountId", "a6000"}, {"amountMinor", amount}}}); }

// A book on the method with the roles its cases ask for; reversals are
// dated today, so the year reaches past it.
struct MethodBook {
  PaymentBook book{"income_expense"};
  MethodBook() {
    book.income_expense_roles();
    book.exec("UPDATE local_tenant_fiscal_years SET ends_on = '2099-12-31'");
  }
  // A supplier invoice draft of s1 without open item, on a6000.
  void invoice(const std::string& doc, std::int64_t total) {
    book.add_invoice({.document_id = doc, .total_minor = total, .status = "draft", .open_item = false});
  }
  std::string open_item(const std::string& doc) {
    return book.text("SELECT open_item_id FROM local_supplier_open_items WHERE document_id = '" + doc + "'");
  }
  std::string status(const std::string& doc) {
    return book.text("SELECT document_status FROM local_creditor_documents WHERE document_id = '" + doc + "'");
  }
  int records(const std::string& case_id) {
    return book.count("SELECT COUNT(*) FROM local_income_expense_method_records WHERE reference_case_id = '" +
                      case_id + "' AND reversal_of_record_id IS NULL");
  }
  void session(const std::vector<std::string>& permissions) {
    book.reopen();
    book.sign_in(permissions);
    book.close();
  }
};

const std::string kAdministrative = R"({"referenceCaseId":"IE-02","outcome":"administrative","journalEntryId":null})";

TEST(IncomeExpenseRoads, SupplierInvoicesAreFinalizedOnceWithTheirOpenItem) {
  MethodBook m;
  m.invoice("d1", 100000);
  m.invoice("d2", 50000);
  // d2 is coded on two lines: the method takes one expense account only.
  m.book.exec("UPDATE local_creditor_document_lines SET amount_minor = 30000 WHERE document_id = 'd2'");
  m.book.exec(
      "INSERT INTO local_creditor_document_lines (creditor_document_line_id, document_id, tenant_id, line_index, "
      "account_id, amount_minor, created_at, updated_at) VALUES ('line-d2-b', 'd2', 't1', 1, 'a6000', 20000, '1', '1')");
  m.book.sign_in();
  m.book.close();
  {
    Headless app(m.book.home());
    const Json first = app.call("finalize_local_supplier_invoice", action("d1"));
    ASSERT_TRUE(first.contains("ok")) << first.dump() << app.stderr_text();
    EXPECT_EQ(first["ok"].dump(), kAdministrative);
    const Json again = app.call("finalize_local_supplier_invoice", action("d1"));
    EXPECT_EQ(again["ok"].dump(), first["ok"].dump());
    EXPECT_EQ(err(app.call("finalize_local_supplier_invoice", action("d2"))), kFallback);

    Json direct = request({{"input",
                            {{"supplier", {{"kind", "existing"}, {"contact_id", "s1"}}},
                             {"invoiceNumber", "R-300"},
                             {"invoiceDate", "2025-03-01"},
                             {"dueDate", "2025-03-31"},
                             {"totalMinor", 10000},
                             {"lines", lines(10000)}}},
                           {"plannedPaymentDate", nullptr},
                           {"attachments", Json::array()}});
    const Json booked = app.call("book_local_supplier_invoice_direct", direct);
    ASSERT_TRUE(booked.contains("ok")) << booked.dump();
    EXPECT_EQ(booked["ok"].dump(), kAdministrative);
    // A direct booking the method refuses leaves no draft and no open item.
    direct["request"]["input"]["invoiceNumber"] = "R-301";
    direct["request"]["input"]["lines"] = Json::array(
        {{{"accountId", "a6000"}, {"amountMinor", 6000}}, {{"accountId", "a6000"}, {"amountMinor", 4000}}});
    EXPECT_EQ(err(app.call("book_local_supplier_invoice_direct", direct)), kFallback);
    EXPECT_EQ(app.finish(), 0);
  }
  m.book.reopen();
  EXPECT_EQ(m.records("IE-02"), 2);
  EXPECT_EQ(m.status("d1"), "draft");
  EXPECT_EQ(m.book.count("SELECT COUNT(*) FROM local_supplier_open_items"), 2);
  EXPECT_EQ(m.book.count("SELECT COUNT(*) FROM local_supplier_open_items WHERE document_id = 'd2'"), 0);
  EXPECT_EQ(m.book.count("SELECT COUNT(*) FROM local_creditor_documents WHERE invoice_number = 'R-301'"), 0);
  // The item's two creditor rows: opened once for d1, opened and withdrawn for d2.
  EXPECT_EQ(m.book.text("SELECT group_concat(event_type, '|') FROM (SELECT event_type FROM "
                        "local_creditor_document_audit_events WHERE document_id IN ('d1', 'd2') AND event_type LIKE "
                        "'creditor.income_expense_invoice%' ORDER BY document_id, rowid)"),
            "creditor.income_expense_invoice_opened|creditor.income_expense_invoice_opened|"
            "creditor.income_expense_invoice_open_item_withdrawn");
  EXPECT_EQ(m.book.text("SELECT original_amount_minor || ':' || supplier_contact_id || ':' || invoice_date FROM "
                        "local_supplier_open_items WHERE document_id = 'd1'"),
            "100000:s1:" + m.book.text("SELECT invoice_date FROM local_creditor_documents WHERE document_id = 'd1'"));
}

TEST(IncomeExpenseRoads, AFinalizeStoppedAfterItsOpenItemIsRecordedByTheNextOne) {
  MethodBook m;
  m.invoice("d1", 100000);
  m.book.sign_in();
  m.book.close();
  {
    Headless app(m.book.home(), {"VANTORINE_CRASH_AT=income-expense-invoice-opened"});
    EXPECT_TRUE(app.call("finalize_local_supplier_invoice", action("d1")).is_null());
    EXPECT_EQ(app.finish(), kCrashPointExitStatus) << app.stderr_text();
  }
  m.book.reopen();
  EXPECT_EQ(m.book.count("SELECT COUNT(*) FROM local_supplier_open_items"), 1);
  EXPECT_EQ(m.records("IE-02"), 0);
  m.book.close();
  {
    Headless app(m.book.home());
    const Json done = app.call("finalize_local_supplier_invoice", action("d1"));
    EXPECT_EQ(done.contains("ok") ? done["ok"].dump() : done.dump(), kAdministrative);
    EXPECT_EQ(app.finish(), 0);
  }
  m.book.reopen();
  EXPECT_EQ(m.records("IE-02"), 1);
  EXPECT_EQ(m.book.count("SELECT COUNT(*) FROM local_supplier_open_items"), 1);
}

TEST(IncomeExpenseRoads, PaymentsSingleAndBatchAndTheirReversals) {
  MethodBook m;
  m.invoice("d1", 100000);
  m.invoice("d2", 20000);
  m.invoice("d3", 30000);
  m.book.sign_in();
  m.book.close();
  {
    Headless app(m.book.home());
    for (const char* d : {"d1", "d2", "d3"})
      ASSERT_TRUE(app.call("finalize_local_supplier_invoice", action(d)).contains("ok")) << d;
    EXPECT_EQ(app.finish(), 0);
  }
  m.book.reopen();
  const std::string i1 = m.open_item("d1"), i2 = m.open_item("d2"), i3 = m.open_item("d3");
  m.book.close();
  std::string partial, rest, batch;
  {
    Headless app(m.book.home());
    const Json first = app.call("record_local_supplier_payment", pay(i1, 60000));
    ASSERT_TRUE(first.contains("ok")) << first.dump() << app.stderr_text();
    EXPECT_EQ(first["ok"]["postingStatus"], "posted");
    partial = first["ok"]["paymentId"];
    const Json second = app.call("record_local_supplier_payment", pay(i1, 40000));
    ASSERT_TRUE(second.contains("ok")) << second.dump();
    rest = second["ok"]["paymentId"];
    EXPECT_EQ(err(app.call("record_local_supplier_payment", pay(i1, 1))),
              "Die Zuordnung überschreitet den noch verfügbaren Betrag.");
    // Not from the year's default bank: refused, its allocation voided.
    EXPECT_NE(err(app.call("record_local_supplier_payment", pay(i2, 5000, "a1021"))), "");
    const Json paid = app.call("record_local_supplier_batch_payment",
                               request({{"paymentDate", "2025-05-10"},
                                        {"paymentAccountId", "a1020"},
                                        {"reference", nullptr},
                                        {"allocations", Json::array({Json::array({i2, 20000}),
                                                                     Json::array({i3, 30000})})}}));
    ASSERT_TRUE(paid.contains("ok")) << paid.dump();
    batch = paid["ok"]["paymentId"];
    // The batch spreads over two invoices: its creator needs review.
    EXPECT_EQ(err(app.call("reverse_local_supplier_payment", reverse_payment(batch))), kReview);
    EXPECT_EQ(err(app.call("reverse_local_creditor_document", reverse_document("d1"))), kNotReversible);
    EXPECT_EQ(app.finish(), 0);
  }
  m.book.reopen();
  EXPECT_EQ(m.records("IE-03"), 2);
  EXPECT_EQ(m.records("IE-04"), 1);
  // The refused payment from the second account left nothing: its draft
  // went with its voided allocation.
  EXPECT_EQ(m.book.count("SELECT COUNT(*) FROM local_payments WHERE payment_account_id = 'a1021'"), 0);
  EXPECT_EQ(m.book.count("SELECT COUNT(*) FROM local_payment_allocations AS a LEFT JOIN local_payments AS p ON "
                         "p.payment_id = a.payment_id WHERE p.payment_id IS NULL"),
            0);
  EXPECT_EQ(m.status("d2") + m.status("d3"), "postedposted");
  m.session({"read", "book", "review"});
  {
    Headless app(m.book.home());
    ASSERT_TRUE(app.call("reverse_local_supplier_payment", reverse_payment(batch)).contains("ok"));
    EXPECT_EQ(err(app.call("reverse_local_supplier_payment", reverse_payment(batch))), kNotReversible);
    // Each invoice of the batch is payable alone again.
    const Json alone = app.call("record_local_supplier_payment", pay(i2, 20000));
    ASSERT_TRUE(alone.contains("ok")) << alone.dump();
    ASSERT_TRUE(app.call("reverse_local_supplier_payment", reverse_payment(rest)).contains("ok"));
    EXPECT_EQ(err(app.call("reverse_local_creditor_document", reverse_document("d1"))), kNotReversible);
    ASSERT_TRUE(app.call("reverse_local_supplier_payment", reverse_payment(partial)).contains("ok"));
    const Json detail = app.call("get_local_creditor_document_detail", action("d1"));
    EXPECT_EQ(detail["ok"]["canReverse"], true) << detail.dump();
    ASSERT_TRUE(app.call("reverse_local_creditor_document", reverse_document("d1")).contains("ok"));
    EXPECT_EQ(err(app.call("reverse_local_creditor_document", reverse_document("d1"))), kNotReversible);
    ASSERT_TRUE(app.call("reverse_local_creditor_document", reverse_document("d3")).contains("ok"));
    EXPECT_EQ(app.finish(), 0);
  }
  m.book.reopen();
  EXPECT_EQ(m.status("d1"), "reversed");
  EXPECT_EQ(m.status("d2"), "draft");  // paid alone (IE-03): the invoice stays a draft with its open item
  EXPECT_EQ(m.status("d3"), "reversed");
  EXPECT_EQ(m.book.count("SELECT COUNT(*) FROM local_creditor_document_audit_events WHERE event_type = "
                         "'creditor.income_expense_batch_invoice_reopened'"),
            2);
  EXPECT_EQ(m.book.text("SELECT posting_status || '/' || allocation_status FROM local_payments WHERE payment_id = '" +
                        batch + "'"),
            "reversed/unallocated");
}

std::string credit_draft(Headless& app, const Json& open_item, const Json& supplier, std::int64_t amount,
                         const std::string& number) {
  const Json draft = app.call("create_local_supplier_credit_draft",
                              request({{"openItemId", open_item},
                                       {"supplierId", supplier},
                                       {"creditNumber", number},
                                       {"creditDate", "2025-06-01"},
                                       {"amountMinor", amount},
                                       {"codingAccountId", supplier.is_null() ? Json(nullptr) : Json("a6000")}}));
  EXPECT_TRUE(draft.contains("ok")) << draft.dump() << app.stderr_text();
  return draft.contains("ok") ? draft["ok"]["supplierCreditId"].get<std::string>() : "";
}

Json finalize_credit(const std::string& credit, Json allocations) {
  return request({{"supplierCreditId", credit}, {"allocations", std::move(allocations)}});
}

Json refund(const std::string& credit, std::int64_t amount, const Json& origin) {
  return request({{"supplierCreditId", credit},
                  {"paymentDate", "2025-06-10"},
                  {"amountMinor", amount},
                  {"paymentAccountId", "a1020"},
                  {"reference", nullptr},
                  {"realizedOriginDocumentId", origin}});
}

TEST(IncomeExpenseRoads, CreditsRefundsAndTheOrderOfTheirReversals) {
  MethodBook m;
  m.invoice("d1", 100000);
  m.book.sign_in({"read", "book", "review"});
  m.book.close();
  {
    Headless app(m.book.home());
    ASSERT_TRUE(app.call("finalize_local_supplier_invoice", action("d1")).contains("ok"));
    EXPECT_EQ(app.finish(), 0);
  }
  m.book.reopen();
  const std::string i1 = m.open_item("d1");
  m.book.close();
  {
    Headless app(m.book.home());
    const std::string against = credit_draft(app, i1, nullptr, 10000, "GS-1");
    const Json credited = app.call("finalize_local_supplier_credit",
                                   finalize_credit(against, Json::array({{{"targetId", i1}, {"amountMinor", 10000}}})));
    ASSERT_TRUE(credited.contains("ok")) << credited.dump() << app.stderr_text();
    EXPECT_EQ(credited["ok"].dump(), R"({"referenceCaseId":"IE-05","outcome":"administrative","journalEntryId":null})");

    const std::string standalone = credit_draft(app, nullptr, "s1", 5000, "GS-2");
    const Json alone = app.call("finalize_local_supplier_credit", finalize_credit(standalone, Json::array()));
    ASSERT_TRUE(alone.contains("ok")) << alone.dump();
    EXPECT_EQ(alone["ok"]["referenceCaseId"], "IE-05");

    // A direct expense paid at once (IE-01), on which the standalone credit
    // is refunded (IE-06).
    const Json expense = app.call(
        "book_local_direct_expense_direct",
        request({{"input",
                  {{"supplier", {{"kind", "existing"}, {"contact_id", "s1"}}},
                   {"documentDate", "2025-05-06"},
                   {"description", "Druckerpapier"},
                   {"reference", nullptr},
                   {"note", nullptr},
                   {"totalMinor", 2500},
                   {"paymentAccountId", "a1020"},
                   {"lines", lines(2500)}}},
                 {"attachments", Json::array()}}));
    ASSERT_TRUE(expense.contains("ok")) << expense.dump() << app.stderr_text();
    EXPECT_EQ(expense["ok"].dump(), R"({"referenceCaseId":"IE-01","outcome":"method_record","journalEntryId":null})");
    std::string dx;
    const Json targets = app.call("get_local_creditor_reversal_targets");
    for (const auto& target : targets["ok"])
      if (target["documentType"] == "direct_expense") dx = target["documentId"];
    ASSERT_FALSE(dx.empty()) << targets.dump();
    // More than the realized expense is refused; its allocation is voided.
    EXPECT_NE(err(app.call("record_local_supplier_refund", refund(standalone, 3000, dx))).find(" "), std::string::npos);
    const Json refunded = app.call("record_local_supplier_refund", refund(standalone, 2000, dx));
    ASSERT_TRUE(refunded.contains("ok")) << refunded.dump();
    const std::string refund_id = refunded["ok"]["paymentId"];

    EXPECT_EQ(err(app.call("reverse_local_creditor_document", reverse_document(dx))), kNotReversible);
    EXPECT_EQ(app.finish(), 0);

    m.book.reopen();
    EXPECT_EQ(m.records("IE-05"), 2);
    EXPECT_EQ(m.records("IE-06"), 1);
    EXPECT_EQ(m.book.count("SELECT COUNT(*) FROM local_credit_refund_allocations WHERE voided_at IS NULL"), 1);
    const std::string standalone_document = m.book.text(
        "SELECT document_id FROM local_supplier_credits WHERE supplier_credit_id = '" + standalone + "'");
    const std::string against_document = m.book.text(
        "SELECT document_id FROM local_supplier_credits WHERE supplier_credit_id = '" + against + "'");
    m.book.close();

    Headless again(m.book.home());
    EXPECT_EQ(err(again.call("reverse_local_creditor_document", reverse_document(standalone_document))),
              kNotReversible);
    ASSERT_TRUE(again.call("reverse_local_supplier_payment", reverse_payment(refund_id)).contains("ok"));
    ASSERT_TRUE(again.call("reverse_local_creditor_document", reverse_document(standalone_document)).contains("ok"));
    ASSERT_TRUE(again.call("reverse_local_creditor_document", reverse_document(dx)).contains("ok"));
    ASSERT_TRUE(again.call("reverse_local_creditor_document", reverse_document(against_document)).contains("ok"));
    EXPECT_EQ(again.finish(), 0);
  }
  m.book.reopen();
  EXPECT_EQ(m.book.count("SELECT COUNT(*) FROM local_credit_allocations WHERE voided_at IS NULL"), 0);
  EXPECT_EQ(m.book.count("SELECT COUNT(*) FROM local_creditor_documents WHERE document_status = 'reversed'"), 3);
  EXPECT_EQ(m.book.count("SELECT COUNT(*) FROM local_income_expense_method_records WHERE record_kind = 'reversal'"), 4);
}

TEST(IncomeExpenseRoads, PrivateExpensesAndTheirReimbursements) {
  MethodBook m;
  m.book.sign_in();
  m.book.close();
  std::string single, batch;
  std::vector<std::string> expenses;
  {
    Headless app(m.book.home());
    for (int i = 0; i < 3; ++i) {
      const Json booked = app.call("book_local_private_expense_direct",
                                   request({{"input",
                                             {{"reference", "Q-" + std::to_string(i)},
                                              {"documentDate", "2025-04-02"},
                                              {"totalMinor", 4500},
                                              {"clearingAccountId", "a2850"},
                                              {"lines", lines(4500)}}},
                                            {"attachments", Json::array()}}));
      ASSERT_TRUE(booked.contains("ok")) << booked.dump() << app.stderr_text();
      EXPECT_EQ(booked["ok"]["referenceCaseId"], "IE-07");
    }
    const Json list = app.call("get_local_private_expense_worklist");
    ASSERT_TRUE(list.contains("ok")) << list.dump();
    for (const auto& row : list["ok"]) expenses.push_back(row["documentId"]);
    ASSERT_EQ(expenses.size(), 3u);
    const Json paid = app.call("record_local_private_expense_reimbursement",
                               request({{"privateExpenseDocumentId", expenses[0]},
                                        {"paymentDate", "2025-06-30"},
                                        {"amountMinor", 4500},
                                        {"paymentAccountId", "a1020"},
                                        {"reference", nullptr}}));
    ASSERT_TRUE(paid.contains("ok")) << paid.dump();
    single = paid["ok"]["reimbursementPaymentId"];
    const Json both = app.call("record_local_private_expense_batch_reimbursement",
                               request({{"paymentDate", "2025-06-30"},
                                        {"paymentAccountId", "a1020"},
                                        {"reference", nullptr},
                                        {"allocations", Json::array({{{"targetId", expenses[1]}, {"amountMinor", 4500}},
                                                                     {{"targetId", expenses[2]}, {"amountMinor", 4500}}})}}));
    ASSERT_TRUE(both.contains("ok")) << both.dump();
    batch = both["ok"]["reimbursementPaymentId"];
    EXPECT_EQ(err(app.call("reverse_local_creditor_document", reverse_document(expenses[0]))), kNotReversible);
    EXPECT_EQ(err(app.call("reverse_local_reimbursement_payment",
                           request({{"reimbursementPaymentId", batch}, {"reason", "Fehler"}}))),
              kReview);
    ASSERT_TRUE(app.call("reverse_local_reimbursement_payment",
                         request({{"reimbursementPaymentId", single}, {"reason", "Fehler"}}))
                    .contains("ok"));
    ASSERT_TRUE(app.call("reverse_local_creditor_document", reverse_document(expenses[0])).contains("ok"));
    EXPECT_EQ(app.finish(), 0);
  }
  m.book.reopen();
  EXPECT_EQ(m.records("IE-07"), 3);
  EXPECT_EQ(m.records("IE-08"), 2);
  m.session({"read", "book", "review"});
  {
    Headless app(m.book.home());
    ASSERT_TRUE(app.call("reverse_local_reimbursement_payment",
                         request({{"reimbursementPaymentId", batch}, {"reason", "Fehler"}}))
                    .contains("ok"));
    EXPECT_EQ(app.finish(), 0);
  }
  m.book.reopen();
  EXPECT_EQ(m.book.count("SELECT COUNT(*) FROM local_reimbursement_allocations WHERE voided_at IS NULL"), 0);
  EXPECT_EQ(m.book.count("SELECT COUNT(*) FROM local_reimbursement_payments WHERE posting_status = 'reversed'"), 2);
  EXPECT_EQ(m.book.count("SELECT COUNT(*) FROM local_creditor_document_audit_events WHERE event_type = "
                         "'creditor.income_expense_reimbursement_reversed' AND document_id IS NULL"),
            2);
}

}  // namespace
}  // namespace vt
