// Revenue drafts and their posting through the command layer on a tenant
// synchronised from the stand-in service: the refusals of the save and of
// the finalize (each writing nothing), a 60000 + 40000 split posted as
// WBS-AC-01 with the booking state, worklist and audit rows before and
// after, the methods without a journal entry, and the rule that a WBS
// document's revenue is booked once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wbs/wbs_bookings.h"
#include "wbs_booking_book.h"

namespace vt {
namespace {

using Json = nlohmann::ordered_json;
using testing::WbsBookingBook;

constexpr const char* kGeneral = "Die Kreditorenaktion konnte nicht ausgeführt werden.";
constexpr const char* kForeign = "Die angeforderten Daten gehören nicht zum aktiven Mandanten.";
constexpr const char* kYear = "Für den aktiven Mandanten ist kein gültiges Geschäftsjahr ausgewählt.";
constexpr const char* kNotBookable = "Das gewählte Konto ist nicht direkt buchbar.";
constexpr const char* kProfile = "Für das aktive Geschäftsjahr fehlt eine gültige Buchhaltungsprofil-Konfiguration.";
constexpr const char* kHistorical =
    "Dieses WBS-Dokument ist lokal als historisch markiert. Reaktivieren Sie es unter Dokumente, bevor Sie es buchen.";

const std::string kWritten =
    "SELECT (SELECT COUNT(*) FROM local_wbs_sales_documents) + (SELECT COUNT(*) FROM local_wbs_revenue_drafts) + "
    "(SELECT COUNT(*) FROM local_wbs_revenue_draft_lines) + (SELECT COUNT(*) FROM local_wbs_sales_audit_events "
    "WHERE event_type LIKE 'wbs_revenue%')";

Json line(const std::string& account, Json amount) { return {{"accountId", account}, {"amountCents", amount}, {"text", nullptr}}; }

TEST(WbsRevenueDraft, RefusalsWriteNothing) {
  WbsBookingBook book;
  book.exec(
      "INSERT INTO local_wbs_document_revisions (revision_id, tenant_id, wbs_company_id, wbs_document_id, "
      "content_sha256, document_number, document_type, customer_name, document_date, amount_cents, currency, "
      "wbs_status, sanitized_detail_json, imported_at, is_current) VALUES "
      "('r-eur', 't1', 'firma-7', 'eur', 'h-eur', 'R-EUR', 'D', 'Kunde', '2025-03-01', 100000, 'EUR', 'OPEN', '{}', '1', 1), "
      "('r-chf', 't1', 'firma-7', 'low', 'h-low', 'R-LOW', 'D', 'Kunde', '2025-03-01', 100000, 'chf', 'OPEN', '{}', '1', 1), "
      "('r-nd', 't1', 'firma-7', 'nodate', 'h-nd', 'R-ND', 'D', 'Kunde', NULL, 100000, 'CHF', 'OPEN', '{}', '1', 1), "
      "('r-na', 't1', 'firma-7', 'noamount', 'h-na', 'R-NA', 'D', 'Kunde', '2025-03-01', NULL, 'CHF', 'OPEN', '{}', '1', 1), "
      "('r-big', 't1', 'firma-7', 'big', 'h-big', 'R-BIG', 'D', 'Kunde', '2025-03-01', 1000000000000001, 'CHF', 'OPEN', "
      "'{}', '1', 1)");
  const auto request = [](const std::string& id, Json lines, const std::string& date = "2025-03-10") {
    return Json{{"wbsDocumentId", id}, {"bookingDate", date}, {"lines", lines}};
  };
  const Json full = Json::array({line("a3000", 100'000)});
  struct Case {
    const char* what;
    Json request;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"split short by a cent", request("101", {line("a3000", 60'000), line("a3400", 39'999)}), kGeneral},
      {"zero line with a matching total", request("101", {line("a3000", 100'000), line("a3400", 0)}), kGeneral},
      {"negative line", request("101", {line("a3000", 100'001), line("a3400", -1)}), kGeneral},
      {"no lines", request("101", Json::array()), kGeneral},
      {"sum overflow", request("101", {line("a3000", INT64_MAX), line("a3400", 1)}), kGeneral},
      {"30 February", request("101", full, "2025-02-30"), kGeneral},
      {"day first", request("101", full, "10.03.2025"), kGeneral},
      {"outside the year", request("101", full, "2026-01-05"), kYear},
      {"blank account id", request("101", {line(" ", 100'000)}), kGeneral},
      {"account id with blanks", request("101", {line(" a3000", 100'000)}), kNotBookable},
      {"expense account", request("101", {line("a6000", 100'000)}), kNotBookable},
      {"unknown document", request("999", full), kForeign},
      {"blank document id", request("  ", full), kForeign},
      {"offer", request("102", {line("a3000", 50'000)}), kGeneral},
      {"EUR", request("eur", full), kGeneral},
      {"chf in lower case", request("low", full), kGeneral},
      {"no document date", request("nodate", full), kGeneral},
      // A WBS total the sync could not take (missing, unreadable such as
      // "92233720368547758.07", or beyond the bound) is named as the cause.
      {"no amount", request("noamount", full), kWbsAmountNotBookableText.data()},
      {"no amount, a split of the largest amount", request("noamount", {line("a3000", 9'223'372'036'854'775'807)}),
       kWbsAmountNotBookableText.data()},
      {"amount beyond the bound", request("big", {line("a3000", 1'000'000'000'000'001)}),
       kWbsAmountNotBookableText.data()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WbsBookingBook::refusal(book.run("save_local_wbs_revenue_draft", c.request)), c.text) << c.what;
  }
  EXPECT_EQ(WbsBookingBook::refusal(book.run("book_local_wbs_revenue_direct", request("noamount", full))),
            kWbsAmountNotBookableText);
  book.exec("INSERT INTO local_wbs_document_local_statuses VALUES ('t1', '101', 'historical', 'u', '1')");
  EXPECT_EQ(WbsBookingBook::refusal(book.run("save_local_wbs_revenue_draft", request("101", full))), kHistorical);
  EXPECT_EQ(book.count(kWritten), 0);
}

TEST(WbsRevenueDraft, RequestsAreReadStrictly) {
  WbsBookingBook book;
  const Json good = book.revenue_request("101", 100'000);
  Json extra = good;
  extra["description"] = "x";
  Json line_extra = good;
  line_extra["lines"][0]["note"] = "x";
  const Json short_array = Json::array({"101", "2025-03-10"});
  const Json short_line = Json::array({"101", "2025-03-10", Json::array({Json::array({"a3000", 100'000})})});
  for (const Json& bad : {extra, line_extra, short_array, short_line}) {
    const std::string answer = book.run("save_local_wbs_revenue_draft", bad);
    EXPECT_TRUE(answer.starts_with("err ")) << bad.dump();
    EXPECT_EQ(answer.find("Kreditorenaktion"), std::string::npos) << answer;  // refused before the body
  }
  EXPECT_EQ(book.count(kWritten), 0);
  const Json as_array = Json::array({"101", "2025-03-10", Json::array({Json::array({"a3000", 100'000, nullptr})})});
  EXPECT_EQ(book.ok("save_local_wbs_revenue_draft", as_array)["amountCents"], 100'000);
}

TEST(WbsRevenueBooking, ASplitIsSavedOnceAndPostedAsOneEntry) {
  WbsBookingBook book;
  const Json needs = book.app().ok("get_local_wbs_accounting_worklist");
  ASSERT_EQ(needs.size(), 1u);  // the offer is no work
  EXPECT_EQ(needs[0].dump(),
            R"({"documentId":"101","documentNumber":"R-101","customerName":"Kunde 101","documentDate":"2025-03-01",)"
            R"("amountCents":100000,"currency":"CHF","workflowStatus":"needs_account"})");
  EXPECT_EQ(book.ok("get_local_wbs_booking_state", {{"documentId", " 101 "}}).dump(),
            R"({"revenueDraft":null,"postedInvoice":null,"paymentDraft":null,"paymentObservation":null})");

  const Json draft = book.ok("save_local_wbs_revenue_draft", book.revenue_request(" 101 ", 60'000, 40'000));
  EXPECT_EQ(draft["wbsDocumentId"], "101");
  EXPECT_EQ(draft["amountCents"], 100'000);
  EXPECT_EQ(draft["draftStatus"], "draft");
  // A second save hands back the open draft as it is.
  const Json again = book.ok("save_local_wbs_revenue_draft", book.revenue_request("101", 100'000, std::nullopt, "2025-03-20"));
  EXPECT_EQ(again, draft);
  EXPECT_EQ(book.text("SELECT group_concat(line_index || ':' || account_id || ':' || amount_cents || ':' || "
                      "ifnull(line_text, '-'), ',') FROM local_wbs_revenue_draft_lines"),
            "0:a3000:60000:-,1:a3400:40000:Beratung");
  EXPECT_EQ(book.text("SELECT booking_date FROM local_wbs_revenue_drafts"), "2025-03-10");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_wbs_sales_audit_events WHERE event_type = 'wbs_revenue_draft_created'"), 1);
  EXPECT_EQ(book.app().ok("get_local_wbs_accounting_worklist")[0]["workflowStatus"], "revenue_draft");
  EXPECT_EQ(book.ok("get_local_wbs_booking_state", {{"documentId", "101"}})["revenueDraft"], draft);

  const Json booked =
      book.ok("finalize_local_wbs_revenue_draft", {{"revenueDraftId", "  " + draft["revenueDraftId"].get<std::string>()}});
  EXPECT_EQ(booked["revenueDraftId"], draft["revenueDraftId"]);
  EXPECT_EQ(booked["accountingMethod"], "accrual");
  EXPECT_EQ(booked["amountCents"], 100'000);
  EXPECT_EQ(booked["remainingAmountCents"], 100'000);
  const std::string entry = booked["journalEntryId"];
  EXPECT_EQ(book.text("SELECT reference || '|' || description || '|' || booked_on || '|' || status FROM "
                      "local_accounting_journal_entries WHERE id = '" + entry + "'"),
            "WBS-AC-01|WBS Rechnung Nr. R-101|2025-03-10|posted");
  EXPECT_EQ(book.text("SELECT group_concat(account_id || ':' || debit_minor || ':' || credit_minor, ',') FROM "
                      "(SELECT * FROM local_accounting_journal_lines WHERE entry_id = '" + entry + "' ORDER BY line_index)"),
            "a1100:100000:0,a3000:0:60000,a3400:0:40000");
  EXPECT_EQ(book.text("SELECT group_concat(source_kind || ':' || source_reference) FROM local_journal_source_references "
                      "WHERE entry_id = '" + entry + "'"),
            "wbs_sales_document:" + draft["salesDocumentId"].get<std::string>());
  EXPECT_EQ(book.text("SELECT metadata_json FROM local_wbs_sales_audit_events WHERE event_type = 'wbs_revenue_draft_finalized'"),
            R"({"accounting_method":"accrual","journal_posted":true})");
  EXPECT_EQ(book.app().ok("get_local_wbs_accounting_worklist"), Json::array());
  EXPECT_EQ(book.ok("get_local_wbs_booking_state", {{"documentId", "101"}}).dump(),
            R"({"revenueDraft":null,"postedInvoice":{"salesDocumentId":")" + draft["salesDocumentId"].get<std::string>() +
                R"(","accountingMethod":"accrual","amountCents":100000,"remainingAmountCents":100000},)"
                R"("paymentDraft":null,"paymentObservation":null})");
  const Json detail = book.ok("get_local_wbs_document_detail", {{"documentId", "101"}});
  EXPECT_FALSE(detail["linkedRecords"].empty());

  // Posted once: the finalize and a further save are refused and write nothing.
  const std::int64_t entries = book.count("SELECT COUNT(*) FROM local_accounting_journal_entries");
  EXPECT_EQ(WbsBookingBook::refusal(book.run("finalize_local_wbs_revenue_draft", {{"revenueDraftId", draft["revenueDraftId"]}})),
            kGeneral);
  EXPECT_EQ(WbsBookingBook::refusal(book.run("save_local_wbs_revenue_draft", book.revenue_request("101", 100'000))), kGeneral);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_entries"), entries);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_wbs_sales_documents"), 1);
}

TEST(WbsRevenueBooking, FinalizeRefusals) {
  struct Case {
    const char* what;
    const char* setup;  // run after the save
    const char* text;
  };
  const std::vector<Case> cases = {
      {"receivable account missing", "DELETE FROM account_role_assignments WHERE account_id = 'a1100'", kProfile},
      {"two receivable accounts",
       "INSERT INTO account_role_assignments SELECT 'second', tenant_id, fiscal_year_id, chart_version_id, 'a1500', "
       "role_id, source, created_by, created_at, updated_by, updated_at FROM account_role_assignments "
       "WHERE account_id = 'a1100'",
       kProfile},
      {"revenue account deactivated", "UPDATE local_accounting_accounts SET is_active = 0 WHERE id = 'a3400'", kNotBookable},
      {"VAT liable", "UPDATE local_tenant_setup SET vat_status = 'liable'",
       "Die native MWST-Verarbeitung ist für diesen Mandanten noch nicht eingerichtet. Die Lieferantenrechnung kann "
       "als Entwurf gespeichert, aber noch nicht definitiv gebucht werden."},
      {"historical after the save", "INSERT INTO local_wbs_document_local_statuses VALUES ('t1', '101', 'historical', 'u', '1')",
       kHistorical},
      {"revision no longer current", "UPDATE local_wbs_document_revisions SET is_current = 0 WHERE wbs_document_id = '101'",
       kForeign},
      {"year closed", "UPDATE local_tenant_fiscal_years SET status = 'closing' WHERE fiscal_year_id = 'fy1'", kYear},
  };
  for (const auto& c : cases) {
    WbsBookingBook book;
    const Json draft = book.ok("save_local_wbs_revenue_draft", book.revenue_request("101", 60'000, 40'000));
    book.exec(c.setup);
    EXPECT_EQ(WbsBookingBook::refusal(book.run("finalize_local_wbs_revenue_draft", {{"revenueDraftId", draft["revenueDraftId"]}})),
              c.text)
        << c.what;
    EXPECT_EQ(book.text("SELECT lifecycle_status || '/' || (SELECT draft_status FROM local_wbs_revenue_drafts) FROM "
                        "local_wbs_sales_documents"),
              "booking_draft/draft")
        << c.what;
    EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_entries"), 0) << c.what;
  }
  WbsBookingBook book;
  EXPECT_EQ(WbsBookingBook::refusal(book.run("finalize_local_wbs_revenue_draft", {{"revenueDraftId", "  "}})), kGeneral);
  EXPECT_EQ(WbsBookingBook::refusal(book.run("finalize_local_wbs_revenue_draft", {{"revenueDraftId", "nope"}})), kForeign);
  const std::string two = book.run("finalize_local_wbs_revenue_draft", Json::array({"a", "b"}));
  EXPECT_TRUE(two.starts_with("err ")) << two;
}

TEST(WbsRevenueBooking, MethodsWithoutJournalEntryPostAllTheSame) {
  for (const char* method : {"cash", "income_expense", "cash_book"}) {
    WbsBookingBook book(method);
    book.exec("DELETE FROM account_role_assignments WHERE account_id = 'a1100'");  // no receivable needed
    const Json booked = book.book_revenue();
    EXPECT_EQ(booked["accountingMethod"], method);
    EXPECT_TRUE(booked["journalEntryId"].is_null()) << method;
    EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_entries"), 0) << method;
    EXPECT_EQ(book.text("SELECT lifecycle_status FROM local_wbs_sales_documents"), "posted") << method;
    EXPECT_EQ(book.text("SELECT metadata_json FROM local_wbs_sales_audit_events WHERE event_type = 'wbs_revenue_draft_finalized'"),
              std::string(R"({"accounting_method":")") + method + R"(","journal_posted":false})");
    EXPECT_TRUE(book.app().ok("get_local_wbs_receivable_account").is_null()) << method;
  }
}

constexpr const char* kChangedAfterBooking =
    "Diese WBS-Rechnung ist bereits lokal gebucht; WBS hat sie seither geändert. Die geänderte Fassung kann erst "
    "gebucht werden, wenn die bisherige Buchung storniert ist: Buchung unter «Buchhaltung» im Journal öffnen und "
    "«Storno buchen» wählen, danach die Rechnung hier neu buchen.";

// WBS marking a booked invoice paid brings a new revision: the local
// booking keeps its state (the worklist lists the document for review), and
// the new revision is not booked a second time until the first booking is
// reversed; the refusal says so.
TEST(WbsRevenueBooking, ADocumentIsBookedOnce) {
  WbsBookingBook book;
  const Json first = book.book_revenue();
  book.documents({{"101", "PAID", 100'000}});
  ASSERT_EQ(book.count("SELECT COUNT(*) FROM local_wbs_document_revisions WHERE wbs_document_id = '101'"), 2);
  const Json worklist = book.app().ok("get_local_wbs_accounting_worklist");
  ASSERT_EQ(worklist.size(), 1u);
  EXPECT_EQ(worklist[0]["workflowStatus"], "wbs_change_review");
  const Json changed = book.ok("get_local_wbs_booking_state", {{"documentId", "101"}});
  EXPECT_EQ(changed["postedInvoice"]["salesDocumentId"], first["salesDocumentId"]);
  EXPECT_EQ(changed["postedInvoice"]["remainingAmountCents"], 100'000);
  EXPECT_EQ(book.ok("get_local_wbs_booking_states", {{"documentIds", {"101"}}}).dump(), Json::array({changed}).dump());
  EXPECT_TRUE(book.ok("get_local_wbs_document_detail", {{"documentId", "101"}})["wbsChangeRequiresReview"]);
  EXPECT_EQ(WbsBookingBook::refusal(book.run("book_local_wbs_revenue_direct", book.revenue_request("101", 100'000))),
            kChangedAfterBooking);
  const Json second = book.ok("save_local_wbs_revenue_draft", book.revenue_request("101", 60'000, 40'000));
  EXPECT_NE(second["salesDocumentId"], first["salesDocumentId"]);
  // With a draft of its own the new revision shows that draft.
  EXPECT_TRUE(book.ok("get_local_wbs_booking_state", {{"documentId", "101"}})["postedInvoice"].is_null());
  EXPECT_EQ(WbsBookingBook::refusal(book.run("finalize_local_wbs_revenue_draft", {{"revenueDraftId", second["revenueDraftId"]}})),
            kChangedAfterBooking);
  EXPECT_EQ(WbsBookingBook::refusal(book.run("book_local_wbs_revenue_direct", book.revenue_request("101", 100'000))),
            kChangedAfterBooking);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_entries WHERE reference = 'WBS-AC-01'"), 1);

  // The first booking has no payments: the journal's own reversal takes it back.
  book.year_reaching_today();
  const std::string reversed = book.app().run(
      "reverse_local_journal_entry",
      Json{{"request", {{"entryId", first["journalEntryId"]}, {"reason", "WBS-Rechnung geändert"}}}}.dump());
  ASSERT_TRUE(reversed.starts_with("ok ")) << reversed;
  EXPECT_EQ(book.text("SELECT lifecycle_status FROM local_wbs_sales_documents WHERE sales_document_id = '" +
                      first["salesDocumentId"].get<std::string>() + "'"),
            "booking_draft");
  const Json now = book.ok("finalize_local_wbs_revenue_draft", {{"revenueDraftId", second["revenueDraftId"]}});
  EXPECT_FALSE(now["journalEntryId"].is_null());
  // The counter-entry keeps the reference; two bookings and one reversal.
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_entries WHERE reference = 'WBS-AC-01' "
                       "AND reversal_of_id IS NULL"),
            2);
  // The reversed first revision's draft is offered no more (its revision is
  // not current) and its own posting is refused.
  EXPECT_EQ(WbsBookingBook::refusal(book.run("finalize_local_wbs_revenue_draft", {{"revenueDraftId", first["revenueDraftId"]}})),
            kForeign);
}

}  // namespace
}  // namespace vt
