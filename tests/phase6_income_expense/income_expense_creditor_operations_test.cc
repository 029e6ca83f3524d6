// The adapters that turn a stored draft payment or batch reimbursement into
// its case, and the finders of the earlier record a refund, a credit or a
// single reimbursement names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "income_expense_book.h"
#include "phase6_income_expense/income_expense_creditor_operations.h"
#include "phase6_income_expense/income_expense_lookups.h"
#include "phase6_income_expense/income_expense_reversal.h"

namespace vt {
namespace {

using testing::IncomeExpenseBook;
using K = AccountingError;

template <class T>
void expect_kind(const MethodOutcome<T>& r, K kind, const std::string& what) {
  ASSERT_FALSE(r.has_value()) << what;
  EXPECT_EQ(accounting_error_name(r.error()), accounting_error_name(kind)) << what;
}

TEST(IncomeExpenseAdapters, SupplierPaymentRecordsPartialPaymentsAgainstTheInvoicesRecord) {
  IncomeExpenseBook book;
  book.invoice_draft("d1", 100000);
  const std::string invoice = book.recorded(Ie02AdministrativeInvoice{"d1"});
  book.paid_by("p1", "d1", 60000);
  auto first = submit_income_expense_supplier_payment(book.db(), book.access(), book.method(), "p1");
  ASSERT_TRUE(first.has_value()) << accounting_error_name(first.error());
  EXPECT_EQ(first->reference_case_id, "IE-03");
  EXPECT_EQ(first->origin_record_id, invoice);
  EXPECT_EQ(first->payment_id, "p1");
  EXPECT_EQ(book.text("SELECT posting_status FROM local_payments WHERE payment_id = 'p1'"), "posted");
  // Again: the stored record, nothing more.
  auto again = submit_income_expense_supplier_payment(book.db(), book.access(), book.method(), "p1");
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->record_id, first->record_id);
  book.paid_by("p2", "d1", 40000);
  auto rest = submit_income_expense_supplier_payment(book.db(), book.access(), book.method(), "p2");
  ASSERT_TRUE(rest.has_value()) << accounting_error_name(rest.error());
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_income_expense_method_records WHERE reference_case_id = 'IE-03'"), 2);
}

TEST(IncomeExpenseAdapters, RefusalsBeforeAndAfterTheQuery) {
  IncomeExpenseBook book;
  book.invoice_draft("d1");
  book.invoice_draft("d2");
  book.paid_by("p1", "d1", 100);  // d1 has no IE-02 record
  expect_kind(submit_income_expense_supplier_payment(book.db(), book.access(), book.method(), "p1"),
              K::CrossTenantReference, "no IE-02 record");
  book.payment({.payment_id = "p0", .amount_minor = 100});
  expect_kind(submit_income_expense_batch_payment(book.db(), book.access(), book.method(), "p0"),
              K::CrossTenantReference, "no live allocation");
  expect_kind(submit_income_expense_batch_reimbursement(book.db(), book.access(), book.method(), "none"),
              K::CrossTenantReference, "no reimbursement allocation");

  // A reversed invoice record is still found; the engine refuses it.
  const std::string invoice = book.recorded(Ie02AdministrativeInvoice{"d2"});
  book.paid_by("p2", "d2", 100);
  ASSERT_TRUE(reverse_native_income_expense_record(book.db(), book.access(), book.method(),
                                                  IncomeExpenseReversalRequest{invoice, "Fehler"}));
  expect_kind(submit_income_expense_supplier_payment(book.db(), book.access(), book.method(), "p2"),
              K::DocumentNotReversible, "reversed invoice record");

  auto other = book.method();
  other.method = AccountingMethod::Cash;
  expect_kind(submit_income_expense_supplier_payment(book.db(), book.access(), other, "p2"),
              K::UnsupportedAccountingOperation, "other method");
  auto foreign = book.method();
  foreign.tenant_id = "t2";
  expect_kind(submit_income_expense_batch_payment(book.db(), book.access(), foreign, "p2"), K::CrossTenantReference,
              "other tenant");
  expect_kind(submit_income_expense_batch_reimbursement(book.db(), AccessContext{"t1", "user-1", {"read"}},
                                                        book.method(), "p2"),
              K::PermissionBookRequired, "read only");
  EXPECT_EQ(book.text("SELECT posting_status FROM local_payments WHERE payment_id = 'p2'"), "draft");
}

TEST(IncomeExpenseAdapters, BatchPaymentListsItsDocumentsInIdOrder) {
  IncomeExpenseBook book;
  book.invoice_draft("d2", 30000);
  book.invoice_draft("d1", 20000);
  book.recorded(Ie02AdministrativeInvoice{"d1"});
  book.recorded(Ie02AdministrativeInvoice{"d2"});
  book.payment({.payment_id = "pb", .amount_minor = 50000});
  book.allocate("al-1", "pb", "oi-d2", 30000);  // allocated first, listed second
  book.allocate("al-2", "pb", "oi-d1", 20000);
  auto batch = submit_income_expense_batch_payment(book.db(), book.access(), book.method(), "pb");
  ASSERT_TRUE(batch.has_value()) << accounting_error_name(batch.error());
  EXPECT_EQ(batch->reference_case_id, "IE-04");
  ASSERT_EQ(batch->allocations.size(), 2u);
  EXPECT_EQ(batch->allocations[0].document_id, "d1");
  EXPECT_EQ(batch->allocations[1].document_id, "d2");
  EXPECT_EQ(book.text("SELECT group_concat(document_status, ',') FROM (SELECT document_status FROM "
                      "local_creditor_documents WHERE document_id IN ('d1','d2') ORDER BY document_id)"),
            "posted,posted");
}

TEST(IncomeExpenseAdapters, BatchReimbursementNamesTheFirstAllocationWithARecord) {
  IncomeExpenseBook book;
  book.private_expense("pe1", 10000);
  book.private_expense("pe2", 5000);
  book.recorded(Ie07PrivateExpense{"pe1"});
  const std::string second = book.recorded(Ie07PrivateExpense{"pe2"});
  book.reimbursement_payment("rp", 15000);
  // Both expenses have a record: the lowest allocation's (pe1's) is named.
  book.reimbursement_allocation("ra-1", "rp", "pe1", 10000);
  book.reimbursement_allocation("ra-2", "rp", "pe2", 5000);
  auto settled = submit_income_expense_batch_reimbursement(book.db(), book.access(), book.method(), "rp");
  ASSERT_TRUE(settled.has_value()) << accounting_error_name(settled.error());
  EXPECT_EQ(settled->reference_case_id, "IE-08");
  EXPECT_NE(settled->origin_record_id, second);
  EXPECT_EQ(book.text("SELECT posting_status FROM local_reimbursement_payments WHERE reimbursement_payment_id = 'rp'"),
            "posted");
}

TEST(IncomeExpenseFinders, TheLatestRecordThatIsNotAReversal) {
  IncomeExpenseBook book;
  auto insert = [&](const std::string& id, const std::string& c, const std::string& on, const std::string& at,
                    const std::string& reversal_of = "") {
    book.exec(
        "INSERT INTO local_income_expense_method_records(record_id,tenant_id,fiscal_year_id,reference_case_id,"
        "reference_version,record_kind,amount_minor,expense_effect_minor,bank_effect_minor,cash_effect_minor,"
        "administrative_open_item_effect_minor,owner_clearing_effect_minor,payment_source,occurred_on,"
        "source_record_id,idempotency_key,reversal_of_record_id,allocations_json,created_by,created_at) VALUES('" +
        id + "','t1','fy2025','" + c + "','phase6-approved-v1.0','expense_flow',1,1,-1,0,0,0,'bank','" + on +
        "','doc','k-" + id + "'," + (reversal_of.empty() ? "NULL" : "'" + reversal_of + "'") + ",'[]','u','" + at +
        "')");
  };
  insert("r-a", "IE-01", "2025-03-01", "2025-03-01T00:00:00.000Z");
  insert("r-b", "IE-03", "2025-04-01", "2025-04-01T00:00:00.000Z");
  insert("r-c", "IE-03", "2025-04-01", "2025-04-02T00:00:00.000Z");  // same day, created later
  insert("r-z", "IE-03", "2025-05-01", "2025-05-01T00:00:00.000Z", "r-c");  // a reversal: skipped
  insert("r-p", "IE-07", "2025-02-01", "2025-02-01T00:00:00.000Z");
  auto found = find_open_income_expense_expense_record(book.db(), "t1", "fy2025", "doc");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->value_or(""), "r-c");
  auto private_expense = find_open_income_expense_private_expense_record(book.db(), "t1", "fy2025", "doc");
  ASSERT_TRUE(private_expense.has_value());
  EXPECT_EQ(private_expense->value_or(""), "r-p");
  auto none = find_open_income_expense_expense_record(book.db(), "t1", "fy2026", "doc");
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
  auto administrative = find_open_income_expense_administrative_record(book.db(), "t1", "fy2025", "doc");
  ASSERT_TRUE(administrative.has_value());
  EXPECT_FALSE(administrative->has_value());
}

}  // namespace
}  // namespace vt
