#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fixtures/command_harness.h"
#include "fixtures/login_tokens.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "wbs/wbs_invoice_reversal.h"

namespace vt {
namespace {

// Invoice entry "inv" books sales document "sd1"; its local payments are
// "p1" (entry "pay-b", booked later), "p2" (entry "pay-a") and "p3", whose
// payment is already reversed. "pay-x" pays another document; "plain" is a
// manual booking.
class WbsInvoiceReversalDependenciesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LocalStore store = testing::open_fresh_store(home_);
    ASSERT_TRUE(store.db.is_open());
    testing::sign_in(store, "t1", "bookkeeper", {"read", "book"});
    auto& db = store.db;
    ASSERT_TRUE(db.exec("PRAGMA foreign_keys = OFF"));
    for (const auto& [id, booked, status] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"inv", "2025-02-01", "posted"}, {"pay-b", "2025-03-10", "posted"}, {"pay-a", "2025-03-01", "posted"},
             {"pay-c", "2025-03-05", "posted"}, {"pay-x", "2025-03-02", "posted"}, {"plain", "2025-03-03", "posted"}}) {
      ASSERT_TRUE(sql::execute(db,
                               "INSERT INTO local_accounting_journal_entries (id, tenant_id, booked_on, description, "
                               "status, created_at) VALUES (?1, 't1', ?2, 'x', ?3, '1')",
                               std::string(id), std::string(booked), std::string(status)));
    }
    const std::vector<std::tuple<const char*, const char*, const char*>> links = {
        {"inv", "wbs_sales_document", "sd1"},  {"pay-b", "wbs_sales_payment", "p1"},
        {"pay-a", "wbs_sales_payment", "p2"},  {"pay-c", "wbs_sales_payment", "p3"},
        {"pay-x", "wbs_sales_payment", "p9"},
    };
    int n = 0;
    for (const auto& [entry, kind, ref] : links) {
      ASSERT_TRUE(sql::execute(db,
                               "INSERT INTO local_journal_source_references (journal_source_reference_id, tenant_id, "
                               "entry_id, source_kind, source_reference, created_at) VALUES (?1, 't1', ?2, ?3, ?4, '1')",
                               "r" + std::to_string(++n), std::string(entry), std::string(kind), std::string(ref)));
    }
    for (const auto& [payment, document, reversal] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"p1", "sd1", nullptr}, {"p2", "sd1", nullptr}, {"p3", "sd1", "rev"}, {"p9", "sd9", nullptr}}) {
      ASSERT_TRUE(sql::execute(db,
                               "INSERT INTO local_wbs_payments (payment_id, tenant_id, sales_document_id, "
                               "payment_draft_id, amount_cents, payment_date, payment_account_id, reversal_payment_id, "
                               "posted_at, posted_by) VALUES (?1, 't1', ?2, 'd', 100, '2025-03-01', 'a', ?3, '1', 'u')",
                               std::string(payment), std::string(document),
                               reversal ? std::optional<std::string>(reversal) : std::nullopt));
    }
    ASSERT_TRUE(db.exec("PRAGMA foreign_keys = ON"));
    app_.emplace(std::move(store));
  }
  void TearDown() override { app_.reset(); }

  std::string run(const std::string& entry_id) {
    return app_->run("get_local_wbs_invoice_reversal_dependencies", R"({"request":{"entryId":")" + entry_id + "\"}}");
  }

  testing::TempHome home_;
  std::optional<testing::CommandHarness> app_;
};

TEST_F(WbsInvoiceReversalDependenciesTest, ListsTheActivePaymentEntriesInBookingOrder) {
  EXPECT_EQ(run("inv"), R"(ok {"paymentJournalEntryIds":["pay-a","pay-b"]})");
}

TEST_F(WbsInvoiceReversalDependenciesTest, EntriesWithoutInvoiceLinkHaveNone) {
  for (const char* id : {"plain", "pay-a", "unknown", ""}) EXPECT_EQ(run(id), R"(ok {"paymentJournalEntryIds":[]})") << id;
}

TEST_F(WbsInvoiceReversalDependenciesTest, ReversedPaymentEntriesAreNotTakenAlong) {
  {
    auto store = app_->state().store.lock();
    ASSERT_TRUE(sql::execute((*store)->db, "UPDATE local_accounting_journal_entries SET status = 'reversed' WHERE id = 'pay-a'"));
  }
  EXPECT_EQ(run("inv"), R"(ok {"paymentJournalEntryIds":["pay-b"]})");
}

TEST(WbsInvoiceReversalDependencies, NeedsTheBookPermission) {
  testing::TempHome home;
  LocalStore store = testing::open_fresh_store(home);
  testing::sign_in(store, "t1", "reviewer", {"read", "review"});
  testing::CommandHarness app(std::move(store));
  EXPECT_EQ(app.run("get_local_wbs_invoice_reversal_dependencies", R"({"request":["inv"]})"),
            R"(err "Die effektive Berechtigung erlaubt keine Stornierung.")");
}

}  // namespace
}  // namespace vt
