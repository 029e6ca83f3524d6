// Batch supplier payments through vantorine-headless: both allocation forms
// in one list, the refusals that store nothing, a refused posting with its
// compensation, and the methods refused before anything is written.
#include <gtest/gtest.h>

#include <limits>

#include "fixtures/headless_app.h"
#include "fixtures/payment_book.h"

namespace vt {
namespace {

using testing::Headless;
using testing::PaymentBook;
using Json = nlohmann::ordered_json;

constexpr const char* kFallback = "Die Kreditorenaktion konnte nicht ausgeführt werden.";
constexpr const char* kCrossTenant = "Die angeforderten Daten gehören nicht zum aktiven Mandanten.";
constexpr const char* kExceeds = "Die Zuordnung überschreitet den noch verfügbaren Betrag.";
constexpr const char* kUnsupported = "Dieser Buchungsvorgang wird für die konfigurierte Buchhaltungsart nicht unterstützt.";

Json batch(const Json& allocations, const Json& reference = nullptr, const std::string& account = "a1020") {
  return {{"request",
           {{"paymentDate", "2025-05-10"},
            {"paymentAccountId", account},
            {"reference", reference},
            {"allocations", allocations}}}};
}

std::string err(const Json& answer) { return answer.contains("err") ? answer["err"].get<std::string>() : answer.dump(); }

TEST(BatchSupplierPayment, PaysSeveralItemsAndRefusesBadListsStoringNothing) {
  PaymentBook book;
  book.invoice("d1", 50000);
  book.invoice("d2", 20000);
  book.invoice("d3", 30000);
  book.add_invoice({.document_id = "b1", .total_minor = 10000, .supplier = "s2"});
  book.sign_in();
  book.close();
  {
    Headless app(book.home());
    // Refusals first: nothing of any of them may stay behind.
    EXPECT_EQ(err(app.call("record_local_supplier_batch_payment",
                           batch(Json::array({Json::array({"oi-d1", 100}), Json::array({"oi-b1", 100})})))),
              kCrossTenant);
    EXPECT_EQ(err(app.call("record_local_supplier_batch_payment",
                           batch(Json::array({Json::array({"oi-d1", 100}), Json::array({"oi-d1", 100})})))),
              kFallback);
    // Ids that differ only by blanks pass the repetition test and fail the lookup.
    EXPECT_EQ(err(app.call("record_local_supplier_batch_payment",
                           batch(Json::array({Json::array({"oi-d1", 100}), Json::array({" oi-d1", 100})})))),
              kCrossTenant);
    EXPECT_EQ(err(app.call("record_local_supplier_batch_payment",
                           batch(Json::array({Json::array({"oi-d1", 100}), Json::array({"oi-d2", 20001})})))),
              kExceeds);
    EXPECT_EQ(err(app.call("record_local_supplier_batch_payment", batch(Json::array()))), kFallback);
    EXPECT_EQ(err(app.call("record_local_supplier_batch_payment", batch(Json::array({Json::array({"oi-d1", 0})})))),
              kFallback);
    EXPECT_EQ(err(app.call("record_local_supplier_batch_payment",
                           batch(Json::array({Json::array({"oi-d1", std::numeric_limits<std::int64_t>::max()}),
                                              Json::array({"oi-d2", 1})})))),
              kExceeds);
    EXPECT_EQ(err(app.call("record_local_supplier_batch_payment",
                           batch(Json::array({{{"targetId", "oi-d1"}, {"amountMinor", 1}, {"x", 1}}}))))
                  .rfind("invalid args `request` for command `record_local_supplier_batch_payment`", 0),
              0u);

    // Mixed forms in one list, a reference of blanks: source "batch".
    const Json paid = app.call("record_local_supplier_batch_payment",
                               batch(Json::array({Json::array({"oi-d1", 50000}),
                                                  {{"targetId", "oi-d2"}, {"amountMinor", 20000}},
                                                  Json::array({"oi-d3", 30000})}),
                                     "   "));
    ASSERT_TRUE(paid.contains("ok")) << paid.dump() << app.stderr_text();
    EXPECT_EQ(paid["ok"]["amountMinor"], 100000);
    EXPECT_EQ(paid["ok"]["postingStatus"], "posted");
    EXPECT_EQ(paid["ok"]["allocationStatus"], "fully_allocated");
    EXPECT_EQ(paid["ok"]["unallocatedAmountMinor"], 0);
    // Array form of the request.
    const Json second = app.call("record_local_supplier_batch_payment",
                                 {{"request", Json::array({"2025-05-11", "a1020", "SAMMEL-2",
                                                           Json::array({Json::array({"oi-b1", 10000})})})}});
    ASSERT_TRUE(second.contains("ok")) << second.dump();
    EXPECT_EQ(second["ok"]["supplierContactId"], "s2");
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  EXPECT_EQ(book.text("SELECT group_concat(source || ':' || posting_status, '|') FROM (SELECT * FROM local_payments "
                      "ORDER BY payment_date)"),
            "batch:posted|SAMMEL-2:posted");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_payment_allocations"), 4);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_entries WHERE reference = 'AC-04'"), 2);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_creditor_document_audit_events WHERE event_type = "
                       "'creditor.batch_payment_draft_created'"),
            2);
}

TEST(BatchSupplierPayment, ARefusedPostingVoidsEveryAllocationAndRemovesTheDraft) {
  PaymentBook book;
  book.invoice("d1", 50000);
  book.invoice("d2", 20000);
  book.sign_in();
  book.close();
  {
    Headless app(book.home());
    EXPECT_EQ(err(app.call("record_local_supplier_batch_payment",
                           batch(Json::array({Json::array({"oi-d1", 500}), Json::array({"oi-d2", 200})}), nullptr,
                                 "a1021"))),
              "Die Kontorollen oder Standardkonten sind für diese Aktion nicht gültig.");
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  // The voided draft is no payment: it is gone with its voided allocations,
  // and the audit trail keeps the draft, its voiding and its removal.
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_payments"), 0);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_payment_allocations"), 0);
  const std::string draft = book.text("SELECT details FROM local_creditor_document_audit_events WHERE event_type = "
                                      "'creditor.batch_payment_draft_created'");
  EXPECT_EQ(book.text("SELECT group_concat(details, '|') FROM (SELECT details FROM "
                      "local_creditor_document_audit_events WHERE event_type IN "
                      "('creditor.batch_payment_voided_before_posting', 'creditor.payment_draft_discarded') "
                      "ORDER BY rowid)"),
            draft + "|" + draft + ":Sammelzahlung konnte nicht definitiv gebucht werden");
}

TEST(BatchSupplierPayment, TheCashBookIsRefusedBeforeAnythingIsWritten) {
  for (const char* method : {"cash_book"}) {
    SCOPED_TRACE(method);
    PaymentBook book(method);
    book.invoice("d1", 50000);
    book.sign_in();
    book.close();
    {
      Headless app(book.home());
      EXPECT_EQ(err(app.call("record_local_supplier_batch_payment", batch(Json::array({Json::array({"oi-d1", 5})})))),
                kUnsupported);
      EXPECT_EQ(app.finish(), 0);
    }
    book.reopen();
    EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_payments"), 0);
  }
}

}  // namespace
}  // namespace vt
