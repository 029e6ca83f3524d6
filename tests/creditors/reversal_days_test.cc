// A creditor document is reversed in its own fiscal year: its counter-entry
// dated today held between the document's booking and the year's end, and
// the details say why a document of a year no longer open cannot be.
#include <gtest/gtest.h>

#include <string>

#include "creditors/creditor_lifecycle.h"
#include "fixtures/payment_book.h"
#include "fixtures/reversal_days.h"

namespace vt {
namespace {

using testing::PaymentBook;

const AccessContext kAccess{"t1", "user-1", {"read", "book"}};
constexpr const char* kYearClosed =
    "Das Geschäftsjahr dieses Belegs ist nicht mehr offen; der Beleg kann nicht mehr storniert werden.";

TEST(CreditorDocumentReversal, AnInvoiceIsReversedInItsOwnYear) {
  for (const auto& c : testing::kReversalDayCases) {
    SCOPED_TRACE(c.name);
    PaymentBook book;
    book.invoice("d1");  // posted on 2025-04-01 with its AC-02 entry "e-d1"
    testing::arrange_reversal_years(book, c);
    testing::ClockAt clock(c.today);
    auto detail = get_creditor_document_detail(book.db(), kAccess, "d1");
    ASSERT_TRUE(detail.has_value()) << detail.error().text;
    auto resting = get_creditor_document_settlements(book.db(), kAccess, "d1");
    ASSERT_TRUE(resting.has_value()) << resting.error().text;
    auto reversed = reverse_creditor_document(book.db(), kAccess, {"d1", "Doppelt erfasst"});
    if (!c.expected) {
      EXPECT_FALSE(detail->fields.can_reverse);
      EXPECT_EQ(resting->reversal_block_reason, kYearClosed);
      ASSERT_FALSE(reversed.has_value());
      EXPECT_EQ(reversed.error().text, "Das aktive Geschäftsjahr ist für diese Aktion geschlossen.");
      EXPECT_EQ(book.text("SELECT document_status FROM local_creditor_documents WHERE document_id = 'd1'"), "posted");
      continue;
    }
    EXPECT_TRUE(detail->fields.can_reverse);
    EXPECT_EQ(resting->reversal_block_reason, std::nullopt);
    ASSERT_TRUE(reversed.has_value()) << reversed.error().text;
    EXPECT_EQ(book.text("SELECT booked_on || ' ' || fiscal_year_id FROM local_accounting_journal_entries WHERE "
                        "reversal_of_id = 'e-d1'"),
              testing::expected_reversal_date(c, "2025-04-01") + " fy2025");
  }
}

TEST(CreditorDocumentReversal, TheDetailsSayWhyAReaderCannotReverse) {
  PaymentBook book;
  book.invoice("d1");
  const AccessContext reader{"t1", "user-1", {"read"}};
  auto detail = get_creditor_document_detail(book.db(), reader, "d1");
  ASSERT_TRUE(detail.has_value()) << detail.error().text;
  EXPECT_FALSE(detail->fields.can_reverse);
  auto resting = get_creditor_document_settlements(book.db(), reader, "d1");
  ASSERT_TRUE(resting.has_value()) << resting.error().text;
  EXPECT_EQ(resting->reversal_block_reason, "Zum Stornieren ist eine Buchungsberechtigung erforderlich.");
}

// The open active year and its method come before the document is looked
// at; a document the tenant does not have is refused after them.
TEST(CreditorDocumentReversal, AnUnknownDocumentAfterTheYearAndItsMethod) {
  struct Case {
    const char* name;
    const char* year_status;
    const char* method;
    const char* expected;
  };
  const Case cases[] = {
      {"as it is", "open", "accrual", "Die angeforderten Daten gehören nicht zum aktiven Mandanten."},
      {"active year closed", "closed", "accrual", "Das aktive Geschäftsjahr ist für diese Aktion geschlossen."},
      // The cash book is refused for the document it reads.
      {"cash book", "open", "cash_book", "Die angeforderten Daten gehören nicht zum aktiven Mandanten."},
      {"no profile", "open", nullptr, "Für das aktive Geschäftsjahr fehlt eine gültige Buchhaltungsprofil-Konfiguration."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PaymentBook book;
    book.set_year_status(c.year_status);
    if (c.method)
      book.set_method(c.method);
    else
      book.exec("DELETE FROM local_accounting_profiles");
    auto refused = reverse_creditor_document(book.db(), kAccess, {"none", "Doppelt"});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().text, c.expected);
  }
}

}  // namespace
}  // namespace vt
