// Supplier credit drafts through vantorine-headless: both forms, the array
// form of 5 to 7 values, the refusals that write nothing, and the notes.
#include <gtest/gtest.h>

#include "fixtures/headless_app.h"
#include "fixtures/payment_book.h"

namespace vt {
namespace {

using testing::Headless;
using testing::PaymentBook;
using Json = nlohmann::ordered_json;

constexpr const char* kInvalidData = "Die Buchungsdaten oder ihre Verknüpfungen sind ungültig.";
constexpr const char* kFallback = "Die Kreditorenaktion konnte nicht ausgeführt werden.";

Json draft(const Json& open_item, const Json& supplier, const Json& account, const Json& note = nullptr,
           std::int64_t amount = 5000, const std::string& number = "GS-1", const std::string& date = "2025-06-01") {
  return {{"request",
           {{"openItemId", open_item},
            {"supplierId", supplier},
            {"creditNumber", number},
            {"creditDate", date},
            {"amountMinor", amount},
            {"codingAccountId", account},
            {"note", note}}}};
}

std::string err(const Json& answer) { return answer.contains("err") ? answer["err"].get<std::string>() : answer.dump(); }

TEST(SupplierCreditDraft, BothFormsAndTheRefusalsThatWriteNothing) {
  PaymentBook book;
  book.invoice("d1", 10000);
  book.sign_in();
  book.close();
  std::string against_item, standalone, padded;
  {
    Headless app(book.home());
    const char* call = "create_local_supplier_credit_draft";
    // Refusals first.
    EXPECT_EQ(err(app.call(call, draft("oi-d1", "s1", nullptr))), kInvalidData);
    EXPECT_EQ(err(app.call(call, draft("oi-d1", nullptr, "a6000"))), kInvalidData);
    EXPECT_EQ(err(app.call(call, draft(nullptr, "s1", nullptr))), kInvalidData);
    EXPECT_EQ(err(app.call(call, draft("   ", nullptr, "a6000"))), kInvalidData);
    EXPECT_EQ(err(app.call(call, draft("oi-none", nullptr, nullptr))),
              "Die angeforderten Daten gehören nicht zum aktiven Mandanten.");
    EXPECT_EQ(err(app.call(call, draft("oi-d1", nullptr, nullptr, nullptr, 0))), kFallback);
    EXPECT_EQ(err(app.call(call, draft("oi-d1", nullptr, nullptr, nullptr, 5000, "  "))), kFallback);
    EXPECT_EQ(err(app.call(call, draft("oi-d1", nullptr, nullptr, nullptr, 5000, "GS-1", "2025-13-01"))), kFallback);
    EXPECT_EQ(err(app.call(call, draft("oi-d1", nullptr, nullptr, nullptr, 5000, "GS-1", "2026-01-05"))),
              "Für den aktiven Mandanten ist kein gültiges Geschäftsjahr ausgewählt.");
    EXPECT_EQ(err(app.call(call, draft(nullptr, "s1", "a2000x"))), "Das gewählte Konto ist nicht direkt buchbar.");
    EXPECT_EQ(err(app.call(call, {{"request", Json::array({nullptr, "s1", "GS-1", "2025-06-01"})}})).rfind(
                  "invalid args `request` for command `create_local_supplier_credit_draft`", 0),
              0u);

    // Against the open item: may exceed what is open; the note is dropped.
    Json r = app.call(call, draft("oi-d1", nullptr, nullptr, "vergessen", 20000));
    ASSERT_TRUE(r.contains("ok")) << r.dump();
    std::vector<std::string> keys;
    for (auto it = r["ok"].begin(); it != r["ok"].end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"supplierCreditId", "tenantId", "documentId", "supplierId", "totalMinor",
                                              "documentType"}));
    EXPECT_EQ(r["ok"]["supplierId"], "s1");
    EXPECT_EQ(r["ok"]["totalMinor"], 20000);
    EXPECT_EQ(r["ok"]["documentType"], "supplier_credit");
    against_item = r["ok"]["documentId"];
    // Standalone in the array form of five values plus account, a blank note
    // and a blank open item id.
    r = app.call(call, {{"request", Json::array({"  ", " s1 ", " GS-2 ", "2025-06-02", 3000, "a6000", "   "})}});
    ASSERT_TRUE(r.contains("ok")) << r.dump();
    standalone = r["ok"]["documentId"];
    r = app.call(call, draft(nullptr, "s1", "a6000", "  Rabatt  ", 1000, "GS-3"));
    ASSERT_TRUE(r.contains("ok")) << r.dump();
    padded = r["ok"]["documentId"];
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_supplier_credits"), 3);
  EXPECT_EQ(book.text("SELECT COALESCE(note, 'NULL') || ':' || invoice_number || ':' || document_status FROM "
                      "local_creditor_documents WHERE document_id = '" + against_item + "'"),
            "NULL:GS-1:draft");
  EXPECT_EQ(book.text("SELECT COALESCE(note, 'NULL') || ':' || invoice_number FROM local_creditor_documents WHERE "
                      "document_id = '" + standalone + "'"),
            "NULL:GS-2");
  EXPECT_EQ(book.text("SELECT note FROM local_creditor_documents WHERE document_id = '" + padded + "'"), "Rabatt");
  EXPECT_EQ(book.text("SELECT COALESCE(original_document_id, 'NULL') FROM local_supplier_credits WHERE document_id = '" +
                      against_item + "'"),
            "d1");
  EXPECT_EQ(book.text("SELECT account_id || ':' || amount_minor FROM local_creditor_document_lines WHERE "
                      "document_id = '" + standalone + "'"),
            "a6000:3000");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_creditor_document_lines WHERE document_id = '" + against_item + "'"),
            0);
  EXPECT_EQ(book.text("SELECT group_concat(event_type, '|') FROM (SELECT event_type FROM "
                      "local_creditor_document_audit_events WHERE event_type LIKE '%credit_draft_created' ORDER BY rowid)"),
            "creditor.supplier_credit_draft_created|creditor.standalone_supplier_credit_draft_created|"
            "creditor.standalone_supplier_credit_draft_created");
}

TEST(SupplierCreditDraft, CashBookTenantsAndReadersAreRefused) {
  PaymentBook book("cash_book");
  book.invoice("d1", 10000);
  book.sign_in();
  book.close();
  {
    Headless app(book.home());
    EXPECT_EQ(err(app.call("create_local_supplier_credit_draft", draft("oi-d1", "s1", "a6000"))),
              "Dieser Buchungsvorgang wird für die konfigurierte Buchhaltungsart nicht unterstützt.");
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  book.set_method("accrual");
  book.sign_in({"read"});
  book.close();
  {
    Headless app(book.home());
    EXPECT_EQ(err(app.call("create_local_supplier_credit_draft", draft("oi-d1", nullptr, nullptr))),
              "Für diese Aktion fehlt die Buchungsberechtigung.");
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_supplier_credits"), 0);
}

}  // namespace
}  // namespace vt
