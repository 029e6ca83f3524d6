// Recording a case: the key, the one transaction, replays, the rows posted
// with the record and its audit event, and what a failure leaves (nothing).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/crash_harness.h"
#include "fixtures/store_fixture.h"
#include "income_expense_book.h"
#include "phase6_income_expense/income_expense_reversal.h"
#include "shared/crash_point.h"
#include "shared/uuid.h"

namespace vt {
namespace {

using testing::IncomeExpenseBook;
using K = AccountingError;

constexpr const char* kStamp = "2025-06-15T10:00:00.000Z";

TEST(IncomeExpenseKeys, OneKeyPerCaseFromItsIds) {
  struct Case {
    IncomeExpenseReferenceCase c;
    const char* key;
  };
  const Case cases[] = {
      {Ie01DirectPaidExpense{"d", "p"}, "direct:d:p"},
      {Ie02AdministrativeInvoice{" d "}, "administrative: d "},
      {Ie03PartialPayment{"r", "p"}, "partial:r:p"},
      {Ie04BatchPayment{"P", {{"D1", 1200}, {"D2", 500}}}, "batch:P:D2=500|D1=1200"},
      {Ie04BatchPayment{"P", {{"D2", 500}, {"D1", 1200}}}, "batch:P:D2=500|D1=1200"},
      {Ie04BatchPayment{"P", {{"b", 5}, {"a", 5}, {"a", 5}, {"c", -7}}}, "batch:P:c=-7|a=5|a=5|b=5"},
      {Ie04BatchPayment{"P", {}}, "batch:P:"},
      {Ie05AdministrativeCredit{"r", "c"}, "credit:r:c"},
      {Ie05StandaloneAdministrativeCredit{"c"}, "credit:standalone:c"},
      {Ie06ExpenseRefund{"r", "p"}, "refund:r:p"},
      {Ie07PrivateExpense{"d"}, "private:d"},
      {Ie08PrivateExpenseSettlement{"r", "p"}, "reimbursement:r:p"},
      {Ie09ExpenseReclassification{"r", "a", "  Grund \u00a0"}, "reclass:r:a:Grund"},
  };
  for (const auto& c : cases) EXPECT_EQ(income_expense_idempotency_key(c.c), c.key) << c.key;
}

TEST(IncomeExpenseRecording, DirectExpenseTwiceIsOneRecordPostedOnce) {
  IncomeExpenseBook book;
  book.direct_expense("dx", 12000);
  auto first = book.record(Ie01DirectPaidExpense{"dx", "dx-p"});
  ASSERT_TRUE(first.has_value()) << accounting_error_name(first.error());
  EXPECT_TRUE(is_uuid_v4_hyphenated(first->record_id));
  EXPECT_EQ(first->cash_effect_minor, 0);
  EXPECT_EQ(book.text("SELECT document_status || '|' || updated_by || '|' || updated_at FROM "
                      "local_creditor_documents WHERE document_id = 'dx'"),
            std::string("posted|user-1|") + kStamp);
  EXPECT_EQ(book.text("SELECT posting_status || '|' || updated_at FROM local_payments WHERE payment_id = 'dx-p'"),
            std::string("posted|") + kStamp);
  EXPECT_EQ(book.text("SELECT reference_version || '|' || idempotency_key || '|' || created_by || '|' || created_at "
                      "|| '|' || allocations_json FROM local_income_expense_method_records"),
            std::string("phase6-approved-v1.0|direct:dx:dx-p|user-1|") + kStamp +
                R"(|[{"categoryId":"a6000","documentId":null,"amountMinor":12000}])");
  const std::string audit =
      "SELECT document_id || '|' || actor_id || '|' || details || '|' || occurred_at FROM "
      "local_creditor_document_audit_events WHERE event_type = "
      "'income_expense.method_record_created'";
  EXPECT_EQ(book.text(audit), std::string("dx|user-1|IE-01:definitive|") + kStamp);

  // The replay: the stored record, nothing written.
  auto second = book.record(Ie01DirectPaidExpense{"dx", "dx-p"});
  ASSERT_TRUE(second.has_value()) << accounting_error_name(second.error());
  EXPECT_EQ(*second, *first);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_income_expense_method_records"), 1);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_creditor_document_audit_events"), 1);
  EXPECT_FALSE(book.db().in_transaction());

  // The stored record reads back as the recording answered it.
  auto stored = load_income_expense_record(book.db(), book.access(), book.method(), first->record_id);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(*stored, *first);
}

TEST(IncomeExpenseRecording, ReplayOfAChangedCaseIsRefusedAndTheRecordStays) {
  IncomeExpenseBook book;
  book.invoice_draft("d", 100000);
  const std::string origin = book.recorded(Ie02AdministrativeInvoice{"d"});
  book.paid_by("p", "d", 40000);
  const std::string partial = book.recorded(Ie03PartialPayment{origin, "p"});
  EXPECT_EQ(book.text("SELECT posting_status FROM local_payments WHERE payment_id = 'p'"), "posted");
  // Replayed unchanged: the payment is expected posted now.
  auto same = book.record(Ie03PartialPayment{origin, "p"});
  ASSERT_TRUE(same.has_value()) << accounting_error_name(same.error());
  EXPECT_EQ(same->record_id, partial);

  book.exec("UPDATE local_payments SET payment_date = '2025-05-11' WHERE payment_id = 'p'");
  auto changed = book.record(Ie03PartialPayment{origin, "p"});
  ASSERT_FALSE(changed.has_value());
  EXPECT_EQ(changed.error(), K::InvalidDoubleEntry);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_income_expense_method_records WHERE reference_case_id = 'IE-03'"),
            1);
  EXPECT_EQ(
      book.text("SELECT occurred_on FROM local_income_expense_method_records WHERE record_id = '" + partial + "'"),
      "2025-05-10");
}

TEST(IncomeExpenseRecording, TheKeyOfAnotherYearIsNoReplay) {
  IncomeExpenseBook book;
  book.add_year("t1", "fy2024", "2024-01-01", "2024-12-31", "closed", false);
  book.exec(
      "INSERT INTO local_income_expense_method_records (record_id, tenant_id, fiscal_year_id, "
      "reference_case_id, reference_version, record_kind, amount_minor, expense_effect_minor, bank_effect_minor, "
      "cash_effect_minor, administrative_open_item_effect_minor, owner_clearing_effect_minor, occurred_on, "
      "source_record_id, idempotency_key, allocations_json, created_by, created_at) VALUES ('r-old', 't1', "
      "'fy2024', 'IE-02', 'phase6-approved-v1.0', 'administrative_open_item', 5, 0, 0, 0, 5, 0, '2024-04-01', "
      "'d', 'administrative:d', '[]', 'user-1', '1')");
  book.invoice_draft("d", 100000);
  auto r = book.record(Ie02AdministrativeInvoice{"d"});
  ASSERT_TRUE(r.has_value()) << accounting_error_name(r.error());
  EXPECT_NE(r->record_id, "r-old");
  EXPECT_EQ(r->amount_minor, 100000);
}

TEST(IncomeExpenseRecording, RecordedRowsMoveForwardAndLaterCasesSeeThem) {
  IncomeExpenseBook book;
  // A batch posts its payment and every invoice; a partial payment of one of
  // them, and a second batch on it, are refused then.
  book.invoice_draft("d1", 2000);
  book.invoice_draft("d2", 500);
  const std::string administrative = book.recorded(Ie02AdministrativeInvoice{"d1"});
  EXPECT_EQ(book.text("SELECT document_status FROM local_creditor_documents WHERE document_id = 'd1'"), "draft");
  book.payment({.payment_id = "pb", .amount_minor = 1500});
  book.allocate("al-1", "pb", "oi-d1", 1000);
  book.allocate("al-2", "pb", "oi-d2", 500);
  auto batch = book.record(Ie04BatchPayment{"pb", {{"d1", 1000}, {"d2", 500}}});
  ASSERT_TRUE(batch.has_value()) << accounting_error_name(batch.error());
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_creditor_documents WHERE document_id IN ('d1','d2') AND "
                       "document_status = 'posted'"),
            2);
  EXPECT_EQ(book.text("SELECT posting_status FROM local_payments WHERE payment_id = 'pb'"), "posted");
  // The same shares in another order are the same key: a replay.
  auto replay = book.record(Ie04BatchPayment{"pb", {{"d2", 500}, {"d1", 1000}}});
  ASSERT_FALSE(replay.has_value());  // recomputed in request order, the allocation list differs
  EXPECT_EQ(replay.error(), K::InvalidDoubleEntry);
  auto same = book.record(Ie04BatchPayment{"pb", {{"d1", 1000}, {"d2", 500}}});
  ASSERT_TRUE(same.has_value()) << accounting_error_name(same.error());
  EXPECT_EQ(same->record_id, batch->record_id);

  book.payment({.payment_id = "pp", .amount_minor = 500});
  book.allocate("al-p", "pp", "oi-d1", 500);
  auto partial = book.record(Ie03PartialPayment{administrative, "pp"});
  ASSERT_FALSE(partial.has_value());
  EXPECT_EQ(partial.error(), K::InvalidDoubleEntry);

  // The standalone credit is stored as IE-05 and posts its document; it never
  // replays.
  book.credit("cs", 2000, "draft");
  book.line("cs-doc", "cs-l", 2000);
  auto credit = book.record(Ie05StandaloneAdministrativeCredit{"cs"});
  ASSERT_TRUE(credit.has_value()) << accounting_error_name(credit.error());
  EXPECT_EQ(credit->reference_case_id, "IE-05");
  EXPECT_EQ(book.text("SELECT document_status FROM local_creditor_documents WHERE document_id = 'cs-doc'"), "posted");
  EXPECT_EQ(book.text("SELECT details FROM local_creditor_document_audit_events WHERE document_id = 'cs'"),
            "IE-05:Eigenständige Gutschrift");
  auto again = book.record(Ie05StandaloneAdministrativeCredit{"cs"});
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error(), K::InvalidDoubleEntry);

  // A private expense and its reimbursement post their rows.
  book.private_expense("pe", 300);
  const std::string private_record = book.recorded(Ie07PrivateExpense{"pe"});
  EXPECT_EQ(book.text("SELECT document_status FROM local_creditor_documents WHERE document_id = 'pe'"), "posted");
  book.reimbursement_payment("rp", 300);
  book.reimbursement_allocation("ra", "rp", "pe", 300);
  book.recorded(Ie08PrivateExpenseSettlement{private_record, "rp"});
  EXPECT_EQ(book.text("SELECT posting_status || '|' || updated_at FROM local_reimbursement_payments"),
            std::string("posted|") + kStamp);
}

TEST(IncomeExpenseRecording, ReclassificationReasonIsTrimmedInKeyAndRecord) {
  IncomeExpenseBook book;
  book.direct_expense("dx", 1000);
  const std::string origin = book.recorded(Ie01DirectPaidExpense{"dx", "dx-p"});
  auto first = book.record(Ie09ExpenseReclassification{origin, "a6500", "  Falsches Konto  "});
  ASSERT_TRUE(first.has_value()) << accounting_error_name(first.error());
  EXPECT_EQ(first->correction_reason, "Falsches Konto");
  auto second = book.record(Ie09ExpenseReclassification{origin, "a6500", "Falsches Konto"});
  ASSERT_TRUE(second.has_value()) << accounting_error_name(second.error());
  EXPECT_EQ(second->record_id, first->record_id);
  EXPECT_EQ(book.text("SELECT idempotency_key FROM local_income_expense_method_records WHERE reference_case_id = "
                      "'IE-09'"),
            "reclass:" + origin + ":a6500:Falsches Konto");
}

TEST(IncomeExpenseRecording, RefusalsBeforeAndInsideTheTransactionLeaveNothing) {
  IncomeExpenseBook book;
  book.direct_expense("dx", 1000);
  struct Case {
    const char* what;
    AccessContext access;
    AccountingMethodContext method;
    K kind;
  };
  AccountingMethodContext accrual = IncomeExpenseBook::method();
  accrual.method = AccountingMethod::Accrual;
  AccountingMethodContext other_tenant = IncomeExpenseBook::method();
  other_tenant.tenant_id = "t2";
  AccountingMethodContext old_profile = IncomeExpenseBook::method();
  old_profile.profile_version = 2;
  const Case cases[] = {
      {"no book right", {"t1", "user-1", {"read"}}, IncomeExpenseBook::method(), K::PermissionBookRequired},
      {"no right", {"t1", "user-1", {}}, IncomeExpenseBook::method(), K::PermissionReadRequired},
      {"another method", IncomeExpenseBook::access(), accrual, K::UnsupportedAccountingOperation},
      {"another profile version", IncomeExpenseBook::access(), old_profile, K::UnsupportedAccountingOperation},
      {"another tenant's context", IncomeExpenseBook::access(), other_tenant, K::CrossTenantReference},
  };
  for (const auto& c : cases) {
    auto r = record_income_expense_case(book.db(), c.access, c.method, Ie01DirectPaidExpense{"dx", "dx-p"});
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(r.error(), c.kind) << c.what;
  }
  // The gate refuses a VAT-liable tenant before the key is looked up.
  book.exec("UPDATE local_tenant_setup SET vat_status = 'liable'");
  auto gate = book.record(Ie01DirectPaidExpense{"dx", "dx-p"});
  ASSERT_FALSE(gate.has_value());
  EXPECT_EQ(gate.error(), K::UnsupportedAccountingOperation);
  EXPECT_FALSE(book.db().in_transaction());
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_income_expense_method_records"), 0);
  EXPECT_EQ(book.text("SELECT document_status FROM local_creditor_documents WHERE document_id = 'dx'"), "draft");
}

TEST(IncomeExpenseRecording, AFailedStatementAnswersTheDefaultKindAndLeavesNoRow) {
  IncomeExpenseBook book;
  book.direct_expense("dx", 1000);
  // The audit row, the insert's last statement, fails after the record and
  // the postings were written.
  book.exec(
      "CREATE TEMP TRIGGER refuse_audit BEFORE INSERT ON local_creditor_document_audit_events "
      "BEGIN SELECT RAISE(ABORT, 'audit refused'); END");
  auto r = book.record(Ie01DirectPaidExpense{"dx", "dx-p"});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), K::InvalidDoubleEntry);
  EXPECT_EQ(accounting_error_text(r.error()), "Die Kreditorenaktion konnte nicht ausgeführt werden.");
  EXPECT_FALSE(book.db().in_transaction());
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_income_expense_method_records"), 0);
  EXPECT_EQ(book.text("SELECT document_status FROM local_creditor_documents WHERE document_id = 'dx'"), "draft");
  EXPECT_EQ(book.text("SELECT posting_status FROM local_payments WHERE payment_id = 'dx-p'"), "draft");
  book.exec("DROP TRIGGER refuse_audit");
  // A record refused by the table (one bank record per payment) is the same.
  book.exec(
      "INSERT INTO local_income_expense_method_records (record_id, tenant_id, fiscal_year_id, "
      "reference_case_id, reference_version, record_kind, amount_minor, expense_effect_minor, bank_effect_minor, "
      "cash_effect_minor, administrative_open_item_effect_minor, owner_clearing_effect_minor, occurred_on, "
      "source_record_id, payment_id, idempotency_key, allocations_json, created_by, created_at) VALUES "
      "('r-x', 't1', 'fy2025', 'IE-03', 'phase6-approved-v1.0', 'expense_flow', 5, 5, -5, 0, -5, 0, "
      "'2025-04-01', 'other', 'dx-p', 'other', '[]', 'user-1', '1')");
  auto unique = book.record(Ie01DirectPaidExpense{"dx", "dx-p"});
  ASSERT_FALSE(unique.has_value());
  EXPECT_EQ(unique.error(), K::InvalidDoubleEntry);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_income_expense_method_records"), 1);
  EXPECT_EQ(book.text("SELECT document_status FROM local_creditor_documents WHERE document_id = 'dx'"), "draft");
}

TEST(IncomeExpenseRecording, ACrashBeforeTheCommitLeavesNoRecordAndNoPostedRow) {
  IncomeExpenseBook book;
  book.direct_expense("dx", 1000);
  book.close();
  const int status = testing::run_until_crash_point("income-expense-record-before-commit", [&] {
    LocalStore store = testing::open_headless_store(book.home());
    (void)record_income_expense_case(store.db, IncomeExpenseBook::access(), IncomeExpenseBook::method(),
                                     Ie01DirectPaidExpense{"dx", "dx-p"});
  });
  ASSERT_EQ(status, kCrashPointExitStatus);
  book.reopen();
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_income_expense_method_records"), 0);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_creditor_document_audit_events"), 0);
  EXPECT_EQ(book.text("SELECT document_status FROM local_creditor_documents WHERE document_id = 'dx'"), "draft");
  EXPECT_EQ(book.text("SELECT posting_status FROM local_payments WHERE payment_id = 'dx-p'"), "draft");
  // The next start records the case as if nothing had happened.
  EXPECT_TRUE(book.record(Ie01DirectPaidExpense{"dx", "dx-p"}).has_value());
}

}  // namespace
}  // namespace vt
