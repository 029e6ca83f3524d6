// Recording movements on the store: the repeated key, the receipt checked
// last, the audit row and the one time stamp of a movement, and the WBS cash
// receipt inside its caller's transaction.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/cash_book.h"
#include "phase6_cash_book/cash_book_lookups.h"
#include "phase6_cash_book/cash_book_movements.h"
#include "phase6_cash_book/cash_book_opening_balance.h"
#include "phase6_cash_book/cash_book_recording.h"
#include "phase6_cash_book/wbs_cash_receipt.h"
#include "shared/time.h"

namespace vt {
namespace {

using testing::CashBook;

const AccessContext kAccess{"t1", "user-1", {"read", "book", "review"}};
const AccountingMethodContext kMethod{"t1", "fy2025", kAccountingProfileVersion, AccountingMethod::CashBook};

CashExpenseDraftInput expense(std::int64_t amount, std::optional<std::string> reference = std::nullopt) {
  return {"s1", std::move(reference), "2025-03-10", "Büromaterial", amount, "a6000"};
}

// A draft cash expense with its draft payment from the cash account, as the
// finalization writes them before it builds the movement.
std::string draft_with_payment(CashBook& book, std::int64_t amount, const std::string& payment_id) {
  auto document = create_cash_book_expense_draft(book.db(), kAccess, kMethod, expense(amount));
  EXPECT_TRUE(document);
  book.payment({.payment_id = payment_id, .amount_minor = amount, .account = "a1000", .date = "2025-03-10",
                .external_source_id = *document});
  return *document;
}

TEST(CashBookMovements, TheReceiptIsCheckedLastAndARepeatedKeyFailsAtTheInsert) {
  CashBook book;
  book.opening_balance(1000);
  const std::string document = draft_with_payment(book, 1500, "p1");
  // The cash box is short: the balance refuses before the blank receipt does.
  EXPECT_EQ(build_cash_book_document_payment_movement(book.db(), kAccess, kMethod, "a1000", document, "p1", "  ")
                .error(),
            CashBookError::negative_balance(1000, 1500, -500));
  book.exec("UPDATE local_cash_book_opening_balances SET opening_balance_minor = 1500");
  EXPECT_EQ(build_cash_book_document_payment_movement(book.db(), kAccess, kMethod, "a1000", document, "p1", " \t ")
                .error(),
            kAmbiguousCashReference);
  // Another cash account than the year's is not configured.
  EXPECT_EQ(build_cash_book_document_payment_movement(book.db(), kAccess, kMethod, "a1020", document, "p1", "Q").error(),
            CashBookError(CashBookErrorKind::CashAccountNotConfigured));
  auto built = build_cash_book_document_payment_movement(book.db(), kAccess, kMethod, "a1000", document, "p1", " Q-1 ");
  ASSERT_TRUE(built);
  EXPECT_EQ(built->balance_after_minor, 0);
  EXPECT_EQ(built->receipt_reference, "Q-1");

  const CashBookMovementSource source = CashExpenseSource{"a1000", document, "p1", "Q-1"};
  const std::string key = cash_book_idempotency_key(source);
  EXPECT_EQ(key, "expense:a1000:" + document + ":p1");
  ASSERT_TRUE(insert_cash_book_movement(book.db(), kAccess, kMethod, *built, key, "m-1", "2025-03-10T10:00:00.000Z"));
  EXPECT_EQ(insert_cash_book_movement(book.db(), kAccess, kMethod, *built, key, "m-2", "2025-03-10T10:00:00.000Z")
                .error(),
            kCashBookStorageInvalid);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_cash_book_method_records"), 1);

  EXPECT_EQ(cash_book_idempotency_key(CashRefundSource{"a", "m", "p", "r"}), "refund:a:m:p");
  EXPECT_EQ(cash_book_idempotency_key(SupplierPaymentInCashSource{"a", "d", "p", "r"}), "partial:a:d:p");
  EXPECT_EQ(cash_book_idempotency_key(ReimbursementInCashSource{"a", "p", "r"}), "reimbursement:a:p");
}

TEST(CashBookMovements, AnExpenseWritesItsAuditRowAndOneTimeStamp) {
  CashBook book;
  book.opening_balance(10000);
  auto document = create_cash_book_expense_draft(book.db(), kAccess, kMethod, expense(2500, " Q-17 "));
  ASSERT_TRUE(document);
  auto movement = finalize_cash_book_expense(book.db(), kAccess, kMethod, *document);
  ASSERT_TRUE(movement) << cash_book_error_text(movement.error());
  EXPECT_EQ(movement->receipt_reference, "Q-17");
  EXPECT_EQ(book.text("SELECT event_type || '|' || document_id || '|' || details FROM "
                      "local_creditor_document_audit_events WHERE event_type = 'cash_book.movement_created'"),
            "cash_book.movement_created|" + *document + "|CB-01:Q-17");
  // The movement's stamp is the posted payment's and document's updated_at
  // and the audit row's time.
  EXPECT_EQ(book.count("SELECT COUNT(DISTINCT stamp) FROM (SELECT created_at AS stamp FROM "
                       "local_cash_book_method_records UNION ALL SELECT updated_at FROM local_payments UNION ALL "
                       "SELECT updated_at FROM local_creditor_documents WHERE document_id = '" + *document +
                       "' UNION ALL SELECT occurred_at FROM local_creditor_document_audit_events WHERE event_type = "
                       "'cash_book.movement_created')"),
            1);
  EXPECT_EQ(book.text("SELECT reference_version FROM local_cash_book_method_records"), "phase6-approved-v1.0");

  // A cash supplier payment: payment, allocation, movement and audit row all
  // share one stamp, in the millisecond form.
  book.invoice("d1", 50000);
  auto paid = record_cash_book_supplier_payment(book.db(), kAccess, kMethod, "oi-d1", "2025-05-02", 3000, std::nullopt);
  ASSERT_TRUE(paid) << cash_book_error_text(paid.error());
  const std::string stamp =
      book.text("SELECT created_at FROM local_cash_book_method_records WHERE movement_id = '" + paid->movement_id + "'");
  EXPECT_EQ(stamp.size(), 24u);
  EXPECT_EQ(stamp.back(), 'Z');
  const std::string payment = "'" + *paid->payment_id + "'";
  EXPECT_EQ(book.text("SELECT created_at || updated_at FROM local_payments WHERE payment_id = " + payment), stamp + stamp);
  EXPECT_EQ(book.text("SELECT created_at FROM local_payment_allocations WHERE payment_id = " + payment), stamp);
  EXPECT_EQ(book.text("SELECT occurred_at FROM local_creditor_document_audit_events WHERE document_id = 'd1'"), stamp);
}

struct WbsReceipt {
  std::string account = "a1000";
  std::string document = "wbs-doc-1";
  std::string payment = "wbs-pay-1";
  std::string date = "2025-06-01";
  std::int64_t amount = 4000;
};

CashBookResult<CashBookMovementRecord> receive(CashBook& book, const WbsReceipt& r,
                                               const AccessContext& access = kAccess,
                                               const AccountingMethodContext& method = kMethod) {
  return record_wbs_cash_receipt(book.db(), access, method, r.account, r.document, r.payment, r.date, r.amount);
}

TEST(WbsCashReceipt, RefusalsInTheirOrder) {
  CashBook book;
  const CashBookError not_configured(CashBookErrorKind::CashAccountNotConfigured);
  // The account is checked before the opening balance; both are kind 1.
  EXPECT_EQ(receive(book, {}).error(), not_configured);
  book.opening_balance(100);
  EXPECT_EQ(receive(book, {.account = "a1020"}).error(), not_configured);
  EXPECT_EQ(receive(book, {}, {"t1", "user-1", {"read"}}).error(), CashBookError(AccountingError::PermissionBookRequired));
  EXPECT_EQ(receive(book, {}, kAccess, {"t1", "fy2025", 1, AccountingMethod::Cash}).error(),
            CashBookError(AccountingError::UnsupportedAccountingOperation));
  EXPECT_EQ(receive(book, {.document = "  "}).error(), kAmbiguousCashReference);
  EXPECT_EQ(receive(book, {.payment = ""}).error(), kAmbiguousCashReference);
  EXPECT_EQ(receive(book, {.amount = 0}).error(), kAmbiguousCashReference);
  EXPECT_EQ(receive(book, {.date = "2026-01-01"}).error(), CashBookError(AccountingError::FiscalYearAssignmentRequired));
  EXPECT_EQ(receive(book, {.date = "2025-13-01"}).error(), CashBookError(AccountingError::FiscalYearAssignmentRequired));
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_cash_book_method_records"), 0);

  // The caller maps the refusals to its accounting kinds.
  EXPECT_EQ(wbs_cash_receipt_accounting_error(not_configured), AccountingError::AccountingProfileConfigurationRequired);
  EXPECT_EQ(wbs_cash_receipt_accounting_error(AccountingError::FiscalYearAssignmentRequired),
            AccountingError::FiscalYearAssignmentRequired);
  EXPECT_EQ(wbs_cash_receipt_accounting_error(kAmbiguousCashReference), AccountingError::InvalidDoubleEntry);
}

TEST(WbsCashReceipt, RunsInTheCallersTransactionAndFixesTheOpeningBalance) {
  CashBook book;
  book.opening_balance(100);
  {
    auto tx = sql::Transaction::begin(book.db(), sql::Transaction::Mode::Deferred);
    ASSERT_TRUE(tx);
    auto receipt = receive(book, {.date = "2025-12-31"});
    ASSERT_TRUE(receipt) << cash_book_error_text(receipt.error());
    EXPECT_TRUE(book.db().in_transaction());  // no COMMIT of its own
    EXPECT_EQ(receipt->reference_case_id, "WBS-CB-01");
    EXPECT_EQ(receipt->direction, "in");
    EXPECT_EQ(receipt->balance_after_minor, 4100);
    EXPECT_EQ(receipt->receipt_reference, "WBS Barzahlung");
    EXPECT_EQ(receipt->source_kind, "wbs_sales_payment");
    EXPECT_EQ(receipt->source_record_id, "wbs-doc-1");
    EXPECT_EQ(receipt->payment_id, "wbs-pay-1");
    EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_wbs_sales_audit_events"), 1);
    tx->rollback();
  }
  // The caller's rollback leaves nothing of it.
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_cash_book_method_records"), 0);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_wbs_sales_audit_events"), 0);

  {
    auto tx = sql::Transaction::begin(book.db(), sql::Transaction::Mode::Deferred);
    ASSERT_TRUE(tx);
    auto receipt = receive(book, {.payment = " wbs-pay-2 "});
    ASSERT_TRUE(receipt);
    // The same receipt again fails at the key.
    EXPECT_EQ(receive(book, {.payment = " wbs-pay-2 "}).error(), kCashBookStorageInvalid);
    ASSERT_TRUE(tx->commit());
    EXPECT_EQ(book.text("SELECT reference_version || '|' || idempotency_key || '|' || created_by FROM "
                        "local_cash_book_method_records"),
              "phase7-wbs-v1.0|wbs-receipt:a1000:wbs-doc-1: wbs-pay-2 |user-1");
    EXPECT_EQ(book.text("SELECT sales_document_id || '|' || actor_id || '|' || event_type || '|' || metadata_json || "
                        "'|' || (occurred_at = (SELECT created_at FROM local_cash_book_method_records)) FROM "
                        "local_wbs_sales_audit_events"),
              "wbs-doc-1|user-1|wbs_cash_receipt_recorded|{\"reference_case\":\"WBS-CB-01\",\"movement_id\":\"" +
                  receipt->movement_id + "\"}|1");
    EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_creditor_document_audit_events"), 0);
  }
  // A receipt is a definitive movement: the opening balance is fixed.
  EXPECT_EQ(set_cash_book_opening_balance(book.db(), kAccess, kMethod, 200).error(),
            CashBookError(CashBookErrorKind::OpeningBalanceLocked));
}

}  // namespace
}  // namespace vt
