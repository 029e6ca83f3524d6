// Paying one supplier open item through vantorine-headless: exact, partial
// and excessive amounts, the stored reference, a refused posting with its
// compensation, and the methods that are refused before anything is stored.
#include <gtest/gtest.h>

#include "fixtures/headless_app.h"
#include "fixtures/payment_book.h"

namespace vt {
namespace {

using testing::Headless;
using testing::PaymentBook;
using Json = nlohmann::ordered_json;

constexpr const char* kExceeds = "Die Zuordnung überschreitet den noch verfügbaren Betrag.";
constexpr const char* kFallback = "Die Kreditorenaktion konnte nicht ausgeführt werden.";
constexpr const char* kUnsupported = "Dieser Buchungsvorgang wird für die konfigurierte Buchhaltungsart nicht unterstützt.";

Json pay(const std::string& item, std::int64_t amount, const Json& reference = nullptr,
         const std::string& account = "a1020", const std::string& date = "2025-05-10") {
  return {{"request",
           {{"openItemId", item},
            {"paymentDate", date},
            {"amountMinor", amount},
            {"paymentAccountId", account},
            {"reference", reference}}}};
}

std::string err(const Json& answer) { return answer.contains("err") ? answer["err"].get<std::string>() : answer.dump(); }

TEST(RecordSupplierPayment, PaysOpenItemsWhollyOrPartlyAndRefusesMoreThanIsOpen) {
  PaymentBook book;
  book.invoice("d1", 100000);
  book.invoice("d2", 50000);
  book.sign_in();
  book.close();
  {
    Headless app(book.home());
    const Json exact = app.call("record_local_supplier_payment", pay("oi-d1", 100000, "  REF-1 "));
    ASSERT_TRUE(exact.contains("ok")) << exact.dump() << app.stderr_text();
    const Json& r = exact["ok"];
    std::vector<std::string> keys;
    for (auto it = r.begin(); it != r.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"paymentId", "tenantId", "direction", "paymentDate", "amountMinor",
                                              "currency", "paymentAccountId", "supplierContactId", "postingStatus",
                                              "allocationStatus", "unallocatedAmountMinor"}));
    EXPECT_EQ(r["tenantId"], "t1");
    EXPECT_EQ(r["direction"], "supplier_payment");
    EXPECT_EQ(r["amountMinor"], 100000);
    EXPECT_EQ(r["supplierContactId"], "s1");
    EXPECT_EQ(r["postingStatus"], "posted");
    EXPECT_EQ(r["allocationStatus"], "fully_allocated");
    EXPECT_EQ(r["unallocatedAmountMinor"], 0);

    // The settled item takes nothing more; one unit above the open amount and
    // amounts below 1 are refused before anything is stored.
    EXPECT_EQ(err(app.call("record_local_supplier_payment", pay("oi-d1", 1))), kExceeds);
    EXPECT_EQ(err(app.call("record_local_supplier_payment", pay("oi-d2", 50001))), kExceeds);
    EXPECT_EQ(err(app.call("record_local_supplier_payment", pay("oi-d2", 0))), kFallback);
    EXPECT_EQ(err(app.call("record_local_supplier_payment", pay("oi-d2", -5))), kFallback);
    EXPECT_EQ(err(app.call("record_local_supplier_payment", pay("oi-none", 5))),
              "Die angeforderten Daten gehören nicht zum aktiven Mandanten.");
    EXPECT_EQ(err(app.call("record_local_supplier_payment", pay("oi-d2", 5, nullptr, "a1020", "2025-02-30"))),
              kFallback);
    EXPECT_EQ(err(app.call("record_local_supplier_payment", pay("oi-d2", 5, nullptr, "a1020", "2024-12-31"))),
              "Für den aktiven Mandanten ist kein gültiges Geschäftsjahr ausgewählt.");

    const Json part = app.call("record_local_supplier_payment", pay("oi-d2", 20000, "   "));
    ASSERT_TRUE(part.contains("ok")) << part.dump();
    EXPECT_EQ(part["ok"]["allocationStatus"], "fully_allocated");
    const Json list = app.call("get_local_supplier_open_items", {{"request", Json::object()}});
    ASSERT_TRUE(list.contains("ok")) << list.dump();
    EXPECT_EQ(list["ok"]["items"][0]["status"], "settled");
    EXPECT_EQ(list["ok"]["items"][1]["status"], "partial");
    EXPECT_EQ(list["ok"]["items"][1]["openMinor"], 30000);
    EXPECT_EQ(list["ok"]["summary"]["openMinor"], 30000);

    // Malformed requests never reach the body.
    Json extra = pay("oi-d2", 5);
    extra["request"]["note"] = "x";
    EXPECT_EQ(err(app.call("record_local_supplier_payment", extra)).rfind("invalid args `request` for command `record_local_supplier_payment`: unknown field `note`", 0), 0u);
    EXPECT_EQ(err(app.call("record_local_supplier_payment",
                           {{"request", Json::array({"oi-d2", "2025-05-10", 5, "a1020"})}}))
                  .rfind("invalid args `request` for command `record_local_supplier_payment`: invalid length 4", 0),
              0u);
    EXPECT_EQ(err(app.call("record_local_supplier_payment",
                           {{"request", Json::array({"oi-d2", "2025-05-10", "5", "a1020", nullptr})}}))
                  .rfind("invalid args `request` for command `record_local_supplier_payment`: invalid type", 0),
              0u);
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_payments"), 2);
  EXPECT_EQ(book.text("SELECT group_concat(source, '|') FROM (SELECT source FROM local_payments ORDER BY amount_minor DESC)"),
            "REF-1|manual");
  EXPECT_EQ(book.text("SELECT group_concat(external_source_id || ':' || posting_status || ':' || allocation_status, '|') "
                      "FROM (SELECT * FROM local_payments ORDER BY amount_minor DESC)"),
            "d1:posted:fully_allocated|d2:posted:fully_allocated");
  EXPECT_EQ(book.text("SELECT group_concat(line, '|') FROM (SELECT l.account_id || ':' || l.debit_minor || ':' || "
                      "l.credit_minor AS line FROM local_accounting_journal_lines l JOIN local_accounting_journal_entries e "
                      "ON e.id = l.entry_id WHERE e.reference = 'AC-03' AND e.description = "
                      "'AC-03 Zahlung einer Lieferantenrechnung' ORDER BY e.document_number, l.line_index)"),
            "a2000:100000:0|a1020:0:100000|a2000:20000:0|a1020:0:20000");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_journal_source_references WHERE source_kind IN "
                       "('creditor_payment', 'payment_allocation')"),
            4);
  EXPECT_EQ(book.text("SELECT group_concat(event_type, '|') FROM (SELECT event_type FROM "
                      "local_creditor_document_audit_events WHERE document_id = 'd1' ORDER BY rowid)"),
            "creditor.payment_draft_created|creditor.payment_allocated|creditor.supplier_payment_posted");
}

TEST(RecordSupplierPayment, ARefusedPostingVoidsTheAllocationAndRemovesTheDraft) {
  PaymentBook book;
  book.invoice("d1", 100000);
  // A draft left by an interrupted call: the start takes its allocation back
  // as a refused posting would, so the item's whole amount is free again.
  book.payment({.payment_id = "left", .amount_minor = 30000});
  book.allocate("al-left", "left", "oi-d1", 30000);
  book.sign_in();
  book.close();
  {
    Headless app(book.home());
    EXPECT_EQ(err(app.call("record_local_supplier_payment", pay("oi-d1", 100001))), kExceeds);
    EXPECT_EQ(err(app.call("record_local_supplier_payment", pay("oi-d1", 100000, "R", "a1021"))),
              "Die Kontorollen oder Standardkonten sind für diese Aktion nicht gültig.");
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  // The refused amount stored nothing; the refused posting and the taken
  // back draft left no payment: each draft went with its voided allocation.
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_payments"), 0);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_payment_allocations"), 0);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_entries WHERE reference = 'AC-03'"), 0);
  // The audit trail keeps each step with its actor.
  const std::string refused =
      book.text("SELECT details FROM local_creditor_document_audit_events WHERE event_type = 'creditor.payment_allocated'");
  EXPECT_EQ(book.text("SELECT group_concat(event_type || ':' || COALESCE(details, '') || ':' || actor_id, '|') FROM "
                      "(SELECT * FROM local_creditor_document_audit_events WHERE event_type != "
                      "'creditor.payment_draft_created' ORDER BY rowid)"),
            "creditor.payment_allocation_voided:Definitive Zahlung konnte nicht gebucht werden:user-1|"
            "creditor.payment_draft_discarded:left:Definitive Zahlung konnte nicht gebucht werden:user-1|"
            "creditor.payment_allocated:" + refused + ":user-1|"
            "creditor.payment_allocation_voided:Definitive Zahlung konnte nicht gebucht werden:user-1|"
            "creditor.payment_draft_discarded:" + refused + ":Definitive Zahlung konnte nicht gebucht werden:user-1");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_creditor_document_audit_events WHERE event_type = "
                       "'creditor.payment_draft_created'"),
            1);
}

TEST(RecordSupplierPayment, CashMethodBooksTheExpenseAndOtherMethodsAreRefused) {
  for (const char* method : {"cash_book"}) {
    SCOPED_TRACE(method);
    PaymentBook book(method);
    book.add_invoice({.document_id = "d1", .status = "draft"});
    book.sign_in();
    book.close();
    {
      Headless app(book.home());
      EXPECT_EQ(err(app.call("record_local_supplier_payment", pay("oi-d1", 100))), kUnsupported);
      EXPECT_EQ(app.finish(), 0);
    }
    book.reopen();
    EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_payments"), 0);
  }
  PaymentBook book("cash");
  book.add_invoice({.document_id = "d1", .status = "draft"});
  book.sign_in();
  book.close();
  {
    Headless app(book.home());
    const Json paid = app.call("record_local_supplier_payment", pay("oi-d1", 40000));
    ASSERT_TRUE(paid.contains("ok")) << paid.dump() << app.stderr_text();
    EXPECT_EQ(paid["ok"]["postingStatus"], "posted");
    EXPECT_EQ(paid["ok"]["allocationStatus"], "fully_allocated");
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  EXPECT_EQ(book.text("SELECT group_concat(line, '|') FROM (SELECT e.description || ':' || l.account_id || ':' || "
                      "l.debit_minor || ':' || l.credit_minor AS line FROM local_accounting_journal_lines l JOIN "
                      "local_accounting_journal_entries e ON e.id = l.entry_id ORDER BY l.line_index)"),
            "CA-03 Zahlung einer administrativen Lieferantenrechnung:a6000:40000:0|"
            "CA-03 Zahlung einer administrativen Lieferantenrechnung:a1020:0:40000");
  EXPECT_EQ(book.text("SELECT document_status FROM local_creditor_documents WHERE document_id = 'd1'"), "draft");
}

TEST(RecordSupplierPayment, NeedsTheBookPermissionAndAProfile) {
  PaymentBook book;
  book.invoice("d1");
  book.sign_in({"read"});
  book.close();
  {
    Headless app(book.home());
    EXPECT_EQ(err(app.call("record_local_supplier_payment", pay("oi-d1", 100))),
              "Für diese Aktion fehlt die Buchungsberechtigung.");
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_payments"), 0);
  book.exec("UPDATE local_accounting_profiles SET accounting_method = NULL");
  book.close();
  {
    Headless app(book.home());
    EXPECT_EQ(err(app.call("record_local_supplier_payment", pay("oi-d1", 100))),
              "Für das aktive Geschäftsjahr fehlt eine gültige Buchhaltungsprofil-Konfiguration.");
    EXPECT_EQ(app.finish(), 0);
  }
}

}  // namespace
}  // namespace vt
