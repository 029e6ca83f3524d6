// The direct booking of a supplier invoice with its receipts: draft, receipts
// in request order, the case, and the undo of the draft when a step fails.
#include <gtest/gtest.h>

#include "creditors/supplier_invoices.h"
#include "fixtures/login_tokens.h"
#include "fixtures/posting_store.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "main/app_state.h"

namespace vt {
namespace {

class SupplierInvoiceDirect : public ::testing::Test {
 protected:
  void SetUp() override {
    LocalStore store = vt::testing::open_fresh_store(home_);
    ASSERT_TRUE(store.db.is_open());
    vt::testing::seed_posting_tenant(store.db, "accrual");
    vt::testing::sign_in(store, "t1", "bookkeeper", {"read", "book"}, "user-1");
    state_ = std::make_unique<AppState>(std::move(store), new_desktop_login_state(), std::nullopt);
  }
  void exec(const std::string& sql) {
    auto store = state_->store.lock();
    vt::testing::seed_exec((*store)->db, sql);
  }
  std::int64_t count(const std::string& sql) {
    auto store = state_->store.lock();
    return sql::query_int64((*store)->db, sql).value_or(-1);
  }
  static BookLocalSupplierInvoiceDirectCommand request(std::vector<CreditorDocumentLineInput> lines,
                                                       std::vector<DirectCreditorAttachmentInput> receipts = {}) {
    BookLocalSupplierInvoiceDirectCommand r;
    r.input.supplier = ExistingSupplier{"s1"};
    r.input.invoice_number = "R-1";
    r.input.invoice_date = "2025-03-01";
    r.input.total_minor = 10000;
    r.input.lines = std::move(lines);
    r.attachments = std::move(receipts);
    return r;
  }
  static DirectCreditorAttachmentInput pdf(const std::string& name) {
    return {name, Bytes{'%', 'P', 'D', 'F', '-', '1', '.', '7', 10}};
  }

  vt::testing::TempHome home_;
  std::unique_ptr<AppState> state_;
};

TEST_F(SupplierInvoiceDirect, BooksWithItsReceiptsInRequestOrder) {
  auto booked = book_local_supplier_invoice_direct(*state_,
                                                   request({{"a6000", 10000}}, {pdf("erste.pdf"), pdf("zweite.pdf")}));
  ASSERT_TRUE(booked) << booked.error();
  EXPECT_EQ(booked->reference_case_id, "AC-02");
  EXPECT_EQ(booked->outcome, "journal_and_open_item");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_documents WHERE document_status = 'posted'"), 1);
  auto store = state_->store.lock();
  EXPECT_EQ(sql::query_text((*store)->db, "SELECT group_concat(original_file_name || ':' || storage_status) FROM "
                                          "(SELECT * FROM local_creditor_attachments ORDER BY rowid)")
                .value_or(""),
            "erste.pdf:ready,zweite.pdf:ready");
}

TEST_F(SupplierInvoiceDirect, ARefusedCaseUndoesTheDraftWithItsReceipts) {
  // Two lines pass the draft, the case takes one line only.
  auto refused = book_local_supplier_invoice_direct(*state_,
                                                    request({{"a6000", 6000}, {"a6000", 4000}}, {pdf("a.pdf")}));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Die Buchungsdaten oder ihre Verknüpfungen sind ungültig.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_documents"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_attachments"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_journal_entries"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_document_audit_events WHERE event_type = 'creditor.draft_deleted'"),
            1);
}

TEST_F(SupplierInvoiceDirect, AFailedUndoIsNamedAfterTheFirstFailure) {
  exec("CREATE TEMP TRIGGER keep_documents BEFORE DELETE ON local_creditor_documents "
       "BEGIN SELECT RAISE(ABORT, 'kept'); END");
  auto refused = book_local_supplier_invoice_direct(*state_, request({{"a6000", 6000}, {"a6000", 4000}}));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "Die Buchungsdaten oder ihre Verknüpfungen sind ungültig. Die Bereinigung des nicht gebuchten lokalen "
            "Vorgangs konnte nicht abgeschlossen werden: Die Kreditorenaktion konnte nicht ausgeführt werden.");
  // The draft whose deletion failed stays a draft.
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_creditor_documents WHERE document_status = 'draft'"), 1);
}

}  // namespace
}  // namespace vt
