// A WBS invoice booked again after its reversal: the reopened draft posts a
// new invoice entry linked to the sales document (with the accounts the user
// corrected, or as it stood), the reversed entry keeps its link under the
// released kind, a posting without another reversal is refused, and a year
// in which invoices were booked, paid, reversed and booked again passes the
// year-end check.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "wbs_booking_book.h"

namespace vt {
namespace {

using Json = nlohmann::ordered_json;
using testing::WbsBookingBook;
using Counts = std::vector<std::string>;

constexpr const char* kGeneral = "Die Kreditorenaktion konnte nicht ausgeführt werden.";

class WbsRebook : public ::testing::Test {
 protected:
  void SetUp() override {
    book_.year_reaching_today();
    book_.prepare_close();
    invoice_ = book_.book_revenue();
    sd_ = invoice_["salesDocumentId"];
    draft_ = invoice_["revenueDraftId"];
  }
  Json pay(std::int64_t amount) {
    return book_.ok("book_local_wbs_payment_direct", book_.payment_request(sd_, amount));
  }
  std::string reverse_with_payments(const Json& entry) {
    return book_.app().run("reverse_local_wbs_invoice_and_payments",
                           Json{{"request", {{"entryId", entry}, {"reason", "Konto falsch"}}}}.dump());
  }
  std::string reverse_alone(const Json& entry) {
    return book_.app().run("reverse_local_journal_entry",
                           Json{{"request", {{"entryId", entry}, {"reason", "Konto falsch"}}}}.dump());
  }
  // The invoice entries of the sales document: "status:credited accounts",
  // in booking order, and the kinds of their links.
  std::string invoice_entries() {
    return book_.text(
        "SELECT group_concat(x, ' ') FROM (SELECT e.status || ':' || (SELECT group_concat(l.account_id || '=' || "
        "l.credit_minor, ',') FROM local_accounting_journal_lines l WHERE l.entry_id = e.id AND l.credit_minor > 0) "
        "|| ':' || (SELECT group_concat(s.source_kind, ',') FROM local_journal_source_references s "
        "WHERE s.entry_id = e.id) AS x FROM local_accounting_journal_entries e "
        "WHERE e.reference = 'WBS-AC-01' AND e.reversal_of_id IS NULL ORDER BY e.created_at, e.rowid)");
  }
  std::string lifecycle() {
    return book_.text("SELECT s.lifecycle_status || '/' || d.draft_status FROM local_wbs_sales_documents s "
                      "JOIN local_wbs_revenue_drafts d ON d.sales_document_id = s.sales_document_id");
  }

  WbsBookingBook book_;
  Json invoice_;
  std::string sd_, draft_;
};

TEST_F(WbsRebook, ReversedWithItsPaymentTheCorrectedSplitIsBookedOnce) {
  pay(100'000);
  EXPECT_EQ(book_.preflight_counts(), (Counts{"canClose"}));
  const std::string reversed = reverse_with_payments(invoice_["journalEntryId"]);
  ASSERT_TRUE(reversed.starts_with("ok ")) << reversed;
  // The reversed payment is settled by its counter-entry: no missing
  // allocation, no open debtor. At most the reopened draft is counted, which
  // the worklist and the booking state offer for posting.
  EXPECT_THAT(book_.preflight_counts(), ::testing::AnyOf(Counts{"payment_drafts:1"}, Counts{"canClose"}));
  EXPECT_EQ(lifecycle(), "booking_draft/draft");
  EXPECT_EQ(book_.app().ok("get_local_wbs_accounting_worklist")[0]["workflowStatus"], "revenue_draft");

  // The user books it again with the whole amount on 3400.
  Json corrected = book_.revenue_request("101", 100'000);
  corrected["lines"][0]["accountId"] = "a3400";
  const Json again = book_.ok("book_local_wbs_revenue_direct", corrected);
  EXPECT_EQ(again["revenueDraftId"], draft_);
  EXPECT_EQ(again["salesDocumentId"], sd_);
  EXPECT_EQ(again["remainingAmountCents"], 100'000);
  const std::string entry = again["journalEntryId"];
  EXPECT_NE(entry, invoice_["journalEntryId"].get<std::string>());
  EXPECT_EQ(invoice_entries(),
            "reversed:a3000=60000,a3400=40000:wbs_sales_document_reversed posted:a3400=100000:wbs_sales_document");
  EXPECT_EQ(book_.text("SELECT source_reference FROM local_journal_source_references WHERE source_kind = "
                       "'wbs_sales_document_reversed'"),
            sd_ + ":" + invoice_["journalEntryId"].get<std::string>());
  EXPECT_EQ(book_.text("SELECT entry_id FROM local_journal_source_references WHERE source_kind = 'wbs_sales_document' "
                       "AND source_reference = '" + sd_ + "'"),
            entry);
  EXPECT_EQ(book_.text("SELECT group_concat(account_id || '=' || amount_cents) FROM local_wbs_revenue_draft_lines"),
            "a3400=100000");
  EXPECT_EQ(book_.text("SELECT group_concat(event_type, ',') FROM (SELECT event_type FROM local_wbs_sales_audit_events "
                       "ORDER BY rowid)"),
            "wbs_revenue_draft_created,wbs_revenue_draft_finalized,wbs_payment_draft_created,"
            "wbs_payment_draft_finalized,wbs_revenue_draft_updated,wbs_revenue_draft_finalized");
  EXPECT_EQ(lifecycle(), "posted/posted");
  EXPECT_TRUE(book_.app().ok("get_local_wbs_accounting_worklist").empty());
  EXPECT_EQ(book_.ok("get_local_wbs_booking_state", {{"documentId", "101"}})["postedInvoice"]["remainingAmountCents"],
            100'000);

  // Booked: no third posting without another reversal, whatever the road.
  EXPECT_EQ(WbsBookingBook::refusal(book_.run("finalize_local_wbs_revenue_draft", {{"revenueDraftId", draft_}})), kGeneral);
  EXPECT_EQ(WbsBookingBook::refusal(book_.run("book_local_wbs_revenue_direct", corrected)), kGeneral);
  EXPECT_EQ(book_.count("SELECT COUNT(*) FROM local_accounting_journal_entries WHERE reference = 'WBS-AC-01'"), 3);

  // Paid again, the year can be closed; the new payment clears the new entry.
  EXPECT_EQ(book_.preflight_counts(), (Counts{"open_debtors:1"}));
  pay(100'000);
  EXPECT_EQ(book_.preflight_counts(), (Counts{"canClose"}));
  EXPECT_EQ(book_.ok("get_local_wbs_invoice_reversal_dependencies", {{"entryId", entry}})["paymentJournalEntryIds"].size(),
            1u);
}

TEST_F(WbsRebook, TheReopenedDraftPostsAsItStoodAndEveryReversalOpensItAgain) {
  // Three rounds: reversed with its payment, then by the journal alone.
  pay(40'000);
  ASSERT_TRUE(reverse_with_payments(invoice_["journalEntryId"]).starts_with("ok "));
  const Json second = book_.ok("finalize_local_wbs_revenue_draft", {{"revenueDraftId", draft_}});
  EXPECT_EQ(invoice_entries(),
            "reversed:a3000=60000,a3400=40000:wbs_sales_document_reversed "
            "posted:a3000=60000,a3400=40000:wbs_sales_document");
  ASSERT_TRUE(reverse_alone(second["journalEntryId"]).starts_with("ok "));
  EXPECT_EQ(lifecycle(), "booking_draft/draft");
  EXPECT_THAT(book_.preflight_counts(), ::testing::AnyOf(Counts{"payment_drafts:1"}, Counts{"canClose"}));
  const Json third = book_.ok("finalize_local_wbs_revenue_draft", {{"revenueDraftId", draft_}});
  EXPECT_EQ(book_.count("SELECT COUNT(*) FROM local_journal_source_references WHERE source_kind = "
                        "'wbs_sales_document_reversed' AND source_reference LIKE '" + sd_ + ":%'"),
            2);
  EXPECT_EQ(book_.text("SELECT entry_id FROM local_journal_source_references WHERE source_kind = 'wbs_sales_document'"),
            third["journalEntryId"].get<std::string>());
  pay(100'000);
  EXPECT_EQ(book_.preflight_counts(), (Counts{"canClose"}));
  // The reversed entries and the counter-entry that repeats the invoice's
  // text still read as the invoice with its customer (the journal's own
  // reversal keeps the reason as its text).
  const Json journal = book_.app().ok("get_local_journal", R"({"filter":{}})");
  std::vector<std::string> shown;
  for (const auto& e : journal) {
    if (e["displayReference"] == "Kunde 101" && e["reference"] == "WBS-AC-01") shown.push_back(e["status"].get<std::string>() + " " + e["description"].get<std::string>());
  }
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::string>{"posted Storno: WBS Rechnung Nr. R-101", "posted WBS Rechnung Nr. R-101",
                                             "reversed WBS Rechnung Nr. R-101", "reversed WBS Rechnung Nr. R-101"}));
}

TEST_F(WbsRebook, ARefusedRebookingLeavesTheReopenedDraftAsItWas) {
  pay(100'000);
  ASSERT_TRUE(reverse_with_payments(invoice_["journalEntryId"]).starts_with("ok "));
  const std::string before = book_.text(
      "SELECT group_concat(account_id || '=' || amount_cents) || '|' || (SELECT group_concat(source_kind) FROM "
      "local_journal_source_references) FROM local_wbs_revenue_draft_lines");
  Json corrected = book_.revenue_request("101", 100'000);
  corrected["lines"][0]["accountId"] = "a3400";
  // No receivable account any more: the posting is refused after the split
  // was taken over, and everything rolls back.
  book_.exec("DELETE FROM account_role_assignments WHERE account_id = 'a1100'");
  EXPECT_EQ(WbsBookingBook::refusal(book_.run("book_local_wbs_revenue_direct", corrected)),
            "Für das aktive Geschäftsjahr fehlt eine gültige Buchhaltungsprofil-Konfiguration.");
  EXPECT_EQ(book_.text("SELECT group_concat(account_id || '=' || amount_cents) || '|' || (SELECT group_concat(source_kind) "
                       "FROM local_journal_source_references) FROM local_wbs_revenue_draft_lines"),
            before);
  EXPECT_EQ(lifecycle(), "booking_draft/draft");
  EXPECT_EQ(book_.count("SELECT COUNT(*) FROM local_wbs_sales_audit_events WHERE event_type = 'wbs_revenue_draft_updated'"),
            0);
  // A split that does not add up is refused before anything is read again.
  EXPECT_EQ(WbsBookingBook::refusal(book_.run("book_local_wbs_revenue_direct", book_.revenue_request("101", 60'000, 39'999))),
            kGeneral);
  EXPECT_EQ(lifecycle(), "booking_draft/draft");
}

// A draft of a revision WBS has since replaced can be posted no more; the
// new revision is booked directly beside it, and the old draft stays as it is.
TEST(WbsRebookRevision, ADraftOfAnEarlierRevisionDoesNotStopTheDirectBooking) {
  WbsBookingBook book;
  const Json first = book.ok("save_local_wbs_revenue_draft", book.revenue_request("101", 100'000));
  book.documents({{"101", "PAID", 100'000}});
  const Json booked = book.ok("book_local_wbs_revenue_direct", book.revenue_request("101", 60'000, 40'000));
  EXPECT_NE(booked["salesDocumentId"], first["salesDocumentId"]);
  EXPECT_FALSE(booked["journalEntryId"].is_null());
  EXPECT_EQ(book.text("SELECT draft_status FROM local_wbs_revenue_drafts WHERE revenue_draft_id = '" +
                      first["revenueDraftId"].get<std::string>() + "'"),
            "draft");
  EXPECT_EQ(WbsBookingBook::refusal(book.run("book_local_wbs_revenue_direct", book.revenue_request("101", 100'000))),
            kGeneral);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_entries WHERE reference = 'WBS-AC-01'"), 1);
}

}  // namespace
}  // namespace vt
