// Reversing method records: once per record, never a reversal, blocked only
// by a live refund on a paid expense or on a credit, filed in the record's
// own open year on today's date held within it, with negated effects, and
// what the reversal of a credit or a refund voids.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "income_expense_book.h"
#include "phase6_income_expense/income_expense_reversal.h"

namespace vt {
namespace {

using testing::IncomeExpenseBook;
using K = AccountingError;
using Alloc = IncomeExpenseAllocation;

MethodOutcome<IncomeExpenseMethodRecord> reverse(IncomeExpenseBook& book, const std::string& id,
                                                 const std::string& reason = "Fehler") {
  return reverse_native_income_expense_record(book.db(), book.access(), book.method(),
                                              IncomeExpenseReversalRequest{id, reason});
}

void expect_kind(const MethodOutcome<IncomeExpenseMethodRecord>& r, K kind, const char* what) {
  ASSERT_FALSE(r.has_value()) << what;
  EXPECT_EQ(accounting_error_name(r.error()), accounting_error_name(kind)) << what;
}

// A refund of `amount` through a posted credit on the direct expense `doc`,
// recorded as IE-06 against `origin`.
std::string refund(IncomeExpenseBook& book, const std::string& id, const std::string& doc, const std::string& origin,
                   std::int64_t amount) {
  book.credit(id + "-c", amount, "posted", doc);
  book.payment({.payment_id = id, .amount_minor = amount, .direction = "supplier_refund"});
  book.refund_allocation(id + "-ra", id + "-c", id, amount);
  return book.recorded(Ie06ExpenseRefund{origin, id});
}

TEST(IncomeExpenseReversal, NegatesTheRecordOnceAndLeavesTheNativeRows) {
  IncomeExpenseBook book;
  book.direct_expense("dx", 12000);
  const std::string origin = book.recorded(Ie01DirectPaidExpense{"dx", "dx-p"});
  const std::string reclass = book.recorded(Ie09ExpenseReclassification{origin, "a6500", "Konto"});

  auto r = reverse(book, reclass, "  Doch richtig ");
  ASSERT_TRUE(r.has_value()) << accounting_error_name(r.error());
  EXPECT_EQ(r->record_kind, "reversal");
  EXPECT_EQ(r->reference_case_id, "IE-09");
  EXPECT_EQ(r->amount_minor, 12000);
  EXPECT_EQ(r->occurred_on, "2025-06-15");
  EXPECT_EQ(r->reversal_of_record_id, reclass);
  EXPECT_EQ(r->origin_record_id, reclass);  // not the reclassification's own origin
  EXPECT_EQ(r->correction_reason, "Doch richtig");
  EXPECT_EQ(r->payment_id, "dx-p");
  EXPECT_EQ(r->allocations, (std::vector<Alloc>{{"a6000", std::nullopt, 12000}, {"a6500", std::nullopt, -12000}}));
  EXPECT_EQ(book.text("SELECT idempotency_key FROM local_income_expense_method_records WHERE record_id = '" +
                      r->record_id + "'"),
            "reversal:" + reclass);

  auto direct = reverse(book, origin);
  ASSERT_TRUE(direct.has_value()) << accounting_error_name(direct.error());
  EXPECT_EQ(direct->expense_effect_minor, -12000);
  EXPECT_EQ(direct->bank_effect_minor, 12000);
  EXPECT_FALSE(direct->payment_source);  // the original's "bank" is not carried over
  // The stand-alone reversal leaves the document and its payment posted.
  EXPECT_EQ(book.text("SELECT document_status FROM local_creditor_documents WHERE document_id = 'dx'"), "posted");
  EXPECT_EQ(book.text("SELECT posting_status FROM local_payments WHERE payment_id = 'dx-p'"), "posted");
  EXPECT_EQ(book.text("SELECT details FROM local_creditor_document_audit_events WHERE event_type = "
                      "'income_expense.method_record_created' ORDER BY rowid DESC LIMIT 1"),
            "IE-01:Fehler");

  const auto records = book.count("SELECT COUNT(*) FROM local_income_expense_method_records");
  expect_kind(reverse(book, origin), K::DocumentNotReversible, "reversed twice");
  expect_kind(reverse(book, direct->record_id), K::DocumentNotReversible, "a reversal");
  expect_kind(reverse(book, "none", " \t"), K::DocumentNotReversible, "a blank reason, before anything is read");
  expect_kind(reverse(book, "none"), K::CrossTenantReference, "an unknown record");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_income_expense_method_records"), records);
  EXPECT_FALSE(book.db().in_transaction());
}

TEST(IncomeExpenseReversal, AllocationsAndEffectsNegatedAnEarlierYearsRecordFiledInItsYear) {
  IncomeExpenseBook book;
  book.add_year("t1", "fy2024", "2024-01-01", "2024-12-31", "closed", false);
  testing::rows::insert_accounting_profile(book.db(), "t1", "fy2024", "income_expense");
  book.exec(
      "INSERT INTO local_income_expense_method_records (record_id, tenant_id, fiscal_year_id, "
      "reference_case_id, reference_version, record_kind, amount_minor, expense_effect_minor, bank_effect_minor, "
      "cash_effect_minor, administrative_open_item_effect_minor, owner_clearing_effect_minor, payment_source, "
      "occurred_on, source_record_id, payment_id, origin_record_id, category_account_id, idempotency_key, "
      "allocations_json, created_by, created_at) VALUES ('r-2024', 't1', 'fy2024', 'IE-04', "
      "'phase6-approved-v1.0', 'batch_expense_flow', 1000, 1000, -1000, 0, -1000, 0, 'bank', '2024-05-01', 'p', "
      "'p', 'r-earlier', NULL, 'batch:p:x', "
      "'[{\"categoryId\":\"c1\",\"amountMinor\":300},{\"categoryId\":\"c2\",\"documentId\":\"d\",\"amountMinor\":"
      "700}]', 'user-1', '1')");
  // A closed year takes no reversal; still open after its end, it takes it
  // on its last day, though another year is the active one.
  expect_kind(reverse(book, "r-2024"), K::AccountingPeriodClosed, "the record's year closed");
  book.JournalBook::set_year_status("t1", "fy2024", "open");
  auto r = reverse(book, "r-2024");
  ASSERT_TRUE(r.has_value()) << accounting_error_name(r.error());
  EXPECT_EQ(r->allocations, (std::vector<Alloc>{{"c1", std::nullopt, -300}, {"c2", "d", -700}}));
  EXPECT_EQ(r->amount_minor, 1000);
  EXPECT_EQ(r->expense_effect_minor, -1000);
  EXPECT_EQ(r->bank_effect_minor, 1000);
  EXPECT_EQ(r->administrative_open_item_effect_minor, 1000);
  EXPECT_EQ(r->owner_clearing_effect_minor, 0);
  EXPECT_FALSE(r->payment_source);
  EXPECT_EQ(r->origin_record_id, "r-2024");
  EXPECT_EQ(book.text("SELECT fiscal_year_id || '|' || occurred_on FROM local_income_expense_method_records WHERE "
                      "record_id = '" +
                      r->record_id + "'"),
            "fy2024|2024-12-31");
}

TEST(IncomeExpenseReversal, ALiveRefundBlocksThePaidExpenseAndTheCredit) {
  IncomeExpenseBook book;
  book.direct_expense("dx", 10000);
  const std::string expense = book.recorded(Ie01DirectPaidExpense{"dx", "dx-p"});
  const std::string refunded = refund(book, "rf", "dx", expense, 3000);
  expect_kind(reverse(book, expense), K::DocumentNotReversible, "a live refund on the expense");

  // The refund's reversal voids its refund allocation and frees the expense.
  auto undone = reverse(book, refunded, "Rückerstattung falsch");
  ASSERT_TRUE(undone.has_value()) << accounting_error_name(undone.error());
  EXPECT_EQ(book.text("SELECT voided_at || '|' || voided_by || '|' || void_reason FROM "
                      "local_credit_refund_allocations WHERE credit_refund_allocation_id = 'rf-ra'"),
            "2025-06-15T10:00:00.000Z|user-1|Rückerstattung falsch");
  EXPECT_EQ(book.text("SELECT COALESCE(document_id, 'none') || '|' || details FROM "
                      "local_creditor_document_audit_events WHERE event_type = "
                      "'creditor.income_expense_credit_refund_reversed'"),
            "none|Rückerstattung falsch");
  EXPECT_TRUE(reverse(book, expense).has_value());

  // An IE-05 credit from which a refund with a live IE-06 record drew.
  book.invoice_draft("d", 100000);
  const std::string administrative = book.recorded(Ie02AdministrativeInvoice{"d"});
  book.credit("c", 5000, "draft", std::string("d"));
  book.credit_allocation("ca", "c", "oi-d", 2000);
  const std::string credit = book.recorded(Ie05AdministrativeCredit{administrative, "c"});
  book.payment({.payment_id = "rc", .amount_minor = 1000, .status = "posted", .direction = "supplier_refund"});
  book.refund_allocation("rc-ra", "c", "rc", 1000);
  book.income_expense_record("r-rc", "IE-06", "expense_refund", std::string("rc"), "rc");
  expect_kind(reverse(book, credit), K::DocumentNotReversible, "a live refund drew on the credit");
  book.income_expense_record("r-rc-back", "IE-06", "reversal", std::string("rc"), "rc", std::string("r-rc"));
  auto freed = reverse(book, credit, "Gutschrift storniert");
  ASSERT_TRUE(freed.has_value()) << accounting_error_name(freed.error());
  // The credit's live allocations are voided, with one event on its document.
  EXPECT_EQ(book.text("SELECT void_reason FROM local_credit_allocations WHERE credit_allocation_id = 'ca'"),
            "Gutschrift storniert");
  EXPECT_EQ(book.text("SELECT document_id || '|' || details FROM local_creditor_document_audit_events WHERE "
                      "event_type = 'creditor.income_expense_credit_allocation_reversed'"),
            "c-doc|Gutschrift storniert");
}

TEST(IncomeExpenseReversal, ARefundWhoseAllocationIsVoidedCannotBeReversed) {
  IncomeExpenseBook book;
  book.direct_expense("dx", 10000);
  const std::string expense = book.recorded(Ie01DirectPaidExpense{"dx", "dx-p"});
  const std::string refunded = refund(book, "rf", "dx", expense, 3000);
  book.exec("UPDATE local_credit_refund_allocations SET voided_at = '1' WHERE credit_refund_allocation_id = 'rf-ra'");
  const auto records = book.count("SELECT COUNT(*) FROM local_income_expense_method_records");
  expect_kind(reverse(book, refunded), K::AccountingReferenceInvalid, "no live refund allocation");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_income_expense_method_records"), records);
}

TEST(IncomeExpenseReversal, TheStandAloneReversalChecksRightMethodAndToday) {
  IncomeExpenseBook book;
  book.direct_expense("dx", 10000);
  const std::string expense = book.recorded(Ie01DirectPaidExpense{"dx", "dx-p"});
  auto no_book = reverse_native_income_expense_record(book.db(), {"t1", "user-1", {"read"}}, book.method(),
                                                      IncomeExpenseReversalRequest{expense, "x"});
  expect_kind(no_book, K::PermissionBookRequired, "no book right");
  AccountingMethodContext cash = book.method();
  cash.method = AccountingMethod::Cash;
  expect_kind(reverse_native_income_expense_record(book.db(), book.access(), cash, {expense, "x"}),
              K::UnsupportedAccountingOperation, "another method");
  AccountingMethodContext other = book.method();
  other.tenant_id = "t2";
  expect_kind(reverse_native_income_expense_record(book.db(), book.access(), other, {expense, "x"}),
              K::CrossTenantReference, "another tenant's context");
  book.set_year_status("closing");
  expect_kind(reverse(book, expense), K::UnsupportedAccountingOperation, "a year in closing fails the gate");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_income_expense_method_records"), 1);
  // Today after the year's end, the year still open: its last day.
  book.set_year_status("open");
  book.exec("UPDATE local_tenant_fiscal_years SET ends_on = '2025-06-14'");
  auto late = reverse(book, expense);
  ASSERT_TRUE(late.has_value()) << accounting_error_name(late.error());
  EXPECT_EQ(late->occurred_on, "2025-06-14");
}

}  // namespace
}  // namespace vt
