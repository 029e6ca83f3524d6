// Reversing cash movements through vantorine-headless: the CB-09 row, the
// refusals in their order (reason, state, review rule, dependants, balance),
// the date of a reversal in a year still open after its end, what a
// reversed payment and reimbursement leave, a voiding that is refused, and a
// crash before the commit.
#include <gtest/gtest.h>

#include "cash_book_calls.h"
#include "fixtures/book_rows.h"
#include "fixtures/cash_book.h"
#include "fixtures/headless_app.h"
#include "phase6_cash_book/cash_book_transaction.h"
#include "shared/crash_point.h"
#include "shared/time.h"

namespace vt {
namespace {

using testing::CashBook;
using testing::Headless;
using namespace testing::cash_calls;

constexpr const char* kDraft = "create_local_cash_book_expense_draft";
constexpr const char* kFinalize = "finalize_local_cash_book_expense";
constexpr const char* kRefund = "record_local_cash_book_refund";
constexpr const char* kPay = "record_local_cash_book_supplier_payment";
constexpr const char* kReimburse = "record_local_cash_book_private_reimbursement";
constexpr const char* kReverse = "reverse_local_cash_book_movement";
constexpr const char* kDependent =
    "Die Kassenbewegung hat bereits abhängige Zuordnungen und kann nicht sicher storniert werden.";

// The year reaches past today: reversals are dated on today's UTC date.
void reach_today(CashBook& book) { book.exec("UPDATE local_tenant_fiscal_years SET ends_on = '2099-12-31'"); }

std::string spend(Headless& app, std::int64_t amount, Json reference = nullptr, const std::string& date = "2025-03-10") {
  const Json created = app.call(kDraft, draft(amount, std::move(reference), date));
  EXPECT_TRUE(created.contains("ok")) << created.dump();
  const Json booked = app.call(kFinalize, finalize(created.value("ok", Json::object()).value("documentId", "")));
  EXPECT_TRUE(booked.contains("ok")) << booked.dump();
  return booked.value("ok", Json::object()).value("movementId", "");
}

std::string recorded(const Json& answer) {
  EXPECT_TRUE(answer.contains("ok")) << answer.dump();
  return answer.value("ok", Json::object()).value("movementId", "");
}

TEST(CashBookReversal, TheCounterMovementAndItsRefusals) {
  CashBook book;
  reach_today(book);
  book.opening_balance(10000);
  testing::rows::insert_fiscal_year(book.db(), {"fy2024", "t1", "2024-01-01", "2024-12-31", "closed"});
  book.movement({.movement_id = "old", .fiscal_year = "fy2024"});
  // Dated before the expenses below: the cash book is written in date order.
  book.movement({.movement_id = "wbs", .case_id = "WBS-CB-01", .direction = "in", .amount_minor = 100,
                 .source_kind = "wbs_sales_payment", .source_record_id = "wbs-doc", .payment_id = "wbs-pay",
                 .created_at = "2025-01-01T00:00:00.000Z", .occurred_on = "2025-01-01"});
  book.sign_in();
  book.close();
  std::string expense, reversal;
  {
    Headless app(book.home());
    expense = spend(app, 5000, "Q-17");
    EXPECT_EQ(err(app.call(kReverse, reverse(expense, " \t "))), kReversalNotAllowed);
    const Json reversed = app.call(kReverse, reverse(expense, "  Doppelt erfasst  "));
    ASSERT_TRUE(reversed.contains("ok")) << reversed.dump() << app.stderr_text();
    const Json& r = reversed["ok"];
    reversal = r["movementId"];
    EXPECT_EQ(r["referenceCaseId"], "CB-09");
    EXPECT_EQ(r["direction"], "in");
    EXPECT_EQ(r["amountMinor"], 5000);
    EXPECT_EQ(r["balanceAfterMinor"], 10100);  // 10000 + 100 (WBS) - 5000 + 5000
    EXPECT_EQ(r["occurredOn"], utc_date_text(now()));
    EXPECT_EQ(r["sourceKind"], "cash_book");
    EXPECT_EQ(r["paymentId"], nullptr);
    EXPECT_EQ(r["receiptReference"], "Storno Q-17");
    EXPECT_EQ(r["originMovementId"], expense);
    EXPECT_EQ(r["reversalOfMovementId"], expense);
    EXPECT_EQ(r["correctionReason"], "Doppelt erfasst");

    // Once, never a reversal, never a WBS receipt, never another year's.
    EXPECT_EQ(err(app.call(kReverse, reverse(expense, "Nochmals"))), kReversalNotAllowed);
    EXPECT_EQ(err(app.call(kReverse, reverse(reversal, "Zurück"))), kReversalNotAllowed);
    EXPECT_EQ(err(app.call(kReverse, reverse("wbs", "Falsch"))), kAmbiguous);
    EXPECT_EQ(err(app.call(kReverse, reverse("old", "Falsch"))), kAmbiguous);
    EXPECT_EQ(err(app.call(kReverse, reverse("none", "Falsch"))), kAmbiguous);

    const std::string refused = "invalid args `request` for command `reverse_local_cash_book_movement`: ";
    EXPECT_EQ(err(app.call(kReverse, request(Json::array({expense})))).rfind(refused + "invalid length 1", 0), 0u);
    EXPECT_EQ(err(app.call(kReverse, request({{"movementId", expense}}))), refused + "missing field `reason`");
    EXPECT_EQ(err(app.call(kReverse, request({{"movementId", expense}, {"reason", "x"}, {"note", 1}}))).rfind(refused + "unknown field `note`", 0), 0u);
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  const std::string document = book.text("SELECT source_record_id FROM local_cash_book_method_records WHERE movement_id = '" + expense + "'");
  EXPECT_EQ(book.text("SELECT idempotency_key || '|' || source_record_id || '|' || reference_version FROM "
                      "local_cash_book_method_records WHERE movement_id = '" + reversal + "'"),
            "reversal:" + expense + "|" + document + "|phase6-approved-v1.0");
  EXPECT_EQ(book.text("SELECT event_type || '|' || document_id || '|' || details FROM local_creditor_document_audit_events "
                      "WHERE event_type = 'cash_book.movement_reversed'"),
            "cash_book.movement_reversed|" + document + "|CB-09:Storno Q-17");
  // No reversal changes a document's status; the payment stays posted.
  EXPECT_EQ(book.text("SELECT document_status FROM local_creditor_documents WHERE document_id = '" + document + "'"), "posted");
  EXPECT_EQ(book.text("SELECT posting_status FROM local_payments"), "posted");
}

TEST(CashBookReversal, TheReviewRuleDecidesWhoMayReverse) {
  CashBook book;
  reach_today(book);
  book.opening_balance(100000);
  book.invoice("d1", 50000);
  book.private_expense({.document_id = "pe1", .total_minor = 12000});
  book.sign_in();
  book.close();
  std::string own, foreign, foreign_refund, reviewed, refunding, payment, reimbursement;
  {
    Headless app(book.home());
    own = spend(app, 1000);
    foreign = spend(app, 1000);
    foreign_refund = recorded(app.call(kRefund, refund(foreign, 400)));
    reviewed = spend(app, 1000);
    const std::string refunded = spend(app, 3000);
    refunding = recorded(app.call(kRefund, refund(refunded, 1000)));
    payment = recorded(app.call(kPay, pay("oi-d1", 2000)));
    reimbursement = recorded(app.call(kReimburse, reimburse("pe1", 2000)));
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  auto document_of = [&](const std::string& movement) {
    return book.text("SELECT source_record_id FROM local_cash_book_method_records WHERE movement_id = '" + movement + "'");
  };
  book.exec("UPDATE local_creditor_documents SET created_by = 'user-2' WHERE document_id = '" + document_of(foreign) + "'");
  book.exec("UPDATE local_creditor_documents SET review_status = 'reviewed' WHERE document_id = '" + document_of(reviewed) + "'");
  book.close();
  {
    // The book right alone reverses only one's own unreviewed cash expense,
    // and a refund of it (which its reversal waits for).
    Headless app(book.home());
    for (const std::string& m : {foreign, foreign_refund, reviewed, payment, reimbursement})
      EXPECT_EQ(err(app.call(kReverse, reverse(m, "Fehler"))), kReviewRequired) << m;
    EXPECT_TRUE(app.call(kReverse, reverse(own, "Fehler")).contains("ok"));
    EXPECT_TRUE(app.call(kReverse, reverse(refunding, "Fehler")).contains("ok"));
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  book.sign_in({"read", "review"}, "user-3");
  book.close();
  {
    Headless app(book.home());
    for (const std::string& m : {foreign_refund, foreign, reviewed, payment, reimbursement}) {
      const Json answer = app.call(kReverse, reverse(m, "Fehler"));
      EXPECT_TRUE(answer.contains("ok")) << m << " " << answer.dump();
    }
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_cash_book_method_records WHERE reference_case_id = 'CB-09'"), 7);
}

TEST(CashBookReversal, PaymentsAndReimbursementsAreOpenAgainAfterTheirReversal) {
  CashBook book;
  reach_today(book);
  book.opening_balance(100000);
  book.invoice("d1", 50000);
  book.private_expense({.document_id = "pe1", .total_minor = 12000});
  book.sign_in({"read", "book", "review"});
  book.close();
  std::string payment, reimbursement, payment_reversal, reimbursement_reversal;
  {
    Headless app(book.home());
    payment = recorded(app.call(kPay, pay("oi-d1", 50000)));
    reimbursement = recorded(app.call(kReimburse, reimburse("pe1", 12000)));
    EXPECT_EQ(err(app.call(kPay, pay("oi-d1", 1))), kAmbiguous);
    EXPECT_EQ(err(app.call(kReimburse, reimburse("pe1", 1))), kAmbiguous);
    payment_reversal = recorded(app.call(kReverse, reverse(payment, " Falsche Rechnung ")));
    reimbursement_reversal = recorded(app.call(kReverse, reverse(reimbursement, "Doppelt")));
    // The amounts are open again (paid today: the reversals are today's).
    EXPECT_TRUE(app.call(kPay, pay("oi-d1", 50000, nullptr, utc_date_text(now()))).contains("ok"));
    EXPECT_TRUE(app.call(kReimburse, reimburse("pe1", 12000, nullptr, utc_date_text(now()))).contains("ok"));
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  const std::string paid = book.text("SELECT payment_id FROM local_cash_book_method_records WHERE movement_id = '" + payment + "'");
  const std::string stamp =
      book.text("SELECT created_at FROM local_cash_book_method_records WHERE movement_id = '" + payment_reversal + "'");
  EXPECT_EQ(book.text("SELECT posting_status || '|' || allocation_status || '|' || updated_at FROM local_payments WHERE "
                      "payment_id = '" + paid + "'"),
            "posted|unallocated|" + stamp);
  EXPECT_EQ(book.text("SELECT voided_at || '|' || voided_by || '|' || void_reason || '|' || voided_by_cash_movement_id "
                      "FROM local_payment_allocations WHERE payment_id = '" + paid + "'"),
            stamp + "|user-1|Falsche Rechnung|" + payment_reversal);
  EXPECT_EQ(book.text("SELECT document_id || '|' || details || '|' || occurred_at FROM local_creditor_document_audit_events "
                      "WHERE event_type = 'cash_book.payment_allocation_voided'"),
            "d1|" + payment_reversal + "|" + stamp);
  const std::string reimbursed =
      book.text("SELECT payment_id FROM local_cash_book_method_records WHERE movement_id = '" + reimbursement + "'");
  const std::string second =
      book.text("SELECT created_at FROM local_cash_book_method_records WHERE movement_id = '" + reimbursement_reversal + "'");
  EXPECT_EQ(book.text("SELECT posting_status FROM local_reimbursement_payments WHERE reimbursement_payment_id = '" +
                      reimbursed + "'"),
            "posted");
  EXPECT_EQ(book.text("SELECT voided_at || '|' || void_reason || '|' || voided_by_cash_movement_id FROM "
                      "local_reimbursement_allocations WHERE reimbursement_payment_id = '" + reimbursed + "'"),
            second + "|Doppelt|" + reimbursement_reversal);
  EXPECT_EQ(book.text("SELECT document_id || '|' || details FROM local_creditor_document_audit_events WHERE event_type = "
                      "'cash_book.reimbursement_allocation_voided'"),
            "pe1|" + reimbursement_reversal);
  EXPECT_EQ(book.text("SELECT group_concat(document_status) FROM local_creditor_documents WHERE document_id IN ('d1', 'pe1')"),
            "posted,posted");
}

TEST(CashBookReversal, DependantsAndTheBalanceRefuseALateReversalTakesTheYearsLastDay) {
  CashBook book;
  reach_today(book);
  book.opening_balance(10000);
  book.invoice("d1", 50000);
  book.invoice("d2", 50000);
  book.credit("c1", 1000);
  book.sign_in({"read", "book", "review"});
  book.close();
  std::string credited, booked, refunding, last;
  {
    Headless app(book.home());
    credited = recorded(app.call(kPay, pay("oi-d1", 1000)));
    booked = recorded(app.call(kPay, pay("oi-d2", 1000)));
    // In date order after the payments of 02.05.
    const std::string expense = spend(app, 8000, nullptr, "2025-05-10");  // balance 0
    refunding = recorded(app.call(kRefund, refund(expense, 5000, nullptr, "2025-05-11")));  // 5000
    last = spend(app, 2000, nullptr, "2025-05-12");  // 3000 in cash
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  book.credit_allocation("ca1", "c1", "oi-d1", 500);
  // A posted AC-03 entry that books the allocation of the second payment.
  const std::string allocation = book.text("SELECT payment_allocation_id FROM local_payment_allocations a JOIN "
                                           "local_supplier_open_items i ON i.open_item_id = a.open_item_id WHERE "
                                           "i.document_id = 'd2'");
  book.exec("INSERT INTO local_accounting_journal_entries (id, tenant_id, fiscal_year_id, booked_on, description, "
            "reference, status, created_at, posted_at) VALUES ('e-ac03', 't1', 'fy2025', '2025-05-02', 'AC-03', 'AC-03', "
            "'posted', '1', '1');"
            "INSERT INTO local_journal_source_references (journal_source_reference_id, tenant_id, entry_id, source_kind, "
            "source_reference, created_at) VALUES ('sr-ac03', 't1', 'e-ac03', 'payment_allocation', '" + allocation + "', '1');");
  book.close();
  {
    Headless app(book.home());
    EXPECT_EQ(err(app.call(kReverse, reverse(credited, "Fehler"))), kDependent);
    EXPECT_EQ(err(app.call(kReverse, reverse(booked, "Fehler"))), "Die Buchungsdaten oder ihre Verknüpfungen sind ungültig.");
    // The current balance counts: 3000 in cash cannot give back a refund of 5000.
    EXPECT_EQ(err(app.call(kReverse, reverse(refunding, "Fehler"))), negative(5000, 3000));
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  // The refused voiding left nothing.
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_cash_book_method_records WHERE reference_case_id = 'CB-09'"), 0);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_payment_allocations WHERE voided_at IS NOT NULL"), 0);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_creditor_document_audit_events WHERE event_type LIKE 'cash_book.%voided'"), 0);

  // A year still open after its end is corrected on its last day (this
  // year's end lies before today).
  book.exec("UPDATE local_tenant_fiscal_years SET ends_on = '2025-12-31'");
  book.close();
  {
    Headless app(book.home());
    const Json reversed = app.call(kReverse, reverse(last, "Fehler"));
    ASSERT_TRUE(reversed.contains("ok")) << reversed.dump();
    EXPECT_EQ(reversed["ok"]["occurredOn"], "2025-12-31");
    EXPECT_EQ(app.finish(), 0);
  }
}

TEST(CashBookReversal, ACrashAfterTheVoidingLeavesTheAllocationLive) {
  CashBook book;
  reach_today(book);
  book.opening_balance(10000);
  book.invoice("d1", 50000);
  book.sign_in({"read", "book", "review"});
  book.close();
  std::string payment;
  {
    Headless app(book.home());
    payment = recorded(app.call(kPay, pay("oi-d1", 4000)));
    EXPECT_EQ(app.finish(), 0);
  }
  {
    Headless app(book.home(), {std::string("VANTORINE_CRASH_AT=") + kCashBookBeforeCommitCrashPoint});
    EXPECT_TRUE(app.call(kReverse, reverse(payment, "Fehler")).is_null());
    EXPECT_EQ(app.finish(), kCrashPointExitStatus);
  }
  {
    Headless app(book.home());
    const Json view = app.call("get_local_cash_book_movement_view_model");
    ASSERT_TRUE(view.contains("ok")) << view.dump();
    EXPECT_EQ(view["ok"]["balanceMinor"], 6000);
    EXPECT_EQ(view["ok"]["movements"].size(), 1u);
    EXPECT_EQ(view["ok"]["movements"][0]["canReverse"], true);
    EXPECT_EQ(app.finish(), 0);
  }
  book.reopen();
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_payment_allocations WHERE voided_at IS NULL"), 1);
  EXPECT_EQ(book.text("SELECT allocation_status FROM local_payments"), "fully_allocated");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_creditor_document_audit_events WHERE event_type != "
                       "'cash_book.movement_created'"),
            0);
}

}  // namespace
}  // namespace vt
