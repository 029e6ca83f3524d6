// A supplier payment is reversed in its own fiscal year, its counter-entry
// dated today held between the payment's booking and the year's end; the
// payment's year decides the method, whichever year is active.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/payment_book.h"
#include "fixtures/reversal_days.h"
#include "expenses/reimbursement_reversal.h"
#include "payments/payment_reversals.h"

namespace vt {
namespace {

using testing::PaymentBook;

TEST(SupplierPaymentReversal, DatedTodayWithinThePaymentsYear) {
  for (const auto& c : testing::kReversalDayCases) {
    SCOPED_TRACE(c.name);
    PaymentBook book;
    book.invoice("d1");
    book.payment({.payment_id = "p1", .amount_minor = 4000, .status = "posted"});  // of 2025-05-10
    book.allocate("al1", "p1", "oi-d1", 4000);
    book.journal_payment("p1");
    testing::arrange_reversal_years(book, c);
    testing::ClockAt clock(c.today);
    auto reversed = route_supplier_payment_reversal(book.db(), {"t1", "user-1", {"read", "book"}}, "p1", "Fehler");
    if (!c.expected) {
      ASSERT_FALSE(reversed.has_value());
      EXPECT_EQ(reversed.error().text, "Das aktive Geschäftsjahr ist für diese Aktion geschlossen.");
      EXPECT_EQ(book.text("SELECT posting_status FROM local_payments WHERE payment_id = 'p1'"), "posted");
      continue;
    }
    ASSERT_TRUE(reversed.has_value()) << reversed.error().text;
    EXPECT_EQ(book.text("SELECT booked_on || ' ' || fiscal_year_id FROM local_accounting_journal_entries WHERE "
                        "reversal_of_id = 'e-p1'"),
              testing::expected_reversal_date(c, "2025-05-10") + " fy2025");
    EXPECT_EQ(book.text("SELECT posting_status FROM local_payments WHERE payment_id = 'p1'"), "reversed");
  }
}

// The refusals keep their order: the open active year and its method come
// before the payment is looked at, so a payment the tenant does not have is
// refused where each reversal reads it (a supplier payment's summary; a
// reimbursement's posted entry, after its reason).
TEST(PaymentReversalRefusals, AnUnknownPaymentAfterTheYearAndItsMethod) {
  constexpr const char* kNotOurs = "Die angeforderten Daten gehören nicht zum aktiven Mandanten.";
  constexpr const char* kNotReversible = "Dieser Beleg kann nicht storniert werden.";
  constexpr const char* kClosed = "Das aktive Geschäftsjahr ist für diese Aktion geschlossen.";
  constexpr const char* kNoMethod = "Dieser Buchungsvorgang wird für die konfigurierte Buchhaltungsart nicht unterstützt.";
  enum class Book { AsItIs, ActiveYearClosed, CashBook, PaymentsYearClosed };
  struct Case {
    const char* name;
    Book book;
    bool reimbursement;
    const char* payment;
    const char* reason;
    const char* expected;
  };
  const Case cases[] = {
      {"unknown supplier payment", Book::AsItIs, false, "none", "Fehler", kNotOurs},
      {"unknown supplier payment, blank reason", Book::AsItIs, false, "none", "  ", kNotOurs},
      {"unknown supplier payment, active year closed", Book::ActiveYearClosed, false, "none", "Fehler", kClosed},
      {"unknown supplier payment, cash book", Book::CashBook, false, "none", "Fehler", kNoMethod},
      {"unknown reimbursement", Book::AsItIs, true, "none", "Fehler", kNotReversible},
      {"unknown reimbursement, blank reason", Book::AsItIs, true, "none", "  ", kNotReversible},
      {"unknown reimbursement, active year closed", Book::ActiveYearClosed, true, "none", "Fehler", kClosed},
      {"unknown reimbursement, cash book", Book::CashBook, true, "none", "Fehler", kNoMethod},
      {"known payment, blank reason", Book::AsItIs, false, "p1", "  ", kNotReversible},
      {"known payment of a year no longer open", Book::PaymentsYearClosed, false, "p1", "Fehler", kClosed},
      {"known reimbursement of a year no longer open", Book::PaymentsYearClosed, true, "r1", "Fehler", kClosed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PaymentBook book;
    book.invoice("d1");
    book.payment({.payment_id = "p1", .amount_minor = 4000, .status = "posted"});
    book.allocate("al1", "p1", "oi-d1", 4000);
    book.journal_payment("p1");
    book.reimbursement_payment("r1", 500, "posted");
    switch (c.book) {
      case Book::AsItIs:
        break;
      case Book::ActiveYearClosed:
        book.set_year_status("closed");
        break;
      case Book::CashBook:
        book.set_method("cash_book");
        break;
      case Book::PaymentsYearClosed:
        testing::arrange_reversal_years(book, {"", "2026-02-10", testing::ReversalYears::OriginalClosed, nullptr});
        break;
    }
    const AccessContext access{"t1", "user-1", {"read", "book", "review"}};
    auto refused = c.reimbursement ? route_reimbursement_payment_reversal(book.db(), access, c.payment, c.reason)
                                   : route_supplier_payment_reversal(book.db(), access, c.payment, c.reason);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().text, c.expected);
  }
}

}  // namespace
}  // namespace vt
