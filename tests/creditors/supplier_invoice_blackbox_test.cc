// Supplier invoices through vantorine-headless as the expenses screen drives
// them: drafts, the duplicate override, finalizing under the accrual and the
// cash method, and the direct booking with receipts. The store is prepared
// before the start and read after the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "database/store.h"
#include "fixtures/headless_app.h"
#include "fixtures/login_tokens.h"
#include "fixtures/posting_store.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "main/app.h"
#include "shared/sqlite.h"
#include "shared/uuid.h"

namespace vt {
namespace {

using Json = nlohmann::ordered_json;
using testing::Headless;

void prepare(const testing::TempHome& home, const std::string& method) {
  auto store = open_and_migrate_store(testing::headless_data_dir(home));
  ASSERT_TRUE(store) << store.error().text;
  testing::seed_posting_tenant(store->db, method);
  testing::seed_exec(store->db, "UPDATE local_accounting_accounts SET is_directly_bookable = 0 WHERE id = 'a6500'");
  testing::sign_in(*store, "t1", "bookkeeper", {"read", "book"}, "user-1");
}

std::int64_t count(LocalStore& store, const std::string& sql) {
  auto n = sql::query_int64(store.db, sql);
  EXPECT_TRUE(n) << sql;
  return n.value_or(-1);
}

Json invoice(const std::string& number = "R-100", Json lines = Json::array({{{"accountId", "a6000"}, {"amountMinor", 10000}}}),
             std::int64_t total = 10000, const std::string& date = "2025-03-01") {
  return {{"supplier", {{"kind", "existing"}, {"contact_id", "s1"}}},
          {"invoiceNumber", number},
          {"invoiceDate", date},
          {"dueDate", "2025-03-31"},
          {"totalMinor", total},
          {"lines", std::move(lines)}};
}

Json save(Json input, Json planned = "2025-03-20") {
  return {{"request", {{"input", std::move(input)}, {"plannedPaymentDate", std::move(planned)}}}};
}

Json action(const std::string& document_id) { return {{"request", {{"documentId", document_id}}}}; }

std::string error_of(const Json& answer) { return answer.contains("err") ? answer["err"].get<std::string>() : answer.dump(); }

constexpr const char* kFallback = "Die Kreditorenaktion konnte nicht ausgeführt werden.";

TEST(SupplierInvoiceBlackBox, DraftRulesDuplicateAndOverride) {
  testing::TempHome home;
  prepare(home, "accrual");
  {
    Headless app(home);
    const Json unbalanced = Json::array({{{"accountId", "a6000"}, {"amountMinor", 6000}},
                                         {{"accountId", "a6000"}, {"amountMinor", 4000}}});
    EXPECT_EQ(error_of(app.call("save_local_creditor_draft", save(invoice("R-1", unbalanced, 10001)))), kFallback);
    EXPECT_EQ(error_of(app.call("save_local_creditor_draft",
                                save(invoice("R-1", Json::array({{{"accountId", "a6000"}, {"amountMinor", 10000}}}),
                                             10000, "2026-01-02")))),
              "Für den aktiven Mandanten ist kein gültiges Geschäftsjahr ausgewählt.");
    EXPECT_EQ(error_of(app.call("save_local_creditor_draft",
                                save(invoice("R-1", Json::array({{{"accountId", "a6500"}, {"amountMinor", 10000}}}))))),
              "Das gewählte Konto ist nicht direkt buchbar.");
    EXPECT_EQ(error_of(app.call("save_local_creditor_draft", save(invoice("R-1", Json::array(), 10000, "2025-02-30")))),
              kFallback);

    const Json first = app.call("save_local_creditor_draft", save(invoice(" R-100 "), ""));
    ASSERT_TRUE(first.contains("ok")) << first.dump();
    EXPECT_EQ(first["ok"]["invoiceNumber"], "R-100");
    EXPECT_EQ(first["ok"]["documentType"], "supplier_invoice");
    EXPECT_EQ(first["ok"]["documentStatus"], "draft");
    const std::string duplicate = error_of(app.call("save_local_creditor_draft", save(invoice("R-100"))));
    EXPECT_NE(duplicate.find("möglicherweise bereits vorhanden"), std::string::npos) << duplicate;

    Json blank_reason = save(invoice("R-100"));
    blank_reason["request"]["reason"] = "  ";
    EXPECT_EQ(error_of(app.call("confirm_local_creditor_duplicate_override", blank_reason)), kFallback);
    Json reason = save(invoice("R-100"));
    reason["request"]["reason"] = "  bestätigt ";
    const Json second = app.call("confirm_local_creditor_duplicate_override", reason);
    ASSERT_TRUE(second.contains("ok")) << second.dump();
    EXPECT_NE(second["ok"]["documentId"], first["ok"]["documentId"]);

    const Json drafts = app.call("get_local_supplier_invoice_drafts");
    ASSERT_TRUE(drafts.contains("ok")) << drafts.dump();
    ASSERT_EQ(drafts["ok"].size(), 2u);
    EXPECT_EQ(app.finish(), 0);
  }
  auto store = testing::written_headless_store(home);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_creditor_documents"), 2);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_creditor_documents WHERE planned_payment_date IS NULL "
                         "AND duplicate_override_reason IS NULL"),
            1);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_creditor_documents WHERE duplicate_override_reason = 'bestätigt' "
                         "AND duplicate_override_by = 'user-1' AND planned_payment_date = '2025-03-20'"),
            1);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_creditor_document_audit_events "
                         "WHERE event_type = 'creditor.duplicate_override_confirmed' AND details = 'bestätigt'"),
            1);
}

TEST(SupplierInvoiceBlackBox, AccrualFinalizePostsOnceWithItsOpenItem) {
  testing::TempHome home;
  prepare(home, "accrual");
  std::string document_id;
  {
    Headless app(home);
    const Json draft = app.call("save_local_creditor_draft", save(invoice()));
    ASSERT_TRUE(draft.contains("ok")) << draft.dump();
    document_id = draft["ok"]["documentId"];
    const Json finalized = app.call("finalize_local_supplier_invoice", action(document_id));
    ASSERT_TRUE(finalized.contains("ok")) << finalized.dump();
    EXPECT_EQ(finalized["ok"]["referenceCaseId"], "AC-02");
    EXPECT_EQ(finalized["ok"]["outcome"], "journal_and_open_item");
    EXPECT_TRUE(is_uuid_v4_hyphenated(finalized["ok"]["journalEntryId"].get<std::string>()));
    EXPECT_EQ(error_of(app.call("finalize_local_supplier_invoice", Json{{"request", Json::array({document_id})}})),
              "Die Buchungsdaten oder ihre Verknüpfungen sind ungültig.");
    EXPECT_EQ(error_of(app.call("finalize_local_supplier_invoice", Json{{"request", {{"documentId", "x"}, {"note", 1}}}}))
                  .rfind("invalid args `request` for command `finalize_local_supplier_invoice`", 0),
              0u);
    EXPECT_EQ(app.finish(), 0);
  }
  auto store = testing::written_headless_store(home);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_creditor_documents WHERE document_status = 'posted'"), 1);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_supplier_open_items WHERE original_amount_minor = 10000"), 1);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_accounting_journal_entries WHERE reference = 'AC-02' "
                         "AND document_number = 'BE-2025-000001'"),
            1);
}

TEST(SupplierInvoiceBlackBox, CashFinalizeRecordsAndTheDraftLeavesTheLists) {
  testing::TempHome home;
  prepare(home, "cash");
  {
    Headless app(home);
    const Json draft = app.call("save_local_creditor_draft", save(invoice()));
    ASSERT_TRUE(draft.contains("ok")) << draft.dump();
    const std::string document_id = draft["ok"]["documentId"];
    EXPECT_EQ(app.call("finalize_local_supplier_invoice", action(document_id))["ok"].dump(),
              R"({"referenceCaseId":"CA-02","outcome":"administrative","journalEntryId":null})");
    EXPECT_EQ(app.call("get_local_supplier_invoice_drafts")["ok"].dump(), "[]");
    EXPECT_EQ(app.call("get_local_creditor_drafts")["ok"].dump(), "[]");
    Json update = save(invoice("R-101"));
    update["request"]["documentId"] = document_id;
    EXPECT_EQ(error_of(app.call("update_local_supplier_invoice_draft", update)),
              "Gebuchte oder stornierte Belege können nicht gelöscht werden.");
    EXPECT_EQ(error_of(app.call("delete_local_creditor_draft", action(document_id))),
              "Gebuchte oder stornierte Belege können nicht gelöscht werden.");
    EXPECT_EQ(app.finish(), 0);
  }
  auto store = testing::written_headless_store(home);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_creditor_documents WHERE document_status = 'draft' "
                         "AND invoice_number = 'R-100'"),
            1);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_supplier_open_items"), 1);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_accounting_journal_entries"), 0);
}

TEST(SupplierInvoiceBlackBox, TheCashBookRefusesFinalizingAndDirectBooking) {
  for (const char* method : {"cash_book"}) {
    testing::TempHome home;
    prepare(home, method);
    {
      auto store = open_encrypted_store(testing::headless_data_dir(home));
      ASSERT_TRUE(store);
      testing::seed_creditor_document(store->db, {.document_id = "d1"});
    }
    Headless app(home);
    constexpr const char* kUnsupported =
        "Dieser Buchungsvorgang wird für die konfigurierte Buchhaltungsart nicht unterstützt.";
    EXPECT_EQ(error_of(app.call("finalize_local_supplier_invoice", action("d1"))), kUnsupported) << method;
    Json direct = save(invoice("R-9"));
    direct["request"]["attachments"] = Json::array();
    EXPECT_EQ(error_of(app.call("book_local_supplier_invoice_direct", direct)), kUnsupported) << method;
    EXPECT_EQ(app.finish(), 0);
    auto store = testing::written_headless_store(home);
    EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_creditor_documents"), 1) << method;
    EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_supplier_open_items"), 0) << method;
  }
}

std::size_t files_under(const std::filesystem::path& folder) {
  std::size_t n = 0;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file()) ++n;
  }
  return n;
}

TEST(SupplierInvoiceBlackBox, DirectBookingWithATextFileLeavesNothingBehind) {
  testing::TempHome home;
  prepare(home, "accrual");
  {
    Headless app(home);
    Json direct = save(invoice());
    direct["request"]["attachments"] = Json::array(
        {{{"originalFileName", "Rechnung.pdf"}, {"bytes", Json::array({37, 80, 68, 70, 45, 49, 46, 55, 10})}},
         {{"originalFileName", "notiz.txt"}, {"bytes", Json::array({104, 97, 108, 108, 111})}}});
    EXPECT_EQ(error_of(app.call("book_local_supplier_invoice_direct", direct)),
              "Nur PDF-, JPEG- und PNG-Dateien sind als Beleganhang zulässig.");
    EXPECT_EQ(app.call("get_local_creditor_drafts")["ok"].dump(), "[]");

    Json plain = save(invoice("R-200"));
    plain["request"]["attachments"] = Json::array();
    const Json booked = app.call("book_local_supplier_invoice_direct", plain);
    ASSERT_TRUE(booked.contains("ok")) << booked.dump();
    EXPECT_EQ(booked["ok"]["referenceCaseId"], "AC-02");
    // The duplicate test runs before the draft is written.
    EXPECT_NE(error_of(app.call("book_local_supplier_invoice_direct", plain)).find("möglicherweise bereits vorhanden"),
              std::string::npos);
    EXPECT_EQ(app.finish(), 0);
  }
  auto store = testing::written_headless_store(home);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_creditor_documents"), 1);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_creditor_documents WHERE invoice_number = 'R-200' "
                         "AND document_status = 'posted'"),
            1);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_creditor_attachments"), 0);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_creditor_attachment_cleanup_pending"), 0);
  EXPECT_EQ(files_under(testing::headless_data_dir(home) / "phase6-attachments"), 0u);
}

}  // namespace
}  // namespace vt
