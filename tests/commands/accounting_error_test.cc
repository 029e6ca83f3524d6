#include <gtest/gtest.h>

#include "shared/accounting_error.h"

namespace vt {
namespace {

TEST(AccountingErrorText, Table) {
  struct Case { AccountingError kind; const char* text; };
  const Case cases[] = {
      {AccountingError::PermissionReadRequired, "Für diese Aktion fehlt die Leseberechtigung."},
      {AccountingError::PermissionCloseRequired, "Für diese Aktion fehlt die Abschlussberechtigung."},
      {AccountingError::CrossTenantReference, "Die angeforderten Daten gehören nicht zum aktiven Mandanten."},
      {AccountingError::DocumentAlreadyPosted, "Die Kreditorenaktion konnte nicht ausgeführt werden."},
      {AccountingError::InvalidDoubleEntry, "Die Kreditorenaktion konnte nicht ausgeführt werden."},
      {AccountingError::AttachmentTooLarge, "Der Beleganhang überschreitet die maximale Dateigrösse von 25 MiB."},
      {AccountingError::JournalAttachmentAppendNotAllowed,
       "Ein Beleg kann nachträglich nur einer definitiv gebuchten oder stornierten Buchung hinzugefügt werden."},
  };
  for (const auto& c : cases) EXPECT_EQ(accounting_error_text(c.kind), c.text);
}

TEST(AccountingErrorText, VatTextIsTheTwoSentenceText) {
  const auto text = accounting_error_text(AccountingError::VatProcessingNotConfigured);
  EXPECT_EQ(text.size(), 175u);
  EXPECT_EQ(text.rfind("Die native MWST-Verarbeitung", 0), 0u);
}

TEST(AccountingErrorText, KindOutsideTheListGivesFallback) {
  EXPECT_EQ(accounting_error_text(static_cast<AccountingError>(200)), kAccountingFallbackText);
}

TEST(AccountingErrorText, DuplicateTextCarriesTheOverridePhrase) {
  EXPECT_NE(accounting_error_text(AccountingError::DuplicateInvoiceRequiresOverride).find("möglicherweise bereits vorhanden"),
            std::string::npos);
}

TEST(AccountingErrorName, RoundTripsEveryKind) {
  for (int i = 0; i <= static_cast<int>(AccountingError::InvalidDoubleEntry); ++i) {
    const auto kind = static_cast<AccountingError>(i);
    const auto name = accounting_error_name(kind);
    ASSERT_FALSE(name.empty()) << i;
    EXPECT_EQ(accounting_error_from_name(name), kind);
  }
  EXPECT_EQ(accounting_error_name(AccountingError::PermissionBookRequired), "PermissionBookRequired");
}

}  // namespace
}  // namespace vt
