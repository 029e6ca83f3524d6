// Supplier refund postings through the engines: AC-06 and CA-06 lines and
// source references in order, the bound of a credit (30 and 40 on a credit
// of 100 with 70 allocated), the bound of a cash origin's realized expense
// (500 and 501, paid by a batch and by a single payment), the refusals, and
// refunds of one credit in a row.
#include <gtest/gtest.h>

#include <functional>

#include "fiscal_years/accounting_method_guards.h"
#include "fixtures/payment_book.h"
#include "posting/posting_cases.h"
#include "posting/supplier_refund_posting.h"

namespace vt {
namespace {

using testing::PaymentBook;

const AccessContext kAccess{"t1", "user-1", {"read", "book"}};

Outcome<std::string> post(PaymentBook& book, const std::string& refund = "r1") {
  const bool cash = book.text("SELECT accounting_method FROM local_accounting_profiles") == "cash";
  if (cash) {
    auto r = posting::run_cash_posting_case(book.db(), kAccess,
                                            {"t1", "fy2025", kAccountingProfileVersion, AccountingMethod::Cash},
                                            {posting::SupplierRefundCase{refund}});
    if (!r) return std::unexpected(r.error());
    return std::get<posting::JournalEntryPosted>(*r).entry.entry_id;
  }
  auto r = posting::run_accrual_posting_case(book.db(), kAccess,
                                             {"t1", "fy2025", kAccountingProfileVersion, AccountingMethod::Accrual},
                                             {posting::SupplierRefundCase{refund}});
  if (!r) return std::unexpected(r.error());
  return r->entry_id;
}

// A posted credit of s1, realized as its method wants it: by an AC-05 entry
// (accrual) or the CA-05 marker (cash).
void realized_credit(PaymentBook& book, const std::string& credit, std::int64_t total,
                     const std::optional<std::string>& original = std::nullopt) {
  book.credit(credit, total, "posted", original);
  if (book.text("SELECT accounting_method FROM local_accounting_profiles") == "cash") book.credit_marker_ca05(credit);
  else book.credit_booked_ac05(credit);
}

// A draft refund of the credit from the bank with its live refund allocation.
void refund(PaymentBook& book, const std::string& id, const std::string& credit, std::int64_t amount,
            const std::optional<std::string>& origin = std::nullopt) {
  book.payment({.payment_id = id, .amount_minor = amount, .direction = "supplier_refund",
                .external_source_id = credit + "-doc"});
  book.refund_allocation("ra-" + id, credit, id, amount, origin);
}

std::string entry_text(PaymentBook& book, const std::string& entry) {
  return book.text("SELECT reference || '|' || description || '|' || booked_on FROM local_accounting_journal_entries "
                   "WHERE id = '" + entry + "'") +
         "|" +
         book.text("SELECT group_concat(account_id || ':' || debit_minor || ':' || credit_minor, '|') FROM (SELECT * "
                   "FROM local_accounting_journal_lines WHERE entry_id = '" + entry + "' ORDER BY line_index)") +
         "|" +
         book.text("SELECT group_concat(source_kind || ':' || source_reference, '|') FROM (SELECT * FROM "
                   "local_journal_source_references WHERE entry_id = '" + entry + "' ORDER BY rowid)");
}

TEST(SupplierRefundPosting, LinesAndReferencesOfBothMethods) {
  {
    SCOPED_TRACE("AC-06");
    PaymentBook book;
    realized_credit(book, "c1", 1000);
    refund(book, "r1", "c1", 300);
    auto entry = post(book);
    ASSERT_TRUE(entry) << entry.error().text;
    EXPECT_EQ(entry_text(book, *entry),
              "AC-06|AC-06 Lieferantenrückerstattung|2025-05-10|a1020:300:0|a2000:0:300|creditor_payment:r1|"
              "refund_origin_credit:c1|refund_origin_document:c1-doc|credit_refund_allocation:ra-r1");
    EXPECT_EQ(book.text("SELECT posting_status || ':' || journal_entry_id FROM local_payments WHERE payment_id = 'r1'"),
              "posted:" + *entry);
  }
  {
    SCOPED_TRACE("CA-06 of a standalone credit");
    PaymentBook book("cash");
    book.cash_paid_invoice("d1", 1000, 500);
    realized_credit(book, "c1", 1000);
    refund(book, "r1", "c1", 300, std::string("d1"));
    auto entry = post(book);
    ASSERT_TRUE(entry) << entry.error().text;
    EXPECT_EQ(entry_text(book, *entry),
              "CA-06|CA-06 Lieferantenrückerstattung|2025-05-10|a1020:300:0|a6000:0:300|creditor_payment:r1|"
              "refund_origin_credit:c1|refund_origin_document:d1|credit_refund_allocation:ra-r1");
  }
  {
    SCOPED_TRACE("CA-06 of a credit against the invoice");
    PaymentBook book("cash");
    book.cash_paid_invoice("d1", 1000, 500);
    realized_credit(book, "c1", 200, std::string("d1"));
    refund(book, "r1", "c1", 200);
    auto entry = post(book);
    ASSERT_TRUE(entry) << entry.error().text;
    EXPECT_NE(entry_text(book, *entry).find("refund_origin_document:d1|"), std::string::npos);
  }
}

TEST(SupplierRefundPosting, TheCreditBoundsAllocationsAndRefundsTogether) {
  // A credit of 100 with 70 allocated to an open item: a refund of 40 is one
  // too many for the credit, 30 fits.
  struct Case {
    const char* method;
    std::int64_t amount;
    std::optional<AccountingError> refused;
  };
  const Case cases[] = {
      {"accrual", 40, AccountingError::AllocationExceedsAvailableAmount},
      {"accrual", 30, std::nullopt},
      {"cash", 40, AccountingError::AccountingReferenceInvalid},
      {"cash", 30, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.amount));
    PaymentBook book(c.method);
    const bool cash = std::string(c.method) == "cash";
    if (cash) book.cash_paid_invoice("d1", 1000, 500);
    else book.invoice("d1", 1000);
    book.invoice("d2", 1000);
    realized_credit(book, "c1", 100);
    book.credit_allocation("ca1", "c1", "oi-d2", 70);
    refund(book, "r1", "c1", c.amount, cash ? std::optional<std::string>("d1") : std::nullopt);
    auto entry = post(book);
    if (c.refused) {
      ASSERT_FALSE(entry);
      EXPECT_EQ(entry.error().accounting, *c.refused);
      EXPECT_EQ(book.text("SELECT posting_status FROM local_payments WHERE payment_id = 'r1'"), "draft");
    } else {
      EXPECT_TRUE(entry) << entry.error().text;
    }
  }
}

TEST(SupplierRefundPosting, ACashOriginBoundsTheRefundsAttributedToIt) {
  // The origin's realized expense is 500, paid by a batch or by a single
  // payment; refunds attributed to it of 500 pass, 501 do not.
  for (const char* by : {"CA-04", "CA-03"}) {
    for (const std::int64_t amount : {500, 501}) {
      SCOPED_TRACE(std::string(by) + " " + std::to_string(amount));
      PaymentBook book("cash");
      book.cash_paid_invoice("d1", 1000, 500, by);
      EXPECT_EQ(*posting::sum_realized_cash_expense(book.db(), "t1", "fy2025", "d1"), 500);
      realized_credit(book, "c1", 1000);
      refund(book, "r1", "c1", amount, std::string("d1"));
      auto entry = post(book);
      if (amount == 500) {
        EXPECT_TRUE(entry) << entry.error().text;
      } else {
        ASSERT_FALSE(entry);
        EXPECT_EQ(entry.error(), AccountingError::AccountingReferenceInvalid);
      }
    }
  }
  // Refunds of other credits attributed to the same origin count too.
  PaymentBook book("cash");
  book.cash_paid_invoice("d1", 1000, 500);
  realized_credit(book, "c1", 1000);
  realized_credit(book, "c2", 1000);
  refund(book, "r0", "c2", 200, std::string("d1"));
  refund(book, "r1", "c1", 301, std::string("d1"));
  EXPECT_EQ(post(book).error(), AccountingError::AccountingReferenceInvalid);
}

TEST(SupplierRefundPosting, RefusalsMakeNoEntry) {
  struct Case {
    const char* name;
    const char* method;
    std::function<void(PaymentBook&)> setup;
    AccountingError kind;
  };
  const Case cases[] = {
      {"AC-06 without external source", "accrual",
       [](PaymentBook& b) {
         realized_credit(b, "c1", 1000);
         refund(b, "r1", "c1", 300);
         b.exec("UPDATE local_payments SET external_source_id = NULL WHERE payment_id = 'r1'");
       },
       AccountingError::AccountingReferenceInvalid},
      {"AC-06 naming another document", "accrual",
       [](PaymentBook& b) {
         realized_credit(b, "c1", 1000);
         refund(b, "r1", "c1", 300);
         b.exec("UPDATE local_payments SET external_source_id = 'd1' WHERE payment_id = 'r1'");
       },
       AccountingError::AccountingReferenceInvalid},
      {"AC-06 on a draft credit", "accrual",
       [](PaymentBook& b) {
         b.credit("c1", 1000, "draft");
         refund(b, "r1", "c1", 300);
       },
       AccountingError::CrossTenantReference},
      {"AC-06 without the credit's AC-05 entry", "accrual",
       [](PaymentBook& b) {
         b.credit("c1", 1000);
         refund(b, "r1", "c1", 300);
       },
       AccountingError::AccountingReferenceInvalid},
      {"AC-06 from another bank account", "accrual",
       [](PaymentBook& b) {
         realized_credit(b, "c1", 1000);
         refund(b, "r1", "c1", 300);
         b.exec("UPDATE local_payments SET payment_account_id = 'a1021' WHERE payment_id = 'r1'");
       },
       AccountingError::DefaultAccountWouldBecomeInvalid},
      {"CA-06 on a draft credit", "cash",
       [](PaymentBook& b) {
         b.cash_paid_invoice("d1", 1000, 500);
         b.credit("c1", 1000, "draft");
         b.credit_marker_ca05("c1");
         refund(b, "r1", "c1", 300, std::string("d1"));
       },
       AccountingError::AccountingReferenceInvalid},
      {"CA-06 of a standalone credit without origin", "cash",
       [](PaymentBook& b) {
         b.cash_paid_invoice("d1", 1000, 500);
         realized_credit(b, "c1", 1000);
         refund(b, "r1", "c1", 300);
       },
       AccountingError::CrossTenantReference},
      {"CA-06 without the CA-05 marker", "cash",
       [](PaymentBook& b) {
         b.cash_paid_invoice("d1", 1000, 500);
         b.credit("c1", 1000);
         refund(b, "r1", "c1", 300, std::string("d1"));
       },
       AccountingError::AccountingReferenceInvalid},
      {"CA-06 origin without a realizing entry", "cash",
       [](PaymentBook& b) {
         b.add_invoice({.document_id = "d1", .total_minor = 1000, .status = "draft"});
         realized_credit(b, "c1", 1000);
         refund(b, "r1", "c1", 300, std::string("d1"));
       },
       AccountingError::AccountingReferenceInvalid},
      {"CA-06 origin line below the refund", "cash",
       [](PaymentBook& b) {
         b.cash_paid_invoice("d1", 200, 200);
         realized_credit(b, "c1", 1000);
         refund(b, "r1", "c1", 250, std::string("d1"));
         // The realized expense is not what stops it: raise it above the refund.
         b.exec("UPDATE local_payment_allocations SET amount_minor = 250 WHERE payment_allocation_id = 'al-d1'");
       },
       AccountingError::AccountingReferenceInvalid},
      {"CA-06 origin with two lines", "cash",
       [](PaymentBook& b) {
         b.cash_paid_invoice("d1", 1000, 500);
         b.exec("UPDATE local_creditor_document_lines SET amount_minor = 600 WHERE document_id = 'd1';"
                "INSERT INTO local_creditor_document_lines (creditor_document_line_id, document_id, tenant_id, "
                "line_index, account_id, amount_minor, created_at, updated_at) VALUES ('line-d1b', 'd1', 't1', 1, "
                "'a6000', 400, '1', '1')");
         realized_credit(b, "c1", 1000);
         refund(b, "r1", "c1", 300, std::string("d1"));
       },
       AccountingError::AccountingReferenceInvalid},
      {"unknown refund", "accrual", [](PaymentBook&) {}, AccountingError::CrossTenantReference},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaymentBook book(c.method);
    c.setup(book);
    const std::int64_t entries = book.count("SELECT COUNT(*) FROM local_accounting_journal_entries");
    auto r = post(book);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().accounting, c.kind);
    EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_entries"), entries);
  }
}

TEST(SupplierRefundPosting, RefundsInARowOfOneCreditEachPostWithinWhatRemains) {
  // The credit and its document are linked by the first refund entry; each
  // later one names its own payment and refund allocation, until the credit
  // is used up.
  PaymentBook book;
  realized_credit(book, "c1", 1000);
  refund(book, "r1", "c1", 300);
  auto first = post(book);
  ASSERT_TRUE(first) << first.error().text;
  refund(book, "r2", "c1", 200);
  auto second = post(book, "r2");
  ASSERT_TRUE(second) << second.error().text;
  EXPECT_EQ(entry_text(book, *second),
            "AC-06|AC-06 Lieferantenrückerstattung|2025-05-10|a1020:200:0|a2000:0:200|creditor_payment:r2|"
            "credit_refund_allocation:ra-r2");
  refund(book, "r3", "c1", 500);
  EXPECT_TRUE(post(book, "r3"));
  refund(book, "r4", "c1", 1);
  const std::int64_t entries = book.count("SELECT COUNT(*) FROM local_accounting_journal_entries");
  EXPECT_EQ(post(book, "r4").error(), AccountingError::AllocationExceedsAvailableAmount);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_entries"), entries);
  EXPECT_EQ(book.text("SELECT group_concat(payment_id || ':' || posting_status, ',') FROM (SELECT * FROM "
                      "local_payments ORDER BY payment_id)"),
            "r1:posted,r2:posted,r3:posted,r4:draft");
}

TEST(SupplierRefundPosting, CashRefundsInARowAgainstOneOriginEachPostWithinItsRealizedExpense) {
  PaymentBook book("cash");
  book.cash_paid_invoice("d1", 1000, 500);
  realized_credit(book, "c1", 1000);
  refund(book, "r1", "c1", 200, std::string("d1"));
  ASSERT_TRUE(post(book));
  refund(book, "r2", "c1", 300, std::string("d1"));
  auto second = post(book, "r2");
  ASSERT_TRUE(second) << second.error().text;
  EXPECT_EQ(entry_text(book, *second),
            "CA-06|CA-06 Lieferantenrückerstattung|2025-05-10|a1020:300:0|a6000:0:300|creditor_payment:r2|"
            "credit_refund_allocation:ra-r2");
  // The origin's realized 500 is used up.
  refund(book, "r3", "c1", 1, std::string("d1"));
  EXPECT_EQ(post(book, "r3").error(), AccountingError::AccountingReferenceInvalid);
}

TEST(SupplierRefundPosting, RealizedCashExpenseOfAYearInOneStatementMatchesEachDocument) {
  PaymentBook book("cash");
  book.cash_paid_invoice("d1", 1000, 300, "CA-03");
  book.cash_paid_invoice("d2", 1000, 500, "CA-04");
  book.add_invoice({.document_id = "d3", .total_minor = 1000, .status = "draft"});
  // d4: a direct expense booked by CA-01 for its total; d5 by a reversed entry.
  for (const char* d : {"d4", "d5"}) {
    book.add_invoice({.document_id = d, .total_minor = 800, .status = "posted", .document_type = "direct_expense"});
    book.exec(std::string("INSERT INTO local_accounting_journal_entries (id, tenant_id, fiscal_year_id, booked_on, "
                          "description, reference, status, created_at, posted_at) VALUES ('e-") + d +
              "', 't1', 'fy2025', '2025-04-01', 'CA-01', 'CA-01', '" + (d == std::string("d4") ? "posted" : "reversed") +
              "', '1', '1');"
              "INSERT INTO local_journal_source_references (journal_source_reference_id, tenant_id, entry_id, "
              "source_kind, source_reference, created_at) VALUES ('sr-" + d + "', 't1', 'e-" + d +
              "', 'creditor_document', '" + d + "', '1')");
  }
  auto all = posting::realized_cash_expenses_of_year(book.db(), "t1", "fy2025");
  ASSERT_TRUE(all);
  for (const char* d : {"d1", "d2", "d3", "d4", "d5"}) {
    SCOPED_TRACE(d);
    const auto one = posting::sum_realized_cash_expense(book.db(), "t1", "fy2025", d);
    ASSERT_TRUE(one);
    EXPECT_EQ(all->contains(d) ? all->at(d) : 0, *one);
  }
  EXPECT_EQ(all->at("d4"), 800);
  EXPECT_EQ(all->at("d1"), 300);
  EXPECT_EQ(*posting::sum_realized_cash_expense(book.db(), "t1", "fy2026", "d4"), 0);
}

}  // namespace
}  // namespace vt
