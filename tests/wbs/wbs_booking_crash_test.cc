// A direct revenue booking killed between its save and its finalize: the
// saved draft stays open; after a restart, booking again books that draft
// (no second sales document, one invoice entry), and the year-end check has
// nothing left to count for it.
#include <gtest/gtest.h>

#include <unistd.h>

#include "database/store.h"
#include "fixtures/crash_harness.h"
#include "fixtures/store_fixture.h"
#include "shared/crash_point.h"
#include "wbs/wbs_bookings.h"
#include "wbs_booking_book.h"

namespace vt {
namespace {

using Json = nlohmann::ordered_json;

TEST(WbsBookingCrash, KilledBetweenTheDirectBookingsSaveAndFinalize) {
  if (!VANTORINE_CRASH_POINTS) GTEST_SKIP() << "crash points are compiled out";
  testing::WbsBookingBook book;
  book.prepare_close();
  const int status = testing::run_until_crash_point("wbs-direct-booking-draft-saved", [&] {
    auto store = open_encrypted_store(testing::test_data_dir(book.home()));
    if (!store) ::_exit(2);
    AccessContext access;
    access.tenant_id = "t1";
    access.user_id = "user-1";
    access.accounting_permissions = {"read", "book"};
    (void)book_wbs_revenue_direct(store->db, access, "101", "2025-03-10", {{"a3000", 100'000, std::nullopt}});
  });
  ASSERT_EQ(status, kCrashPointExitStatus);
  book.restart();
  EXPECT_EQ(book.text("SELECT lifecycle_status || '/' || (SELECT draft_status FROM local_wbs_revenue_drafts) FROM "
                      "local_wbs_sales_documents"),
            "booking_draft/draft");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_entries"), 0);
  // Until it is booked the year-end check counts the draft, which the
  // booking state offers.
  EXPECT_EQ(book.preflight_counts(), (std::vector<std::string>{"payment_drafts:1"}));
  const Json state = book.ok("get_local_wbs_booking_state", {{"documentId", "101"}});
  const std::string draft = state["revenueDraft"]["revenueDraftId"];

  const Json booked = book.ok("book_local_wbs_revenue_direct", book.revenue_request("101", 100'000));
  EXPECT_EQ(booked["revenueDraftId"], draft);
  EXPECT_FALSE(booked["journalEntryId"].is_null());
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_entries WHERE reference = 'WBS-AC-01'"), 1);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_wbs_sales_documents"), 1);
  // The same split as the interrupted call: nothing to take over.
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_wbs_sales_audit_events WHERE event_type = 'wbs_revenue_draft_updated'"),
            0);
  EXPECT_EQ(testing::WbsBookingBook::refusal(book.run("book_local_wbs_revenue_direct", book.revenue_request("101", 100'000))),
            "Die Kreditorenaktion konnte nicht ausgeführt werden.");
  EXPECT_TRUE(book.run("finalize_local_wbs_revenue_draft", {{"revenueDraftId", draft}}).starts_with("err "));
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_entries WHERE reference = 'WBS-AC-01'"), 1);
  // The invoice itself is open until paid; no draft is left.
  EXPECT_EQ(book.preflight_counts(), (std::vector<std::string>{"open_debtors:1"}));
  book.ok("book_local_wbs_payment_direct", book.payment_request(booked["salesDocumentId"], 100'000));
  EXPECT_EQ(book.preflight_counts(), (std::vector<std::string>{"canClose"}));
}

// The same for a direct payment: after the restart the same payment books
// the draft the killed call left (one payment, one entry); another payment
// is refused while that draft is open.
TEST(WbsBookingCrash, KilledBetweenTheDirectPaymentsSaveAndFinalize) {
  if (!VANTORINE_CRASH_POINTS) GTEST_SKIP() << "crash points are compiled out";
  testing::WbsBookingBook book;
  book.prepare_close();
  const std::string sd = book.book_revenue()["salesDocumentId"];
  const int status = testing::run_until_crash_point("wbs-direct-payment-draft-saved", [&] {
    auto store = open_encrypted_store(testing::test_data_dir(book.home()));
    if (!store) ::_exit(2);
    AccessContext access;
    access.tenant_id = "t1";
    access.user_id = "user-1";
    access.accounting_permissions = {"read", "book"};
    SaveLocalWbsPaymentDraftCommand request{sd, "2025-04-01", 100'000, "a1020", " Bank 7 "};
    (void)book_wbs_payment_direct(store->db, access, request);
  });
  ASSERT_EQ(status, kCrashPointExitStatus);
  book.restart();
  EXPECT_EQ(book.text("SELECT draft_status FROM local_wbs_payment_drafts"), "draft");
  EXPECT_EQ(book.preflight_counts(), (std::vector<std::string>{"payment_drafts:1", "open_debtors:1"}));

  Json again = book.payment_request(sd, 100'000);
  again["reference"] = "Bank 7";
  Json other = again;
  other["amountCents"] = 99'999;
  EXPECT_EQ(testing::WbsBookingBook::refusal(book.run("book_local_wbs_payment_direct", other)),
            "Die Kreditorenaktion konnte nicht ausgeführt werden.");
  const Json paid = book.ok("book_local_wbs_payment_direct", again);
  EXPECT_EQ(paid["paymentDraftId"], book.text("SELECT payment_draft_id FROM local_wbs_payment_drafts"));
  EXPECT_EQ(paid["remainingAmountCents"], 0);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_wbs_payments"), 1);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_entries WHERE reference = 'WBS-AC-02'"), 1);
  EXPECT_EQ(book.preflight_counts(), (std::vector<std::string>{"canClose"}));
}

}  // namespace
}  // namespace vt
