// Reimbursements and direct bookings killed between their transactions,
// through vantorine-headless: the process ends at each step's crash point
// and the next start takes the half-made work back as the command's own
// compensation would. A reimbursement's draft keeps no part of the private
// expense's outstanding amount; a direct booking's draft is deleted with its
// receipts, as its undo deletes it. Killed after the booking, the booking
// stands.
#include <gtest/gtest.h>

#include <filesystem>

#include "database/store.h"
#include "fixtures/book_rows.h"
#include "fixtures/headless_app.h"
#include "fixtures/login_tokens.h"
#include "fixtures/posting_store.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "shared/crash_point.h"
#include "shared/sqlite.h"

namespace vt {
namespace {

using Json = nlohmann::ordered_json;
using testing::Headless;

void prepare(const testing::TempHome& home) {
  auto store = open_and_migrate_store(testing::headless_data_dir(home));
  ASSERT_TRUE(store) << store.error().text;
  testing::seed_posting_tenant(store->db, "accrual");
  testing::seed_employee_clearing_account(store->db);
  testing::rows::insert_account_default(store->db, "t1", "fy1", "bank", "a1020");
  testing::sign_in(*store, "t1", "bookkeeper", {"read", "book"}, "user-1");
}

Json request(Json value) { return {{"request", std::move(value)}}; }
Json lines(std::int64_t amount) { return Json::array({{{"accountId", "a6000"}, {"amountMinor", amount}}}); }
const Json kPdf = Json::array({37, 80, 68, 70, 45, 49, 46, 55, 10});
Json receipts() {
  return Json::array({{{"originalFileName", "a.pdf"}, {"bytes", kPdf}}, {{"originalFileName", "b.pdf"}, {"bytes", kPdf}}});
}

Json private_direct(const std::string& reference, std::int64_t total, Json attachments = Json::array()) {
  return request({{"input",
                   {{"reference", reference},
                    {"documentDate", "2025-04-02"},
                    {"totalMinor", total},
                    {"clearingAccountId", "a2100"},
                    {"lines", lines(total)}}},
                  {"attachments", std::move(attachments)}});
}

Json expense_direct(Json attachments) {
  return request({{"input",
                   {{"supplier", {{"kind", "existing"}, {"contact_id", "s1"}}},
                    {"documentDate", "2025-05-06"},
                    {"description", "Druckerpapier"},
                    {"reference", "X-1"},
                    {"note", nullptr},
                    {"totalMinor", 2500},
                    {"paymentAccountId", "a1020"},
                    {"lines", lines(2500)}}},
                  {"attachments", std::move(attachments)}});
}

Json invoice_direct(Json attachments) {
  return request({{"input",
                   {{"supplier", {{"kind", "existing"}, {"contact_id", "s1"}}},
                    {"invoiceNumber", "X-1"},
                    {"invoiceDate", "2025-03-01"},
                    {"dueDate", nullptr},
                    {"totalMinor", 2500},
                    {"lines", lines(2500)}}},
                  {"plannedPaymentDate", nullptr},
                  {"attachments", std::move(attachments)}});
}

Json reimburse(const std::string& document, std::int64_t amount) {
  return request({{"privateExpenseDocumentId", document},
                  {"paymentDate", "2025-06-30"},
                  {"amountMinor", amount},
                  {"paymentAccountId", "a1020"},
                  {"reference", nullptr}});
}

Json batch(const std::string& a, const std::string& b) {
  return request({{"paymentDate", "2025-06-30"},
                  {"paymentAccountId", "a1020"},
                  {"reference", nullptr},
                  {"allocations", Json::array({Json::array({a, 500}), Json::array({b, 400})})}});
}

void kill_at(const testing::TempHome& home, const std::string& point, const std::string& cmd, const Json& args) {
  Headless app(home, {"VANTORINE_CRASH_AT=" + point});
  const Json answer = app.call(cmd, args);
  EXPECT_TRUE(answer.is_null()) << point << ": " << answer.dump();
  EXPECT_EQ(app.finish(), kCrashPointExitStatus) << point << app.stderr_text();
}

std::string text(LocalStore& store, const std::string& sql) { return sql::query_text(store.db, sql).value_or("<none>"); }

std::size_t files_in(const std::filesystem::path& folder) {
  std::error_code ec;
  std::size_t n = 0;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) ++n;
  return n;
}

TEST(InterruptedExpense, ReimbursementsKeepNoOutstandingAmountAfterARestart) {
  const struct {
    std::string point;
    bool batch;
    bool booked;
    std::string reason;
    std::string event;
  } cases[] = {
      {"reimbursement-draft", false, false, "", ""},
      {"reimbursement-allocated", false, false, "Private Auslagenrückzahlung konnte nicht gebucht werden",
       "creditor.reimbursement_allocation_voided"},
      {"reimbursement-booked", false, true, "", ""},
      {"batch-reimbursement-draft", true, false, "Sammelrückerstattung konnte nicht definitiv gebucht werden",
       "creditor.batch_reimbursement_voided_before_posting"},
      {"batch-reimbursement-booked", true, true, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point);
    testing::TempHome home;
    prepare(home);
    std::string a, b;
    {
      Headless app(home);
      for (const auto& [reference, total] : {std::pair{"A", 500}, std::pair{"B", 400}}) {
        const Json booked = app.call("book_local_private_expense_direct", private_direct(reference, total));
        ASSERT_TRUE(booked.contains("ok")) << booked.dump() << app.stderr_text();
      }
      EXPECT_EQ(app.finish(), 0);
    }
    {
      auto store = testing::written_headless_store(home);
      a = text(store, "SELECT document_id FROM local_creditor_documents WHERE invoice_number = 'A'");
      b = text(store, "SELECT document_id FROM local_creditor_documents WHERE invoice_number = 'B'");
    }
    if (c.batch) kill_at(home, c.point, "record_local_private_expense_batch_reimbursement", batch(a, b));
    else kill_at(home, c.point, "record_local_private_expense_reimbursement", reimburse(a, 500));
    {
      Headless app(home);
      const Json again = app.call("record_local_private_expense_reimbursement", reimburse(a, 500));
      if (c.booked) EXPECT_EQ(again["err"], "Die Zuordnung überschreitet den noch verfügbaren Betrag.");
      else EXPECT_TRUE(again.contains("ok")) << again.dump() << app.stderr_text();
      EXPECT_EQ(app.finish(), 0);
    }
    auto store = testing::written_headless_store(home);
    EXPECT_EQ(text(store, "SELECT COUNT(*) FROM local_reimbursement_allocations a JOIN local_reimbursement_payments p "
                          "ON p.reimbursement_payment_id = a.reimbursement_payment_id "
                          "WHERE p.posting_status = 'draft' AND a.voided_at IS NULL"),
              "0");
    if (!c.reason.empty()) {
      EXPECT_EQ(text(store, "SELECT group_concat(DISTINCT void_reason || '/' || voided_by) FROM "
                            "local_reimbursement_allocations WHERE voided_at IS NOT NULL"),
                c.reason + "/user-1");
      EXPECT_EQ(text(store, "SELECT COUNT(*) FROM local_creditor_document_audit_events WHERE event_type = '" + c.event +
                            "' AND actor_id = 'user-1'"),
                "1");
    }
  }
}

TEST(InterruptedExpense, DirectBookingsAreUndoneAtTheNextStart) {
  const char* points[] = {"direct-booking-draft", "direct-booking-receipt-staged", "direct-booking-receipt-ready",
                          "direct-booking-booked"};
  const struct {
    std::string command;
    Json args;
    std::string type;
  } bookings[] = {
      {"book_local_private_expense_direct", private_direct("X-1", 2500, receipts()), "private_expense"},
      {"book_local_direct_expense_direct", expense_direct(receipts()), "direct_expense"},
      {"book_local_supplier_invoice_direct", invoice_direct(receipts()), "supplier_invoice"},
  };
  for (const auto& booking : bookings) {
    for (const std::string point : points) {
      SCOPED_TRACE(booking.command + " " + point);
      testing::TempHome home;
      prepare(home);
      kill_at(home, point, booking.command, booking.args);
      const bool booked = point == "direct-booking-booked";
      {
        // The start undoes the draft before the first command; the same
        // booking then goes through.
        Headless app(home);
        const Json drafts = app.call("get_local_creditor_drafts");
        ASSERT_TRUE(drafts.contains("ok")) << drafts.dump() << app.stderr_text();
        EXPECT_EQ(drafts["ok"].size(), 0u) << drafts.dump();
        if (!booked) {
          const Json again = app.call(booking.command, booking.args);
          EXPECT_TRUE(again.contains("ok")) << again.dump();
        }
        EXPECT_EQ(app.finish(), 0);
      }
      auto store = testing::written_headless_store(home);
      EXPECT_EQ(text(store, "SELECT group_concat(document_status) FROM local_creditor_documents WHERE document_type = '" +
                                booking.type + "' AND invoice_number = 'X-1'"),
                "posted");
      EXPECT_EQ(text(store, "SELECT COUNT(*) FROM local_creditor_attachments WHERE storage_status <> 'ready'"), "0");
      EXPECT_EQ(text(store, "SELECT COUNT(*) FROM local_creditor_attachments"), "2");
      if (!booked)
        EXPECT_EQ(text(store, "SELECT COUNT(*) FROM local_creditor_document_audit_events WHERE event_type = "
                              "'creditor.draft_deleted' AND actor_id = 'user-1'"),
                  "1");
      // Only the booked document's two receipts are left on disk.
      const auto receipts_dir = testing::headless_data_dir(home) / "phase6-attachments";
      EXPECT_EQ(files_in(receipts_dir / "blobs"), 2u);
      EXPECT_EQ(files_in(receipts_dir / "staging"), 0u);
    }
  }
}

}  // namespace
}  // namespace vt
