// Payments of booked WBS invoices through the command layer: drafts that
// reserve the open amount, the booking under each accounting method, the
// cash split, the direct bookings with the rows they leave behind, and the
// reversal of an invoice together with its payments.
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
constexpr const char* kProfile = "Für das aktive Geschäftsjahr fehlt eine gültige Buchhaltungsprofil-Konfiguration.";
constexpr const char* kUnsupported = "Dieser Buchungsvorgang wird für die konfigurierte Buchhaltungsart nicht unterstützt.";
constexpr const char* kExceeds = "Die Zuordnung überschreitet den noch verfügbaren Betrag.";

TEST(WbsPaymentSplit, SharesFollowTheRunningTotal) {
  struct Case {
    std::vector<std::int64_t> lines;
    std::int64_t payment;
    std::optional<std::vector<std::int64_t>> shares;
  };
  const std::int64_t big = INT64_MAX / 2;
  const std::vector<Case> cases = {
      {{60'000, 40'000}, 50'000, std::vector<std::int64_t>{30'000, 20'000}},
      {{333, 333, 334}, 100, std::vector<std::int64_t>{33, 33, 34}},
      {{1000, 1000, 1000}, 100, std::vector<std::int64_t>{33, 33, 34}},
      {{1, 999}, 1, std::vector<std::int64_t>{0, 1}},
      {{60'000, 40'000}, 100'000, std::vector<std::int64_t>{60'000, 40'000}},
      {{100}, 100, std::vector<std::int64_t>{100}},
      {{60'000, 40'000}, 100'001, std::nullopt},  // above the total
      {{60'000, 40'000}, 0, std::nullopt},
      {{60'000, 0, 40'000}, 100, std::nullopt},
      {{}, 100, std::nullopt},
      {{big, big}, big, std::nullopt},  // the running product leaves the range
  };
  for (const auto& c : cases) {
    std::int64_t total = 0;
    for (auto l : c.lines) total += l;
    EXPECT_EQ(split_wbs_payment_over_revenue_lines(c.lines, total, c.payment), c.shares) << c.payment;
  }
  EXPECT_EQ(split_wbs_payment_over_revenue_lines({60'000, 40'000}, 100'001, 100), std::nullopt);  // lines != total
}

TEST(WbsPaymentBooking, DraftsReserveAndBookingsClearTheReceivable) {
  WbsBookingBook book;
  const std::string sd = book.book_revenue()["salesDocumentId"];
  const Json first = book.ok("save_local_wbs_payment_draft", book.payment_request(" " + sd + " ", 40'000, " a1020 "));
  EXPECT_EQ(first["salesDocumentId"], sd);
  EXPECT_EQ(first["paymentAccountId"], " a1020 ");  // as sent; stored trimmed
  EXPECT_EQ(book.text("SELECT payment_account_id || '|' || ifnull(reference, '-') FROM local_wbs_payment_drafts"),
            "a1020|-");
  const Json second = book.ok("save_local_wbs_payment_draft", book.payment_request(sd, 60'000));
  EXPECT_EQ(WbsBookingBook::refusal(book.run("save_local_wbs_payment_draft", book.payment_request(sd, 1))), kExceeds);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_wbs_sales_audit_events WHERE event_type = 'wbs_payment_draft_created' "
                       "AND metadata_json = '{\"source\":\"local_review\"}'"),
            2);
  // The latest open draft shows (the first is dated back: both were saved
  // within one second); the finalize counts booked payments only.
  book.exec("UPDATE local_wbs_payment_drafts SET created_at = '1' WHERE payment_draft_id = '" +
            first["paymentDraftId"].get<std::string>() + "'");
  EXPECT_EQ(book.ok("get_local_wbs_booking_state", {{"documentId", "101"}})["paymentDraft"]["paymentDraftId"],
            second["paymentDraftId"]);

  const Json paid = book.ok("finalize_local_wbs_payment_draft", {{"paymentDraftId", first["paymentDraftId"]}});
  EXPECT_EQ(paid["remainingAmountCents"], 60'000);
  EXPECT_EQ(paid["accountingMethod"], "accrual");
  const std::string entry = paid["journalEntryId"];
  EXPECT_EQ(book.text("SELECT reference || '|' || description || '|' || booked_on FROM local_accounting_journal_entries "
                      "WHERE id = '" + entry + "'"),
            "WBS-AC-02|WBS Zahlung Nr. R-101|2025-04-01");
  EXPECT_EQ(book.text("SELECT group_concat(account_id || ':' || debit_minor || ':' || credit_minor, ',') FROM "
                      "(SELECT * FROM local_accounting_journal_lines WHERE entry_id = '" + entry + "' ORDER BY line_index)"),
            "a1020:40000:0,a1100:0:40000");
  EXPECT_EQ(book.text("SELECT source_kind || ':' || source_reference FROM local_journal_source_references WHERE entry_id = '" +
                      entry + "'"),
            "wbs_sales_payment:" + paid["paymentId"].get<std::string>());
  EXPECT_EQ(WbsBookingBook::refusal(book.run("finalize_local_wbs_payment_draft", {{"paymentDraftId", first["paymentDraftId"]}})),
            kGeneral);
  const Json rest = book.ok("finalize_local_wbs_payment_draft", {{"paymentDraftId", second["paymentDraftId"]}});
  EXPECT_EQ(rest["remainingAmountCents"], 0);
  EXPECT_EQ(book.text("SELECT group_concat(metadata_json, ' ') FROM (SELECT metadata_json FROM local_wbs_sales_audit_events "
                      "WHERE event_type = 'wbs_payment_draft_finalized' ORDER BY rowid)"),
            R"({"accounting_method":"accrual","fully_paid":false,"journal_posted":true} )"
            R"({"accounting_method":"accrual","fully_paid":true,"journal_posted":true})");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_wbs_payments"), 2);
  const Json state = book.ok("get_local_wbs_booking_state", {{"documentId", "101"}});
  EXPECT_EQ(state["postedInvoice"]["remainingAmountCents"], 0);
  EXPECT_TRUE(state["paymentDraft"].is_null());
}

TEST(WbsPaymentBooking, SaveRefusals) {
  WbsBookingBook book;
  const Json draft = book.ok("save_local_wbs_revenue_draft", book.revenue_request("101", 60'000, 40'000));
  const std::string unposted = draft["salesDocumentId"];
  EXPECT_EQ(WbsBookingBook::refusal(book.run("save_local_wbs_payment_draft", book.payment_request(unposted, 100))), kGeneral);
  book.ok("finalize_local_wbs_revenue_draft", {{"revenueDraftId", draft["revenueDraftId"]}});
  const std::string sd = unposted;
  struct Case {
    const char* what;
    Json request;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"zero", book.payment_request(sd, 0), kGeneral},
      {"negative", book.payment_request(sd, -5), kGeneral},
      {"blank document", book.payment_request(" ", 100), kGeneral},
      {"blank account", book.payment_request(sd, 100, " "), kGeneral},
      {"unknown document", book.payment_request("nope", 100), kForeign},
      {"revenue account", book.payment_request(sd, 100, "a3000"), kProfile},
      {"outside the year", book.payment_request(sd, 100, "a1020", "2026-02-01"), kYear},
      {"not a date", book.payment_request(sd, 100, "a1020", "1.4.2025"), kYear},
      {"above the amount", book.payment_request(sd, 100'001), kExceeds},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WbsBookingBook::refusal(book.run("save_local_wbs_payment_draft", c.request)), c.text) << c.what;
  }
  Json extra = book.payment_request(sd, 100);
  extra["note"] = "x";
  EXPECT_TRUE(book.run("save_local_wbs_payment_draft", extra).starts_with("err "));
  EXPECT_TRUE(book.run("save_local_wbs_payment_draft", Json::array({sd, "2025-04-01", 100, "a1020"})).starts_with("err "));
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_wbs_payment_drafts"), 0);
  const Json as_array = book.ok("save_local_wbs_payment_draft", Json::array({sd, "2025-04-01", 100, "a1020", "  Ref 7 "}));
  EXPECT_EQ(book.text("SELECT reference FROM local_wbs_payment_drafts WHERE payment_draft_id = '" +
                      as_array["paymentDraftId"].get<std::string>() + "'"),
            "Ref 7");
}

// One invoice of 1000.00 split 600.00 / 400.00, paid by each method.
TEST(WbsPaymentBooking, EachMethodBooksItsOwnWay) {
  struct Case {
    const char* method;
    std::int64_t payment;
    const char* account;
    const char* refusal;      // nullptr: booked
    const char* lines;        // of the journal entry, "" for none
    std::int64_t records;     // income/expense revenue records
    std::int64_t movements;   // cash-book movements
  };
  const std::vector<Case> cases = {
      {"cash", 50'000, "a1020", nullptr, "a1020:50000:0,a3000:0:30000,a3400:0:20000", 0, 0},
      {"cash", 100'000, "a1020", nullptr, "a1020:100000:0,a3000:0:60000,a3400:0:40000", 0, 0},
      {"income_expense", 40'000, "a1020", nullptr, "", 1, 0},
      {"cash_book", 40'000, "a1000", nullptr, "", 0, 1},
      {"cash_book", 40'000, "a1020", kUnsupported, "", 0, 0},
  };
  for (const auto& c : cases) {
    WbsBookingBook book(c.method);
    const std::string sd = book.book_revenue()["salesDocumentId"];
    if (std::string(c.method) == "cash_book") {
      const Json sources = book.app().ok("get_local_wbs_payment_sources");
      ASSERT_EQ(sources.size(), 1u);
      EXPECT_EQ(sources[0].dump(), R"({"accountId":"a1000","label":"1000 – Kasse","kind":"asset"})");
    }
    const std::string answer = book.run("book_local_wbs_payment_direct", book.payment_request(sd, c.payment, c.account));
    if (c.refusal) {
      EXPECT_EQ(WbsBookingBook::refusal(answer), c.refusal) << c.method;
      EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_wbs_payment_drafts"), 0) << c.method;
    } else {
      ASSERT_TRUE(answer.starts_with("ok ")) << c.method << " " << answer;
      const Json result = Json::parse(answer.substr(3));
      EXPECT_EQ(result["remainingAmountCents"], 100'000 - c.payment);
      EXPECT_EQ(result["journalEntryId"].is_null(), std::string(c.lines).empty()) << c.method;
      if (!result["journalEntryId"].is_null()) {
        const std::string entry = result["journalEntryId"];
        EXPECT_EQ(book.text("SELECT reference FROM local_accounting_journal_entries WHERE id = '" + entry + "'"), "WBS-CA-01");
        EXPECT_EQ(book.text("SELECT group_concat(account_id || ':' || debit_minor || ':' || credit_minor, ',') FROM "
                            "(SELECT * FROM local_accounting_journal_lines WHERE entry_id = '" + entry + "' ORDER BY line_index)"),
                  c.lines);
      }
    }
    EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_wbs_income_expense_revenue_records WHERE occurred_on = '2025-04-01' "
                         "AND fiscal_year_id = 'fy1'"),
              c.records)
        << c.method;
    EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_cash_book_method_records WHERE reference_case_id = 'WBS-CB-01'"), c.movements)
        << c.method;
  }
}

TEST(WbsPaymentBooking, ACashShareOfZeroRefusesThePayment) {
  WbsBookingBook book("cash");
  book.documents({{"101", "OPEN", 1000}});
  const Json draft = book.ok("save_local_wbs_revenue_draft",
                             {{"wbsDocumentId", "101"}, {"bookingDate", "2025-03-10"},
                              {"lines", {{{"accountId", "a3000"}, {"amountCents", 1}, {"text", nullptr}},
                                         {{"accountId", "a3400"}, {"amountCents", 999}, {"text", nullptr}}}}});
  const Json booked = book.ok("finalize_local_wbs_revenue_draft", {{"revenueDraftId", draft["revenueDraftId"]}});
  const Json payment = book.ok("save_local_wbs_payment_draft", book.payment_request(booked["salesDocumentId"], 1));
  EXPECT_EQ(WbsBookingBook::refusal(book.run("finalize_local_wbs_payment_draft", {{"paymentDraftId", payment["paymentDraftId"]}})),
            kGeneral);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_wbs_payments"), 0);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_entries"), 0);
  EXPECT_EQ(book.text("SELECT draft_status FROM local_wbs_payment_drafts"), "draft");
}

TEST(WbsDirectBooking, RevenueLeavesNothingBehindWhenTheFinalizeRefuses) {
  WbsBookingBook book;
  const Json direct = book.ok("book_local_wbs_revenue_direct", book.revenue_request("101", 60'000, 40'000));
  EXPECT_FALSE(direct["journalEntryId"].is_null());
  EXPECT_EQ(book.text("SELECT group_concat(event_type, ',') FROM (SELECT event_type FROM local_wbs_sales_audit_events "
                      "ORDER BY rowid)"),
            "wbs_revenue_draft_created,wbs_revenue_draft_finalized");

  WbsBookingBook refused;
  refused.exec("DELETE FROM account_role_assignments WHERE account_id = 'a1100'");
  EXPECT_EQ(WbsBookingBook::refusal(refused.run("book_local_wbs_revenue_direct", refused.revenue_request("101", 100'000))),
            kProfile);
  EXPECT_EQ(refused.count("SELECT (SELECT COUNT(*) FROM local_wbs_sales_documents) + (SELECT COUNT(*) FROM "
                          "local_wbs_revenue_drafts) + (SELECT COUNT(*) FROM local_wbs_revenue_draft_lines) + "
                          "(SELECT COUNT(*) FROM local_wbs_sales_audit_events)"),
            0);
  // A split that does not add up is the save's refusal.
  EXPECT_EQ(WbsBookingBook::refusal(refused.run("book_local_wbs_revenue_direct", refused.revenue_request("101", 99'999))),
            kGeneral);
  // With an open draft the direct booking books that draft; its refusal
  // leaves the draft as it was (the clean-up removes only what the call saved).
  const Json draft = refused.ok("save_local_wbs_revenue_draft", refused.revenue_request("101", 100'000));
  EXPECT_EQ(WbsBookingBook::refusal(refused.run("book_local_wbs_revenue_direct", refused.revenue_request("101", 100'000))),
            kProfile);
  EXPECT_EQ(refused.text("SELECT revenue_draft_id || '/' || draft_status FROM local_wbs_revenue_drafts"),
            draft["revenueDraftId"].get<std::string>() + "/draft");
}

TEST(WbsDirectBooking, PaymentRemovesOnlyItsOwnDraftAndAuditRow) {
  WbsBookingBook book;
  const std::string sd = book.book_revenue()["salesDocumentId"];
  const Json earlier = book.ok("save_local_wbs_payment_draft", book.payment_request(sd, 10'000));
  book.ok("finalize_local_wbs_payment_draft", {{"paymentDraftId", earlier["paymentDraftId"]}});
  const Json open = book.ok("save_local_wbs_payment_draft", book.payment_request(sd, 10'000));
  // Another payment while a draft is open: refused, the draft untouched.
  EXPECT_EQ(WbsBookingBook::refusal(book.run("book_local_wbs_payment_direct", book.payment_request(sd, 5'000))), kGeneral);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_wbs_payment_drafts WHERE draft_status = 'draft'"), 1);
  book.ok("finalize_local_wbs_payment_draft", {{"paymentDraftId", open["paymentDraftId"]}});

  // The save succeeds; the finalize refuses because the receivable account
  // went away in between.
  book.exec("DELETE FROM account_role_assignments WHERE account_id = 'a1100'");
  const std::int64_t audits = book.count("SELECT COUNT(*) FROM local_wbs_sales_audit_events");
  EXPECT_EQ(WbsBookingBook::refusal(book.run("book_local_wbs_payment_direct", book.payment_request(sd, 10'000))), kProfile);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_wbs_payment_drafts"), 2);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_wbs_sales_audit_events"), audits);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_wbs_sales_audit_events WHERE event_type = 'wbs_payment_draft_created'"), 2);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_wbs_payments"), 2);
}

// A payment draft saved by mistake (or one that can no longer be booked as
// it stands) is given up: it reserves nothing of the invoice any more, the
// booking state no longer offers it, the rest is booked directly and the
// year-end close no longer waits for it. A draft no longer open is not
// given up.
TEST(WbsPaymentDraftDiscard, ADraftGivenUpReservesNothingAndHoldsUpNoClose) {
  WbsBookingBook book("cash_book");
  book.prepare_close();
  const std::string sd = book.book_revenue()["salesDocumentId"];
  const Json mistaken = book.ok("save_local_wbs_payment_draft", book.payment_request(sd, 100'000, "a1000", "2025-06-25"));
  const std::string id = mistaken["paymentDraftId"];
  EXPECT_EQ(WbsBookingBook::refusal(
                book.run("book_local_wbs_payment_direct", book.payment_request(sd, 40'000, "a1000", "2025-06-20"))),
            kGeneral);
  EXPECT_EQ(WbsBookingBook::refusal(book.run("save_local_wbs_payment_draft", book.payment_request(sd, 40'000, "a1000"))),
            kExceeds);
  EXPECT_EQ(book.preflight_counts(), (std::vector<std::string>{"payment_drafts:1", "open_debtors:1"}));
  // The close lists the draft and the debtor by the WBS document the income
  // view opens, where the draft is given up.
  EXPECT_EQ(book.preflight_cases(), (std::vector<std::string>{"payment_drafts:wbs_payment_draft:101",
                                                              "open_debtors:wbs_sales_document:101"}));

  const Json discarded = book.ok("discard_local_wbs_payment_draft", {{"paymentDraftId", " " + id + " "}});
  EXPECT_EQ(discarded.dump(), Json({{"paymentDraftId", id}, {"salesDocumentId", sd}, {"amountCents", 100'000},
                                    {"paymentDate", "2025-06-25"}, {"paymentAccountId", "a1000"},
                                    {"draftStatus", "discarded"}})
                                  .dump());
  EXPECT_TRUE(book.ok("get_local_wbs_booking_state", {{"documentId", "101"}})["paymentDraft"].is_null());
  EXPECT_EQ(book.text("SELECT draft_status || '|' || updated_by FROM local_wbs_payment_drafts"), "discarded|user-1");
  EXPECT_EQ(book.text("SELECT metadata_json FROM local_wbs_sales_audit_events WHERE event_type = "
                      "'wbs_payment_draft_discarded' AND sales_document_id = '" + sd + "'"),
            R"({"source":"local_review"})");
  EXPECT_EQ(book.preflight_counts(), (std::vector<std::string>{"open_debtors:1"}));

  const std::string not_open = std::string(kWbsPaymentDraftNotOpenText);
  EXPECT_EQ(WbsBookingBook::refusal(book.run("discard_local_wbs_payment_draft", {{"paymentDraftId", id}})), not_open);
  EXPECT_EQ(WbsBookingBook::refusal(book.run("finalize_local_wbs_payment_draft", {{"paymentDraftId", id}})), kGeneral);
  EXPECT_EQ(WbsBookingBook::refusal(book.run("discard_local_wbs_payment_draft", {{"paymentDraftId", "nope"}})), kForeign);
  const Json paid = book.ok("book_local_wbs_payment_direct", book.payment_request(sd, 100'000, "a1000", "2025-06-20"));
  EXPECT_EQ(paid["remainingAmountCents"], 0);
  EXPECT_EQ(WbsBookingBook::refusal(
                book.run("discard_local_wbs_payment_draft", {{"paymentDraftId", paid["paymentDraftId"]}})),
            not_open);
  EXPECT_EQ(book.text("SELECT group_concat(draft_status, ',') FROM (SELECT draft_status FROM local_wbs_payment_drafts "
                      "ORDER BY draft_status)"),
            "discarded,posted");
  EXPECT_EQ(book.preflight_counts(), (std::vector<std::string>{"canClose"}));
}

class WbsInvoiceReversal : public ::testing::Test {
 protected:
  void SetUp() override {
    book_.year_reaching_today();
    invoice_ = book_.book_revenue();
    const Json draft = book_.ok("save_local_wbs_payment_draft", book_.payment_request(invoice_["salesDocumentId"], 40'000));
    payment_ = book_.ok("finalize_local_wbs_payment_draft", {{"paymentDraftId", draft["paymentDraftId"]}});
  }
  std::string reverse(const Json& entry, const std::string& reason = "Rechnung falsch") {
    return book_.app().run("reverse_local_wbs_invoice_and_payments",
                           Json{{"request", {{"entryId", entry}, {"reason", reason}}}}.dump());
  }
  WbsBookingBook book_;
  Json invoice_, payment_;
};

TEST_F(WbsInvoiceReversal, RefusalsChangeNothing) {
  const std::string before = book_.text("SELECT group_concat(id || status, ',') FROM local_accounting_journal_entries");
  struct Case {
    Json entry;
    std::string reason;
    const char* text;
  };
  const std::vector<Case> cases = {
      {invoice_["journalEntryId"], "   ", "Für eine Stornobuchung ist ein Korrekturgrund erforderlich."},
      {"nope", "x", "Buchung wurde für diesen Mandanten nicht gefunden."},
      {payment_["journalEntryId"], "x", "Diese Buchung ist keine lokal gebuchte WBS-Rechnung."},
  };
  for (const auto& c : cases) EXPECT_EQ(WbsBookingBook::refusal(reverse(c.entry, c.reason)), c.text) << c.entry;
  EXPECT_EQ(book_.text("SELECT group_concat(id || status, ',') FROM local_accounting_journal_entries"), before);

  // The dependencies name the payment entry; the journal's own reversal
  // refuses the invoice while it is paid.
  EXPECT_EQ(book_.app().ok("get_local_wbs_invoice_reversal_dependencies",
                           Json{{"request", {{"entryId", invoice_["journalEntryId"]}}}}.dump())["paymentJournalEntryIds"],
            Json::array({payment_["journalEntryId"]}));
  EXPECT_TRUE(book_.app()
                  .run("reverse_local_journal_entry",
                       Json{{"request", {{"entryId", invoice_["journalEntryId"]}, {"reason", "x"}}}}.dump())
                  .starts_with("err "));

  // A payment without journal entry beside the booked one: the counts differ.
  book_.exec("INSERT INTO local_wbs_payments SELECT 'p-extra', tenant_id, sales_document_id, payment_draft_id, 1, "
             "payment_date, payment_account_id, NULL, posted_at, posted_by FROM local_wbs_payments LIMIT 1");
  EXPECT_EQ(WbsBookingBook::refusal(reverse(invoice_["journalEntryId"])),
            "Mindestens eine lokale WBS-Zahlung kann nicht sicher über das Journal storniert werden.");
  EXPECT_EQ(book_.text("SELECT group_concat(id || status, ',') FROM local_accounting_journal_entries"), before);
}

TEST_F(WbsInvoiceReversal, ReversesPaymentsFirstAndReopensTheDraft) {
  const std::string answer = reverse(invoice_["journalEntryId"], "  Rechnung falsch ");
  ASSERT_TRUE(answer.starts_with("ok ")) << answer;
  const Json counters = Json::parse(answer.substr(3));
  ASSERT_EQ(counters.size(), 2u);
  EXPECT_EQ(counters[0]["reversalOfId"], payment_["journalEntryId"]);
  EXPECT_EQ(counters[1]["reversalOfId"], invoice_["journalEntryId"]);
  EXPECT_EQ(counters[0]["description"], "Storno: WBS Zahlung Nr. R-101");
  EXPECT_EQ(counters[1]["description"], "Storno: WBS Rechnung Nr. R-101");
  EXPECT_EQ(book_.text("SELECT reversal_payment_id FROM local_wbs_payments"), counters[0]["id"].get<std::string>());
  EXPECT_EQ(book_.text("SELECT lifecycle_status || '|' || ifnull(posted_at, '-') || '|' || (reversed_at IS NOT NULL) || "
                       "'|' || (SELECT draft_status FROM local_wbs_revenue_drafts) FROM local_wbs_sales_documents"),
            "booking_draft|-|1|draft");
  EXPECT_EQ(book_.text("SELECT draft_status FROM local_wbs_payment_drafts"), "posted");
  EXPECT_EQ(book_.count("SELECT COUNT(*) FROM local_accounting_audit_events WHERE event_type = 'journal.reversed' "
                        "AND details = 'Rechnung falsch'"),
            2);
  // Offered again: a second reversal of the entry is refused, the draft
  // posts a new invoice entry, once.
  EXPECT_EQ(book_.app().ok("get_local_wbs_accounting_worklist")[0]["workflowStatus"], "revenue_draft");
  EXPECT_FALSE(book_.ok("get_local_wbs_booking_state", {{"documentId", "101"}})["revenueDraft"].is_null());
  EXPECT_EQ(WbsBookingBook::refusal(reverse(invoice_["journalEntryId"])),
            "Ein Eintrag mit bestehendem Stornobezug kann nicht erneut storniert werden.");
  const Json again = book_.ok("finalize_local_wbs_revenue_draft", {{"revenueDraftId", invoice_["revenueDraftId"]}});
  EXPECT_NE(again["journalEntryId"], invoice_["journalEntryId"]);
  EXPECT_EQ(WbsBookingBook::refusal(book_.run("finalize_local_wbs_revenue_draft", {{"revenueDraftId", invoice_["revenueDraftId"]}})),
            kGeneral);
  EXPECT_EQ(book_.count("SELECT COUNT(*) FROM local_accounting_journal_entries"), 5);
}

// An open payment draft of an invoice taken back, by the journal's own
// reversal or with its payments, is given up with it: it could never be
// booked, and the close does not wait for it.
TEST(WbsInvoiceReversalDrafts, AnOpenPaymentDraftIsGivenUpWithItsInvoice) {
  for (const bool with_payments : {false, true}) {
    SCOPED_TRACE(with_payments ? "with its payments" : "the journal's own reversal");
    WbsBookingBook book;
    book.year_reaching_today();
    book.prepare_close();
    const Json invoice = book.book_revenue();
    const std::string sd = invoice["salesDocumentId"];
    if (with_payments) {
      const Json paid = book.ok("save_local_wbs_payment_draft", book.payment_request(sd, 10'000));
      book.ok("finalize_local_wbs_payment_draft", {{"paymentDraftId", paid["paymentDraftId"]}});
    }
    book.ok("save_local_wbs_payment_draft", book.payment_request(sd, 40'000));
    const std::string command = with_payments ? "reverse_local_wbs_invoice_and_payments" : "reverse_local_journal_entry";
    const std::string answer =
        book.app().run(command, Json{{"request", {{"entryId", invoice["journalEntryId"]}, {"reason", "Falsch"}}}}.dump());
    ASSERT_TRUE(answer.starts_with("ok ")) << answer;
    EXPECT_EQ(book.text("SELECT group_concat(draft_status, ',') FROM (SELECT draft_status FROM local_wbs_payment_drafts "
                        "ORDER BY draft_status)"),
              with_payments ? "discarded,posted" : "discarded");
    EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_wbs_payment_drafts WHERE draft_status = 'discarded' AND "
                         "updated_by = 'user-1'"),
              1);
    for (const std::string& check : book.preflight_counts()) EXPECT_FALSE(check.starts_with("payment_drafts")) << check;
    // Booked again, the whole invoice is open to a payment.
    const Json again = book.ok("finalize_local_wbs_revenue_draft", {{"revenueDraftId", invoice["revenueDraftId"]}});
    EXPECT_EQ(again["remainingAmountCents"], 100'000);
    EXPECT_TRUE(book.ok("get_local_wbs_booking_state", {{"documentId", "101"}})["paymentDraft"].is_null());
    book.ok("save_local_wbs_payment_draft", book.payment_request(sd, 100'000));
  }
}

TEST(WbsInvoiceReversalRights, ReviewWithoutBookIsRefused) {
  WbsBookingBook book("accrual", {"read", "review"});
  const std::string answer = book.app().run("reverse_local_wbs_invoice_and_payments",
                                            R"({"request":{"entryId":"x","reason":"y"}})");
  EXPECT_EQ(WbsBookingBook::refusal(answer), "Die effektive Berechtigung erlaubt keine Stornierung.");
}

TEST(WbsInvoiceReversalYear, AnOpenYearTakesItOnItsLastDayAClosedOneRefuses) {
  WbsBookingBook book;
  const Json invoice = book.book_revenue();
  const Json draft = book.ok("save_local_wbs_payment_draft", book.payment_request(invoice["salesDocumentId"], 40'000));
  book.ok("finalize_local_wbs_payment_draft", {{"paymentDraftId", draft["paymentDraftId"]}});
  const std::string request = Json{{"request", {{"entryId", invoice["journalEntryId"]}, {"reason", "x"}}}}.dump();
  // Today lies after 2025. Closed, the year is also the active one: the
  // journal books nothing then.
  book.exec("UPDATE local_tenant_fiscal_years SET status = 'closed' WHERE fiscal_year_id = 'fy1'");
  EXPECT_EQ(WbsBookingBook::refusal(book.app().run("reverse_local_wbs_invoice_and_payments", request)),
            "Das aktive Geschäftsjahr ist geschlossen oder für diesen Mandanten ungültig.");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_wbs_payments WHERE reversal_payment_id IS NULL"), 1);
  // Its successor open and active, the closed year takes no reversal either.
  book.exec("INSERT INTO local_tenant_fiscal_years (fiscal_year_id, tenant_id, starts_on, ends_on, status, created_at, "
            "updated_at) SELECT 'fy2', tenant_id, '2026-01-01', '2099-12-31', 'open', '1', '1' "
            "FROM local_tenant_fiscal_years WHERE fiscal_year_id = 'fy1'");
  book.exec("UPDATE local_active_fiscal_years SET fiscal_year_id = 'fy2'");
  EXPECT_EQ(WbsBookingBook::refusal(book.app().run("reverse_local_wbs_invoice_and_payments", request)),
            "Das Geschäftsjahr dieser Buchung ist nicht mehr offen; sie kann nicht mehr storniert werden.");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_wbs_payments WHERE reversal_payment_id IS NULL"), 1);
  book.exec("UPDATE local_active_fiscal_years SET fiscal_year_id = 'fy1'");
  book.exec("UPDATE local_tenant_fiscal_years SET status = 'open' WHERE fiscal_year_id = 'fy1'");
  EXPECT_EQ(book.app().run("reverse_local_wbs_invoice_and_payments", request).substr(0, 2), "ok");
  EXPECT_EQ(book.text("SELECT group_concat(booked_on || ' ' || fiscal_year_id, ', ') FROM "
                      "local_accounting_journal_entries WHERE reversal_of_id IS NOT NULL"),
            "2025-12-31 fy1, 2025-12-31 fy1");
}

}  // namespace
}  // namespace vt
