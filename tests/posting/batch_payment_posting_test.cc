// Posting a batch payment (AC-04, CA-04) through the engines: lines and
// source references in order, and the refusals that leave the draft as it
// was.
#include <gtest/gtest.h>

#include <functional>

#include "fiscal_years/accounting_method_guards.h"
#include "fixtures/payment_book.h"
#include "posting/posting_cases.h"

namespace vt {
namespace {

using testing::PaymentBook;

const AccessContext kAccess{"t1", "user-1", {"read", "book"}};

AccountingMethodContext context(AccountingMethod method) {
  return AccountingMethodContext{"t1", "fy2025", kAccountingProfileVersion, method};
}

// Invoices d1..d3 (draft under cash), a batch payment "p1" over 500, 200 and
// 300 on their open items.
void batch_500_200_300(PaymentBook& book, const std::string& status) {
  for (const char* d : {"d1", "d2", "d3"}) book.add_invoice({.document_id = d, .total_minor = 100000, .status = status});
  book.payment({.payment_id = "p1", .amount_minor = 1000});
  book.allocate("al-1", "p1", "oi-d1", 500);
  book.allocate("al-2", "p1", "oi-d2", 200);
  book.allocate("al-3", "p1", "oi-d3", 300);
}

Outcome<std::string> post(PaymentBook& book, AccountingMethod method, const std::string& payment_id = "p1") {
  if (method == AccountingMethod::Accrual) {
    auto r = posting::run_accrual_posting_case(book.db(), kAccess, context(method),
                                               {posting::BatchPaymentCase{payment_id}});
    if (!r) return std::unexpected(r.error());
    return r->entry_id;
  }
  auto r = posting::run_cash_posting_case(book.db(), kAccess, context(method), {posting::BatchPaymentCase{payment_id}});
  if (!r) return std::unexpected(r.error());
  return std::get<posting::JournalEntryPosted>(*r).entry.entry_id;
}

std::string lines_of(PaymentBook& book, const std::string& entry) {
  return book.text("SELECT group_concat(account_id || ':' || debit_minor || ':' || credit_minor, '|') FROM (SELECT * "
                   "FROM local_accounting_journal_lines WHERE entry_id = '" + entry + "' ORDER BY line_index)");
}
std::string references_of(PaymentBook& book, const std::string& entry) {
  return book.text("SELECT group_concat(source_kind || ':' || source_reference, '|') FROM (SELECT * FROM "
                   "local_journal_source_references WHERE entry_id = '" + entry + "' ORDER BY rowid)");
}

TEST(BatchPaymentPosting, LinesAndReferencesFollowTheAllocationsByAmount) {
  struct Case {
    AccountingMethod method;
    const char* invoice_status;
    const char* reference;
    const char* description;
    const char* lines;
  };
  const Case cases[] = {
      {AccountingMethod::Accrual, "posted", "AC-04", "AC-04 Sammelzahlung mehrerer Lieferantenrechnungen",
       "a2000:200:0|a2000:300:0|a2000:500:0|a1020:0:1000"},
      {AccountingMethod::Cash, "draft", "CA-04", "CA-04 Sammelzahlung administrativer Lieferantenrechnungen",
       "a6000:200:0|a6000:300:0|a6000:500:0|a1020:0:1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference);
    PaymentBook book(c.method == AccountingMethod::Cash ? "cash" : "accrual");
    batch_500_200_300(book, c.invoice_status);
    auto entry = post(book, c.method);
    ASSERT_TRUE(entry) << entry.error().text;
    EXPECT_EQ(book.text("SELECT reference || '|' || description || '|' || booked_on FROM "
                        "local_accounting_journal_entries WHERE id = '" + *entry + "'"),
              std::string(c.reference) + "|" + c.description + "|2025-05-10");
    EXPECT_EQ(lines_of(book, *entry), c.lines);
    EXPECT_EQ(references_of(book, *entry),
              "creditor_payment:p1|payment_origin_document:d2|payment_allocation:al-2|"
              "payment_origin_document:d3|payment_allocation:al-3|payment_origin_document:d1|payment_allocation:al-1");
    EXPECT_EQ(book.text("SELECT posting_status || ':' || allocation_status || ':' || journal_entry_id FROM "
                        "local_payments"),
              "posted:fully_allocated:" + *entry);
    // A second posting of the same payment is refused and makes no entry.
    auto again = post(book, c.method);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), AccountingError::AccountingReferenceInvalid);
    EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_entries WHERE reference = '" +
                         std::string(c.reference) + "'"),
              1);
  }
}

TEST(BatchPaymentPosting, OneAllocationAndAPartlyPaidCashInvoice) {
  PaymentBook book("cash");
  book.add_invoice({.document_id = "d1", .total_minor = 100000, .status = "draft"});
  book.payment({.payment_id = "p1", .amount_minor = 400});
  book.allocate("al-1", "p1", "oi-d1", 400);
  auto entry = post(book, AccountingMethod::Cash);
  ASSERT_TRUE(entry);
  EXPECT_EQ(lines_of(book, *entry), "a6000:400:0|a1020:0:400");
}

TEST(BatchPaymentPosting, RefusalsLeaveTheDraftAsItWas) {
  struct Case {
    const char* name;
    AccountingMethod method;
    std::function<void(PaymentBook&)> setup;
    AccountingError kind;
  };
  const auto posted = [](PaymentBook& b) { batch_500_200_300(b, "posted"); };
  const auto drafts = [](PaymentBook& b) { batch_500_200_300(b, "draft"); };
  const Case cases[] = {
      {"allocations below the payment amount", AccountingMethod::Accrual,
       [&](PaymentBook& b) {
         posted(b);
         b.exec("UPDATE local_payments SET amount_minor = 1200");
       },
       AccountingError::AccountingReferenceInvalid},
      {"a bank account other than the default", AccountingMethod::Accrual,
       [&](PaymentBook& b) {
         posted(b);
         b.exec("UPDATE local_payments SET payment_account_id = 'a1021'");
       },
       AccountingError::DefaultAccountWouldBecomeInvalid},
      {"an invoice without its AC-02 entry", AccountingMethod::Accrual,
       [&](PaymentBook& b) {
         posted(b);
         b.exec("UPDATE local_accounting_journal_entries SET reference = 'AC-01' WHERE id = 'e-d3'");
       },
       AccountingError::AccountingReferenceInvalid},
      {"a blank source", AccountingMethod::Accrual,
       [&](PaymentBook& b) {
         posted(b);
         b.exec("UPDATE local_payments SET source = '  '");
       },
       AccountingError::CrossTenantReference},
      {"no live allocation", AccountingMethod::Accrual,
       [](PaymentBook& b) { b.payment({.payment_id = "p1", .amount_minor = 300}); },
       AccountingError::AccountingReferenceInvalid},
      {"cash: an invoice already posted", AccountingMethod::Cash,
       [&](PaymentBook& b) {
         drafts(b);
         b.exec("UPDATE local_creditor_documents SET document_status = 'posted' WHERE document_id = 'd2'");
       },
       AccountingError::AccountingReferenceInvalid},
      {"cash: an invoice with two lines", AccountingMethod::Cash,
       [&](PaymentBook& b) {
         drafts(b);
         b.exec("UPDATE local_creditor_document_lines SET amount_minor = 60000 WHERE document_id = 'd1'");
         b.exec("INSERT INTO local_creditor_document_lines (creditor_document_line_id, document_id, tenant_id, "
                "line_index, account_id, amount_minor, created_at, updated_at) VALUES ('line-d1b', 'd1', 't1', 1, "
                "'a6000', 40000, '1', '1')");
       },
       AccountingError::AccountingReferenceInvalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaymentBook book(c.method == AccountingMethod::Cash ? "cash" : "accrual");
    c.setup(book);
    const std::int64_t entries = book.count("SELECT COUNT(*) FROM local_accounting_journal_entries");
    auto r = post(book, c.method);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().accounting, c.kind);
    EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_entries"), entries);
    EXPECT_EQ(book.text("SELECT posting_status FROM local_payments WHERE payment_id = 'p1'"), "draft");
  }
}

TEST(BatchPaymentPosting, AnInvoiceNamedByOneBatchEntryCannotBeInASecond) {
  PaymentBook book;
  book.invoice("d1");
  book.payment({.payment_id = "p1", .amount_minor = 100});
  book.allocate("al-1", "p1", "oi-d1", 100);
  ASSERT_TRUE(post(book, AccountingMethod::Accrual));
  book.payment({.payment_id = "p2", .amount_minor = 100});
  book.allocate("al-2", "p2", "oi-d1", 100);
  auto second = post(book, AccountingMethod::Accrual, "p2");
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), AccountingError::InvalidDoubleEntry);
  EXPECT_EQ(book.text("SELECT posting_status FROM local_payments WHERE payment_id = 'p2'"), "draft");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_entries WHERE reference = 'AC-04'"), 1);
}

}  // namespace
}  // namespace vt
