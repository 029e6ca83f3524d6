// The entry view: the whole case catalogue as it is written, the category
// options, the year's records in recording order, and no trace in the store.
#include <gtest/gtest.h>

#include <string>

#include "commands/command.h"
#include "income_expense_book.h"
#include "phase6_income_expense/income_expense_entry_view.h"
#include "phase6_income_expense/income_expense_reversal.h"

namespace vt {
namespace {

using testing::IncomeExpenseBook;
using K = AccountingError;

std::string written(const auto& value) {
  auto text = write_json(result_json(value));
  return text ? *text : "unwritable";
}

constexpr const char* kCatalogue =
    R"([{"referenceCaseId":"IE-01","label":"Direkt bezahlte Ausgabe","fields":[)"
    R"({"key":"documentId","label":"Beleg-ID","inputType":"native_reference","required":true,"options":[]},)"
    R"({"key":"paymentId","label":"Zahlungs-ID","inputType":"native_reference","required":true,"options":[]}]},)"
    R"({"referenceCaseId":"IE-02","label":"Administrative Rechnung","fields":[)"
    R"({"key":"documentId","label":"Beleg-ID","inputType":"native_reference","required":true,"options":[]}]},)"
    R"({"referenceCaseId":"IE-03","label":"Teilzahlung","fields":[)"
    R"({"key":"originalRecordId","label":"Ursprungsdatensatz-ID","inputType":"native_reference","required":true,"options":[]},)"
    R"({"key":"paymentId","label":"Zahlungs-ID","inputType":"native_reference","required":true,"options":[]}]},)"
    R"({"referenceCaseId":"IE-04","label":"Sammelzahlung","fields":[)"
    R"({"key":"paymentId","label":"Zahlungs-ID","inputType":"native_reference","required":true,"options":[]},)"
    R"({"key":"allocationDocumentIdA","label":"Beleg-ID Zuordnung A","inputType":"native_reference","required":true,"options":[]},)"
    R"({"key":"allocationAmountMinorA","label":"Betrag Zuordnung A","inputType":"money_minor","required":true,"options":[]},)"
    R"({"key":"allocationDocumentIdB","label":"Beleg-ID Zuordnung B","inputType":"native_reference","required":true,"options":[]},)"
    R"({"key":"allocationAmountMinorB","label":"Betrag Zuordnung B","inputType":"money_minor","required":true,"options":[]}]},)"
    R"({"referenceCaseId":"IE-05","label":"Administrative Gutschrift","fields":[)"
    R"({"key":"originalRecordId","label":"Ursprungsdatensatz-ID","inputType":"native_reference","required":true,"options":[]},)"
    R"({"key":"creditId","label":"Gutschrift-ID","inputType":"native_reference","required":true,"options":[]}]},)"
    R"({"referenceCaseId":"IE-06","label":"Rückerstattung","fields":[)"
    R"({"key":"originalRecordId","label":"Ursprungsdatensatz-ID","inputType":"native_reference","required":true,"options":[]},)"
    R"({"key":"refundPaymentId","label":"Rückerstattungszahlungs-ID","inputType":"native_reference","required":true,"options":[]}]},)"
    R"({"referenceCaseId":"IE-07","label":"Private Auslage","fields":[)"
    R"({"key":"documentId","label":"Beleg-ID","inputType":"native_reference","required":true,"options":[]}]},)"
    R"({"referenceCaseId":"IE-08","label":"Rückzahlung private Auslage","fields":[)"
    R"({"key":"originalRecordId","label":"Ursprungsdatensatz-ID","inputType":"native_reference","required":true,"options":[]},)"
    R"({"key":"reimbursementPaymentId","label":"Erstattungszahlungs-ID","inputType":"native_reference","required":true,"options":[]}]},)"
    R"({"referenceCaseId":"IE-09","label":"Kategorieberichtigung","fields":[)"
    R"({"key":"originalRecordId","label":"Ursprungsdatensatz-ID","inputType":"native_reference","required":true,"options":[]},)"
    R"({"key":"correctCategoryAccountId","label":"Neue Aufwandskonto-ID","inputType":"category","required":true,"options":[OPTIONS]},)"
    R"({"key":"reason","label":"Korrekturgrund","inputType":"text","required":true,"options":[]}]}])";

std::string catalogue(const std::string& options) {
  std::string out = kCatalogue;
  out.replace(out.find("OPTIONS"), 7, options);
  return out;
}

TEST(IncomeExpenseEntryView, AnEmptyYearHasTheWholeCatalogue) {
  EXPECT_EQ(written(build_income_expense_case_catalogue({})), catalogue(""));
  IncomeExpenseBook book;
  auto view = build_income_expense_entry_view_model(book.db(), book.access(), book.method());
  ASSERT_TRUE(view.has_value()) << accounting_error_name(view.error());
  EXPECT_EQ(
      written(*view),
      R"({"referenceVersion":"phase6-approved-v1.0","cases":)" +
          catalogue(R"({"value":"a6000","label":"6000 – Aufwand"},{"value":"a6500","label":"6500 – Büroaufwand"})") +
          R"(,"entries":[]})");
}

TEST(IncomeExpenseEntryView, CategoryOptionsAreTheYearsBookableExpenseAccountsByNumberAsText) {
  IncomeExpenseBook book;
  book.exec("DELETE FROM account_role_assignments WHERE role_id = 'role:expense'");
  testing::rows::insert_chart_version(
      book.db(), {.chart_version_id = "cv-old", .tenant_id = "t1", .source = "local_setup", .source_version = "old"});
  struct Account {
    const char* id;
    const char* number;
    int active, bookable;
    const char* assignment_version;
  };
  for (const Account& a : {Account{"e999", "999", 1, 1, "cv1"}, Account{"e1000", "1000", 1, 1, "cv1"},
                           Account{"e-inactive", "5000", 0, 1, "cv1"}, Account{"e-group", "5100", 1, 0, "cv1"},
                           Account{"e-old", "5200", 1, 1, "cv-old"}}) {
    testing::rows::insert_account(book.db(), {.id = a.id,
                                              .tenant_id = "t1",
                                              .number = a.number,
                                              .name = std::string("Konto ") + a.number,
                                              .kind = "expense",
                                              .is_active = a.active,
                                              .is_directly_bookable = a.bookable,
                                              .chart_version_id = "cv1"});
    testing::rows::insert_role_assignment(book.db(), {std::string("x-") + a.id, "t1", "fy2025", a.assignment_version,
                                                      a.id, "expense", "template", "system"});
  }
  auto options = list_income_expense_category_accounts(book.db(), book.access(), book.method());
  ASSERT_TRUE(options.has_value());
  EXPECT_EQ(written(*options),
            R"([{"value":"e1000","label":"1000 – Konto 1000"},{"value":"e999","label":"999 – Konto 999"}])");
  // An inactive role hides every account.
  book.exec("UPDATE account_roles SET is_active = 0 WHERE role_key = 'expense'");
  options = list_income_expense_category_accounts(book.db(), book.access(), book.method());
  ASSERT_TRUE(options.has_value());
  EXPECT_TRUE(options->empty());
}

TEST(IncomeExpenseEntryView, EntriesAreTheYearsRecordsInRecordingOrder) {
  IncomeExpenseBook book;
  book.add_year("t1", "fy2024", "2024-01-01", "2024-12-31", "closed", false);
  book.credit("cs", 2000, "draft");
  book.line("cs-doc", "cs-l", 2000);
  const std::string credit = book.recorded(Ie05StandaloneAdministrativeCredit{"cs"});
  book.invoice_draft("d", 1000);
  const std::string invoice = book.recorded(Ie02AdministrativeInvoice{"d"});
  auto reversal = reverse_native_income_expense_record(book.db(), book.access(), book.method(), {invoice, "Fehler"});
  ASSERT_TRUE(reversal.has_value());
  // Same time stamps: ascending record id decides; another year's record
  // never shows.
  book.exec("UPDATE local_income_expense_method_records SET created_at = '2025-06-15T10:00:00.000Z'");
  book.exec(
      "INSERT INTO local_income_expense_method_records (record_id, tenant_id, fiscal_year_id, "
      "reference_case_id, reference_version, record_kind, amount_minor, expense_effect_minor, bank_effect_minor, "
      "cash_effect_minor, administrative_open_item_effect_minor, owner_clearing_effect_minor, occurred_on, "
      "source_record_id, idempotency_key, allocations_json, created_by, created_at) VALUES ('0-old', 't1', "
      "'fy2024', 'IE-02', 'phase6-approved-v1.0', 'administrative_open_item', 5, 0, 0, 0, 5, 0, '2024-04-01', "
      "'d', 'k', '[]', 'user-1', '0')");
  const auto before = book.count("SELECT COUNT(*) FROM local_income_expense_method_records");

  auto view = build_income_expense_entry_view_model(book.db(), book.access(), book.method());
  ASSERT_TRUE(view.has_value()) << accounting_error_name(view.error());
  std::vector<std::string> ids{credit, invoice, reversal->record_id};
  std::sort(ids.begin(), ids.end());
  ASSERT_EQ(view->entries.size(), 3u);
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(view->entries[i].record_id, ids[i]);
  EXPECT_FALSE(book.db().in_transaction());
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_income_expense_method_records"), before);

  // The records as the commands write them: every key, null for absent values.
  for (const auto& entry : view->entries) {
    const std::string json = written(entry);
    if (entry.record_id == credit) {
      EXPECT_EQ(json,
                R"({"recordId":")" + credit +
                    R"(","referenceCaseId":"IE-05","recordKind":"standalone_administrative_credit",)"
                    R"("amountMinor":2000,"expenseEffectMinor":0,"bankEffectMinor":0,"cashEffectMinor":0,)"
                    R"("administrativeOpenItemEffectMinor":0,"ownerClearingEffectMinor":0,"paymentSource":null,)"
                    R"("occurredOn":"2025-04-15","sourceRecordId":"cs","paymentId":null,"originRecordId":null,)"
                    R"("categoryAccountId":"a6000","paymentAccountId":null,"clearingAccountId":null,)"
                    R"("correctionReason":"Eigenständige Gutschrift","reversalOfRecordId":null,"allocations":[]})");
    } else if (entry.record_id == invoice) {
      EXPECT_NE(
          json.find(
              R"("reversalOfRecordId":null,"allocations":[{"categoryId":"a6000","documentId":"d","amountMinor":0}])"),
          std::string::npos)
          << json;
    } else {
      EXPECT_NE(json.find(R"("reversalOfRecordId":")" + invoice + R"(",)"), std::string::npos) << json;
    }
  }
}

TEST(IncomeExpenseEntryView, RefusalsOfTheBuild) {
  IncomeExpenseBook book;
  struct Case {
    const char* what;
    AccessContext access;
    AccountingMethodContext method;
    K kind;
  };
  AccountingMethodContext cash_book = IncomeExpenseBook::method();
  cash_book.method = AccountingMethod::CashBook;
  AccountingMethodContext other = IncomeExpenseBook::method();
  other.tenant_id = "t2";
  for (const Case& c :
       {Case{"no read right", {"t1", "user-1", {"book"}}, IncomeExpenseBook::method(), K::PermissionReadRequired},
        Case{"another method", IncomeExpenseBook::access(), cash_book, K::UnsupportedAccountingOperation},
        Case{"another tenant", IncomeExpenseBook::access(), other, K::CrossTenantReference}}) {
    auto view = build_income_expense_entry_view_model(book.db(), c.access, c.method);
    ASSERT_FALSE(view.has_value()) << c.what;
    EXPECT_EQ(view.error(), c.kind) << c.what;
  }
  book.exec("UPDATE local_tenant_profiles SET base_currency = 'EUR'");
  auto gate = build_income_expense_entry_view_model(book.db(), book.access(), book.method());
  ASSERT_FALSE(gate.has_value());
  EXPECT_EQ(gate.error(), K::UnsupportedAccountingOperation);
  book.exec("UPDATE local_tenant_profiles SET base_currency = 'CHF'");
  book.income_expense_record("r-bad", "IE-02", "administrative_open_item", std::nullopt, "d");
  book.exec("UPDATE local_income_expense_method_records SET allocations_json = '[' WHERE record_id = 'r-bad'");
  auto damaged = build_income_expense_entry_view_model(book.db(), book.access(), book.method());
  ASSERT_FALSE(damaged.has_value());
  EXPECT_EQ(damaged.error(), K::InvalidDoubleEntry);
  EXPECT_FALSE(book.db().in_transaction());
}

}  // namespace
}  // namespace vt
