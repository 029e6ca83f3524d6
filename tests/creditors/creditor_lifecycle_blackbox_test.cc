// The life of a supplier invoice after its capture, through vantorine-headless:
// archiving, the review status, the reversal under the accrual and the cash
// method (dated today), the reversal targets and the detail record. The store
// is prepared before the start and read after the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "database/store.h"
#include "fixtures/headless_app.h"
#include "fixtures/login_tokens.h"
#include "fixtures/payment_book.h"
#include "fixtures/posting_store.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "main/app.h"
#include "shared/sqlite.h"
#include "shared/time.h"

namespace vt {
namespace {

using Json = nlohmann::ordered_json;
using testing::Headless;

constexpr const char* kNotArchivable = "Nur gebuchte oder stornierte Belege können archiviert werden.";
constexpr const char* kNotReversible = "Dieser Beleg kann nicht storniert werden.";
constexpr const char* kFallback = "Die Kreditorenaktion konnte nicht ausgeführt werden.";
constexpr const char* kUnsupported = "Dieser Buchungsvorgang wird für die konfigurierte Buchhaltungsart nicht unterstützt.";

// The seeded tenant's year runs through the end of this year, so that a
// reversal dated today lies in it.
void prepare(const testing::TempHome& home, const std::string& method,
             const std::vector<std::string>& permissions = {"read", "book"}) {
  auto store = open_and_migrate_store(testing::headless_data_dir(home));
  ASSERT_TRUE(store) << store.error().text;
  testing::seed_posting_tenant(store->db, method);
  testing::seed_exec(store->db, "UPDATE local_tenant_fiscal_years SET ends_on = '" + local_date_text().substr(0, 4) +
                                    "-12-31' WHERE fiscal_year_id = 'fy1'");
  // Payments go out of the year's default bank account.
  testing::seed_exec(store->db,
                     "INSERT INTO local_tenant_fiscal_year_account_defaults (tenant_id, fiscal_year_id, default_key, "
                     "account_id, created_by, created_at, updated_by, updated_at) "
                     "VALUES ('t1', 'fy1', 'bank', 'a1020', 'u', '1', 'u', '1')");
  testing::sign_in(*store, "t1", "bookkeeper", permissions, "user-1");
}

std::int64_t count(LocalStore& store, const std::string& sql) {
  auto n = sql::query_int64(store.db, sql);
  EXPECT_TRUE(n) << sql;
  return n.value_or(-1);
}

Json action(const std::string& document_id) { return {{"request", {{"documentId", document_id}}}}; }
Json reverse(const std::string& document_id, const std::string& reason) {
  return {{"request", {{"documentId", document_id}, {"reason", reason}}}};
}
std::string error_of(const Json& answer) { return answer.contains("err") ? answer["err"].get<std::string>() : answer.dump(); }
// The answer's value as text, or the whole answer when it failed.
std::string value_of(const Json& answer) { return answer.contains("ok") ? answer["ok"].dump() : answer.dump(); }

// A supplier invoice draft of s1 to 6000, as the dialog captures it.
std::string saved_draft(Headless& app, const std::string& number, std::int64_t total) {
  Json input = {{"supplier", {{"kind", "existing"}, {"contact_id", "s1"}}},
                {"invoiceNumber", number},
                {"invoiceDate", "2025-03-01"},
                {"dueDate", "2025-03-31"},
                {"totalMinor", total},
                {"lines", Json::array({{{"accountId", "a6000"}, {"amountMinor", total}}})}};
  Json request = {{"input", std::move(input)}, {"plannedPaymentDate", nullptr}};
  const Json draft = app.call("save_local_creditor_draft", Json{{"request", std::move(request)}});
  EXPECT_TRUE(draft.contains("ok")) << draft.dump();
  return draft.contains("ok") ? draft["ok"]["documentId"].get<std::string>() : "";
}

// The same draft of 100.00, finalized.
std::string finalized_invoice(Headless& app, const std::string& number) {
  const std::string id = saved_draft(app, number, 10000);
  const Json finalized = app.call("finalize_local_supplier_invoice", action(id));
  EXPECT_TRUE(finalized.contains("ok")) << finalized.dump();
  return id;
}

std::string open_item_of(Headless& app, const std::string& document_id) {
  const Json detail = app.call("get_local_creditor_document_detail", action(document_id));
  EXPECT_TRUE(detail.contains("ok")) << detail.dump();
  return detail["ok"]["openItemId"].is_string() ? detail["ok"]["openItemId"].get<std::string>() : "";
}

Json pay(const std::string& item, std::int64_t amount) {
  return {{"request",
           {{"openItemId", item}, {"paymentDate", "2025-05-10"}, {"amountMinor", amount}, {"paymentAccountId", "a1020"}}}};
}

std::vector<std::string> target_ids(Headless& app) {
  const Json targets = app.call("get_local_creditor_reversal_targets");
  EXPECT_TRUE(targets.contains("ok")) << targets.dump();
  std::vector<std::string> ids;
  for (const auto& t : targets["ok"]) ids.push_back(t["documentId"]);
  return ids;
}

// What the details read beside the detail: what rests on the document and
// why it cannot be reversed now.
Json resting_on(Headless& app, const std::string& document_id) {
  const Json answer = app.call("get_local_creditor_document_settlements", action(document_id));
  EXPECT_TRUE(answer.contains("ok")) << answer.dump();
  return answer.contains("ok") ? answer["ok"] : Json::object();
}

// The settlements in short: kind, what rests on the document over the whole
// payment, the status and whether it still counts.
std::vector<std::string> settlements_of(Headless& app, const std::string& document_id) {
  const Json resting = resting_on(app, document_id);
  std::vector<std::string> shown;
  for (const auto& s : resting["settlements"]) {
    const std::string whole = s["paymentAmountMinor"].is_number() ? std::to_string(s["paymentAmountMinor"].get<std::int64_t>()) : "-";
    shown.push_back(s["kind"].get<std::string>() + " " + std::to_string(s["amountMinor"].get<std::int64_t>()) + "/" +
                    whole + " " + s["status"].get<std::string>() + (s["live"].get<bool>() ? " live" : " voided"));
  }
  return shown;
}

TEST(CreditorLifecycleBlackBox, AccrualInvoiceIsArchivedOnlyOnceSettledAndReversedByItsOwnRoad) {
  testing::TempHome home;
  prepare(home, "accrual");
  std::string unpaid;
  std::string entry_id;
  {
    Headless app(home);
    const std::string draft = saved_draft(app, "R-1", 500);
    EXPECT_EQ(error_of(app.call("archive_local_creditor_document", action(draft))), kNotArchivable);

    unpaid = finalized_invoice(app, "R-100");
    EXPECT_EQ(error_of(app.call("archive_local_creditor_document", action(unpaid))), kNotArchivable);

    const Json detail = app.call("get_local_creditor_document_detail", Json{{"request", Json::array({unpaid})}});
    ASSERT_TRUE(detail.contains("ok")) << detail.dump();
    const Json& d = detail["ok"];
    std::vector<std::string> keys;
    for (auto it = d.begin(); it != d.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "documentId", "tenantId", "supplierId", "invoiceNumber", "totalMinor", "documentType",
                        "documentStatus", "reviewStatus", "reviewedAt", "reviewedBy", "reviewComment", "archivedAt",
                        "archivedBy", "documentDate", "dueDate", "plannedPaymentDate", "description", "note",
                        "supplierDisplayName", "clearingAccountId", "lines", "openItemId", "openMinor",
                        "journalEntryIds", "duplicateOverrideReason", "reversalReason", "canArchive",
                        "archiveBlockReason", "canReverse"}));
    EXPECT_EQ(d["documentStatus"], "posted");
    EXPECT_EQ(d["supplierDisplayName"], "Lieferant AG");
    EXPECT_EQ(d["lines"].dump(),
              R"([{"accountId":"a6000","accountNumber":"6000","accountName":"Konto 6000","amountMinor":10000}])");
    EXPECT_EQ(d["openMinor"], 10000);
    ASSERT_EQ(d["journalEntryIds"].size(), 1u);
    entry_id = d["journalEntryIds"][0];
    EXPECT_EQ(d["canArchive"], false);
    EXPECT_EQ(d["archiveBlockReason"], kNotArchivable);
    EXPECT_EQ(d["canReverse"], true);
    // What rests on it is read by the details' own command.
    EXPECT_EQ(resting_on(app, unpaid).dump(), R"({"settlements":[],"reversalBlockReason":null})");
    EXPECT_EQ(error_of(app.call("get_local_creditor_document_detail", action("missing"))),
              "Die angeforderten Daten gehören nicht zum aktiven Mandanten.");

    // The journal's own reversal leaves creditor entries to this road.
    EXPECT_EQ(error_of(app.call("reverse_local_journal_entry",
                                {{"request", {{"entryId", entry_id}, {"reason", "falsch"}}}})),
              "Dieser Kreditorenvorgang muss über seinen fachlichen Stornopfad korrigiert werden.");
    EXPECT_EQ(target_ids(app), std::vector<std::string>{unpaid});
    EXPECT_EQ(error_of(app.call("reverse_local_creditor_document", reverse(unpaid, "   "))), kNotReversible);
    EXPECT_EQ(value_of(app.call("reverse_local_creditor_document", reverse(unpaid, "  Falsch erfasst "))), "null");
    EXPECT_EQ(error_of(app.call("reverse_local_creditor_document", reverse(unpaid, "nochmals"))), kNotReversible);
    EXPECT_TRUE(target_ids(app).empty());

    // A reversed invoice's open item keeps its amount; it is archived all the same.
    const Json reversed = app.call("get_local_creditor_document_detail", action(unpaid));
    EXPECT_EQ(reversed["ok"]["documentStatus"], "reversed");
    EXPECT_EQ(reversed["ok"]["reversalReason"], "Falsch erfasst");
    EXPECT_EQ(reversed["ok"]["canArchive"], true);
    EXPECT_EQ(reversed["ok"]["canReverse"], false);
    EXPECT_EQ(resting_on(app, unpaid)["reversalBlockReason"], nullptr);
    const Json archived = app.call("archive_local_creditor_document", action(unpaid));
    ASSERT_TRUE(archived.contains("ok")) << archived.dump();
    EXPECT_TRUE(archived["ok"]["archivedAt"].is_string());
    EXPECT_EQ(archived["ok"]["archivedBy"], "user-1");
    EXPECT_EQ(app.call("archive_local_creditor_document", action(unpaid))["ok"]["archivedAt"],
              archived["ok"]["archivedAt"]);
    EXPECT_EQ(app.finish(), 0);
  }
  auto store = testing::written_headless_store(home);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_accounting_journal_entries WHERE id = '" + entry_id +
                             "' AND status = 'reversed'"),
            1);
  const std::string counter = "(SELECT id FROM local_accounting_journal_entries WHERE reversal_of_id = '" + entry_id + "')";
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_accounting_journal_entries WHERE reversal_of_id = '" + entry_id +
                             "' AND status = 'posted' AND description = 'Storno: Falsch erfasst' AND booked_on = '" +
                             local_date_text() + "'"),
            1);
  // Each line of the counter-entry mirrors one of the original.
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_accounting_journal_lines c JOIN local_accounting_journal_lines o "
                         "ON o.entry_id = '" + entry_id + "' AND o.account_id = c.account_id "
                         "AND o.debit_minor = c.credit_minor AND o.credit_minor = c.debit_minor "
                         "WHERE c.entry_id = " + counter),
            2);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_accounting_journal_lines WHERE entry_id = " + counter), 2);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_creditor_document_audit_events WHERE event_type = "
                         "'creditor.document_reversed' AND details = '" + unpaid + ":' || " + counter +
                             " || ':Falsch erfasst'"),
            1);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_creditor_document_audit_events WHERE event_type = "
                         "'creditor.document_archived'"),
            2);
}

TEST(CreditorLifecycleBlackBox, APaidInvoiceIsArchivedAndReversedOnlyOnceItsPaymentIsTakenBack) {
  testing::TempHome home;
  prepare(home, "accrual");
  std::string invoice;
  {
    Headless app(home);
    invoice = finalized_invoice(app, "R-200");
    const std::string item = open_item_of(app, invoice);
    const Json part = app.call("record_local_supplier_payment", pay(item, 4000));
    ASSERT_TRUE(part.contains("ok")) << part.dump();
    EXPECT_EQ(error_of(app.call("archive_local_creditor_document", action(invoice))), kNotArchivable);
    const Json rest = app.call("record_local_supplier_payment", pay(item, 6000));
    ASSERT_TRUE(rest.contains("ok")) << rest.dump();
    EXPECT_EQ(error_of(app.call("reverse_local_creditor_document", reverse(invoice, "Doppelt"))), kNotReversible);
    EXPECT_TRUE(target_ids(app).empty());
    const Json detail = app.call("get_local_creditor_document_detail", action(invoice));
    EXPECT_EQ(detail["ok"]["openMinor"], 0);
    EXPECT_EQ(detail["ok"]["canArchive"], true);
    EXPECT_EQ(detail["ok"]["archiveBlockReason"], nullptr);
    EXPECT_EQ(detail["ok"]["canReverse"], false);
    // The details list both payments, each with its id for the reversal.
    EXPECT_EQ(settlements_of(app, invoice),
              (std::vector<std::string>{"supplier_payment 4000/4000 posted live", "supplier_payment 6000/6000 posted live"}));
    const Json resting = resting_on(app, invoice);
    EXPECT_EQ(resting["settlements"][0]["id"], part["ok"]["paymentId"]);
    EXPECT_EQ(resting["settlements"][0]["reference"], nullptr);
    EXPECT_EQ(resting["settlements"][0]["date"], "2025-05-10");
    EXPECT_EQ(resting["reversalBlockReason"], kNotReversible);
    const Json archived = app.call("archive_local_creditor_document", action(invoice));
    ASSERT_TRUE(archived.contains("ok")) << archived.dump();
    EXPECT_TRUE(archived["ok"]["archivedAt"].is_string());
    // Once both payments are taken back, the invoice is reversed.
    for (const Json* payment : {&part, &rest}) {
      const Json back = app.call("reverse_local_supplier_payment",
                                 {{"request", {{"paymentId", (*payment)["ok"]["paymentId"]}, {"reason", "zurück"}}}});
      ASSERT_TRUE(back.contains("ok")) << back.dump();
    }
    EXPECT_EQ(target_ids(app), std::vector<std::string>{invoice});
    // Taken back, they stay listed as reversed.
    EXPECT_EQ(settlements_of(app, invoice), (std::vector<std::string>{"supplier_payment 4000/4000 reversed voided",
                                                                      "supplier_payment 6000/6000 reversed voided"}));
    EXPECT_EQ(value_of(app.call("reverse_local_creditor_document", reverse(invoice, "Doppelt"))), "null");
    EXPECT_EQ(app.finish(), 0);
  }
  auto store = testing::written_headless_store(home);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_creditor_documents WHERE document_status = 'reversed'"), 1);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_payments WHERE allocation_status = 'unallocated'"), 2);
}

TEST(CreditorLifecycleBlackBox, CashInvoicesStayDraftsYetArchiveWhenPaidAndReverseWithoutAnEntry) {
  testing::TempHome home;
  prepare(home, "cash");
  std::string paid;
  std::string unpaid;
  {
    Headless app(home);
    paid = finalized_invoice(app, "R-300");
    unpaid = finalized_invoice(app, "R-301");
    ASSERT_TRUE(app.call("record_local_supplier_payment", pay(open_item_of(app, paid), 10000)).contains("ok"));
    const Json archived = app.call("archive_local_creditor_document", action(paid));
    ASSERT_TRUE(archived.contains("ok")) << archived.dump();
    EXPECT_EQ(archived["ok"]["documentStatus"], "draft");
    EXPECT_EQ(error_of(app.call("archive_local_creditor_document", action(unpaid))), kNotArchivable);

    EXPECT_EQ(target_ids(app), std::vector<std::string>{unpaid});
    EXPECT_EQ(value_of(app.call("reverse_local_creditor_document", reverse(unpaid, "storniert"))), "null");
    EXPECT_TRUE(target_ids(app).empty());
    EXPECT_EQ(app.finish(), 0);
  }
  auto store = testing::written_headless_store(home);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_creditor_documents WHERE document_id = '" + unpaid +
                             "' AND document_status = 'reversed' AND reversal_reason = 'storniert' "
                             "AND reversal_requested_by = 'user-1'"),
            1);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_creditor_document_audit_events WHERE event_type = "
                         "'creditor.document_reversed' AND details = '" + unpaid + ":-:storniert'"),
            1);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_accounting_journal_entries WHERE reversal_of_id IS NOT NULL"), 0);
}

TEST(CreditorLifecycleBlackBox, ReviewStatusNeedsTheReviewPermissionAndAKnownStatus) {
  for (const bool review : {false, true}) {
    testing::TempHome home;
    prepare(home, "accrual", review ? std::vector<std::string>{"read", "book", "review"}
                                    : std::vector<std::string>{"read", "book"});
    {
      auto store = testing::written_headless_store(home);
      testing::seed_creditor_document(store.db, {.document_id = "d1"});
    }
    Headless app(home);
    const Json reviewed = app.call("set_local_creditor_review_status",
                                   {{"request", {{"documentId", "d1"}, {"reviewStatus", "reviewed"},
                                                 {"reviewComment", nullptr}}}});
    if (!review) {
      EXPECT_EQ(error_of(reviewed), "Für diese Aktion fehlt die Prüfberechtigung.");
      EXPECT_EQ(app.finish(), 0);
      continue;
    }
    ASSERT_TRUE(reviewed.contains("ok")) << reviewed.dump();
    EXPECT_EQ(reviewed["ok"]["reviewStatus"], "reviewed");
    EXPECT_EQ(reviewed["ok"]["reviewedBy"], "user-1");
    EXPECT_EQ(reviewed["ok"]["reviewComment"], nullptr);
    const Json returned = app.call("set_local_creditor_review_status",
                                   {{"request", {{"documentId", "d1"}, {"reviewStatus", "returned_for_correction"},
                                                 {"reviewComment", "  Betrag prüfen "}}}});
    EXPECT_EQ(returned["ok"]["reviewComment"], "Betrag prüfen");
    EXPECT_EQ(error_of(app.call("set_local_creditor_review_status",
                                {{"request", {{"documentId", "d1"}, {"reviewStatus", "done"}}}})),
              kFallback);
    EXPECT_EQ(error_of(app.call("set_local_creditor_review_status",
                                {{"request", {{"documentId", "x"}, {"reviewStatus", "reviewed"}}}})),
              "Die angeforderten Daten gehören nicht zum aktiven Mandanten.");
    EXPECT_EQ(app.finish(), 0);
    auto store = testing::written_headless_store(home);
    EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_creditor_document_audit_events WHERE event_type = "
                           "'creditor.review_status_set'"),
              2);
  }
}

// The clearing account of private expenses and the expense inputs as the
// expense dialogs send them.
void add_clearing_account(const testing::TempHome& home) {
  auto store = testing::written_headless_store(home);
  testing::seed_employee_clearing_account(store.db);
}

Json expense_lines(std::int64_t amount) { return Json::array({{{"accountId", "a6000"}, {"amountMinor", amount}}}); }

TEST(CreditorLifecycleBlackBox, DirectAndPrivateExpensesAreReversedWithTheirPaymentAndEntry) {
  for (const std::string method : {"accrual", "cash"}) {
    testing::TempHome home;
    prepare(home, method);
    add_clearing_account(home);
    std::string direct;
    std::string personal;
    {
      Headless app(home);
      const Json booked = app.call(
          "book_local_direct_expense_direct",
          {{"request",
            {{"input",
              {{"supplier", {{"kind", "existing"}, {"contact_id", "s1"}}},
               {"documentDate", "2025-05-06"},
               {"description", "Druckerpapier"},
               {"reference", nullptr},
               {"note", nullptr},
               {"totalMinor", 2500},
               {"paymentAccountId", "a1020"},
               {"lines", expense_lines(2500)}}},
             {"attachments", Json::array()}}}});
      ASSERT_TRUE(booked.contains("ok")) << booked.dump();
      const Json paid_privately = app.call("book_local_private_expense_direct",
                                           {{"request",
                                             {{"input",
                                               {{"reference", "Q-1"},
                                                {"documentDate", "2025-04-02"},
                                                {"totalMinor", 4500},
                                                {"clearingAccountId", "a2100"},
                                                {"lines", expense_lines(4500)}}},
                                              {"attachments", Json::array()}}}});
      ASSERT_TRUE(paid_privately.contains("ok")) << paid_privately.dump();
      auto targets = target_ids(app);
      ASSERT_EQ(targets.size(), 2u) << method;
      for (const auto& id : targets) {
        const Json detail = app.call("get_local_creditor_document_detail", action(id));
        (detail["ok"]["documentType"] == "direct_expense" ? direct : personal) = id;
      }
      EXPECT_EQ(value_of(app.call("reverse_local_creditor_document", reverse(direct, "falsch"))), "null") << method;
      EXPECT_EQ(value_of(app.call("reverse_local_creditor_document", reverse(personal, "privat"))), "null") << method;
      EXPECT_TRUE(target_ids(app).empty());
      // The private expense leaves its worklist; the reversed documents still name it, with its reason.
      EXPECT_EQ(value_of(app.call("get_local_private_expense_worklist")), "[]") << method;
      const Json reversed = app.call("get_local_reversed_creditor_documents");
      ASSERT_TRUE(reversed.contains("ok")) << reversed.dump();
      ASSERT_EQ(reversed["ok"].size(), 2u) << reversed.dump();
      EXPECT_EQ(reversed["ok"][0].dump(), Json({{"documentId", direct},
                                                {"documentType", "direct_expense"},
                                                {"reference", reversed["ok"][0]["reference"]},
                                                {"description", "Druckerpapier"},
                                                {"documentDate", "2025-05-06"},
                                                {"totalMinor", 2500},
                                                {"supplierDisplayName", "Lieferant AG"},
                                                {"supplierCreditId", nullptr},
                                                {"reversalReason", "falsch"},
                                                {"archivedAt", nullptr}})
                                              .dump());
      EXPECT_EQ(reversed["ok"][1]["documentId"], personal);
      EXPECT_EQ(reversed["ok"][1]["documentType"], "private_expense");
      EXPECT_EQ(reversed["ok"][1]["reference"], "Q-1");
      EXPECT_EQ(reversed["ok"][1]["totalMinor"], 4500);
      EXPECT_EQ(reversed["ok"][1]["reversalReason"], "privat");
      EXPECT_EQ(app.finish(), 0);
    }
    auto store = testing::written_headless_store(home);
    EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_creditor_documents WHERE document_status = 'reversed'"), 2)
        << method;
    EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_payments WHERE external_source_id = '" + direct +
                               "' AND posting_status = 'reversed'"),
              1)
        << method;
    EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_accounting_journal_entries WHERE status = 'reversed'"), 2)
        << method;
    EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_accounting_journal_entries WHERE reversal_of_id IS NOT NULL "
                           "AND status = 'posted'"),
              2)
        << method;
  }
}

TEST(CreditorLifecycleBlackBox, ACashMethodCreditIsReversedWithItsAllocationsVoidedUnlessRefunded) {
  testing::PaymentBook book("cash");
  book.exec("UPDATE local_tenant_fiscal_years SET ends_on = '" + local_date_text().substr(0, 4) + "-12-31'");
  book.add_invoice({.document_id = "d1", .total_minor = 10000, .status = "draft"});
  book.exec("INSERT INTO local_creditor_document_audit_events (audit_id, tenant_id, document_id, actor_id, event_type, "
            "details, occurred_at) VALUES ('au-d1', 't1', 'd1', 'user-1', "
            "'creditor.cash_administrative_invoice_recorded', 'CA-02', '1')");
  book.credit("c1", 3000);
  book.credit_marker_ca05("c1");
  book.credit_allocation("ca1", "c1", "oi-d1", 3000);
  book.credit("c2", 2000);
  book.credit_marker_ca05("c2");
  book.payment({.payment_id = "p-r", .amount_minor = 500, .status = "posted", .direction = "supplier_refund"});
  book.exec("INSERT INTO local_credit_refund_allocations (credit_refund_allocation_id, tenant_id, supplier_credit_id, "
            "refund_payment_id, amount_minor, created_by, created_at) VALUES ('rf1', 't1', 'c2', 'p-r', 500, 'user-1', "
            "'1')");
  book.sign_in();
  book.close();
  {
    Headless app(book.home());
    // The invoice carries the credit: it is not reversed before the credit.
    EXPECT_EQ(error_of(app.call("reverse_local_creditor_document", reverse("d1", "x"))), kNotReversible);
    EXPECT_EQ(error_of(app.call("reverse_local_creditor_document", reverse("c2-doc", "x"))), kNotReversible);
    EXPECT_EQ(value_of(app.call("reverse_local_creditor_document", reverse("c1-doc", "Gutschrift falsch"))), "null");
    EXPECT_EQ(value_of(app.call("reverse_local_creditor_document", reverse("d1", "x"))), "null");
    // The reversed credit is named with its own id beside the invoice; the live credit is not.
    const Json reversed = app.call("get_local_reversed_creditor_documents");
    ASSERT_TRUE(reversed.contains("ok")) << reversed.dump();
    std::string listed;
    for (const auto& row : reversed["ok"])
      listed += row["documentId"].get<std::string>() + ":" + row["documentType"].get<std::string>() + ":" +
                (row["supplierCreditId"].is_null() ? "-" : row["supplierCreditId"].get<std::string>()) + " ";
    // Newest first: the credit of 15 April before the invoice of 1 April.
    EXPECT_EQ(listed, "c1-doc:supplier_credit:c1 d1:supplier_invoice:- ");
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_credit_allocations WHERE credit_allocation_id = 'ca1' AND voided_at "
                       "IS NOT NULL AND void_reason = 'Gutschrift falsch' AND voided_by_journal_entry_id IS NULL"),
            1);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_creditor_documents WHERE document_status = 'reversed'"), 2);
}

std::int64_t open_minor_of(Headless& app, const std::string& document_id) {
  const Json detail = app.call("get_local_creditor_document_detail", action(document_id));
  EXPECT_TRUE(detail.contains("ok")) << detail.dump();
  return detail["ok"]["openMinor"].is_number() ? detail["ok"]["openMinor"].get<std::int64_t>() : -1;
}

// A standalone credit of 30.00 is finalized against 20.00 of an invoice and
// refunded 5.00 against a paid one. While the refund lives the credit is not
// reversed; once the refund is taken back, the credit's reversal voids its
// allocation with the reason and gives the invoice its open amount back,
// under the accrual method with a counter-entry of its AC-05 entry, under the
// cash method without an entry.
TEST(CreditorLifecycleBlackBox, AFinalizedCreditIsReversedWithItsAllocationsOnceItsRefundIsTakenBack) {
  for (const std::string method : {"accrual", "cash"}) {
    SCOPED_TRACE(method);
    const bool accrual = method == "accrual";
    testing::TempHome home;
    prepare(home, method, {"read", "book", "review"});
    std::string credited, origin, credit, credit_document, entry_id, refund_id;
    {
      Headless app(home);
      credited = finalized_invoice(app, "R-500");
      const std::string item = open_item_of(app, credited);
      // The paid invoice is the refund's realized origin under the cash method.
      origin = finalized_invoice(app, "R-501");
      ASSERT_TRUE(app.call("record_local_supplier_payment", pay(open_item_of(app, origin), 10000)).contains("ok"));

      const Json draft = app.call("create_local_supplier_credit_draft",
                                  {{"request", Json::array({nullptr, "s1", "GS-500", "2025-06-01", 3000, "a6000"})}});
      ASSERT_TRUE(draft.contains("ok")) << draft.dump();
      credit = draft["ok"]["supplierCreditId"];
      credit_document = draft["ok"]["documentId"];
      const Json done = app.call("finalize_local_supplier_credit",
                                 {{"request", {{"supplierCreditId", credit},
                                               {"allocations", Json::array({Json::array({item, 2000})})}}}});
      ASSERT_TRUE(done.contains("ok")) << done.dump();
      EXPECT_EQ(done["ok"]["referenceCaseId"], accrual ? "AC-05" : "CA-05");
      if (accrual) entry_id = done["ok"]["journalEntryId"];
      EXPECT_EQ(open_minor_of(app, credited), 8000);

      const Json refunded = app.call("record_local_supplier_refund",
                                     {{"request",
                                       {{"supplierCreditId", credit},
                                        {"paymentDate", "2025-06-10"},
                                        {"amountMinor", 500},
                                        {"paymentAccountId", "a1020"},
                                        {"reference", nullptr},
                                        {"realizedOriginDocumentId", origin}}}});
      ASSERT_TRUE(refunded.contains("ok")) << refunded.dump();
      refund_id = refunded["ok"]["paymentId"];

      // The credit lists its allocation (with the invoice) and its refund
      // (with its id); the invoice lists the credit set against it.
      EXPECT_EQ(settlements_of(app, credit_document),
                (std::vector<std::string>{"credit_allocation 2000/- posted live", "supplier_refund 500/500 posted live"}));
      const Json on_credit = resting_on(app, credit_document)["settlements"];
      EXPECT_EQ(on_credit[0]["relatedDocumentId"], credited);
      EXPECT_EQ(on_credit[0]["reference"], "R-500");
      EXPECT_EQ(on_credit[1]["id"], refund_id);
      EXPECT_EQ(settlements_of(app, credited), std::vector<std::string>{"credit_allocation 2000/- posted live"});
      const Json on_invoice = resting_on(app, credited)["settlements"];
      EXPECT_EQ(on_invoice[0]["relatedDocumentId"], credit_document);
      EXPECT_EQ(on_invoice[0]["reference"], "GS-500");

      // The live refund holds the credit; neither it nor the credited
      // invoice under its allocation is a reversal target.
      EXPECT_TRUE(target_ids(app).empty());
      EXPECT_EQ(app.call("get_local_creditor_document_detail", action(credit_document))["ok"]["canReverse"], false);
      EXPECT_EQ(error_of(app.call("reverse_local_creditor_document", reverse(credit_document, "Gutschrift falsch"))),
                kNotReversible);
      EXPECT_EQ(error_of(app.call("reverse_local_creditor_document", reverse(credited, "x"))), kNotReversible);

      const Json back = app.call("reverse_local_supplier_payment",
                                 {{"request", {{"paymentId", refund_id}, {"reason", "zurück"}}}});
      ASSERT_TRUE(back.contains("ok")) << back.dump();
      EXPECT_EQ(target_ids(app), std::vector<std::string>{credit_document});
      EXPECT_EQ(value_of(app.call("reverse_local_creditor_document", reverse(credit_document, " Gutschrift falsch "))),
                "null");
      EXPECT_EQ(error_of(app.call("reverse_local_creditor_document", reverse(credit_document, "nochmals"))),
                kNotReversible);

      // The invoice has its full open amount back and may now be reversed.
      EXPECT_EQ(open_minor_of(app, credited), 10000);
      EXPECT_EQ(target_ids(app), std::vector<std::string>{credited});
      const Json reversed = app.call("get_local_creditor_document_detail", action(credit_document));
      EXPECT_EQ(reversed["ok"]["documentStatus"], "reversed");
      EXPECT_EQ(reversed["ok"]["reversalReason"], "Gutschrift falsch");
      EXPECT_EQ(reversed["ok"]["canReverse"], false);
      EXPECT_EQ(resting_on(app, credit_document)["reversalBlockReason"], nullptr);
      EXPECT_EQ(settlements_of(app, credit_document),
                (std::vector<std::string>{"credit_allocation 2000/- reversed voided",
                                          "supplier_refund 500/500 reversed voided"}));
      EXPECT_EQ(settlements_of(app, credited), std::vector<std::string>{"credit_allocation 2000/- reversed voided"});
      EXPECT_EQ(app.finish(), 0);
    }
    auto store = testing::written_headless_store(home);
    std::string counter = "-";
    if (accrual) {
      EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_accounting_journal_entries WHERE id = '" + entry_id +
                                 "' AND status = 'reversed' AND reference = 'AC-05'"),
                1);
      auto found = sql::query_text(store.db,
                                   "SELECT id FROM local_accounting_journal_entries WHERE reversal_of_id = ?1 "
                                   "AND status = 'posted' AND description = 'Storno: Gutschrift falsch' "
                                   "AND booked_on = ?2",
                                   entry_id, local_date_text());
      ASSERT_TRUE(found);
      counter = *found;
      // Each line of the counter-entry mirrors one of the AC-05 entry's two.
      EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_accounting_journal_lines c JOIN "
                             "local_accounting_journal_lines o ON o.entry_id = '" + entry_id + "' AND "
                             "o.account_id = c.account_id AND o.debit_minor = c.credit_minor AND "
                             "o.credit_minor = c.debit_minor WHERE c.entry_id = '" + counter + "'"),
                2);
      EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_accounting_journal_lines WHERE entry_id = '" + counter + "'"),
                2);
    } else {
      // The cash method's credit has no entry; the only counter-entry is the refund's.
      EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_accounting_journal_entries e JOIN "
                             "local_accounting_journal_entries o ON o.id = e.reversal_of_id WHERE o.reference <> 'CA-06'"),
                0);
    }
    EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_credit_allocations WHERE supplier_credit_id = '" + credit +
                               "' AND voided_at IS NOT NULL AND voided_by = 'user-1' AND void_reason = "
                               "'Gutschrift falsch' AND voided_by_journal_entry_id IS " +
                               (accrual ? "'" + counter + "'" : std::string("NULL"))),
              1);
    EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_creditor_documents WHERE document_id = '" + credit_document +
                               "' AND document_status = 'reversed' AND reversal_reason = 'Gutschrift falsch' "
                               "AND reversal_requested_by = 'user-1'"),
              1);
    EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_creditor_document_audit_events WHERE event_type = "
                           "'creditor.document_reversed' AND details = '" + credit_document + ":" + counter +
                               ":Gutschrift falsch'"),
              1);
  }
}

// A batch payment shows on each invoice with its share of the whole; a
// reimbursement on its private expense; a payment whose booking failed
// leaves nothing to list.
TEST(CreditorLifecycleBlackBox, TheDetailsListBatchPaymentsAndReimbursementsButNoFailedBooking) {
  testing::TempHome home;
  prepare(home, "accrual", {"read", "book", "review"});
  add_clearing_account(home);
  {
    Headless app(home);
    const std::string first = finalized_invoice(app, "R-700");
    const std::string second = finalized_invoice(app, "R-701");
    const Json batch = app.call("record_local_supplier_batch_payment",
                                {{"request",
                                  {{"paymentDate", "2025-05-12"},
                                   {"paymentAccountId", "a1020"},
                                   {"reference", "Sammel-1"},
                                   {"allocations", Json::array({{{"targetId", open_item_of(app, first)}, {"amountMinor", 10000}},
                                                                {{"targetId", open_item_of(app, second)}, {"amountMinor", 2500}}})}}}});
    ASSERT_TRUE(batch.contains("ok")) << batch.dump();
    EXPECT_EQ(settlements_of(app, first), std::vector<std::string>{"supplier_payment 10000/12500 posted live"});
    EXPECT_EQ(settlements_of(app, second), std::vector<std::string>{"supplier_payment 2500/12500 posted live"});
    const Json on_second = resting_on(app, second)["settlements"];
    EXPECT_EQ(on_second[0]["reference"], "Sammel-1");
    EXPECT_EQ(on_second[0]["id"], batch["ok"]["paymentId"]);

    // Not from the default bank account: the booking fails, nothing is listed.
    const std::string third = finalized_invoice(app, "R-702");
    Json wrong = pay(open_item_of(app, third), 1000);
    wrong["request"]["paymentAccountId"] = "a6000";
    EXPECT_FALSE(app.call("record_local_supplier_payment", wrong).contains("ok"));
    EXPECT_TRUE(settlements_of(app, third).empty());

    const Json expense = app.call("book_local_private_expense_direct",
                                  {{"request",
                                    {{"input",
                                      {{"reference", "Q-7"},
                                       {"documentDate", "2025-04-02"},
                                       {"totalMinor", 4500},
                                       {"clearingAccountId", "a2100"},
                                       {"lines", expense_lines(4500)}}},
                                     {"attachments", Json::array()}}}});
    ASSERT_TRUE(expense.contains("ok")) << expense.dump();
    const Json worklist = app.call("get_local_private_expense_worklist");
    ASSERT_EQ(worklist["ok"].size(), 1u) << worklist.dump();
    const std::string personal = worklist["ok"][0]["documentId"];
    const Json repaid = app.call("record_local_private_expense_reimbursement",
                                 {{"request",
                                   {{"privateExpenseDocumentId", personal},
                                    {"paymentDate", "2025-04-20"},
                                    {"amountMinor", 1500},
                                    {"paymentAccountId", "a1020"},
                                    {"reference", nullptr}}}});
    ASSERT_TRUE(repaid.contains("ok")) << repaid.dump();
    EXPECT_EQ(settlements_of(app, personal), std::vector<std::string>{"reimbursement 1500/1500 posted live"});
    const Json back = app.call("reverse_local_reimbursement_payment",
                               {{"request", {{"reimbursementPaymentId", repaid["ok"]["reimbursementPaymentId"]},
                                             {"reason", "zurück"}}}});
    ASSERT_TRUE(back.contains("ok")) << back.dump();
    EXPECT_EQ(settlements_of(app, personal), std::vector<std::string>{"reimbursement 1500/1500 reversed voided"});
    EXPECT_EQ(app.finish(), 0);
  }
}

// Under the method a document is reversed through its method record: a
// posted invoice without one is neither reversible nor offered.
TEST(CreditorLifecycleBlackBox, TheIncomeExpenseMethodReversesOnlyThroughItsRecord) {
  testing::TempHome home;
  prepare(home, "income_expense");
  {
    auto store = testing::written_headless_store(home);
    testing::seed_creditor_document(store.db, {.document_id = "d1"});
  }
  Headless app(home);
  EXPECT_EQ(error_of(app.call("reverse_local_creditor_document", reverse("d1", "weg"))), kNotReversible);
  EXPECT_TRUE(target_ids(app).empty());
  EXPECT_EQ(app.call("get_local_creditor_document_detail", action("d1"))["ok"]["canReverse"], false);
  EXPECT_EQ(app.finish(), 0);
}

}  // namespace
}  // namespace vt
