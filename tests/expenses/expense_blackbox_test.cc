// Private and direct expenses through vantorine-headless: drafts, finalizing
// under the accrual and the cash method, the direct bookings with receipts,
// reimbursements and their reversal, and the methods that do not book here. The store is prepared before the
// start and read after the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "database/store.h"
#include "fixtures/book_rows.h"
#include "fixtures/headless_app.h"
#include "fixtures/login_tokens.h"
#include "fixtures/posting_store.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "main/app.h"
#include "shared/sqlite.h"

namespace vt {
namespace {

using Json = nlohmann::ordered_json;
using testing::Headless;

// The posting tenant (year 2025) with the clearing account "a2100" carrying
// "employee_clearing", signed in as user-1 with `permissions`.
void prepare(const testing::TempHome& home, const std::string& method,
             const std::vector<std::string>& permissions = {"read", "book"}, const std::string& user = "user-1") {
  auto store = open_and_migrate_store(testing::headless_data_dir(home));
  ASSERT_TRUE(store) << store.error().text;
  testing::seed_posting_tenant(store->db, method);
  testing::seed_employee_clearing_account(store->db);
  testing::seed_role_assignment(store->db, "a1500", "bank");
  testing::rows::insert_account_default(store->db, "t1", "fy1", "bank", "a1020");
  testing::sign_in(*store, "t1", "bookkeeper", permissions, user);
}

void sign_in_again(const testing::TempHome& home, const std::vector<std::string>& permissions,
                   const std::string& user) {
  LocalStore store = testing::written_headless_store(home);
  ASSERT_TRUE(store.db.is_open());
  testing::sign_in(store, "t1", "bookkeeper", permissions, user);
}

std::string text(LocalStore& store, const std::string& sql) { return sql::query_text(store.db, sql).value_or("<none>"); }

Json lines(std::int64_t amount, const std::string& account = "a6000") {
  return Json::array({{{"accountId", account}, {"amountMinor", amount}}});
}

Json private_input(const std::string& reference = " Q-1 ", std::int64_t total = 4500, Json coding = lines(4500),
                   const std::string& clearing = "a2100", const std::string& date = "2025-04-02") {
  return {{"reference", reference},
          {"documentDate", date},
          {"totalMinor", total},
          {"clearingAccountId", clearing},
          {"lines", std::move(coding)}};
}

Json direct_input(std::int64_t total = 2500, Json coding = lines(2500), const std::string& account = "a1020") {
  return {{"supplier", {{"kind", "existing"}, {"contact_id", "s1"}}},
          {"documentDate", "2025-05-06"},
          {"description", " Druckerpapier "},
          {"reference", nullptr},
          {"note", " "},
          {"totalMinor", total},
          {"paymentAccountId", account},
          {"lines", std::move(coding)}};
}

Json request(Json value) { return {{"request", std::move(value)}}; }
Json action(const std::string& document_id) { return request({{"documentId", document_id}}); }
std::string error_of(const Json& answer) {
  return answer.contains("err") ? answer["err"].get<std::string>() : answer.dump();
}

Json receipt(const std::string& name, Json bytes) { return {{"originalFileName", name}, {"bytes", std::move(bytes)}}; }
const Json kPdf = Json::array({37, 80, 68, 70, 45, 49, 46, 55, 10});

constexpr const char* kFallback = "Die Kreditorenaktion konnte nicht ausgeführt werden.";
constexpr const char* kInvalid = "Die Buchungsdaten oder ihre Verknüpfungen sind ungültig.";
constexpr const char* kForeign = "Die angeforderten Daten gehören nicht zum aktiven Mandanten.";
constexpr const char* kRoles = "Die Kontorollen oder Standardkonten sind für diese Aktion nicht gültig.";
constexpr const char* kExceeds = "Die Zuordnung überschreitet den noch verfügbaren Betrag.";
constexpr const char* kUnsupported =
    "Dieser Buchungsvorgang wird für die konfigurierte Buchhaltungsart nicht unterstützt.";

TEST(ExpenseBlackBox, PrivateExpenseDraftsUpdateAndFinalize) {
  testing::TempHome home;
  prepare(home, "accrual");
  std::string id;
  {
    Headless app(home);
    const Json split = Json::array({{{"accountId", "a6000"}, {"amountMinor", 3000}},
                                    {{"accountId", "a6000"}, {"amountMinor", 1999}}});
    const struct {
      const char* name;
      Json input;
      std::string answer;
    } refusals[] = {
        {"lines short of the total", private_input("Q", 5000, split), kFallback},
        {"a line of zero", private_input("Q", 1, Json::array({{{"accountId", "a6000"}, {"amountMinor", 0}}})),
         kFallback},
        {"no lines", private_input("Q", 1, Json::array()), kFallback},
        {"a blank reference", private_input("\u00a0 "), kFallback},
        {"a date of another year", private_input("Q", 4500, lines(4500), "a2100", "2026-01-02"),
         "Für den aktiven Mandanten ist kein gültiges Geschäftsjahr ausgewählt."},
        {"a lenient date", private_input("Q", 4500, lines(4500), "a2100", "2025-4-2"), kFallback},
        {"a bank account as clearing account", private_input("Q", 4500, lines(4500), "a1020"), kRoles},
    };
    for (const auto& r : refusals)
      EXPECT_EQ(error_of(app.call("create_local_private_expense_draft", request(r.input))), r.answer) << r.name;

    const Json created = app.call("create_local_private_expense_draft", request(private_input()));
    ASSERT_TRUE(created.contains("ok")) << created.dump();
    id = created["ok"]["documentId"];
    EXPECT_EQ(created["ok"].dump(),
              Json({{"documentId", id}, {"tenantId", "t1"}, {"supplierId", nullptr}, {"invoiceNumber", "Q-1"},
                    {"totalMinor", 4500}, {"documentType", "private_expense"}, {"documentStatus", "draft"},
                    {"reviewStatus", "not_reviewed"}, {"reviewedAt", nullptr}, {"reviewedBy", nullptr},
                    {"reviewComment", nullptr}, {"archivedAt", nullptr}, {"archivedBy", nullptr}})
                  .dump());

    // An update with a new supplier whose clearing account is refused leaves
    // no contact behind; then one with a supplier and one line.
    Json with_supplier = private_input("Q-2", 4500, lines(4500), "a1020");
    with_supplier["supplier"] = {{"kind", "create"}, {"display_name", "Bäckerei"}};
    EXPECT_EQ(error_of(app.call("update_local_private_expense_draft",
                                request({{"documentId", id}, {"input", with_supplier}}))),
              kRoles);
    with_supplier["clearingAccountId"] = "a2100";
    const Json updated =
        app.call("update_local_private_expense_draft", request({{"documentId", id}, {"input", with_supplier}}));
    ASSERT_TRUE(updated.contains("ok")) << updated.dump();
    EXPECT_FALSE(updated["ok"]["supplierId"].is_null());
    // Without a supplier key the stored one goes.
    const Json cleared = app.call("update_local_private_expense_draft",
                                  request({{"documentId", id}, {"input", private_input("Q-3")}}));
    ASSERT_TRUE(cleared.contains("ok")) << cleared.dump();
    EXPECT_TRUE(cleared["ok"]["supplierId"].is_null());
    EXPECT_EQ(error_of(app.call("finalize_local_direct_expense", action(id))), kInvalid);
    EXPECT_EQ(error_of(app.call("finalize_local_private_expense", action("nothing"))), kForeign);

    const Json finalized = app.call("finalize_local_private_expense", action(id));
    ASSERT_TRUE(finalized.contains("ok")) << finalized.dump();
    EXPECT_EQ(finalized["ok"]["referenceCaseId"], "AC-07");
    EXPECT_EQ(finalized["ok"]["outcome"], "journal");
    EXPECT_EQ(error_of(app.call("finalize_local_private_expense", action(id))), kInvalid);
    EXPECT_EQ(error_of(app.call("update_local_private_expense_draft",
                                request({{"documentId", id}, {"input", private_input()}}))),
              "Gebuchte oder stornierte Belege können nicht gelöscht werden.");
    EXPECT_EQ(app.finish(), 0);
  }
  auto store = testing::written_headless_store(home);
  EXPECT_EQ(text(store, "SELECT invoice_number || '|' || document_status || '|' || clearing_account_id || '|' || "
                        "IFNULL(supplier_id, 'none') FROM local_creditor_documents"),
            "Q-3|posted|a2100|none");
  EXPECT_EQ(text(store, "SELECT COUNT(*) FROM local_contacts WHERE display_name = 'Bäckerei'"), "1");
  EXPECT_EQ(text(store, "SELECT group_concat(event_type, ',') FROM (SELECT event_type FROM "
                        "local_creditor_document_audit_events WHERE document_id = '" + id + "' ORDER BY rowid)"),
            "creditor.private_expense_draft_created,creditor.private_expense_draft_updated,"
            "creditor.private_expense_draft_updated");
  EXPECT_EQ(text(store, "SELECT reference || '|' || booked_on FROM local_accounting_journal_entries"),
            "AC-07|2025-04-02");
}

TEST(ExpenseBlackBox, AnotherUsersDraftNeedsTheReviewPermission) {
  testing::TempHome home;
  prepare(home, "cash", {"read", "book"}, "user-2");
  std::string id;
  {
    Headless app(home);
    const Json three = Json::array({{{"accountId", "a6000"}, {"amountMinor", 1}},
                                    {{"accountId", "a6000"}, {"amountMinor", 2}},
                                    {{"accountId", "a6000"}, {"amountMinor", 3}}});
    const Json created = app.call("create_local_private_expense_draft", request(private_input("Q", 6, three)));
    ASSERT_TRUE(created.contains("ok")) << created.dump();
    id = created["ok"]["documentId"];
    EXPECT_EQ(app.finish(), 0);
  }
  sign_in_again(home, {"read", "book"}, "user-1");
  {
    Headless app(home);
    EXPECT_EQ(error_of(app.call("update_local_private_expense_draft",
                                request({{"documentId", id}, {"input", private_input()}}))),
              "Für diese Aktion fehlt die Prüfberechtigung.");
    EXPECT_EQ(app.finish(), 0);
  }
  sign_in_again(home, {"read", "review"}, "user-1");
  {
    Headless app(home);
    const Json updated =
        app.call("update_local_private_expense_draft", request({{"documentId", id}, {"input", private_input()}}));
    ASSERT_TRUE(updated.contains("ok")) << updated.dump();
    const Json finalized = app.call("finalize_local_private_expense", action(id));
    ASSERT_TRUE(finalized.contains("ok")) << finalized.dump();
    EXPECT_EQ(finalized["ok"]["referenceCaseId"], "CA-07");
    EXPECT_EQ(app.finish(), 0);
  }
  auto store = testing::written_headless_store(home);
  EXPECT_EQ(text(store, "SELECT created_by || '|' || updated_by FROM local_creditor_documents"), "user-2|user-1");
  EXPECT_EQ(text(store, "SELECT COUNT(*) || ':' || MAX(line_index) FROM local_creditor_document_lines"), "1:0");
}

TEST(ExpenseBlackBox, DirectExpenseDraftCarriesItsPaymentAndPostsWithIt) {
  testing::TempHome home;
  prepare(home, "accrual");
  {
    Headless app(home);
    EXPECT_EQ(error_of(app.call("create_local_direct_expense_draft", request(direct_input(2500, lines(2500), "a3000")))),
              kRoles);
    const Json created = app.call("create_local_direct_expense_draft", request(direct_input()));
    ASSERT_TRUE(created.contains("ok")) << created.dump();
    const std::string id = created["ok"]["documentId"];
    EXPECT_EQ(created["ok"]["invoiceNumber"], "");
    Json changed = direct_input(3100, lines(3100));
    changed["documentDate"] = "2025-05-07";
    const Json updated = app.call("update_local_direct_expense_draft", request({{"documentId", id}, {"input", changed}}));
    ASSERT_TRUE(updated.contains("ok")) << updated.dump();
    EXPECT_EQ(error_of(app.call("finalize_local_private_expense", action(id))), kInvalid);
    const Json finalized = app.call("finalize_local_direct_expense", action(id));
    ASSERT_TRUE(finalized.contains("ok")) << finalized.dump();
    EXPECT_EQ(finalized["ok"]["referenceCaseId"], "AC-01");
    EXPECT_EQ(error_of(app.call("finalize_local_direct_expense", action(id))), kInvalid);
    EXPECT_EQ(app.finish(), 0);
  }
  auto store = testing::written_headless_store(home);
  EXPECT_EQ(text(store, "SELECT description || '|' || IFNULL(note, 'none') || '|' || document_status FROM "
                        "local_creditor_documents"),
            "Druckerpapier|none|posted");
  EXPECT_EQ(text(store, "SELECT payment_date || '|' || amount_minor || '|' || posting_status || '|' || "
                        "(journal_entry_id IS NOT NULL) FROM local_payments"),
            "2025-05-07|3100|posted|1");
}

TEST(ExpenseBlackBox, DirectBookingsLeaveNothingBehindOnFailure) {
  testing::TempHome home;
  prepare(home, "accrual");
  {
    Headless app(home);
    // The second receipt is a text file: the draft and the first go.
    Json with_text = request({{"input", private_input()},
                              {"attachments", Json::array({receipt("Beleg.pdf", kPdf),
                                                           receipt("notiz.txt", Json::array({104, 105}))})}});
    EXPECT_EQ(error_of(app.call("book_local_private_expense_direct", with_text)),
              "Nur PDF-, JPEG- und PNG-Dateien sind als Beleganhang zulässig.");
    // Two lines pass the draft and fail the case.
    const Json split = Json::array({{{"accountId", "a6000"}, {"amountMinor", 2000}},
                                    {{"accountId", "a6000"}, {"amountMinor", 500}}});
    EXPECT_EQ(error_of(app.call("book_local_direct_expense_direct",
                                request({{"input", direct_input(2500, split)}, {"attachments", Json::array()}}))),
              kInvalid);
    // Attachments as an object are refused before the body runs.
    EXPECT_NE(error_of(app.call("book_local_private_expense_direct",
                                request({{"input", private_input()}, {"attachments", Json::object()}})))
                  .find("invalid type"),
              std::string::npos);
    const Json booked = app.call("book_local_private_expense_direct",
                                 request({{"input", private_input()}, {"attachments", Json::array({receipt("Beleg.pdf", kPdf)})}}));
    ASSERT_TRUE(booked.contains("ok")) << booked.dump();
    EXPECT_EQ(booked["ok"]["referenceCaseId"], "AC-07");
    const Json direct = app.call("book_local_direct_expense_direct",
                                 request({{"input", direct_input()}, {"attachments", Json::array()}}));
    ASSERT_TRUE(direct.contains("ok")) << direct.dump();
    EXPECT_EQ(direct["ok"]["referenceCaseId"], "AC-01");
    EXPECT_EQ(app.finish(), 0);
  }
  auto store = testing::written_headless_store(home);
  EXPECT_EQ(text(store, "SELECT COUNT(*) || '|' || SUM(document_status = 'posted') FROM local_creditor_documents"),
            "2|2");
  EXPECT_EQ(text(store, "SELECT COUNT(*) FROM local_payments"), "1");
  EXPECT_EQ(text(store, "SELECT COUNT(*) FROM local_creditor_attachments"), "1");
  EXPECT_EQ(text(store, "SELECT COUNT(*) FROM local_creditor_attachment_cleanup_pending"), "0");
}

TEST(ExpenseBlackBox, TheCashBookRefusesBeforeAnythingIsWritten) {
  for (const char* method : {"cash_book"}) {
    testing::TempHome home;
    prepare(home, method);
    {
      auto store = open_encrypted_store(testing::headless_data_dir(home));
      ASSERT_TRUE(store);
      testing::seed_creditor_document(store->db, {.document_id = "pe", .document_type = "private_expense"});
    }
    Headless app(home);
    EXPECT_EQ(error_of(app.call("finalize_local_private_expense", action("pe"))), kUnsupported) << method;
    EXPECT_EQ(error_of(app.call("book_local_private_expense_direct",
                                request({{"input", private_input()}, {"attachments", Json::array()}}))),
              kUnsupported)
        << method;
    EXPECT_EQ(error_of(app.call("book_local_direct_expense_direct",
                                request({{"input", direct_input()}, {"attachments", Json::array()}}))),
              kUnsupported)
        << method;
    // A direct expense without its payment is refused as such first.
    EXPECT_EQ(error_of(app.call("finalize_local_direct_expense", action("pe"))), kInvalid) << method;
    EXPECT_EQ(app.finish(), 0);
    auto store = testing::written_headless_store(home);
    EXPECT_EQ(text(store, "SELECT COUNT(*) FROM local_creditor_documents"), "1") << method;
    EXPECT_EQ(text(store, "SELECT COUNT(*) FROM local_payments"), "0") << method;
  }
}

std::string book_private(Headless& app, const std::string& reference, std::int64_t total) {
  const Json booked = app.call("book_local_private_expense_direct",
                               request({{"input", private_input(reference, total, lines(total))},
                                        {"attachments", Json::array()}}));
  EXPECT_TRUE(booked.contains("ok")) << booked.dump();
  return booked["ok"]["journalEntryId"].is_string() ? reference : "";
}

TEST(ExpenseBlackBox, BatchReimbursementVoidsItsAllocationsWhenTheBookingFails) {
  testing::TempHome home;
  prepare(home, "accrual");
  {
    Headless app(home);
    book_private(app, "A", 500);
    book_private(app, "B", 400);
    EXPECT_EQ(app.finish(), 0);
  }
  std::string a, b;
  {
    auto store = testing::written_headless_store(home);
    a = text(store, "SELECT document_id FROM local_creditor_documents WHERE invoice_number = 'A'");
    b = text(store, "SELECT document_id FROM local_creditor_documents WHERE invoice_number = 'B'");
  }
  const auto batch = [](const std::string& account, Json allocations, Json reference = nullptr) {
    return request({{"paymentDate", "2025-06-30"},
                    {"paymentAccountId", account},
                    {"reference", std::move(reference)},
                    {"allocations", std::move(allocations)}});
  };
  {
    Headless app(home);
    const Json twice = Json::array({{{"targetId", a}, {"amountMinor", 100}}, {{"targetId", a}, {"amountMinor", 100}}});
    EXPECT_EQ(error_of(app.call("record_local_private_expense_batch_reimbursement", batch("a1020", twice))),
              kFallback);
    EXPECT_EQ(error_of(app.call("record_local_private_expense_batch_reimbursement",
                                batch("a1020", Json::array({{{"targetId", a}, {"amountMinor", 501}}})))),
              kExceeds);
    // A bank account that is not the year's default passes the draft and
    // fails the booking; the allocations are released again.
    const Json both = Json::array({{{"targetId", a}, {"amountMinor", 300}}, {{"targetId", b}, {"amountMinor", 200}}});
    EXPECT_EQ(error_of(app.call("record_local_private_expense_batch_reimbursement", batch("a1500", both))), kRoles);
    // The array form reads the same.
    const Json booked = app.call(
        "record_local_private_expense_batch_reimbursement",
        Json{{"request", Json::array({"2025-06-30", "a1020", "  ", Json::array({Json::array({a, 500}), Json::array({b, 400})})})}});
    ASSERT_TRUE(booked.contains("ok")) << booked.dump();
    EXPECT_EQ(booked["ok"]["amountMinor"], 900);
    EXPECT_EQ(booked["ok"]["paymentAccountId"], "a1020");
    EXPECT_EQ(error_of(app.call("record_local_private_expense_batch_reimbursement",
                                batch("a1020", Json::array({{{"targetId", b}, {"amountMinor", 1}}})))),
              kExceeds);
    EXPECT_EQ(app.finish(), 0);
  }
  auto store = testing::written_headless_store(home);
  EXPECT_EQ(text(store, "SELECT group_concat(source || ':' || posting_status || ':' || amount_minor, ',') FROM "
                        "(SELECT * FROM local_reimbursement_payments ORDER BY posting_status)"),
            "batch:draft:500,batch:posted:900");
  EXPECT_EQ(text(store, "SELECT COUNT(*) || '|' || group_concat(DISTINCT void_reason) FROM "
                        "local_reimbursement_allocations WHERE voided_at IS NOT NULL"),
            "2|Sammelrückerstattung konnte nicht definitiv gebucht werden");
  EXPECT_EQ(text(store, "SELECT reference || '|' || description FROM local_accounting_journal_entries "
                        "ORDER BY rowid DESC LIMIT 1"),
            "AC-08|AC-08 Rückzahlung privater Auslagen");
}

TEST(ExpenseBlackBox, BatchReimbursementRefusesTheCashBookAndBadRequests) {
  testing::TempHome home;
  prepare(home, "cash_book");
  Headless app(home);
  const Json request_object = request({{"paymentDate", "2025-06-30"},
                                       {"paymentAccountId", "a1020"},
                                       {"allocations", Json::array({{{"targetId", "x"}, {"amountMinor", 1}}})}});
  EXPECT_EQ(error_of(app.call("record_local_private_expense_batch_reimbursement", request_object)), kUnsupported);
  // Wrong forms are refused before the body runs, in both forms.
  for (const Json& bad : {Json(request({{"paymentDate", "2025-06-30"},
                                        {"paymentAccountId", "a1020"},
                                        {"allocations", Json::array({{{"targetId", "x"}, {"amountMinor", 1}, {"x", 1}}})}})),
                          Json(request(Json::array({"2025-06-30", "a1020", nullptr}))),
                          Json(request(Json::array({"2025-06-30", "a1020", nullptr, Json::array({Json::array({"x", 12.5})})}))),
                          Json(request(Json::array({"2025-06-30", "a1020", nullptr, Json::array({Json::array({"x", "123"})})})))}) {
    const std::string answer = error_of(app.call("record_local_private_expense_batch_reimbursement", bad));
    EXPECT_NE(answer, kUnsupported) << bad.dump();
    EXPECT_NE(answer.find("request"), std::string::npos) << answer;
  }
  EXPECT_EQ(app.finish(), 0);
  auto store = testing::written_headless_store(home);
  EXPECT_EQ(text(store, "SELECT COUNT(*) FROM local_reimbursement_payments"), "0");
}

TEST(ExpenseBlackBox, DirectExpenseWorklistOrderAndTitles) {
  testing::TempHome home;
  prepare(home, "accrual");
  {
    auto store = open_encrypted_store(testing::headless_data_dir(home));
    ASSERT_TRUE(store);
    for (const auto& [id, date, status] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"d-a", "2025-02-01", "posted"}, {"d-b", "2025-02-01", "reversed"}, {"d-c", "2025-03-01", "posted"},
             {"d-draft", "2025-04-01", "draft"}})
      testing::seed_creditor_document(store->db, {.document_id = id, .document_type = "direct_expense",
                                                  .document_status = status, .invoice_date = date});
    testing::seed_exec(store->db, "UPDATE local_creditor_documents SET description = 'Papier' WHERE document_id = 'd-a'");
    testing::seed_exec(store->db, "UPDATE local_creditor_documents SET invoice_number = '', archived_at = '9' "
                                  "WHERE document_id = 'd-c'");
    // A supplier name captured with the document stays out of the list's rows.
    testing::seed_exec(store->db, "UPDATE local_creditor_documents SET supplier_display_name = 'Papeterie Muster' "
                                  "WHERE document_id = 'd-a'");
  }
  Headless app(home);
  const Json list = app.call("get_local_direct_expense_worklist");
  ASSERT_TRUE(list.contains("ok")) << list.dump();
  std::string rows;
  for (const auto& row : list["ok"])
    rows += row["documentId"].get<std::string>() + ":" + row["description"].get<std::string>() + ":" +
            row["status"].get<std::string>() + ":" + (row["archivedAt"].is_null() ? "-" : "archived") + " ";
  EXPECT_EQ(rows, "d-c:Direkt bezahlt:posted:archived d-b:R-d-b:reversed:- d-a:Papier:posted:- ");
  EXPECT_EQ(list["ok"][0].dump().substr(0, 15), R"({"documentId":")");
  // Six keys in this order on every row, a captured supplier name or not.
  for (const auto& row : list["ok"]) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : row.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"documentId", "description", "documentDate", "totalMinor", "status",
                                              "archivedAt"}));
  }
  EXPECT_EQ(app.finish(), 0);
}

TEST(ExpenseBlackBox, DirectExpenseSuppliersNameWhoWasPaidAndTheReference) {
  testing::TempHome home;
  prepare(home, "cash_book");
  {
    auto store = open_encrypted_store(testing::headless_data_dir(home));
    ASSERT_TRUE(store);
    testing::seed_exec(store->db,
                       "INSERT INTO local_contacts (contact_id, tenant_id, display_name, created_by, created_at, "
                       "updated_by, updated_at) VALUES ('c-kiosk', 't1', 'Kiosk Bahnhof', 'u1', '1', 'u1', '1')");
    for (const auto& [id, date, status, supplier] :
         std::vector<std::tuple<std::string, std::string, std::string, std::string>>{
             {"d-a", "2025-02-01", "posted", "c-kiosk"},
             {"d-b", "2025-02-01", "reversed", "c-kiosk"},
             {"d-c", "2025-03-01", "posted", "c-gone"},
             {"d-draft", "2025-04-01", "draft", "c-kiosk"}})
      testing::seed_creditor_document(store->db, {.document_id = id, .document_type = "direct_expense",
                                                  .document_status = status, .invoice_date = date,
                                                  .supplier_id = supplier});
    // The name kept on the document wins over the contact's; a contact that is gone names none; a blank
    // reference is none.
    testing::seed_exec(store->db, "UPDATE local_creditor_documents SET supplier_display_name = 'Papeterie Muster', "
                                  "invoice_number = 'Q-7', description = 'Papier' WHERE document_id = 'd-a'");
    testing::seed_exec(store->db, "UPDATE local_creditor_documents SET invoice_number = '  ' WHERE document_id = 'd-c'");
  }
  Headless app(home);
  const Json list = app.call("get_local_direct_expense_suppliers");
  ASSERT_TRUE(list.contains("ok")) << list.dump();
  EXPECT_EQ(list["ok"].dump(),
            R"([{"documentId":"d-c","supplierDisplayName":null,"reference":null},)"
            R"({"documentId":"d-b","supplierDisplayName":"Kiosk Bahnhof","reference":"R-d-b"},)"
            R"({"documentId":"d-a","supplierDisplayName":"Papeterie Muster","reference":"Q-7"}])");
  // The direct expense list keeps its own keys.
  const Json worklist = app.call("get_local_direct_expense_worklist");
  ASSERT_TRUE(worklist.contains("ok")) << worklist.dump();
  EXPECT_EQ(worklist["ok"].size(), 3u);
  EXPECT_EQ(app.finish(), 0);
}

TEST(ExpenseBlackBox, SingleReimbursementAndTheOutstandingAmounts) {
  testing::TempHome home;
  prepare(home, "accrual");
  std::string id, draft_id;
  const auto reimburse = [&](const std::string& document, std::int64_t amount, const std::string& account = "a1020",
                             Json reference = nullptr) {
    return request({{"privateExpenseDocumentId", document},
                    {"paymentDate", "2025-06-30"},
                    {"amountMinor", amount},
                    {"paymentAccountId", account},
                    {"reference", std::move(reference)}});
  };
  const auto outstanding = [](Headless& app) {
    const Json list = app.call("get_local_private_expense_worklist");
    std::string out;
    for (const auto& row : list["ok"])
      out += row["reference"].get<std::string>() + ":" + std::to_string(row["outstandingMinor"].get<std::int64_t>()) +
             " ";
    return list.contains("ok") ? out : list.dump();
  };
  {
    Headless app(home);
    book_private(app, "P", 10000);
    const Json list = app.call("get_local_private_expense_worklist");
    ASSERT_TRUE(list.contains("ok")) << list.dump();
    id = list["ok"][0]["documentId"];
    EXPECT_EQ(list["ok"][0].dump(), Json({{"documentId", id}, {"reference", "P"}, {"documentDate", "2025-04-02"},
                                          {"totalMinor", 10000}, {"outstandingMinor", 10000},
                                          {"clearingAccountId", "a2100"}, {"archivedAt", nullptr}})
                                        .dump());
    const Json created = app.call("create_local_private_expense_draft", request(private_input("Entwurf")));
    draft_id = created["ok"]["documentId"];

    const Json paid = app.call("record_local_private_expense_reimbursement", reimburse(id, 3000, "a1020", "  "));
    ASSERT_TRUE(paid.contains("ok")) << paid.dump();
    EXPECT_EQ(paid["ok"]["amountMinor"], 3000);
    EXPECT_EQ(outstanding(app), "P:7000 ");
    // One Rappen more than is open, nothing at all and less than nothing
    // are one refusal, and nothing is written (the payments below).
    for (const std::int64_t amount : {std::int64_t{7001}, std::int64_t{0}, std::int64_t{-1}})
      EXPECT_EQ(error_of(app.call("record_local_private_expense_reimbursement", reimburse(id, amount))), kExceeds)
          << amount;
    EXPECT_EQ(error_of(app.call("record_local_private_expense_reimbursement", reimburse(draft_id, 10))), kForeign);
    // Not the year's default bank account: the draft stays, its allocation
    // is voided and the outstanding amount is unchanged.
    EXPECT_EQ(error_of(app.call("record_local_private_expense_reimbursement", reimburse(id, 1000, "a1500"))), kRoles);
    EXPECT_EQ(outstanding(app), "P:7000 ");
    const Json rest = app.call("record_local_private_expense_reimbursement", reimburse(id, 7000, "a1020", " R-1 "));
    ASSERT_TRUE(rest.contains("ok")) << rest.dump();
    EXPECT_EQ(outstanding(app), "P:0 ");
    EXPECT_EQ(app.finish(), 0);
  }
  {
    auto store = testing::written_headless_store(home);
    EXPECT_EQ(text(store, "SELECT group_concat(source || ':' || posting_status, ',') FROM "
                          "(SELECT * FROM local_reimbursement_payments ORDER BY amount_minor)"),
              "manual:draft,manual:posted,R-1:posted");
    EXPECT_EQ(text(store, "SELECT void_reason FROM local_reimbursement_allocations WHERE voided_at IS NOT NULL"),
              "Private Auslagenrückzahlung konnte nicht gebucht werden");
  }
}

TEST(ExpenseBlackBox, PrivateWorklistOrderAndTheMissingClearingAccount) {
  testing::TempHome home;
  prepare(home, "accrual");
  {
    auto store = open_encrypted_store(testing::headless_data_dir(home));
    ASSERT_TRUE(store);
    for (const auto& [id, date, status] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"p-a", "2025-02-01", "posted"}, {"p-b", "2025-02-01", "posted"}, {"p-c", "2025-03-01", "posted"},
             {"p-r", "2025-04-01", "reversed"}, {"p-d", "2025-04-01", "draft"}})
      testing::seed_creditor_document(store->db, {.document_id = id, .document_type = "private_expense",
                                                  .document_status = status, .invoice_date = date,
                                                  .supplier_id = std::nullopt});
    testing::seed_exec(store->db, "UPDATE local_creditor_documents SET clearing_account_id = 'a2100'");
  }
  {
    Headless app(home);
    const Json list = app.call("get_local_private_expense_worklist");
    ASSERT_TRUE(list.contains("ok")) << list.dump();
    std::string ids;
    for (const auto& row : list["ok"]) ids += row["documentId"].get<std::string>() + " ";
    EXPECT_EQ(ids, "p-c p-b p-a ");
    EXPECT_EQ(app.finish(), 0);
  }
  {
    auto store = open_encrypted_store(testing::headless_data_dir(home));
    ASSERT_TRUE(store);
    testing::seed_exec(store->db, "UPDATE local_creditor_documents SET clearing_account_id = NULL WHERE document_id = 'p-a'");
  }
  Headless app(home);
  EXPECT_EQ(error_of(app.call("get_local_private_expense_worklist")), kFallback);
  EXPECT_EQ(error_of(app.call("record_local_private_expense_reimbursement",
                              request({{"privateExpenseDocumentId", "p-c"}, {"paymentDate", "2025-06-30"},
                                       {"amountMinor", 1}, {"paymentAccountId", "a1020"}}))),
            kFallback);
  EXPECT_EQ(app.finish(), 0);
}

// The year of `prepare` reaches past today (or ends before it), so that
// reversals dated today fall into it (or not).
void year_ends_on(const testing::TempHome& home, const std::string& end) {
  auto store = open_encrypted_store(testing::headless_data_dir(home));
  ASSERT_TRUE(store);
  testing::seed_exec(store->db, "UPDATE local_tenant_fiscal_years SET ends_on = '" + end + "'");
}

Json reverse_reimbursement(const std::string& payment, const std::string& reason) {
  return request({{"reimbursementPaymentId", payment}, {"reason", reason}});
}

TEST(ExpenseBlackBox, ReimbursementReversalRightsAndTheRestoredOutstandingAmounts) {
  testing::TempHome home;
  prepare(home, "accrual");
  year_ends_on(home, "2099-12-31");
  std::string single, batch;
  // By reference: two expenses of one date are listed in the order of their ids.
  const auto outstanding = [](Headless& app) {
    const Json list = app.call("get_local_private_expense_worklist");
    std::map<std::string, std::int64_t> by_reference;
    for (const auto& row : list["ok"]) by_reference[row["reference"]] = row["outstandingMinor"].get<std::int64_t>();
    std::string out;
    for (const auto& [reference, amount] : by_reference) out += reference + ":" + std::to_string(amount) + " ";
    return list.contains("ok") ? out : list.dump();
  };
  {
    Headless app(home);
    book_private(app, "A", 500);
    book_private(app, "B", 400);
    const Json list = app.call("get_local_private_expense_worklist");
    ASSERT_TRUE(list.contains("ok")) << list.dump();
    std::map<std::string, std::string> ids;
    for (const auto& row : list["ok"]) ids[row["reference"]] = row["documentId"];
    const Json paid = app.call("record_local_private_expense_reimbursement",
                               request({{"privateExpenseDocumentId", ids["A"]}, {"paymentDate", "2025-06-30"},
                                        {"amountMinor", 200}, {"paymentAccountId", "a1020"}, {"reference", nullptr}}));
    ASSERT_TRUE(paid.contains("ok")) << paid.dump();
    single = paid["ok"]["reimbursementPaymentId"];
    const Json both = app.call(
        "record_local_private_expense_batch_reimbursement",
        request({{"paymentDate", "2025-06-30"}, {"paymentAccountId", "a1020"}, {"reference", nullptr},
                 {"allocations", Json::array({Json::array({ids["A"], 100}), Json::array({ids["B"], 150})})}}));
    ASSERT_TRUE(both.contains("ok")) << both.dump();
    batch = both["ok"]["reimbursementPaymentId"];
    EXPECT_EQ(outstanding(app), "A:200 B:250 ");
    EXPECT_EQ(app.finish(), 0);
  }
  sign_in_again(home, {"read", "book"}, "user-2");
  {
    Headless app(home);
    EXPECT_EQ(error_of(app.call("reverse_local_reimbursement_payment", reverse_reimbursement(single, "Fehler"))),
              "Für diese Aktion fehlt die Prüfberechtigung.");
    EXPECT_EQ(app.finish(), 0);
  }
  sign_in_again(home, {"read", "book"}, "user-1");
  {
    Headless app(home);
    // The creator of a batch needs the review permission too.
    EXPECT_EQ(error_of(app.call("reverse_local_reimbursement_payment", reverse_reimbursement(batch, "Fehler"))),
              "Für diese Aktion fehlt die Prüfberechtigung.");
    EXPECT_EQ(error_of(app.call("reverse_local_reimbursement_payment", reverse_reimbursement(single, "   "))),
              "Dieser Beleg kann nicht storniert werden.");
    // A payment the tenant does not have has no posted entry.
    EXPECT_EQ(error_of(app.call("reverse_local_reimbursement_payment", reverse_reimbursement("none", "Fehler"))),
              "Dieser Beleg kann nicht storniert werden.");
    const Json r = app.call("reverse_local_reimbursement_payment", reverse_reimbursement(single, " Falscher Betrag "));
    ASSERT_TRUE(r.contains("ok")) << r.dump();
    EXPECT_EQ(r["ok"], nullptr);
    EXPECT_EQ(error_of(app.call("reverse_local_reimbursement_payment", reverse_reimbursement(single, "Nochmals"))),
              "Dieser Beleg kann nicht storniert werden.");
    EXPECT_EQ(outstanding(app), "A:400 B:250 ");
    EXPECT_EQ(app.finish(), 0);
  }
  sign_in_again(home, {"read", "book", "review"}, "user-2");
  {
    Headless app(home);
    const Json r = app.call("reverse_local_reimbursement_payment", reverse_reimbursement(batch, "Doppelt"));
    ASSERT_TRUE(r.contains("ok")) << r.dump();
    EXPECT_EQ(outstanding(app), "A:500 B:400 ");
    EXPECT_EQ(app.finish(), 0);
  }
  {
    auto store = testing::written_headless_store(home);
    const std::string counter = text(store, "SELECT id FROM local_accounting_journal_entries WHERE description = "
                                            "'Storno: Falscher Betrag' AND status = 'posted'");
    EXPECT_NE(counter, "<none>");
    EXPECT_EQ(text(store, "SELECT void_reason || ':' || voided_by_journal_entry_id FROM local_reimbursement_allocations "
                          "WHERE reimbursement_payment_id = '" + single + "'"),
              "Falscher Betrag:" + counter);
    EXPECT_EQ(text(store, "SELECT details FROM local_creditor_document_audit_events WHERE event_type = "
                          "'creditor.private_expense_reimbursement_reversed' AND details LIKE '" + single + "%'"),
              single + ":" + counter + ":Falscher Betrag");
    EXPECT_EQ(text(store, "SELECT group_concat(posting_status, ',') FROM local_reimbursement_payments"),
              "reversed,reversed");
    EXPECT_EQ(text(store, "SELECT COUNT(*) FROM local_reimbursement_allocations WHERE voided_at IS NULL"), "0");
  }
  // A new reimbursement of the restored amount is accepted; on a day after
  // the year's end its reversal takes the year's last day.
  year_ends_on(home, "2025-12-31");
  {
    Headless app(home);
    const Json list = app.call("get_local_private_expense_worklist");
    ASSERT_TRUE(list.contains("ok")) << list.dump();
    const Json& a = list["ok"][0]["reference"] == "A" ? list["ok"][0] : list["ok"][1];
    const Json again = app.call("record_local_private_expense_reimbursement",
                                request({{"privateExpenseDocumentId", a["documentId"]},
                                         {"paymentDate", "2025-07-01"}, {"amountMinor", 500},
                                         {"paymentAccountId", "a1020"}, {"reference", nullptr}}));
    ASSERT_TRUE(again.contains("ok")) << again.dump();
    const Json reversed = app.call("reverse_local_reimbursement_payment",
                                   reverse_reimbursement(again["ok"]["reimbursementPaymentId"], "Nachtrag"));
    EXPECT_TRUE(reversed.contains("ok")) << reversed.dump();
    EXPECT_EQ(app.finish(), 0);
  }
  auto store = testing::written_headless_store(home);
  EXPECT_EQ(text(store, "SELECT booked_on FROM local_accounting_journal_entries WHERE description = 'Storno: Nachtrag'"),
            "2025-12-31");
}

TEST(ExpenseBlackBox, ReimbursementReversalByMethod) {
  for (const char* method : {"cash", "cash_book"}) {
    SCOPED_TRACE(method);
    testing::TempHome home;
    prepare(home, method);
    year_ends_on(home, "2099-12-31");
    {
      auto store = open_encrypted_store(testing::headless_data_dir(home));
      ASSERT_TRUE(store);
      testing::seed_exec(store->db,
                         "INSERT INTO local_reimbursement_payments (reimbursement_payment_id, tenant_id, "
                         "fiscal_year_id, payment_date, currency, amount_minor, payment_account_id, source, "
                         "posting_status, created_by, created_at, updated_by, updated_at) VALUES ('p1', 't1', "
                         "'fy1', '2025-06-30', 'CHF', 300, 'a1020', 'manual', 'posted', 'user-1', '1', 'user-1', '1')");
    }
    Headless app(home);
    if (std::string(method) == "cash") {
      book_private(app, "C", 300);
      const Json list = app.call("get_local_private_expense_worklist");
      ASSERT_TRUE(list.contains("ok")) << list.dump();
      const Json paid = app.call("record_local_private_expense_reimbursement",
                                 request({{"privateExpenseDocumentId", list["ok"][0]["documentId"]},
                                          {"paymentDate", "2025-06-30"}, {"amountMinor", 300},
                                          {"paymentAccountId", "a1020"}, {"reference", nullptr}}));
      ASSERT_TRUE(paid.contains("ok")) << paid.dump();
      const Json r = app.call("reverse_local_reimbursement_payment",
                              reverse_reimbursement(paid["ok"]["reimbursementPaymentId"], "Fehler"));
      EXPECT_TRUE(r.contains("ok")) << r.dump();
    } else {
      EXPECT_EQ(error_of(app.call("reverse_local_reimbursement_payment", reverse_reimbursement("p1", "Fehler"))),
                kUnsupported);
    }
    EXPECT_EQ(app.finish(), 0);
    if (std::string(method) == "cash") {
      auto store = testing::written_headless_store(home);
      EXPECT_EQ(text(store, "SELECT entry.status || ':' || counter.description FROM local_accounting_journal_entries "
                            "AS entry JOIN local_accounting_journal_entries AS counter ON counter.reversal_of_id = "
                            "entry.id WHERE entry.reference = 'CA-08'"),
                "reversed:Storno: Fehler");
    }
  }
}

}  // namespace
}  // namespace vt
