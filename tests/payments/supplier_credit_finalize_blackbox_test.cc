// Finalizing supplier credits through vantorine-headless: a refused second
// allocation voids the first and never tries the third, a malformed list is
// refused before anything is written, and a finalized credit shows in the
// credit list with what is left of it; under the cash method the credit is
// recorded without an entry, and a refused record voids its allocations.
#include <gtest/gtest.h>

#include "fixtures/headless_app.h"
#include "fixtures/payment_book.h"

namespace vt {
namespace {

using testing::Headless;
using testing::PaymentBook;
using Json = nlohmann::ordered_json;

constexpr const char* kExceeds = "Die Zuordnung überschreitet den noch verfügbaren Betrag.";

std::string err(const Json& answer) { return answer.contains("err") ? answer["err"].get<std::string>() : answer.dump(); }

Json finalize(const std::string& credit, const Json& allocations) {
  return {{"request", {{"supplierCreditId", credit}, {"allocations", allocations}}}};
}

TEST(SupplierCreditFinalize, AllocationsThenThePostingWithTheirCompensations) {
  PaymentBook book;
  for (const char* d : {"d1", "d2", "d3"}) book.invoice(d, 10000);
  book.sign_in({"read", "book", "review"});
  book.close();
  {
    Headless app(book.home());
    const Json draft = app.call("create_local_supplier_credit_draft",
                                {{"request", Json::array({nullptr, "s1", "GS-1", "2025-06-01", 1000, "a6000"})}});
    ASSERT_TRUE(draft.contains("ok")) << draft.dump() << app.stderr_text();
    const std::string credit = draft["ok"]["supplierCreditId"];

    EXPECT_EQ(err(app.call("finalize_local_supplier_credit",
                           finalize(credit, Json::array({Json::array({"oi-d1", 1}), Json::array({"oi-d1", 2})})))),
              kExceeds);
    EXPECT_EQ(err(app.call("finalize_local_supplier_credit", finalize(credit, Json::array({Json::array({"oi-d1", 1001})})))),
              kExceeds);
    // The second of three is refused: the first is voided, the third never tried.
    EXPECT_EQ(err(app.call("finalize_local_supplier_credit",
                           finalize(credit, Json::array({Json::array({"oi-d1", 100}), Json::array({"oi-none", 200}),
                                                         Json::array({"oi-d3", 300})})))),
              "Die angeforderten Daten gehören nicht zum aktiven Mandanten.");

    const Json done = app.call("finalize_local_supplier_credit",
                               finalize(credit, Json::array({Json::array({"oi-d1", 100}),
                                                             {{"targetId", "oi-d2"}, {"amountMinor", 200}}})));
    ASSERT_TRUE(done.contains("ok")) << done.dump();
    EXPECT_EQ(done["ok"]["referenceCaseId"], "AC-05");
    EXPECT_EQ(done["ok"]["outcome"], "journal_and_open_item");
    EXPECT_TRUE(done["ok"]["journalEntryId"].is_string());
    EXPECT_EQ(err(app.call("finalize_local_supplier_credit", finalize(credit, Json::array()))),
              "Die Buchungsdaten oder ihre Verknüpfungen sind ungültig.");

    const Json list = app.call("get_local_supplier_credits", Json::object());
    ASSERT_TRUE(list.contains("ok")) << list.dump();
    ASSERT_EQ(list["ok"].size(), 1u);
    EXPECT_EQ(list["ok"][0]["remainingSupplierCreditMinor"], 700);
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  EXPECT_EQ(book.text("SELECT group_concat(open_item_id || ':' || amount_minor || ':' || COALESCE(void_reason, 'live'), "
                      "'|') FROM (SELECT * FROM local_credit_allocations ORDER BY rowid)"),
            "oi-d1:100:Gutschrift-Allocation konnte nicht vorbereitet werden|oi-d1:100:live|oi-d2:200:live");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_entries WHERE reference = 'AC-05'"), 1);
}

TEST(SupplierCreditFinalize, StandaloneCreditsNeedReviewAndTheCashBookIsRefused) {
  PaymentBook book;
  book.invoice("d1", 10000);
  book.credit("c1", 1000, "draft");
  book.sign_in();
  book.close();
  {
    Headless app(book.home());
    EXPECT_EQ(err(app.call("finalize_local_supplier_credit", finalize("c1", Json::array()))),
              "Für diese Aktion fehlt die Prüfberechtigung.");
    EXPECT_EQ(err(app.call("finalize_local_supplier_credit", finalize("none", Json::array()))),
              "Die angeforderten Daten gehören nicht zum aktiven Mandanten.");
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  book.set_method("cash_book");
  book.close();
  {
    Headless app(book.home());
    EXPECT_EQ(err(app.call("finalize_local_supplier_credit", finalize("c1", Json::array()))),
              "Dieser Buchungsvorgang wird für die konfigurierte Buchhaltungsart nicht unterstützt.");
    EXPECT_EQ(app.finish(), 0);
  }
}

TEST(SupplierCreditFinalize, CashCreditsAreRecordedAndARefusedRecordVoidsTheAllocations) {
  PaymentBook book("cash");
  // d1 is an administrative invoice (CA-02 marker), d2 is not.
  for (const char* d : {"d1", "d2"}) book.add_invoice({.document_id = d, .total_minor = 10000, .status = "draft"});
  book.exec("INSERT INTO local_creditor_document_audit_events (audit_id, tenant_id, document_id, actor_id, event_type, "
            "details, occurred_at) VALUES ('au-d1', 't1', 'd1', 'user-1', "
            "'creditor.cash_administrative_invoice_recorded', 'CA-02', '1')");
  book.sign_in({"read", "book", "review"});
  book.close();
  {
    Headless app(book.home());
    const Json draft = app.call("create_local_supplier_credit_draft",
                                {{"request", Json::array({nullptr, "s1", "GS-1", "2025-06-01", 1000, "a6000"})}});
    ASSERT_TRUE(draft.contains("ok")) << draft.dump() << app.stderr_text();
    const std::string credit = draft["ok"]["supplierCreditId"];
    EXPECT_EQ(err(app.call("finalize_local_supplier_credit",
                           finalize(credit, Json::array({Json::array({"oi-d1", 100}), Json::array({"oi-d2", 200})})))),
              "Die Buchungsdaten oder ihre Verknüpfungen sind ungültig.");
    const Json done = app.call("finalize_local_supplier_credit", finalize(credit, Json::array({Json::array({"oi-d1", 400})})));
    ASSERT_TRUE(done.contains("ok")) << done.dump();
    EXPECT_EQ(done["ok"].dump(), R"({"referenceCaseId":"CA-05","outcome":"administrative","journalEntryId":null})");
    // The recorded allocation lowers the invoice's open amount.
    const Json list = app.call("get_local_supplier_open_items", {{"request", Json::object()}});
    ASSERT_TRUE(list.contains("ok")) << list.dump();
    std::int64_t open_d1 = -1;
    for (const auto& item : list["ok"]["items"])
      if (item["documentId"] == "d1") open_d1 = item["openMinor"].get<std::int64_t>();
    EXPECT_EQ(open_d1, 9600);
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  EXPECT_EQ(book.text("SELECT group_concat(open_item_id || ':' || amount_minor || ':' || COALESCE(void_reason, 'live'), "
                      "'|') FROM (SELECT * FROM local_credit_allocations ORDER BY rowid)"),
            "oi-d1:100:Definitive Gutschrift konnte nicht gebucht werden|"
            "oi-d2:200:Definitive Gutschrift konnte nicht gebucht werden|oi-d1:400:live");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_entries"), 0);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_creditor_document_audit_events WHERE "
                       "event_type = 'creditor.cash_administrative_credit_recorded' AND details = 'CA-05'"),
            1);
}

}  // namespace
}  // namespace vt
