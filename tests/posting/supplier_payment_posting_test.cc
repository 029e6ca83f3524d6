// Posting a single supplier payment (AC-03, CA-03): the entry, the payment's
// status and allocation status, and every refusal leaving nothing behind.
#include <gtest/gtest.h>

#include <functional>

#include "fiscal_years/accounting_method_guards.h"
#include "fixtures/payment_book.h"
#include "payments/payment_store.h"
#include "posting/supplier_payment_posting.h"

namespace vt {
namespace {

using testing::PaymentBook;

const AccessContext kAccess{"t1", "user-1", {"read", "book"}};

AccountingMethodContext context(AccountingMethod method = AccountingMethod::Accrual) {
  return AccountingMethodContext{"t1", "fy2025", kAccountingProfileVersion, method};
}

void draft(PaymentBook& book, const std::string& id, std::int64_t amount, const std::string& item = "oi-d1") {
  book.payment({.payment_id = id, .amount_minor = amount});
  book.allocate("al-" + id, id, item, amount);
}

TEST(SupplierPaymentPosting, PostsAc03AndTheOpenItemKeepsTheRest) {
  PaymentBook book;
  book.invoice("d1", 100000);
  draft(book, "p1", 30000);
  ASSERT_TRUE(posting::post_supplier_payment(book.db(), kAccess, context(), "p1"));
  EXPECT_EQ(book.text("SELECT e.reference || '|' || e.description || '|' || e.booked_on || '|' || e.status FROM "
                      "local_accounting_journal_entries e JOIN local_payments p ON p.journal_entry_id = e.id"),
            "AC-03|AC-03 Zahlung einer Lieferantenrechnung|2025-05-10|posted");
  EXPECT_EQ(book.text("SELECT group_concat(account_id || ':' || debit_minor || ':' || credit_minor, '|') FROM (SELECT "
                      "l.* FROM local_accounting_journal_lines l JOIN local_payments p ON p.journal_entry_id = "
                      "l.entry_id ORDER BY l.line_index)"),
            "a2000:30000:0|a1020:0:30000");
  EXPECT_EQ(book.text("SELECT group_concat(source_kind || ':' || source_reference, '|') FROM (SELECT s.* FROM "
                      "local_journal_source_references s JOIN local_payments p ON p.journal_entry_id = s.entry_id "
                      "ORDER BY s.source_kind)"),
            "creditor_payment:p1|payment_allocation:al-p1");
  EXPECT_EQ(book.text("SELECT posting_status || ':' || allocation_status || ':' || updated_by FROM local_payments"),
            "posted:fully_allocated:user-1");
  EXPECT_EQ(book.text("SELECT document_id || ':' || details FROM local_creditor_document_audit_events WHERE "
                      "event_type = 'creditor.supplier_payment_posted'"),
            "d1:p1");
  EXPECT_EQ((*load_open_item_balance(book.db(), "t1", "oi-d1"))->open_amount_minor, 70000);

  // The rest exactly fits; posting a payment twice does not.
  draft(book, "p2", 70000);
  ASSERT_TRUE(posting::post_supplier_payment(book.db(), kAccess, context(), "p2"));
  EXPECT_EQ((*load_open_item_balance(book.db(), "t1", "oi-d1"))->open_amount_minor, 0);
  EXPECT_EQ(posting::post_supplier_payment(book.db(), kAccess, context(), "p2").error(),
            AccountingError::DocumentAlreadyPosted);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_entries WHERE reference = 'AC-03'"), 2);
}

TEST(SupplierPaymentPosting, RefusalsWriteNothing) {
  struct Case {
    const char* name;
    std::function<void(PaymentBook&)> setup;
    AccountingError kind;
    AccountingMethodContext method = context();
  };
  const Case cases[] = {
      {"open item over-used by another live allocation",
       [](PaymentBook& b) { draft(b, "p1", 80000), draft(b, "p0", 30000); },
       AccountingError::AllocationExceedsAvailableAmount},
      {"two live allocations",
       [](PaymentBook& b) {
         b.invoice("d2", 100000);
         draft(b, "p1", 20000);
         b.allocate("al-p1b", "p1", "oi-d2", 1000);
       },
       AccountingError::UnsupportedAccountingOperation},
      {"no live allocation", [](PaymentBook& b) { b.payment({.payment_id = "p1", .amount_minor = 100}); },
       AccountingError::UnsupportedAccountingOperation},
      {"payment dated outside the year",
       [](PaymentBook& b) {
         draft(b, "p1", 100);
         b.exec("UPDATE local_payments SET payment_date = '2026-01-02'");
       },
       AccountingError::FiscalYearAssignmentRequired},
      {"a bank account other than the default",
       [](PaymentBook& b) {
         draft(b, "p1", 100);
         b.exec("UPDATE local_payments SET payment_account_id = 'a1021'");
       },
       AccountingError::DefaultAccountWouldBecomeInvalid},
      {"invoice posted without its AC-02 entry",
       [](PaymentBook& b) {
         draft(b, "p1", 100);
         b.exec("UPDATE local_accounting_journal_entries SET reference = 'AC-01'");
       },
       AccountingError::AccountingReferenceInvalid},
      {"allocation on a direct expense",
       [](PaymentBook& b) {
         b.add_invoice({.document_id = "x1", .document_type = "direct_expense"});
         draft(b, "p1", 100, "oi-x1");
       },
       AccountingError::AccountingReferenceInvalid},
      {"allocation amount below the payment's",
       [](PaymentBook& b) {
         draft(b, "p1", 100);
         b.exec("UPDATE local_payments SET amount_minor = 200");
       },
       AccountingError::AccountingReferenceInvalid},
      {"method context of another tenant", [](PaymentBook& b) { draft(b, "p1", 100); },
       AccountingError::CrossTenantReference,
       AccountingMethodContext{"t2", "fy2025", kAccountingProfileVersion, AccountingMethod::Accrual}},
      {"tenant not CHF",
       [](PaymentBook& b) {
         draft(b, "p1", 100);
         b.exec("UPDATE local_tenant_profiles SET base_currency = 'EUR'");
       },
       AccountingError::AccountingReferenceInvalid},
      {"cash method with a posted invoice", [](PaymentBook& b) { draft(b, "p1", 100); },
       AccountingError::AccountingReferenceInvalid, context(AccountingMethod::Cash)},
      {"cash method, invoice coded on a bank account",
       [](PaymentBook& b) {
         b.set_method("cash");
         b.exec("UPDATE local_creditor_documents SET document_status = 'draft'");
         b.exec("UPDATE local_creditor_document_lines SET account_id = 'a1021'");
         draft(b, "p1", 100);
       },
       AccountingError::AccountingReferenceInvalid, context(AccountingMethod::Cash)},
      {"income/expense context", [](PaymentBook& b) { draft(b, "p1", 100); },
       AccountingError::UnsupportedAccountingOperation, context(AccountingMethod::IncomeExpense)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaymentBook book;
    book.invoice("d1", 100000);
    c.setup(book);
    const std::int64_t entries = book.count("SELECT COUNT(*) FROM local_accounting_journal_entries");
    auto r = posting::post_supplier_payment(book.db(), kAccess, c.method, "p1");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().accounting, c.kind);
    EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_entries"), entries);
    EXPECT_EQ(book.text("SELECT posting_status || ':' || allocation_status FROM local_payments WHERE payment_id = 'p1'"),
              "draft:unallocated");
    EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_creditor_document_audit_events"), 0);
  }
}

}  // namespace
}  // namespace vt
