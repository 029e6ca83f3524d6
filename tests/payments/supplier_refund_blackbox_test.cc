// Supplier refunds and their reversal through vantorine-headless: under the
// accrual method the refusals (an amount of 0, more than remains, another
// bank account with its compensation), refunds of one credit in a row,
// the result, and the reversal's rights; under the cash method a standalone
// credit finalized by CA-05 and refunded against a listed origin (blank,
// padded and unlisted origins), a credit against an invoice, and its
// reversal; the methods that do not refund here.
#include <gtest/gtest.h>

#include "fixtures/headless_app.h"
#include "fixtures/payment_book.h"

namespace vt {
namespace {

using testing::Headless;
using testing::PaymentBook;
using Json = nlohmann::ordered_json;

constexpr const char* kFallback = "Die Kreditorenaktion konnte nicht ausgeführt werden.";
constexpr const char* kExceeds = "Die Zuordnung überschreitet den noch verfügbaren Betrag.";
constexpr const char* kOriginRequired = "Für diese Rückerstattung fehlt ein bereits realisierter Ausgabenursprung.";
constexpr const char* kNotReversible = "Dieser Beleg kann nicht storniert werden.";
constexpr const char* kUnsupported =
    "Dieser Buchungsvorgang wird für die konfigurierte Buchhaltungsart nicht unterstützt.";

std::string err(const Json& answer) { return answer.contains("err") ? answer["err"].get<std::string>() : answer.dump(); }

Json refund(const std::string& credit, std::int64_t amount, Json origin = nullptr, Json reference = nullptr,
            const std::string& account = "a1020") {
  return {{"request",
           {{"supplierCreditId", credit},
            {"paymentDate", "2025-06-10"},
            {"amountMinor", amount},
            {"paymentAccountId", account},
            {"reference", std::move(reference)},
            {"realizedOriginDocumentId", std::move(origin)}}}};
}

Json reverse(const std::string& payment, const std::string& reason) {
  return {{"request", {{"paymentId", payment}, {"reason", reason}}}};
}

Json finalize(const std::string& credit, Json allocations) {
  return {{"request", {{"supplierCreditId", credit}, {"allocations", std::move(allocations)}}}};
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
  EXPECT_TRUE(list.contains("ok")) << list.dump();
  for (const auto& row : list["ok"])
    if (row["supplierCreditId"] == credit) return row["remainingSupplierCreditMinor"].get<std::int64_t>();
  return 0;
}

TEST(SupplierRefund, AccrualRefundsTheirRefusalsAndTheReversal) {
  PaymentBook book;
  // The year reaches past today, so that reversals dated today fall into it.
  book.exec("UPDATE local_tenant_fiscal_years SET ends_on = '2099-12-31'");
  book.invoice("d1", 10000);
  book.sign_in({"read", "book", "review"});
  book.close();
  std::string credit, refunded;
  {
    Headless app(book.home());
    credit = standalone_credit(app, 1000);
    const Json done = app.call("finalize_local_supplier_credit", finalize(credit, Json::array({Json::array({"oi-d1", 600})})));
    ASSERT_TRUE(done.contains("ok")) << done.dump();
    EXPECT_EQ(remaining(app, credit), 400);

    EXPECT_EQ(err(app.call("record_local_supplier_refund", refund(credit, 0))), kFallback);
    EXPECT_EQ(err(app.call("record_local_supplier_refund", refund("none", 10))),
              "Die angeforderten Daten gehören nicht zum aktiven Mandanten.");
    Json extra = refund(credit, 10);
    extra["request"]["note"] = "x";
    EXPECT_NE(err(app.call("record_local_supplier_refund", extra)).find("request"), std::string::npos);
    // More than remains: refused at the allocation, and the draft refund goes.
    EXPECT_EQ(err(app.call("record_local_supplier_refund", refund(credit, 401))), kExceeds);
    // Not the year's bank: the booking is refused, the allocation voided and
    // the draft removed.
    EXPECT_EQ(err(app.call("record_local_supplier_refund", refund(credit, 100, nullptr, nullptr, "a1021"))),
              "Die Kontorollen oder Standardkonten sind für diese Aktion nicht gültig.");
    EXPECT_EQ(remaining(app, credit), 400);

    // The array form of six values; a named origin is ignored under accrual.
    const Json paid = app.call(
        "record_local_supplier_refund",
        Json{{"request", Json::array({credit, "2025-06-10", 300, "a1020", " RE-1 ", "d1"})}});
    ASSERT_TRUE(paid.contains("ok")) << paid.dump();
    refunded = paid["ok"]["paymentId"];
    EXPECT_EQ(paid["ok"].dump(), Json({{"paymentId", refunded},
                                       {"tenantId", "t1"},
                                       {"direction", "supplier_refund"},
                                       {"paymentDate", "2025-06-10"},
                                       {"amountMinor", 300},
                                       {"currency", "CHF"},
                                       {"paymentAccountId", "a1020"},
                                       {"supplierContactId", "s1"},
                                       {"postingStatus", "posted"},
                                       {"allocationStatus", "unallocated"},
                                       {"unallocatedAmountMinor", 300}})
                                     .dump());
    EXPECT_EQ(remaining(app, credit), 100);
    // A second refund of the credit posts within what remains.
    const Json second = app.call("record_local_supplier_refund", refund(credit, 100, nullptr, "  "));
    ASSERT_TRUE(second.contains("ok")) << second.dump();
    EXPECT_EQ(second["ok"]["postingStatus"], "posted");
    EXPECT_EQ(remaining(app, credit), 0);
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  // Every refund names the credit's own document as its external source.
  EXPECT_EQ(book.text("SELECT group_concat(source || ':' || posting_status || ':' || amount_minor || ':' || "
                      "(external_source_id = (SELECT document_id FROM local_supplier_credits WHERE supplier_credit_id "
                      "= '" + credit + "')), ',') FROM (SELECT * FROM local_payments WHERE direction = "
                      "'supplier_refund' ORDER BY amount_minor)"),
            "manual:posted:100:1,RE-1:posted:300:1");
  EXPECT_EQ(book.text("SELECT group_concat(amount_minor || ':' || COALESCE(void_reason, 'live') || ':' || "
                      "COALESCE(realized_origin_document_id, '-'), ',') FROM (SELECT * FROM "
                      "local_credit_refund_allocations ORDER BY amount_minor DESC, void_reason)"),
            "300:live:-,100:live:-");
  EXPECT_EQ(book.text("SELECT group_concat(details, '|') FROM (SELECT details FROM "
                      "local_creditor_document_audit_events WHERE event_type = "
                      "'creditor.supplier_credit_refund_allocation_voided' ORDER BY rowid)"),
            "Lieferantenrückerstattung konnte nicht gebucht werden");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_creditor_document_audit_events WHERE event_type = "
                       "'creditor.payment_draft_discarded' AND details LIKE "
                       "'%:Lieferantenrückerstattung konnte nicht gebucht werden'"),
            2);
  EXPECT_EQ(book.text("SELECT reference FROM local_accounting_journal_entries e JOIN local_payments p ON "
                      "p.journal_entry_id = e.id WHERE p.payment_id = '" + refunded + "'"),
            "AC-06");

  // Another user with the book permission alone may not reverse it.
  book.sign_in({"read", "book"}, "user-2");
  book.close();
  {
    Headless app(book.home());
    EXPECT_EQ(err(app.call("reverse_local_supplier_payment", reverse(refunded, "Falsch"))),
              "Für diese Aktion fehlt die Prüfberechtigung.");
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  book.sign_in({"read", "book"}, "user-1");
  book.close();
  {
    Headless app(book.home());
    EXPECT_EQ(err(app.call("reverse_local_supplier_payment", reverse(refunded, "  "))), kNotReversible);
    const Json r = app.call("reverse_local_supplier_payment", reverse(refunded, " Doppelt erfasst "));
    ASSERT_TRUE(r.contains("ok")) << r.dump();
    EXPECT_EQ(r["ok"], nullptr);
    EXPECT_EQ(err(app.call("reverse_local_supplier_payment", reverse(refunded, "Nochmals"))), kNotReversible);
    // The credit has its refunded amount back and can be refunded again.
    EXPECT_EQ(remaining(app, credit), 300);
    EXPECT_TRUE(app.call("record_local_supplier_refund", refund(credit, 100)).contains("ok"));
    EXPECT_EQ(remaining(app, credit), 200);
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  const std::string counter = book.text("SELECT id FROM local_accounting_journal_entries WHERE description = "
                                        "'Storno: Doppelt erfasst' AND status = 'posted'");
  EXPECT_FALSE(counter.empty());
  EXPECT_EQ(book.text("SELECT void_reason || ':' || voided_by_journal_entry_id FROM local_credit_refund_allocations "
                      "WHERE refund_payment_id = '" + refunded + "'"),
            "Doppelt erfasst:" + counter);
  EXPECT_EQ(book.text("SELECT posting_status FROM local_payments WHERE payment_id = '" + refunded + "'"), "reversed");
  EXPECT_EQ(book.text("SELECT details FROM local_creditor_document_audit_events WHERE event_type = "
                      "'creditor.supplier_refund_reversed'"),
            refunded + ":" + counter + ":Doppelt erfasst");
}

TEST(SupplierRefund, CashRefundsNeedARealizedOrigin) {
  PaymentBook book("cash");
  book.exec("UPDATE local_tenant_fiscal_years SET ends_on = '2099-12-31'");
  for (const char* d : {"d1", "d2"}) book.add_invoice({.document_id = d, .total_minor = 1000, .status = "draft"});
  book.exec("INSERT INTO local_creditor_document_audit_events (audit_id, tenant_id, document_id, actor_id, event_type, "
            "details, occurred_at) VALUES ('au-d2', 't1', 'd2', 'user-1', "
            "'creditor.cash_administrative_invoice_recorded', 'CA-02', '1')");
  book.sign_in({"read", "book", "review"});
  book.close();
  std::string credit, refunded;
  {
    Headless app(book.home());
    // d1 is paid 500 by a single payment: its realized expense.
    const Json paid = app.call("record_local_supplier_payment",
                               {{"request",
                                 {{"openItemId", "oi-d1"},
                                  {"paymentDate", "2025-05-10"},
                                  {"amountMinor", 500},
                                  {"paymentAccountId", "a1020"},
                                  {"reference", nullptr}}}});
    ASSERT_TRUE(paid.contains("ok")) << paid.dump() << app.stderr_text();
    credit = standalone_credit(app, 1000);
    // Before it is recorded, the draft credit cannot be refunded.
    EXPECT_EQ(err(app.call("record_local_supplier_refund", refund(credit, 100, "d1"))),
              "Die Kreditorenaktion konnte nicht ausgeführt werden.");
    const Json done = app.call("finalize_local_supplier_credit", finalize(credit, Json::array()));
    ASSERT_TRUE(done.contains("ok")) << done.dump();
    EXPECT_EQ(done["ok"].dump(), R"({"referenceCaseId":"CA-05","outcome":"administrative","journalEntryId":null})");

    const Json list = app.call("get_local_supplier_credits", Json::object());
    ASSERT_TRUE(list.contains("ok")) << list.dump();
    ASSERT_EQ(list["ok"].size(), 1u);
    EXPECT_EQ(list["ok"][0]["canRefund"], true);
    EXPECT_EQ(list["ok"][0]["refundOrigins"].dump(), R"([{"documentId":"d1","label":"R-d1 · 2025-04-01"}])");

    for (const Json& origin : {Json(nullptr), Json("   "), Json("d2"), Json("d9")}) {
      SCOPED_TRACE(origin.dump());
      EXPECT_EQ(err(app.call("record_local_supplier_refund", refund(credit, 100, origin))), kOriginRequired);
    }
    // More than the origin has realized passes the allocation and fails the
    // booking; the allocation is voided and the draft removed.
    EXPECT_EQ(err(app.call("record_local_supplier_refund", refund(credit, 501, "d1"))),
              "Die Buchungsdaten oder ihre Verknüpfungen sind ungültig.");
    const Json refund_ok = app.call("record_local_supplier_refund", refund(credit, 300, " d1 "));
    ASSERT_TRUE(refund_ok.contains("ok")) << refund_ok.dump();
    refunded = refund_ok["ok"]["paymentId"];
    EXPECT_EQ(refund_ok["ok"]["postingStatus"], "posted");
    EXPECT_EQ(remaining(app, credit), 700);

    // A credit against an invoice takes the invoice; naming any origin is refused.
    const Json against = app.call("create_local_supplier_credit_draft",
                                  {{"request", Json::array({"oi-d2", nullptr, "GS-2", "2025-06-02", 200})}});
    ASSERT_TRUE(against.contains("ok")) << against.dump();
    const std::string credited = against["ok"]["supplierCreditId"];
    ASSERT_TRUE(app.call("finalize_local_supplier_credit", finalize(credited, Json::array())).contains("ok"));
    EXPECT_EQ(err(app.call("record_local_supplier_refund", refund(credited, 50, "oi-d2"))),
              "Die Buchungsdaten oder ihre Verknüpfungen sind ungültig.");
    // d2 has no realized expense, so the refund cannot be booked.
    EXPECT_EQ(err(app.call("record_local_supplier_refund", refund(credited, 50, " "))),
              "Die Buchungsdaten oder ihre Verknüpfungen sind ungültig.");

    const Json reversed = app.call("reverse_local_supplier_payment", reverse(refunded, "Fehler"));
    EXPECT_TRUE(reversed.contains("ok")) << reversed.dump();
    EXPECT_EQ(remaining(app, credit), 1000);
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  EXPECT_EQ(book.text("SELECT e.reference || ':' || e.status FROM local_accounting_journal_entries e JOIN local_payments p "
                      "ON p.journal_entry_id = e.id WHERE p.payment_id = '" + refunded + "'"),
            "CA-06:reversed");
  EXPECT_EQ(book.text("SELECT realized_origin_document_id FROM local_credit_refund_allocations WHERE refund_payment_id = '" +
                      refunded + "'"),
            "d1");
  // The two refused bookings voided their allocations and removed their
  // drafts; the audit trail keeps both steps.
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_creditor_document_audit_events WHERE event_type = "
                       "'creditor.supplier_credit_refund_allocation_voided' AND details = "
                       "'Lieferantenrückerstattung konnte nicht gebucht werden'"),
            2);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_payments WHERE posting_status = 'draft'"), 0);
}

TEST(SupplierRefund, CashBookRefusesBeforeWriting) {
  for (const char* method : {"cash_book"}) {
    SCOPED_TRACE(method);
    PaymentBook book(method);
    book.credit("c1", 1000);
    book.sign_in();
    book.close();
    {
      Headless app(book.home());
      EXPECT_EQ(err(app.call("record_local_supplier_refund", refund("c1", 100))), kUnsupported);
      EXPECT_EQ(app.finish(), 0);
    }
    book.reopen();
    EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_payments"), 0);
  }
}

}  // namespace
}  // namespace vt
