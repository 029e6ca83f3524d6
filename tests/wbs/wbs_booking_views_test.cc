// The booking reads through the command layer: the booking state's
// refusals and its observation, the worklist's choice of invoices, and the
// account lists of each method.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wbs_booking_book.h"

namespace vt {
namespace {

using Json = nlohmann::ordered_json;
using testing::WbsBookingBook;

constexpr const char* kProfile = "Für das aktive Geschäftsjahr fehlt eine gültige Buchhaltungsprofil-Konfiguration.";

TEST(WbsBookingViews, BookingStateRefusalsAndObservations) {
  WbsBookingBook book;
  EXPECT_EQ(WbsBookingBook::refusal(book.run("get_local_wbs_booking_state", {{"documentId", "  "}})),
            "Dieser Buchungsvorgang wird für die konfigurierte Buchhaltungsart nicht unterstützt.");
  EXPECT_EQ(WbsBookingBook::refusal(book.run("get_local_wbs_booking_state", {{"documentId", "999"}})),
            "Die angeforderten Daten gehören nicht zum aktiven Mandanten.");
  // WBS reports a partial payment: no observation shows before the booking,
  // the one stored before it shows after.
  book.documents({{"101", "PARTIAL_PAID", 100'000}});
  ASSERT_GE(book.count("SELECT COUNT(*) FROM local_wbs_payment_observations WHERE sales_document_id IS NULL"), 1);
  EXPECT_TRUE(book.ok("get_local_wbs_booking_state", {{"documentId", "101"}})["paymentObservation"].is_null());
  const Json booked = book.book_revenue();
  const Json state = book.ok("get_local_wbs_booking_state", {{"documentId", "101"}});
  EXPECT_EQ(state["paymentObservation"]["wbsStatus"], "PARTIAL_PAID");

  // Payments count until they are reversed; the open amount is not clamped.
  const std::string sd = booked["salesDocumentId"];
  const Json draft = book.ok("save_local_wbs_payment_draft", book.payment_request(sd, 30'000));
  book.ok("finalize_local_wbs_payment_draft", {{"paymentDraftId", draft["paymentDraftId"]}});
  EXPECT_EQ(WbsBookingBook::refusal(book.run("save_local_wbs_payment_draft", book.payment_request(sd, 70'001))),
            "Die Zuordnung überschreitet den noch verfügbaren Betrag.");
  book.exec("UPDATE local_wbs_payments SET reversal_payment_id = 'r'");
  EXPECT_EQ(book.ok("get_local_wbs_booking_state", {{"documentId", "101"}})["postedInvoice"]["remainingAmountCents"],
            100'000);
  book.exec("UPDATE local_wbs_payments SET reversal_payment_id = NULL, amount_cents = 100001");
  EXPECT_EQ(book.ok("get_local_wbs_booking_state", {{"documentId", "101"}})["postedInvoice"]["remainingAmountCents"], -1);
}

// The income view's one read answers, for each id in the order sent, what
// the per-document read answers; one id it cannot answer refuses it all.
TEST(WbsBookingViews, TheBatchedStatesAreThoseOfEachDocument) {
  WbsBookingBook book;
  book.documents({{"101", "PAID", 100'000}, {"104", "OPEN", 50'000}, {"105", "PARTIAL_PAID", 20'000}});
  const Json booked = book.book_revenue("101");
  book.ok("save_local_wbs_payment_draft", book.payment_request(booked["salesDocumentId"], 30'000));
  book.ok("save_local_wbs_revenue_draft", book.revenue_request("104", 50'000));
  book.sync();  // the observation of the posted invoice
  const std::vector<std::string> ids = {"105", " 101 ", "104", "102", "101"};
  Json each = Json::array();
  for (const auto& id : ids) each.push_back(book.ok("get_local_wbs_booking_state", {{"documentId", id}}));
  ASSERT_FALSE(each[1]["postedInvoice"].is_null());
  ASSERT_FALSE(each[1]["paymentDraft"].is_null());
  ASSERT_FALSE(each[2]["revenueDraft"].is_null());
  EXPECT_EQ(book.ok("get_local_wbs_booking_states", {{"documentIds", ids}}).dump(), each.dump());
  EXPECT_EQ(book.ok("get_local_wbs_booking_states", {{"documentIds", Json::array()}}).dump(), "[]");

  const struct {
    std::vector<std::string> ids;
    const char* refusal;
  } refused[] = {
      {{"101", "  "}, "Dieser Buchungsvorgang wird für die konfigurierte Buchhaltungsart nicht unterstützt."},
      {{"101", "999", "104"}, "Die angeforderten Daten gehören nicht zum aktiven Mandanten."},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(WbsBookingBook::refusal(book.run("get_local_wbs_booking_states", {{"documentIds", c.ids}})), c.refusal);
  }
  EXPECT_NE(book.run("get_local_wbs_booking_states", {{"documentId", "101"}}).find("err"), std::string::npos);
}

TEST(WbsBookingViews, TheWorklistOffersActiveUnbookedInvoices) {
  WbsBookingBook book;
  book.exec(
      "INSERT INTO local_wbs_document_revisions (revision_id, tenant_id, wbs_company_id, wbs_document_id, "
      "content_sha256, document_number, document_type, customer_name, document_date, amount_cents, currency, "
      "wbs_status, sanitized_detail_json, imported_at, is_current) VALUES "
      "('r-low', 't1', 'firma-7', 'low', 'h-low', 'R-LOW', 'invoice', 'Kunde', NULL, NULL, 'CHF', 'OPEN', '{}', '1', 1), "
      "('r-blank', 't1', 'firma-7', 'blank', 'h-blank', 'R-BLANK', 'INVOICE ', 'Kunde', '2025-04-01', 1, 'CHF', 'OPEN', '{}', '1', 1), "
      "('r-credit', 't1', 'firma-7', 'credit', 'h-credit', 'G-1', 'G', 'Kunde', '2025-04-01', 1, 'CHF', 'OPEN', '{}', '1', 1)");
  const auto listed = [&] {
    std::string out;
    for (const auto& row : book.app().ok("get_local_wbs_accounting_worklist")) {
      out += row["documentId"].get<std::string>() + ":" + row["amountCents"].dump() + " ";
    }
    return out;
  };
  EXPECT_EQ(listed(), "101:100000 low:0 ");  // undated last; no offer, credit note or "INVOICE "
  book.exec("INSERT INTO local_wbs_document_local_statuses VALUES ('t1', '101', 'historical', 'u', '1')");
  EXPECT_EQ(listed(), "low:0 ");
  book.exec("DELETE FROM local_wbs_document_local_statuses");
  EXPECT_EQ(listed(), "101:100000 low:0 ");
  // A booking-draft sales document without an open draft is left out.
  book.ok("save_local_wbs_revenue_draft", book.revenue_request("101", 100'000));
  book.exec("UPDATE local_wbs_revenue_drafts SET draft_status = 'discarded'");
  EXPECT_EQ(listed(), "low:0 ");
}

TEST(WbsBookingViews, AccountListsFollowTheMethod) {
  WbsBookingBook book;
  book.exec("INSERT INTO account_role_assignments SELECT 'both', tenant_id, fiscal_year_id, chart_version_id, 'a1020', "
            "role_id, source, created_by, created_at, updated_by, updated_at FROM account_role_assignments "
            "WHERE account_id = 'a1000'");  // Bank carries cash too
  const auto ids = [&](const std::string& command) {
    std::string out;
    for (const auto& row : book.app().ok(command)) out += row["label"].get<std::string>() + ", ";
    return out;
  };
  EXPECT_EQ(ids("get_local_wbs_revenue_accounts"), "3000 – Konto 3000, 3400 – Dienstleistungen, ");
  EXPECT_EQ(ids("get_local_wbs_payment_sources"), "1000 – Kasse, 1020 – Konto 1020, ");
  EXPECT_EQ(book.app().ok("get_local_wbs_receivable_account").dump(),
            R"({"accountId":"a1100","label":"1100 – Debitoren","kind":"asset"})");
  book.exec("INSERT INTO account_role_assignments SELECT 'second', tenant_id, fiscal_year_id, chart_version_id, "
            "'a1500', role_id, source, created_by, created_at, updated_by, updated_at FROM account_role_assignments "
            "WHERE account_id = 'a1100'");
  EXPECT_EQ(WbsBookingBook::refusal(book.app().run("get_local_wbs_receivable_account")), kProfile);
  book.exec("UPDATE local_accounting_profiles SET accounting_method = 'cash_book'");
  EXPECT_EQ(ids("get_local_wbs_payment_sources"), "1000 – Kasse, ");
  EXPECT_TRUE(book.app().ok("get_local_wbs_receivable_account").is_null());
  book.exec("DELETE FROM local_tenant_fiscal_year_account_defaults WHERE default_key = 'cash'");
  EXPECT_EQ(WbsBookingBook::refusal(book.app().run("get_local_wbs_payment_sources")), kProfile);
}

}  // namespace
}  // namespace vt
