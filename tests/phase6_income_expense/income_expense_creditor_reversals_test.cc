// The creditor reversals under the method: a document, a supplier payment
// (single and batch), a refund and a reimbursement, each with its method
// record, its native rows and one audit event, or nothing at all.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/reversal_days.h"
#include "income_expense_book.h"
#include "phase6_income_expense/income_expense_creditor_reversals.h"

namespace vt {
namespace {

using testing::IncomeExpenseBook;
using K = AccountingError;

void expect_kind(const MethodOutcome<void>& r, K kind, const std::string& what) {
  ASSERT_FALSE(r.has_value()) << what;
  EXPECT_EQ(accounting_error_name(r.error()), accounting_error_name(kind)) << what;
}

MethodOutcome<void> reverse_document(IncomeExpenseBook& book, const std::string& doc, const std::string& type,
                                     const AccessContext& access = IncomeExpenseBook::access()) {
  auto target = income_expense_document_reversal_target(type);
  EXPECT_TRUE(target.has_value()) << type;
  return reverse_income_expense_creditor_document(book.db(), access, book.method(), doc, "  Falsch erfasst ",
                                                  *target);
}

std::string status(IncomeExpenseBook& book, const std::string& doc) {
  return book.text("SELECT document_status FROM local_creditor_documents WHERE document_id = '" + doc + "'");
}

std::string payment_state(IncomeExpenseBook& book, const std::string& payment) {
  return book.text("SELECT posting_status || '/' || allocation_status FROM local_payments WHERE payment_id = '" +
                   payment + "'");
}

// The reversal record is filed in the reversed record's own year, dated
// today held between the record's date and that year's end; a year no longer
// open fails the method gate of the opening (the routings refuse it before,
// as a year no longer open) and nothing is written.
TEST(IncomeExpenseCreditorReversals, FiledInTheRecordsOwnYearDatedWithinIt) {
  for (const auto& c : testing::kReversalDayCases) {
    SCOPED_TRACE(c.name);
    IncomeExpenseBook book;
    book.direct_expense("dx", 12000);
    const std::string expense = book.recorded(Ie01DirectPaidExpense{"dx", "dx-p"});
    const std::string original_date =
        book.text("SELECT occurred_on FROM local_income_expense_method_records WHERE record_id = '" + expense + "'");
    testing::arrange_reversal_years(book, c);
    testing::ClockAt clock(c.today);
    auto r = reverse_document(book, "dx", "direct_expense");
    if (!c.expected) {
      expect_kind(r, K::UnsupportedAccountingOperation, c.name);
      EXPECT_EQ(status(book, "dx"), "posted");
      EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_income_expense_method_records"), 1);
      continue;
    }
    ASSERT_TRUE(r.has_value()) << accounting_error_name(r.error());
    EXPECT_EQ(book.text("SELECT fiscal_year_id || ' ' || occurred_on FROM local_income_expense_method_records WHERE "
                        "reversal_of_record_id = '" + expense + "'"),
              "fy2025 " + testing::expected_reversal_date(c, original_date));
    EXPECT_EQ(status(book, "dx"), "reversed");
  }
}

TEST(IncomeExpenseCreditorReversals, DirectExpenseEndsReversedWithItsPaymentOnce) {
  IncomeExpenseBook book;
  book.direct_expense("dx", 12000);
  const std::string record = book.recorded(Ie01DirectPaidExpense{"dx", "dx-p"});
  ASSERT_TRUE(reverse_document(book, "dx", "direct_expense"));
  EXPECT_EQ(status(book, "dx"), "reversed");
  EXPECT_EQ(book.text("SELECT posting_status FROM local_payments WHERE payment_id = 'dx-p'"), "reversed");
  const std::string reversal = book.text(
      "SELECT record_id FROM local_income_expense_method_records WHERE reversal_of_record_id = '" + record + "'");
  EXPECT_EQ(book.text("SELECT payment_id FROM local_income_expense_method_records WHERE record_id = '" + reversal + "'"),
            "dx-p");
  EXPECT_EQ(book.text("SELECT document_id || '|' || details FROM local_creditor_document_audit_events WHERE "
                      "event_type = 'creditor.income_expense_document_reversed'"),
            "dx|" + reversal + ":Falsch erfasst");
  EXPECT_EQ(book.text("SELECT reversal_reason || '|' || reversal_requested_by FROM local_creditor_documents "
                      "WHERE document_id = 'dx'"),
            "Falsch erfasst|user-1");
  const int records = book.count("SELECT COUNT(*) FROM local_income_expense_method_records");
  expect_kind(reverse_document(book, "dx", "direct_expense"), K::DocumentNotReversible, "again");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_income_expense_method_records"), records);
}

TEST(IncomeExpenseCreditorReversals, InvoiceFromDraftOnlyAndNotWhileAPostedPaymentLives) {
  IncomeExpenseBook book;
  book.invoice_draft("d1", 100000);
  book.recorded(Ie02AdministrativeInvoice{"d1"});
  book.paid_by("p1", "d1", 60000);
  const std::string invoice = book.text(
      "SELECT record_id FROM local_income_expense_method_records WHERE reference_case_id = 'IE-02'");
  book.recorded(Ie03PartialPayment{invoice, "p1"});
  auto target = *income_expense_document_reversal_target("supplier_invoice");
  EXPECT_FALSE(check_income_expense_creditor_document_reversible(book.db(), book.access(), book.method(), "d1", target));
  expect_kind(reverse_document(book, "d1", "supplier_invoice"), K::DocumentNotReversible, "paid");

  ASSERT_TRUE(reverse_income_expense_supplier_payment(book.db(), book.access(), book.method(), "p1", "Irrtum"));
  EXPECT_EQ(payment_state(book, "p1"), "reversed/unallocated");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_payment_allocations WHERE payment_id = 'p1' AND voided_at IS NULL "
                       "AND void_reason IS NULL"),
            0);
  const int audits = book.count("SELECT COUNT(*) FROM local_creditor_document_audit_events");
  EXPECT_TRUE(check_income_expense_creditor_document_reversible(book.db(), book.access(), book.method(), "d1", target));
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_creditor_document_audit_events"), audits);  // the check wrote nothing
  ASSERT_TRUE(reverse_document(book, "d1", "supplier_invoice"));
  EXPECT_EQ(status(book, "d1"), "reversed");
  expect_kind(reverse_document(book, "d1", "supplier_invoice"), K::DocumentNotReversible, "again");
}

TEST(IncomeExpenseCreditorReversals, PaymentRightsAndTheBatchsInvoicesBackToDraft) {
  IncomeExpenseBook book;
  book.invoice_draft("d1", 20000);
  book.invoice_draft("d2", 30000);
  book.recorded(Ie02AdministrativeInvoice{"d1"});
  book.recorded(Ie02AdministrativeInvoice{"d2"});
  book.payment({.payment_id = "pb", .amount_minor = 50000});
  book.allocate("al-1", "pb", "oi-d1", 20000);
  book.allocate("al-2", "pb", "oi-d2", 30000);
  book.recorded(Ie04BatchPayment{"pb", {{"d1", 20000}, {"d2", 30000}}});
  ASSERT_EQ(status(book, "d1"), "posted");
  // A batch is spread over several allocations: review even for its creator.
  expect_kind(reverse_income_expense_supplier_payment(book.db(), book.access(), book.method(), "pb", "Irrtum"),
              K::PermissionReviewRequired, "creator without review");
  expect_kind(reverse_income_expense_supplier_payment(book.db(), book.access(), book.method(), "pb", "  "),
              K::DocumentNotReversible, "blank reason");
  EXPECT_EQ(payment_state(book, "pb").substr(0, 6), "posted");
  const AccessContext reviewer{"t1", "user-1", {"read", "book", "review"}};
  ASSERT_TRUE(reverse_income_expense_supplier_payment(book.db(), reviewer, book.method(), "pb", "Irrtum"));
  EXPECT_EQ(payment_state(book, "pb"), "reversed/unallocated");
  EXPECT_EQ(status(book, "d1"), "draft");
  EXPECT_EQ(status(book, "d2"), "draft");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_creditor_document_audit_events WHERE event_type = "
                       "'creditor.income_expense_batch_invoice_reopened'"),
            2);
  EXPECT_EQ(book.text("SELECT substr(details, 1, 3) FROM local_creditor_document_audit_events WHERE event_type = "
                      "'creditor.income_expense_supplier_payment_reversed' AND document_id IS NULL"),
            "pb:");
  // Each invoice is payable alone again.
  book.paid_by("p1", "d1", 20000);
  const std::string invoice = book.text(
      "SELECT record_id FROM local_income_expense_method_records WHERE reference_case_id = 'IE-02' AND "
      "source_record_id = 'd1'");
  book.recorded(Ie03PartialPayment{invoice, "p1"});
  // Someone else may not take back a single payment without review.
  expect_kind(reverse_income_expense_supplier_payment(book.db(), AccessContext{"t1", "user-2", {"read", "book"}},
                                                      book.method(), "p1", "Irrtum"),
              K::PermissionReviewRequired, "another user");
}

TEST(IncomeExpenseCreditorReversals, RefundAndReimbursement) {
  IncomeExpenseBook book;
  book.direct_expense("dx", 12000);
  const std::string origin = book.recorded(Ie01DirectPaidExpense{"dx", "dx-p"});
  book.credit("c1", 5000, "posted", std::string("dx"));
  book.payment({.payment_id = "rf", .amount_minor = 5000, .direction = "supplier_refund"});
  book.refund_allocation("ra", "c1", "rf", 5000);
  book.recorded(Ie06ExpenseRefund{origin, "rf"});
  // The expense stays while the refund lives.
  expect_kind(reverse_document(book, "dx", "direct_expense"), K::DocumentNotReversible, "refund lives");
  ASSERT_TRUE(reverse_income_expense_supplier_refund(book.db(), book.access(), book.method(), "rf", "Irrtum"));
  EXPECT_EQ(payment_state(book, "rf"), "reversed/unallocated");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_credit_refund_allocations WHERE voided_at IS NULL"), 0);
  ASSERT_TRUE(reverse_document(book, "dx", "direct_expense"));
  expect_kind(reverse_income_expense_supplier_refund(book.db(), book.access(), book.method(), "none", "Irrtum"),
              K::CrossTenantReference, "unknown refund");

  book.private_expense("pe", 25000);
  book.recorded(Ie07PrivateExpense{"pe"});
  book.reimbursement_payment("rp", 25000);
  book.reimbursement_allocation("rpa", "rp", "pe", 25000);
  const std::string expense = book.text(
      "SELECT record_id FROM local_income_expense_method_records WHERE reference_case_id = 'IE-07'");
  book.recorded(Ie08PrivateExpenseSettlement{expense, "rp"});
  expect_kind(reverse_document(book, "pe", "private_expense"), K::DocumentNotReversible, "reimbursed");
  expect_kind(reverse_income_expense_reimbursement_payment(book.db(), AccessContext{"t1", "user-2", {"read", "book"}},
                                                           book.method(), "rp", "Irrtum"),
              K::PermissionReviewRequired, "another user");
  ASSERT_TRUE(reverse_income_expense_reimbursement_payment(book.db(), book.access(), book.method(), "rp", "Irrtum"));
  EXPECT_EQ(book.text("SELECT posting_status FROM local_reimbursement_payments WHERE reimbursement_payment_id = 'rp'"),
            "reversed");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_reimbursement_allocations WHERE voided_at IS NULL"), 0);
  ASSERT_TRUE(reverse_document(book, "pe", "private_expense"));
  EXPECT_EQ(status(book, "pe"), "reversed");
}

TEST(IncomeExpenseCreditorReversals, OpeningRefusalsWriteNothing) {
  IncomeExpenseBook book;
  book.direct_expense("dx", 12000);
  book.recorded(Ie01DirectPaidExpense{"dx", "dx-p"});
  auto target = *income_expense_document_reversal_target("direct_expense");
  auto other = book.method();
  other.method = AccountingMethod::Accrual;
  expect_kind(reverse_income_expense_creditor_document(book.db(), book.access(), other, "dx", "x", target),
              K::UnsupportedAccountingOperation, "other method");
  auto foreign = book.method();
  foreign.tenant_id = "t2";
  expect_kind(reverse_income_expense_creditor_document(book.db(), book.access(), foreign, "dx", "x", target),
              K::DocumentNotReversible, "other tenant");
  expect_kind(reverse_income_expense_creditor_document(book.db(), book.access(), book.method(), "none", "x", target),
              K::CrossTenantReference, "unknown document");
  expect_kind(reverse_document(book, "dx", "supplier_invoice"), K::DocumentNotReversible, "wrong type");
  expect_kind(reverse_income_expense_creditor_document(book.db(), AccessContext{"t1", "user-1", {"read"}},
                                                       book.method(), "dx", "x", target),
              K::PermissionBookRequired, "read only");
  EXPECT_FALSE(income_expense_document_reversal_target("reimbursement").has_value());
  EXPECT_EQ(status(book, "dx"), "posted");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_income_expense_method_records"), 1);
}

}  // namespace
}  // namespace vt
