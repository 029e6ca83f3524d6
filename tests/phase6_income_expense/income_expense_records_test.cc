// The record store: the allocation list's stored form and its reader, the
// record readers, the method gate and the reversal date check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "income_expense_book.h"
#include "phase6_income_expense/income_expense_records.h"

namespace vt {
namespace {

using testing::IncomeExpenseBook;
using K = AccountingError;
using Alloc = IncomeExpenseAllocation;

TEST(IncomeExpenseAllocations, StoredFormIsCompactWithNullForAnAbsentDocument) {
  EXPECT_EQ(write_income_expense_allocations({}), "[]");
  EXPECT_EQ(write_income_expense_allocations({{"c", std::nullopt, -5}}),
            R"([{"categoryId":"c","documentId":null,"amountMinor":-5}])");
  EXPECT_EQ(
      write_income_expense_allocations({{"c1", std::nullopt, 300}, {"c\"2", "d", 700}}),
      R"([{"categoryId":"c1","documentId":null,"amountMinor":300},{"categoryId":"c\"2","documentId":"d","amountMinor":700}])");
  EXPECT_FALSE(write_income_expense_allocations({{"\xff", std::nullopt, 1}}));
}

TEST(IncomeExpenseAllocations, ReaderTakesBothFormsAndRefusesWhatDoesNotRead) {
  struct Case {
    const char* text;
    std::optional<std::vector<Alloc>> read;
  };
  const std::vector<Alloc> one{{"c", std::nullopt, -5}};
  const Case cases[] = {
      {"[]", std::vector<Alloc>{}},
      {R"([{"categoryId":"c","documentId":null,"amountMinor":-5}])", one},
      {R"([{"amountMinor":-5,"categoryId":"c"}])", one},
      {R"([{"categoryId":"c","amountMinor":-5,"note":{"any":[1,2]}}])", one},
      {R"([["c",null,-5]])", one},
      {R"([["c","d",7],{"categoryId":"e","documentId":"f","amountMinor":8}])",
       std::vector<Alloc>{{"c", "d", 7}, {"e", "f", 8}}},
      {"[] \t\r\n", std::vector<Alloc>{}},
      {"[] x", std::nullopt},
      {"[],", std::nullopt},
      {R"([{"categoryId":"c","categoryId":"d","amountMinor":1}])", std::nullopt},
      {R"([{"documentId":"d","amountMinor":1}])", std::nullopt},
      {R"([{"categoryId":"c"}])", std::nullopt},
      {R"([{"categoryId":"c","amountMinor":1.5}])", std::nullopt},
      {R"([{"categoryId":"c","amountMinor":9223372036854775808}])", std::nullopt},
      {R"([{"categoryId":"c","documentId":5,"amountMinor":1}])", std::nullopt},
      {R"([["c",null]])", std::nullopt},
      {R"([5])", std::nullopt},
      // The stored form's own reader and the general one agree at its edges.
      {R"([{"categoryId":"a\"b","documentId":null,"amountMinor":1}])", std::vector<Alloc>{{"a\"b", std::nullopt, 1}}},
      {R"([{"categoryId":"ä","documentId":"d","amountMinor":-9223372036854775808}])",
       std::vector<Alloc>{{"ä", "d", INT64_MIN}}},
      {R"([{"categoryId":"c","documentId":null,"amountMinor":9223372036854775807}])",
       std::vector<Alloc>{{"c", std::nullopt, INT64_MAX}}},
      {R"([{"categoryId":"c","documentId":null,"amountMinor":-0}])", std::nullopt},
      {R"([{"categoryId":"c","documentId":null,"amountMinor":01}])", std::nullopt},
      {R"([{"categoryId":"c","documentId":null,"amountMinor":1e2}])", std::nullopt},
      {"[{\"categoryId\":\"\xff\",\"documentId\":null,\"amountMinor\":1}]", std::nullopt},
      {R"([{"categoryId":"c","documentId":null,"amountMinor":1},])", std::nullopt},
      {R"({})", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_income_expense_allocations(c.text), c.read) << c.text;
}

void insert_record(IncomeExpenseBook& book, const std::string& id, const std::string& allocations,
                   const std::string& year = "fy2025", const std::string& tenant = "t1") {
  auto r = sql::execute(book.db(),
                        "INSERT INTO local_income_expense_method_records (record_id, tenant_id, fiscal_year_id, "
                        "reference_case_id, reference_version, record_kind, amount_minor, expense_effect_minor, "
                        "bank_effect_minor, cash_effect_minor, administrative_open_item_effect_minor, "
                        "owner_clearing_effect_minor, payment_source, occurred_on, source_record_id, payment_id, "
                        "idempotency_key, allocations_json, created_by, created_at) VALUES (?1, ?5, ?4, 'IE-01', "
                        "'phase6-approved-v1.0', 'expense_flow', 10, 10, -10, 0, 0, 0, 'bank', '2025-04-01', 'd', "
                        "NULL, ?1, ?2, 'user-1', ?3)",
                        id, allocations, "2025-06-15T10:00:00.000Z", year, tenant);
  ASSERT_TRUE(r) << r.error().message;
}

TEST(IncomeExpenseRecords, ReadersScopeByTenantAndYear) {
  IncomeExpenseBook book;
  book.add_year("t1", "fy2024", "2024-01-01", "2024-12-31", "closed", false);
  book.add_tenant("t2");
  book.add_year("t2", "fy-t2", "2025-01-01", "2025-12-31", "open", true);
  insert_record(book, "r-empty", "[]");
  insert_record(book, "r-nodoc", R"([{"categoryId":"a6000","amountMinor":10}])");
  insert_record(book, "r-trailing", "[] x");
  insert_record(book, "r-2024", "[]", "fy2024");
  insert_record(book, "r-t2", "[]", "fy-t2", "t2");

  auto empty = load_income_expense_record(book.db(), book.access(), book.method(), "r-empty");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->allocations.empty());
  EXPECT_EQ(empty->payment_source, "bank");
  EXPECT_FALSE(empty->payment_id);
  auto nodoc = load_income_expense_record(book.db(), book.access(), book.method(), "r-nodoc");
  ASSERT_TRUE(nodoc.has_value());
  EXPECT_EQ(nodoc->allocations, (std::vector<Alloc>{{"a6000", std::nullopt, 10}}));

  struct Case {
    const char* id;
    K kind;
  };
  for (const Case& c : {Case{"r-trailing", K::InvalidDoubleEntry}, Case{"r-2024", K::CrossTenantReference},
                        Case{"r-t2", K::CrossTenantReference}, Case{"none", K::CrossTenantReference}}) {
    auto r = load_income_expense_record(book.db(), book.access(), book.method(), c.id);
    ASSERT_FALSE(r.has_value()) << c.id;
    EXPECT_EQ(r.error(), c.kind) << c.id;
  }

  auto none = collect_income_expense_records(book.db(), book.access(), book.method(), {});
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
  auto both = collect_income_expense_records(book.db(), book.access(), book.method(), {"r-nodoc", "r-empty"});
  ASSERT_TRUE(both.has_value());
  ASSERT_EQ(both->size(), 2u);
  EXPECT_EQ((*both)[0].record_id, "r-nodoc");
  auto missing = collect_income_expense_records(book.db(), book.access(), book.method(), {"r-empty", "none"});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), K::CrossTenantReference);
}

TEST(IncomeExpenseRecords, MethodGate) {
  struct Case {
    const char* what;
    const char* sql;
    std::optional<K> kind;
  };
  const Case cases[] = {
      {"the method's year as set up", "", std::nullopt},
      {"VAT liable", "UPDATE local_tenant_setup SET vat_status = 'liable'", K::UnsupportedAccountingOperation},
      {"CHF in lower case", "UPDATE local_tenant_profiles SET base_currency = 'chf'",
       K::UnsupportedAccountingOperation},
      {"another method", "UPDATE local_accounting_profiles SET accounting_method = 'accrual'",
       K::UnsupportedAccountingOperation},
      {"a year in closing", "UPDATE local_tenant_fiscal_years SET status = 'closing'",
       K::UnsupportedAccountingOperation},
      {"a year that is not the active one",
       "INSERT INTO local_tenant_fiscal_years (fiscal_year_id, tenant_id, starts_on, ends_on, status, created_at, "
       "updated_at) VALUES ('fy2026', 't1', '2026-01-01', '2026-12-31', 'open', '1', '1');"
       "UPDATE local_active_fiscal_years SET fiscal_year_id = 'fy2026'",
       K::CrossTenantReference},
      {"no tenant set-up", "DELETE FROM local_tenant_setup", K::CrossTenantReference},
  };
  IncomeExpenseBook book;
  for (const auto& c : cases) {
    // Each change is undone before the next case.
    book.exec(std::string("SAVEPOINT gate_case;") + c.sql);
    auto gate = check_income_expense_method_context(book.db(), book.access(), book.method());
    book.exec("ROLLBACK TO gate_case; RELEASE gate_case;");
    if (!c.kind) {
      EXPECT_TRUE(gate.has_value()) << c.what;
    } else {
      ASSERT_FALSE(gate.has_value()) << c.what;
      EXPECT_EQ(gate.error(), *c.kind) << c.what;
    }
  }
}

TEST(IncomeExpenseRecords, ReversalDateMustLieInTheOpenActiveYear) {
  IncomeExpenseBook book;
  struct Case {
    const char* date;
    std::optional<K> kind;
  };
  for (const Case& c :
       {Case{"2025-01-01", std::nullopt}, Case{"2025-12-31", std::nullopt},
        Case{"2026-01-01", K::FiscalYearAssignmentRequired}, Case{"2024-12-31", K::FiscalYearAssignmentRequired},
        Case{"2025-02-30", K::FiscalYearAssignmentRequired}, Case{"2025-6-15", K::FiscalYearAssignmentRequired}}) {
    auto r = check_income_expense_fiscal_year_date(book.db(), book.access(), book.method(), c.date);
    if (!c.kind) {
      EXPECT_TRUE(r.has_value()) << c.date;
    } else {
      ASSERT_FALSE(r.has_value()) << c.date;
      EXPECT_EQ(r.error(), *c.kind) << c.date;
    }
  }
  book.set_year_status("closing");
  auto closing = check_income_expense_fiscal_year_date(book.db(), book.access(), book.method(), "2025-06-15");
  ASSERT_FALSE(closing.has_value());
  EXPECT_EQ(closing.error(), K::AccountingPeriodClosed);
  auto malformed = check_income_expense_fiscal_year_date(book.db(), book.access(), book.method(), "x");
  ASSERT_FALSE(malformed.has_value());
  EXPECT_EQ(malformed.error(), K::AccountingPeriodClosed);

  book.set_year_status("open");
  AccountingMethodContext other = book.method();
  other.fiscal_year_id = "fy-none";
  auto not_active = check_income_expense_fiscal_year_date(book.db(), book.access(), other, "2025-06-15");
  ASSERT_FALSE(not_active.has_value());
  EXPECT_EQ(not_active.error(), K::FiscalYearAssignmentRequired);
}

}  // namespace
}  // namespace vt
