// The direct booking of a supplier invoice with its receipts: draft, receipts
// in request order, the case, and the undo of the draft when a step fails.
#include <gtest/gtest.h>

#include "fixtures/command_harness.h"
#include "fixtures/login_tokens.h"
#include "fixtures/posting_store.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"

namespace vt {
namespace {

class SupplierInvoiceDirect : public ::testing::Test {
 protected:
  void SetUp() override {
    LocalStore store = vt::testing::open_fresh_store(home_);
    ASSERT_TRUE(store.db.is_open());
    vt::testing::seed_posting_tenant(store.db, "accrual");
    vt::testing::sign_in(store, "t1", "bookkeeper", {"read", "book"}, "user-1");
    app_ = std::make_unique<vt::testing::CommandHarness>(std::move(store));
  }
  void exec(const std::string& sql) {
    auto store = app_->state().store.lock();
    vt::testing::seed_exec((*store)->db, sql);
  }
  std::int64_t count(const std::string& sql) {
    auto store = app_->state().store.lock();
    return sql::query_int64((*store)->db, sql).value_or(-1);
  }
  std::string text(const std::string& sql) {
    auto store = app_->state().store.lock();
    return sql::query_text((*store)->db, sql).value_or("");
  }
  // The direct booking of R-1 over 100.00 with these lines and receipts.
  std::string book(const std::string& lines, const std::string& receipts = "[]") {
    return app_->run("book_local_supplier_invoice_direct",
                     R"({"request":{"input":{"supplier":{"kind":"existing","contact_id":"s1"},"invoiceNumber":"R-1",)"
                     R"("invoiceDate":"2025-03-01","dueDate":null,"totalMinor":10000,"lines":)" +
                         lines + R"(},"plannedPaymentDate":null,"attachments":)" + receipts + "}}");
  }
  static std::string pdf(const std::string& name) {
    return R"({"originalFileName":")" + name + R"(","bytes":[37,80,68,70,45,49,46,55,10]})";
  }

  vt::testing::TempHome home_;
  std::unique_ptr<vt::testing::CommandHarness> app_;
};

constexpr const char* kOneLine = R"([{"accountId":"a6000","amountMinor":10000}])";
constexpr const char* kTwoLines = R"([["a6000",6000],["a6000",4000]])";

TEST_F(SupplierInvoiceDirect, BooksWithItsReceiptsInRequestOrder) {
  const std::string booked = book(kOneLine, "[" + pdf("erste.pdf") + "," + pdf("zweite.pdf") + "]");
  ASSERT_TRUE(booked.starts_with(R"(ok {"referenceCaseId":"AC-02","outcome":"journal_and_open_item","journalEntryId":")"))
      << booked;
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_documents WHERE document_status = 'posted'"), 1);
  EXPECT_EQ(text("SELECT group_concat(original_file_name || ':' || storage_status) FROM "
                 "(SELECT * FROM local_creditor_attachments ORDER BY rowid)"),
            "erste.pdf:ready,zweite.pdf:ready");
}

TEST_F(SupplierInvoiceDirect, ARefusedCaseUndoesTheDraftWithItsReceipts) {
  // Two lines pass the draft, the case takes one line only.
  EXPECT_EQ(book(kTwoLines, "[" + pdf("a.pdf") + "]"), "err \"Die Buchungsdaten oder ihre Verknüpfungen sind ungültig.\"");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_documents"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_attachments"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_journal_entries"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_document_audit_events WHERE event_type = 'creditor.draft_deleted'"),
            1);
}

TEST_F(SupplierInvoiceDirect, AFailedUndoIsNamedAfterTheFirstFailure) {
  exec("CREATE TEMP TRIGGER keep_documents BEFORE DELETE ON local_creditor_documents "
       "BEGIN SELECT RAISE(ABORT, 'kept'); END");
  EXPECT_EQ(book(kTwoLines),
            "err \"Die Buchungsdaten oder ihre Verknüpfungen sind ungültig. Die Bereinigung des nicht gebuchten "
            "lokalen Vorgangs konnte nicht abgeschlossen werden: Die Kreditorenaktion konnte nicht ausgeführt werden.\"");
  // The draft whose deletion failed stays a draft.
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_documents WHERE document_status = 'draft'"), 1);
}

// An invoice whose amount the books could not sum is refused where it
// enters, as any invalid amount is, and nothing of it is stored.
TEST_F(SupplierInvoiceDirect, AnAmountBeyondTheBoundIsRefusedAsAnInvalidAmount) {
  auto direct = [&](const std::string& amount) {
    return app_->run("book_local_supplier_invoice_direct",
                     R"({"request":{"input":{"supplier":{"kind":"existing","contact_id":"s1"},"invoiceNumber":"R-9",)"
                     R"("invoiceDate":"2025-03-01","dueDate":null,"totalMinor":)" + amount +
                         R"(,"lines":[{"accountId":"a6000","amountMinor":)" + amount +
                         R"(}]},"plannedPaymentDate":null,"attachments":[]}})");
  };
  const std::string invalid_amount = direct("0");
  ASSERT_TRUE(invalid_amount.starts_with("err ")) << invalid_amount;
  for (const char* amount : {"9223372036854775807", "1000000000000001"}) {
    EXPECT_EQ(direct(amount), invalid_amount) << amount;
    EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_documents"), 0);
  }
  EXPECT_TRUE(direct("1000000000000000").starts_with("ok ")) << "the bound itself";
}

}  // namespace
}  // namespace vt
