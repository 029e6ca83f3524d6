// The settlement state that archiving asks: a supplier credit open while it
// has a remaining amount, a private expense while realized reimbursements
// do not cover it, every other document closed without any amount read.
#include <gtest/gtest.h>

#include <limits>

#include "expenses/expense_worklists.h"
#include "expenses/settlement_state.h"
#include "fixtures/payment_book.h"

namespace vt {
namespace {

using testing::PaymentBook;

bool settled_open(PaymentBook& book, const std::string& tenant, const std::string& document) {
  auto state = load_document_settlement_state(book.db(), tenant, document);
  EXPECT_TRUE(state) << state.error().text;
  return state && *state;
}

TEST(SettlementState, ASupplierCreditIsOpenUntilItsRealizedUseReachesItsTotal) {
  PaymentBook book;
  book.invoice("d1", 100000);
  book.credit("c1", 10000);
  book.credit_booked_ac05("c1");
  book.credit_allocation("ca1", "c1", "oi-d1", 6000);
  EXPECT_TRUE(settled_open(book, "t1", "c1-doc"));
  book.credit_allocation("ca2", "c1", "oi-d1", 4000);
  EXPECT_FALSE(settled_open(book, "t1", "c1-doc"));
  // Another tenant's credit, an invoice and an unknown id are closed.
  book.credit("c2", 10000);
  EXPECT_FALSE(settled_open(book, "t2", "c2-doc"));
  EXPECT_FALSE(settled_open(book, "t1", "d1"));
  EXPECT_FALSE(settled_open(book, "t1", "none"));
}

TEST(SettlementState, APrivateExpenseIsOpenUntilItsReimbursementIsBooked) {
  PaymentBook book;
  book.add_invoice({.document_id = "x1", .total_minor = 10000, .document_type = "private_expense"});
  book.add_invoice({.document_id = "x2", .total_minor = 10000, .document_type = "direct_expense"});
  book.exec("INSERT INTO local_reimbursement_payments (reimbursement_payment_id, tenant_id, fiscal_year_id, "
            "payment_date, currency, amount_minor, payment_account_id, source, posting_status, created_by, "
            "created_at, updated_by, updated_at) VALUES ('rp1', 't1', 'fy2025', '2025-05-10', 'CHF', 10000, "
            "'a1020', 'manual', 'draft', 'user-1', '1', 'user-1', '1');"
            "INSERT INTO local_reimbursement_allocations (reimbursement_allocation_id, tenant_id, "
            "reimbursement_payment_id, private_expense_document_id, clearing_account_id, amount_minor, created_by, "
            "created_at) VALUES ('ra1', 't1', 'rp1', 'x1', 'a2000', 10000, 'user-1', '1')");
  EXPECT_EQ(*compute_private_expense_outstanding(book.db(), "x1"), 10000);
  EXPECT_TRUE(settled_open(book, "t1", "x1"));
  // Posted but not yet booked by an entry: still open.
  book.exec("UPDATE local_reimbursement_payments SET posting_status = 'posted'");
  EXPECT_TRUE(settled_open(book, "t1", "x1"));
  book.exec("INSERT INTO local_accounting_journal_entries (id, tenant_id, fiscal_year_id, booked_on, description, "
            "reference, status, created_at, posted_at) VALUES ('e-rp1', 't1', 'fy2025', '2025-05-10', "
            "'AC-08 Rückzahlung', 'AC-08', 'posted', '1', '1');"
            "INSERT INTO local_journal_source_references (journal_source_reference_id, tenant_id, entry_id, "
            "source_kind, source_reference, created_at) VALUES ('sr-rp1', 't1', 'e-rp1', 'reimbursement_payment', "
            "'rp1', '1')");
  EXPECT_EQ(*compute_private_expense_outstanding(book.db(), "x1"), 0);
  EXPECT_FALSE(settled_open(book, "t1", "x1"));
  EXPECT_FALSE(settled_open(book, "t2", "x1"));
  EXPECT_FALSE(settled_open(book, "t1", "x2"));
  EXPECT_EQ(compute_private_expense_outstanding(book.db(), "x2").error(), AccountingError::InvalidDoubleEntry);
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

// A store written before amounts were bounded where they enter can hold
// booked reimbursements whose sum leaves int64: the worklist of private
// expenses refuses naming the cause; the settlement state keeps its kind.
TEST(PrivateExpenseWorklist, AnOldStoresReimbursementsTooLargeToSumRefuseTheListNamingTheCause) {
  constexpr std::int64_t kHalf = std::int64_t{1} << 62;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    const char* name;
    std::int64_t total, first, second;
  };
  const Case cases[] = {
      {"the engine's sum of the reimbursements", 10000, kHalf, kHalf + 1},
      {"the sum of the largest reimbursements", 10000, kMax, kMax},
  };
  const AccessContext reader{"t1", "user-1", {"read"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::PaymentBook book;
    book.add_invoice({.document_id = "x1", .total_minor = c.total, .document_type = "private_expense",
                      .clearing_account_id = std::string("a2000"), .open_item = false});
    book.reimbursement_payment("rp1", 10000, "posted");
    book.reimbursement_allocation("ra1", "rp1", "x1", c.first, "a2000");
    if (c.second != 0) book.reimbursement_allocation("ra2", "rp1", "x1", c.second, "a2000");
    book.exec("INSERT INTO local_accounting_journal_entries (id, tenant_id, fiscal_year_id, booked_on, description, "
              "reference, status, created_at, posted_at) VALUES ('e-rp1', 't1', 'fy2025', '2025-05-10', "
              "'AC-08 Rückzahlung', 'AC-08', 'posted', '1', '1');"
              "INSERT INTO local_journal_source_references (journal_source_reference_id, tenant_id, entry_id, "
              "source_kind, source_reference, created_at) VALUES ('sr-rp1', 't1', 'e-rp1', 'reimbursement_payment', "
              "'rp1', '1')");
    auto rows = guarded_list_private_expenses(book.db(), reader, "fy2025");
    ASSERT_FALSE(rows);
    EXPECT_EQ(rows.error().text, "Ein gespeicherter Betrag ist zu gross, um summiert zu werden.");
    EXPECT_EQ(compute_private_expense_outstanding(book.db(), "x1").error(), AccountingError::InvalidDoubleEntry);
    // Without the amounts the same list answers as before.
    book.exec("DELETE FROM local_reimbursement_allocations");
    auto listed = guarded_list_private_expenses(book.db(), reader, "fy2025");
    ASSERT_TRUE(listed) << listed.error().text;
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ((*listed)[0].outstanding_minor, c.total);
  }
}

}  // namespace
}  // namespace vt
