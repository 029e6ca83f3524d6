// The payment store's writing operations: what a draft, an allocation and a
// voiding refuse, and what they leave behind.
#include <gtest/gtest.h>

#include <functional>

#include "fixtures/payment_book.h"
#include "payments/payment_store.h"

namespace vt {
namespace {

using testing::PaymentBook;

const AccessContext kAccess{"t1", "user-1", {"read", "book"}};

SupplierPaymentDraftInput draft_input(std::int64_t amount = 1000) {
  return {"2025-05-10", "CHF", "a1020", "s1", " manual ", std::string(" d1 "), amount,
          PaymentDirection::SupplierPayment};
}

TEST(PaymentStore, DraftRefusalsWriteNothing) {
  struct Case {
    const char* name;
    std::function<void(SupplierPaymentDraftInput&, PaymentBook&)> change;
    AccountingError kind;
  };
  const Case cases[] = {
      {"date not a day", [](auto& in, auto&) { in.payment_date = "2025-5-10"; }, AccountingError::InvalidDoubleEntry},
      {"amount 0", [](auto& in, auto&) { in.amount_minor = 0; }, AccountingError::InvalidDoubleEntry},
      {"currency", [](auto& in, auto&) { in.currency = "EUR"; }, AccountingError::InvalidDoubleEntry},
      {"blank source", [](auto& in, auto&) { in.source = " \u00a0"; }, AccountingError::InvalidDoubleEntry},
      {"blank account", [](auto& in, auto&) { in.payment_account_id = " "; }, AccountingError::InvalidDoubleEntry},
      {"date outside the year", [](auto& in, auto&) { in.payment_date = "2026-01-01"; },
       AccountingError::FiscalYearAssignmentRequired},
      {"archived supplier",
       [](auto&, auto& b) { b.exec("UPDATE local_contacts SET archived_at = '1' WHERE contact_id = 's1'"); },
       AccountingError::CrossTenantReference},
      {"contact without the supplier role", [](auto&, auto& b) { b.exec("DELETE FROM local_contact_roles WHERE contact_id = 's1'"); },
       AccountingError::CrossTenantReference},
      {"unknown account", [](auto& in, auto&) { in.payment_account_id = "a9999"; },
       AccountingError::AccountNotDirectlyBookable},
      {"inactive account",
       [](auto&, auto& b) { b.exec("UPDATE local_accounting_accounts SET is_active = 0 WHERE id = 'a1020'"); },
       AccountingError::AccountNotDirectlyBookable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaymentBook book;
    book.invoice("d1");
    auto in = draft_input();
    c.change(in, book);
    auto r = create_supplier_payment_draft(book.db(), kAccess, in);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().accounting, c.kind);
    EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_payments"), 0);
    EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_creditor_document_audit_events"), 0);
  }
  PaymentBook book;
  book.invoice("d1");
  EXPECT_EQ(guarded_create_supplier_payment_draft(book.db(), AccessContext{"t1", "u", {"read"}}, draft_input()).error(),
            AccountingError::PermissionBookRequired);
  auto stored = create_supplier_payment_draft(book.db(), kAccess, draft_input());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->posting_status, PostingStatus::Draft);
  EXPECT_EQ(book.text("SELECT source || '|' || external_source_id || '|' || fiscal_year_id || '|' || created_by FROM "
                      "local_payments"),
            "manual|d1|fy2025|user-1");
  EXPECT_EQ(book.text("SELECT event_type || '|' || document_id || '|' || details FROM "
                      "local_creditor_document_audit_events"),
            "creditor.payment_draft_created|d1|" + stored->payment_id);
}

TEST(PaymentStore, AllocationRefusals) {
  struct Case {
    const char* name;
    std::function<void(PaymentBook&)> setup;
    std::int64_t amount;
    AccountingError kind;
  };
  const Case cases[] = {
      {"amount 0", [](PaymentBook&) {}, 0, AccountingError::InvalidDoubleEntry},
      {"direct-expense payment",
       [](PaymentBook& b) {
         b.add_invoice({.document_id = "x1", .document_type = "direct_expense"});
         b.exec("UPDATE local_payments SET external_source_id = 'x1'");
       },
       100, AccountingError::AccountingReferenceInvalid},
      {"refund", [](PaymentBook& b) { b.exec("UPDATE local_payments SET direction = 'supplier_refund'"); }, 100,
       AccountingError::CrossTenantReference},
      {"other supplier", [](PaymentBook& b) { b.exec("UPDATE local_payments SET supplier_contact_id = 's2'"); }, 100,
       AccountingError::CrossTenantReference},
      {"payment of another tenant",
       [](PaymentBook& b) { b.exec("PRAGMA foreign_keys = OFF; UPDATE local_payments SET tenant_id = 't2'"); }, 100,
       AccountingError::CrossTenantReference},
      {"posted payment", [](PaymentBook& b) { b.exec("UPDATE local_payments SET posting_status = 'posted'"); }, 100,
       AccountingError::DocumentAlreadyPosted},
      {"reversed invoice",
       [](PaymentBook& b) { b.exec("UPDATE local_creditor_documents SET document_status = 'reversed'"); }, 100,
       AccountingError::InvalidDoubleEntry},
      {"more than the payment", [](PaymentBook&) {}, 5001, AccountingError::AllocationExceedsAvailableAmount},
      {"more than the item keeps for drafts",
       [](PaymentBook& b) {
         b.payment({.payment_id = "other", .amount_minor = 99000});
         b.allocate("al-other", "other", "oi-d1", 99000);
       },
       1001, AccountingError::AllocationExceedsAvailableAmount},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaymentBook book;
    book.invoice("d1");
    book.payment({.payment_id = "p1", .amount_minor = 5000});
    c.setup(book);
    const auto allocations = book.count("SELECT COUNT(*) FROM local_payment_allocations");
    auto r = allocate_supplier_payment(book.db(), kAccess, "p1", "oi-d1", c.amount);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().accounting, c.kind);
    EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_payment_allocations"), allocations);
  }
}

TEST(PaymentStore, AllocatesAndVoids) {
  PaymentBook book;
  book.invoice("d1");
  book.payment({.payment_id = "p1", .amount_minor = 5000});
  auto first = allocate_supplier_payment(book.db(), kAccess, "p1", "oi-d1", 3000);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->amount_minor, 3000);
  EXPECT_FALSE(first->voided_at);
  auto second = allocate_supplier_payment(book.db(), kAccess, "p1", "oi-d1", 2000);
  ASSERT_TRUE(second);
  EXPECT_EQ(allocate_supplier_payment(book.db(), kAccess, "p1", "oi-d1", 1).error(),
            AccountingError::AllocationExceedsAvailableAmount);

  EXPECT_EQ(guarded_void_supplier_payment_allocation(book.db(), kAccess, first->payment_allocation_id, "  ").error(),
            AccountingError::InvalidDoubleEntry);
  EXPECT_EQ(void_supplier_payment_allocation(book.db(), kAccess, "unknown", "x").error(),
            AccountingError::CrossTenantReference);
  auto voided = guarded_void_supplier_payment_allocation(book.db(), kAccess, first->payment_allocation_id, " Fehler ");
  ASSERT_TRUE(voided);
  EXPECT_EQ(voided->void_reason, std::optional<std::string>("Fehler"));
  EXPECT_EQ(voided->voided_by, std::optional<std::string>("user-1"));
  // Voiding again changes nothing and writes no event.
  auto again = void_supplier_payment_allocation(book.db(), kAccess, first->payment_allocation_id, "anders");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->void_reason, std::optional<std::string>("Fehler"));
  EXPECT_EQ(book.text("SELECT group_concat(event_type || ':' || COALESCE(details, ''), '|') FROM (SELECT * FROM "
                      "local_creditor_document_audit_events ORDER BY rowid)"),
            "creditor.payment_allocated:p1|creditor.payment_allocated:p1|creditor.payment_allocation_voided:Fehler");

  // An allocation booked by a payment entry is never voided.
  book.exec("INSERT INTO local_accounting_journal_entries (id, tenant_id, fiscal_year_id, booked_on, description, "
            "reference, status, created_at, posted_at) VALUES ('e1', 't1', 'fy2025', '2025-05-10', 'x', 'AC-03', "
            "'reversed', '1', '1'); INSERT INTO local_journal_source_references (journal_source_reference_id, "
            "tenant_id, entry_id, source_kind, source_reference, created_at) VALUES ('s1', 't1', 'e1', "
            "'payment_allocation', '" + second->payment_allocation_id + "', '1');");
  EXPECT_EQ(void_supplier_payment_allocation(book.db(), kAccess, second->payment_allocation_id, "x").error(),
            AccountingError::AccountingReferenceInvalid);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_payment_allocations WHERE voided_at IS NULL"), 1);
}

}  // namespace
}  // namespace vt
