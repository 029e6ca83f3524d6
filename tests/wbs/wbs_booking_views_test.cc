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

  // Payments summing beyond 64 bits: the document's own refusal, after the
  // refusals of the documents before it.
  const Json draft = book.ok("get_local_wbs_booking_state", {{"documentId", "101"}})["paymentDraft"];
  book.ok("finalize_local_wbs_payment_draft", {{"paymentDraftId", draft["paymentDraftId"]}});
  book.exec("INSERT INTO local_wbs_payments SELECT 'p-twice', tenant_id, sales_document_id, payment_draft_id, "
            "amount_cents, payment_date, payment_account_id, reversal_payment_id, posted_at, posted_by "
            "FROM local_wbs_payments");
  book.exec("UPDATE local_wbs_payments SET amount_cents = 9223372036854775807");
  const std::string overflow = WbsBookingBook::refusal(book.run("get_local_wbs_booking_state", {{"documentId", "101"}}));
  ASSERT_EQ(overflow.rfind("<not refused>", 0), std::string::npos);
  EXPECT_EQ(WbsBookingBook::refusal(book.run("get_local_wbs_booking_states", {{"documentIds", {"105", "101"}}})),
            overflow);
  EXPECT_EQ(WbsBookingBook::refusal(book.run("get_local_wbs_booking_states", {{"documentIds", {"999", "101"}}})),
            "Die angeforderten Daten gehören nicht zum aktiven Mandanten.");
  EXPECT_EQ(book.ok("get_local_wbs_booking_states", {{"documentIds", {"105", "104"}}}).dump(),
            Json::array({each[0], each[2]}).dump());
}

// Current rows of other companies than the connected one: the connected
// company's row decides; without one the latest import, then the greater
// revision id; the same once no company is connected. The batched read
// picks the row the per-document read picks.
TEST(WbsBookingViews, TheBatchedStatesPickTheRevisionOfEachDocument) {
  WbsBookingBook book;
  book.documents({{"101", "OPEN", 100'000}});
  book.ok("save_local_wbs_revenue_draft", book.revenue_request("101", 100'000));
  book.exec(
      "INSERT INTO local_wbs_document_revisions (revision_id, tenant_id, wbs_company_id, wbs_document_id, "
      "content_sha256, document_number, document_type, customer_name, document_date, amount_cents, currency, "
      "wbs_status, sanitized_detail_json, imported_at, is_current) SELECT column1, 't1', column2, column3, column4, "
      "'R', 'D', 'Kunde', '2025-04-01', 100, 'CHF', 'OPEN', '{}', column5, 1 FROM (VALUES "
      "('r-old', 'firma-x', '201', 'h-old', '90'), ('r-b', 'firma-y', '201', 'h-b', '100'), "
      "('r-c', 'firma-z', '201', 'h-c', '100'), ('r-late', 'firma-x', '101', 'h-late', '99999999999'), "
      "('r-only', 'firma-y', '202', 'h-only', '5'))");
  // An open draft on the chosen hash of 201 (r-c: the same import, the
  // greater id) and on the hashes not chosen.
  for (const char* hash : {"h-old", "h-b", "h-c"}) {
    const std::string h = hash;
    book.exec("INSERT INTO local_wbs_sales_documents (sales_document_id, tenant_id, fiscal_year_id, wbs_document_id, "
              "content_sha256, document_number, document_type, customer_name, document_date, amount_cents, currency, "
              "wbs_status, lifecycle_status, created_by, created_at, updated_by, updated_at) VALUES ('sd-" + h +
              "', 't1', 'fy1', '201', '" + h + "', 'R', 'D', 'K', '2025-01-01', 1, 'CHF', 'OPEN', 'booking_draft', "
              "'u', '1', 'u', '1')");
    book.exec("INSERT INTO local_wbs_revenue_drafts (revenue_draft_id, tenant_id, sales_document_id, booking_date, "
              "draft_status, created_by, created_at, updated_by, updated_at) VALUES ('rd-" + h + "', 't1', 'sd-" + h +
              "', '2025-01-01', 'draft', 'u', '1', 'u', '1')");
  }
  const std::vector<std::string> ids = {"201", "101", "202"};
  const auto each = [&] {
    Json out = Json::array();
    for (const auto& id : ids) out.push_back(book.ok("get_local_wbs_booking_state", {{"documentId", id}}));
    return out;
  };
  const Json connected = each();
  EXPECT_EQ(connected[0]["revenueDraft"]["revenueDraftId"], "rd-h-c");
  EXPECT_FALSE(connected[1]["revenueDraft"].is_null());  // the connected company's row, not the later import
  EXPECT_EQ(book.ok("get_local_wbs_booking_states", {{"documentIds", ids}}).dump(), connected.dump());
  book.exec("UPDATE local_wbs_connections SET wbs_company_id = 'firma-none'");
  const Json unconnected = each();
  EXPECT_TRUE(unconnected[1]["revenueDraft"].is_null());  // now the latest import, h-late
  EXPECT_EQ(book.ok("get_local_wbs_booking_states", {{"documentIds", ids}}).dump(), unconnected.dump());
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
  // A stored text that is not UTF-8 fails the answer's writing, written row
  // by row as it is.
  book.exec("UPDATE local_wbs_document_revisions SET customer_name = CAST(X'4BFF' AS TEXT) WHERE wbs_document_id = 'low'");
  EXPECT_EQ(book.app().run("get_local_wbs_accounting_worklist", "{}"), "ok <unwritable>");
}

// The worklist's text is the JSON library's own writing of its rows: texts
// that need escapes or are not ASCII, an undated row, a negative amount.
TEST(WbsBookingViews, TheWorklistIsWrittenAsTheLibraryWritesIt) {
  WbsBookingBook book;
  book.exec(
      "INSERT INTO local_wbs_document_revisions (revision_id, tenant_id, wbs_company_id, wbs_document_id, "
      "content_sha256, document_number, document_type, customer_name, document_date, amount_cents, currency, "
      "wbs_status, sanitized_detail_json, imported_at, is_current) VALUES "
      "('r-q', 't1', 'firma-7', 'q\"1', 'h-q', 'R\\1', 'D', 'Müller \"Zürich\" AG', '2025-05-01', -5, "
      "'CHF', 'OPEN', '{}', '1', 1), "
      "('r-c', 't1', 'firma-7', 'c', 'h-c', 'R-' || char(9) || char(1), 'D', 'Kunde ' || char(8364), NULL, 0, 'EUR', "
      "'OPEN', '{}', '1', 1)");
  const auto rows = book.app().ok("get_local_wbs_accounting_worklist");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2]["documentDate"], nullptr);
  EXPECT_EQ(rows[2]["documentNumber"], "R-\t\x01");
  EXPECT_EQ(book.app().run("get_local_wbs_accounting_worklist", "{}"), "ok " + rows.dump());
}

// Each way a revision's sales document decides, beside the worklist as one
// statement joining them row by row: the same rows in the same order.
TEST(WbsBookingViews, TheWorklistFiltersAsTheJoinedStatementDoes) {
  WbsBookingBook book;
  book.exec(
      "INSERT INTO local_wbs_document_revisions (revision_id, tenant_id, wbs_company_id, wbs_document_id, "
      "content_sha256, document_number, document_type, customer_name, document_date, amount_cents, currency, "
      "wbs_status, sanitized_detail_json, imported_at, is_current) VALUES "
      "('r-a', 't1', 'firma-7', 'a', 'h-a', 'R-A', 'D', 'Kunde', '2025-04-01', 1, 'CHF', 'OPEN', '{}', '7', 1), "
      "('r-b', 't1', 'firma-7', 'b', 'h-b', 'R-B', 'D', 'Kunde', '2025-04-01', 2, 'CHF', 'OPEN', '{}', '7', 1), "
      "('r-c', 't1', 'firma-7', 'c', 'h-c', 'R-C', 'D', 'Kunde', '2025-04-01', 3, 'CHF', 'OPEN', '{}', '7', 1), "
      "('r-d', 't1', 'firma-7', 'd', 'h-d', 'R-D', 'D', 'Kunde', '2025-04-01', 4, 'CHF', 'OPEN', '{}', '7', 1), "
      "('r-e', 't1', 'firma-7', 'e', 'h-e2', 'R-E', 'D', 'Kunde', NULL, 5, 'CHF', 'OPEN', '{}', '7', 1), "
      "('r-f', 't1', 'firma-7', 'f', 'h-f', 'R-F', 'D', 'Kunde', '2025-04-01', 6, 'CHF', 'OPEN', '{}', '7', 1), "
      "('r-g', 't2', 'firma-7', 'g', 'h-g', 'R-G', 'D', 'Kunde', '2025-04-01', 7, 'CHF', 'OPEN', '{}', '7', 1)");
  const auto sale = [&](const std::string& id, const std::string& hash, const std::string& status,
                        const std::string& tenant = "t1") {
    book.exec("INSERT INTO local_wbs_sales_documents (sales_document_id, tenant_id, fiscal_year_id, wbs_document_id, "
              "content_sha256, document_number, document_type, customer_name, document_date, amount_cents, currency, "
              "wbs_status, lifecycle_status, created_by, created_at, updated_by, updated_at) VALUES ('sd-" + id +
              "', '" + tenant + "', 'fy1', '" + id + "', '" + hash + "', 'R', 'D', 'K', '2025-01-01', 1, 'CHF', "
              "'OPEN', '" + status + "', 'u', '1', 'u', '1')");
  };
  const auto draft = [&](const std::string& id, const std::string& sales, const std::string& status) {
    book.exec("INSERT INTO local_wbs_revenue_drafts (revenue_draft_id, tenant_id, sales_document_id, booking_date, "
              "draft_status, created_by, created_at, updated_by, updated_at) VALUES ('" + id + "', 't1', '" + sales +
              "', '2025-01-01', '" + status + "', 'u', '1', 'u', '1')");
  };
  sale("a", "h-a", "posted");         // booked: left out
  sale("b", "h-b", "booking_draft");  // two open drafts: listed twice
  draft("rd-b1", "sd-b", "draft");
  draft("rd-b2", "sd-b", "draft");
  draft("rd-b3", "sd-b", "posted");
  sale("c", "h-c", "reversed");       // needs an account again
  sale("d", "h-d", "booking_draft");  // no open draft: left out
  draft("rd-d", "sd-d", "discarded");
  sale("e", "h-e1", "posted");        // an older content was booked: listed for review
  sale("f", "h-f", "posted", "t2");   // another tenant's booking
  const std::string joined = book.text(
      "SELECT group_concat(x, ' ') FROM (SELECT r.wbs_document_id || ':' || CASE WHEN EXISTS (SELECT 1 FROM "
      "local_wbs_sales_documents os WHERE os.tenant_id = r.tenant_id AND os.wbs_document_id = r.wbs_document_id AND "
      "os.lifecycle_status = 'posted') THEN 'wbs_change_review' WHEN d.revenue_draft_id IS NULL "
      "THEN 'needs_account' ELSE 'revenue_draft' END AS x FROM local_wbs_document_revisions r "
      "LEFT JOIN local_wbs_sales_documents s ON s.tenant_id = r.tenant_id AND s.wbs_document_id = r.wbs_document_id "
      "AND s.content_sha256 = r.content_sha256 AND s.lifecycle_status = 'booking_draft' "
      "LEFT JOIN local_wbs_revenue_drafts d ON d.tenant_id = s.tenant_id AND d.sales_document_id = s.sales_document_id "
      "AND d.draft_status = 'draft' WHERE r.tenant_id = 't1' AND r.is_current = 1 "
      "AND upper(r.document_type) IN ('D', 'INVOICE') AND NOT EXISTS (SELECT 1 FROM "
      "local_wbs_document_local_statuses h WHERE h.tenant_id = r.tenant_id AND h.wbs_document_id = r.wbs_document_id "
      "AND h.local_status = 'historical') AND NOT EXISTS (SELECT 1 FROM local_wbs_sales_documents ps WHERE "
      "ps.tenant_id = r.tenant_id AND ps.wbs_document_id = r.wbs_document_id AND ps.content_sha256 = "
      "r.content_sha256 AND ps.lifecycle_status = 'posted') AND (s.sales_document_id IS NULL OR "
      "d.revenue_draft_id IS NOT NULL) ORDER BY r.document_date IS NULL, r.document_date DESC, r.imported_at DESC, "
      "r.rowid)");
  std::string listed;
  for (const auto& row : book.app().ok("get_local_wbs_accounting_worklist")) {
    if (!listed.empty()) listed += ' ';
    listed += row["documentId"].get<std::string>() + ":" + row["workflowStatus"].get<std::string>();
  }
  EXPECT_EQ(listed, "b:revenue_draft b:revenue_draft c:needs_account f:needs_account 101:needs_account e:wbs_change_review");
  EXPECT_EQ(listed, joined);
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
