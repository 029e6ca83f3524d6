// The lookups every cash-book operation starts from, on the store: the
// method gate, the active year and its dates, the cash account with its
// opening balance and balance, single rows, and the kind-5 text.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fixtures/book_rows.h"
#include "fixtures/cash_book.h"
#include "phase6_cash_book/cash_book_lookups.h"

namespace vt {
namespace {

using testing::CashBook;

const AccessContext kAccess{"t1", "user-1", {"read", "book"}};
const AccountingMethodContext kMethod{"t1", "fy2025", kAccountingProfileVersion, AccountingMethod::CashBook};

CashBookError kind_of(CashBookErrorKind kind) { return CashBookError(kind); }

TEST(CashBookLookups, MethodGateYearAndDates) {
  CashBook book;
  EXPECT_TRUE(check_cash_book_method_profile(book.db(), kAccess, kMethod));
  book.exec("UPDATE local_accounting_profiles SET profile_version = 2");
  EXPECT_EQ(check_cash_book_method_profile(book.db(), kAccess, kMethod).error(),
            CashBookError(AccountingError::UnsupportedAccountingOperation));
  book.exec("UPDATE local_accounting_profiles SET profile_version = 1");

  auto year = load_cash_book_fiscal_year(book.db(), kAccess, "fy2025");
  ASSERT_TRUE(year);
  EXPECT_EQ(year->starts_on, "2025-01-01");
  EXPECT_EQ(year->ends_on, "2025-12-31");
  // A context naming a year that is not the active one.
  EXPECT_EQ(load_cash_book_fiscal_year(book.db(), kAccess, "fy2024").error(),
            CashBookError(AccountingError::FiscalYearAssignmentRequired));
  book.set_year_status("closing");
  EXPECT_EQ(load_cash_book_fiscal_year(book.db(), kAccess, "fy2025").error(),
            CashBookError(AccountingError::AccountingPeriodClosed));
  book.exec("DELETE FROM local_active_fiscal_years");
  EXPECT_EQ(load_cash_book_fiscal_year(book.db(), kAccess, "fy2025").error(),
            CashBookError(AccountingError::FiscalYearAssignmentRequired));

  struct Case {
    const char* date;
    bool passes;
  };
  for (const Case& c : {Case{"2025-01-01", true}, Case{"2025-12-31", true}, Case{"2025-06-15", true},
                        Case{"2024-12-31", false}, Case{"2026-01-01", false}, Case{"2025-02-30", false},
                        Case{"31.01.2025", false}, Case{"2025-3-5", false}, Case{"", false},
                        Case{"2025-03-05 ", false}}) {
    EXPECT_EQ(check_cash_book_date(*year, c.date).has_value(), c.passes) << c.date;
    if (!c.passes) {
      EXPECT_EQ(check_cash_book_date(*year, c.date).error(),
                CashBookError(AccountingError::FiscalYearAssignmentRequired));
    }
  }
  // The year's own dates must parse too.
  EXPECT_FALSE(check_cash_book_date({"2025-1-1", "2025-12-31"}, "2025-06-01"));
}

TEST(CashBookLookups, TheCashAccountIsTheYearsActiveBookableDefaultWithItsRole) {
  struct Case {
    const char* name;
    std::function<void(CashBook&)> change;
  };
  const Case cases[] = {
      {"inactive", [](CashBook& b) { b.exec("UPDATE local_accounting_accounts SET is_active = 0 WHERE id = 'a1000'"); }},
      {"not directly bookable",
       [](CashBook& b) { b.exec("UPDATE local_accounting_accounts SET is_directly_bookable = 0 WHERE id = 'a1000'"); }},
      {"role under another chart version",
       [](CashBook& b) {
         testing::rows::insert_chart_version(b.db(), {.chart_version_id = "cv2", .tenant_id = "t1", .source = "other"});
         b.exec("UPDATE account_role_assignments SET chart_version_id = 'cv2' WHERE assignment_id = 'r-cash'");
       }},
      {"inactive role", [](CashBook& b) { b.exec("UPDATE account_roles SET is_active = 0 WHERE role_key = 'cash'"); }},
      {"no default", [](CashBook& b) { b.exec("DELETE FROM local_tenant_fiscal_year_account_defaults WHERE default_key = 'cash'"); }},
      {"default on an account without the role",
       [](CashBook& b) {
         b.exec("UPDATE local_tenant_fiscal_year_account_defaults SET account_id = 'a1020' WHERE default_key = 'cash'");
       }},
  };
  for (const Case& c : cases) {
    CashBook book;
    book.opening_balance(500);
    c.change(book);
    EXPECT_EQ(load_cash_book_account(book.db(), kAccess, kMethod, std::nullopt).error(),
              kind_of(CashBookErrorKind::CashAccountNotConfigured))
        << c.name;
  }

  CashBook book;
  auto account = load_cash_book_account(book.db(), kAccess, kMethod, std::nullopt);
  ASSERT_TRUE(account);
  EXPECT_EQ(account->account_id, "a1000");
  EXPECT_EQ(account->label, "1000 – Kasse");
  EXPECT_EQ(load_cash_book_account(book.db(), kAccess, kMethod, std::string("a1020")).error(),
            kind_of(CashBookErrorKind::CashAccountNotConfigured));
  // Without an opening balance the account is not configured; 0 is one.
  EXPECT_EQ(require_cash_book_account(book.db(), kAccess, kMethod, std::nullopt).error(),
            kind_of(CashBookErrorKind::CashAccountNotConfigured));
  EXPECT_EQ(compute_cash_book_balance(book.db(), kAccess, kMethod, "a1000").error(),
            kind_of(CashBookErrorKind::CashAccountNotConfigured));
  book.opening_balance(0);
  auto required = require_cash_book_account(book.db(), kAccess, kMethod, std::string("a1000"));
  ASSERT_TRUE(required);
  EXPECT_EQ(required->opening_balance_minor, 0);
  EXPECT_EQ(*compute_cash_book_balance(book.db(), kAccess, kMethod, "a1000"), 0);
}

TEST(CashBookLookups, BalanceRowsAndTheNegativeBalanceText) {
  CashBook book;
  book.opening_balance(10000);
  EXPECT_EQ(*compute_cash_book_balance(book.db(), kAccess, kMethod, "a1000"), 10000);
  book.movement({.movement_id = "m1", .amount_minor = 3000, .balance_after_minor = 7000, .source_record_id = "d1"});
  book.movement({.movement_id = "m2", .case_id = "CB-09", .direction = "in", .amount_minor = 3000,
                 .balance_after_minor = 10000, .source_kind = "cash_book", .source_record_id = "d1",
                 .origin = "m1", .reversal_of = "m1"});
  book.movement({.movement_id = "m3", .amount_minor = 2500, .balance_after_minor = 7500, .source_record_id = "d1"});
  // Another account's and another year's movements do not count.
  book.movement({.movement_id = "m4", .amount_minor = 99, .account = "a1020", .source_record_id = "d1"});
  EXPECT_EQ(*compute_cash_book_balance(book.db(), kAccess, kMethod, "a1000"), 7500);

  auto m1 = load_cash_book_movement(book.db(), kAccess, kMethod, "m1");
  ASSERT_TRUE(m1);
  EXPECT_EQ(m1->reference_case_id, "CB-01");
  EXPECT_EQ(m1->amount_minor, 3000);
  EXPECT_FALSE(m1->payment_id);
  EXPECT_EQ(*cash_book_movement_has_reversal(book.db(), "t1", "fy2025", "m1"), true);
  EXPECT_EQ(*cash_book_movement_has_reversal(book.db(), "t1", "fy2025", "m3"), false);
  EXPECT_EQ(load_cash_book_movement(book.db(), kAccess, {"t1", "fy2024", 1, AccountingMethod::CashBook}, "m1").error(),
            kind_of(CashBookErrorKind::AmbiguousCashReference));
  EXPECT_EQ(load_cash_book_movement(book.db(), {"t2", "user-1", {"read"}}, kMethod, "m1").error(),
            kind_of(CashBookErrorKind::AmbiguousCashReference));
  EXPECT_EQ(load_cash_book_payment(book.db(), kAccess, "none").error(),
            kind_of(CashBookErrorKind::AmbiguousCashReference));
  EXPECT_EQ(load_cash_book_document(book.db(), kAccess, "none").error(),
            kind_of(CashBookErrorKind::AmbiguousCashReference));
  book.private_expense({.document_id = "pe1"});
  auto document = load_cash_book_document(book.db(), kAccess, "pe1");
  ASSERT_TRUE(document);
  EXPECT_EQ(document->supplier_id, "");  // NULL reads empty
  EXPECT_EQ(document->clearing_account_id, "a2100");

  // Beyond 64 bits the balance is a store failure, never a wrapped number:
  // first the opening balance plus the sum, then the SUM itself.
  book.movement({.movement_id = "big1", .direction = "in", .amount_minor = INT64_MAX, .source_record_id = "d1"});
  EXPECT_EQ(compute_cash_book_balance(book.db(), kAccess, kMethod, "a1000").error(), kCashBookStorageInvalid);
  book.movement({.movement_id = "big2", .direction = "in", .amount_minor = INT64_MAX, .source_record_id = "d1"});
  EXPECT_EQ(sum_cash_book_movements(book.db(), kAccess, kMethod, "a1000").error(), kCashBookStorageInvalid);

  EXPECT_EQ(cash_book_error_text(CashBookError::negative_balance(2000, 5000, -3000)),
            "Die Barausgabe über 5000 Rappen würde den Kassensaldo von 2000 auf -3000 Rappen senken. Die definitive "
            "Bewegung wurde blockiert.");
  EXPECT_EQ(cash_book_error_text(AccountingError::PermissionReviewRequired),
            "Für diese Aktion fehlt die Prüfberechtigung.");
  // A store failure answers the cash book's sentence as a store failure.
  const Failure failure = cash_book_failure(kCashBookStorageInvalid);
  EXPECT_EQ(failure.kind, FailureKind::Store);
  EXPECT_EQ(failure.text, "Das Kassenbuch befindet sich in einem ungültigen Speicherzustand.");
  EXPECT_EQ(cash_book_failure(AccountingError::CrossTenantReference).accounting, AccountingError::CrossTenantReference);
}

}  // namespace
}  // namespace vt
