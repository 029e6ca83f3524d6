// The case engine, one test per case: the record a valid case becomes (its
// kind, amount, effects, references and allocations), then a table of the
// rows that break one rule each and the kind each gives.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "income_expense_book.h"
#include "phase6_income_expense/income_expense_reversal.h"

namespace vt {
namespace {

using testing::IncomeExpenseBook;
using K = AccountingError;

constexpr K kIde = K::InvalidDoubleEntry;

struct Refusal {
  const char* what;
  std::function<void(IncomeExpenseBook&)> prepare;
  IncomeExpenseReferenceCase reference_case;
  K kind;
};

void expect_refusals(IncomeExpenseBook& book, const std::vector<Refusal>& rows) {
  for (const auto& row : rows) {
    if (row.prepare) row.prepare(book);
    auto r = book.evaluate(row.reference_case);
    ASSERT_FALSE(r.has_value()) << row.what;
    EXPECT_EQ(accounting_error_name(r.error()), accounting_error_name(row.kind)) << row.what;
  }
}

struct Effects {
  std::int64_t amount, expense, bank, open_item, owner_clearing;
};

void expect_effects(const NewIncomeExpenseRecord& r, const char* case_id, const char* kind, const Effects& e,
                    const std::optional<std::string>& source) {
  EXPECT_EQ(r.reference_case_id, case_id);
  EXPECT_EQ(r.record_kind, kind);
  EXPECT_EQ(r.amount_minor, e.amount);
  EXPECT_EQ(r.expense_effect_minor, e.expense);
  EXPECT_EQ(r.bank_effect_minor, e.bank);
  EXPECT_EQ(r.administrative_open_item_effect_minor, e.open_item);
  EXPECT_EQ(r.owner_clearing_effect_minor, e.owner_clearing);
  EXPECT_EQ(r.payment_source, source);
  EXPECT_FALSE(r.reversal_of_record_id);
}

using Alloc = IncomeExpenseAllocation;

TEST(IncomeExpenseEngine, DirectPaidExpense) {
  IncomeExpenseBook book;
  book.direct_expense("dx", 12000);
  auto r = book.evaluate(Ie01DirectPaidExpense{"dx", "dx-p"});
  ASSERT_TRUE(r.has_value()) << accounting_error_name(r.error());
  expect_effects(*r, "IE-01", "expense_flow", {12000, 12000, -12000, 0, 0}, "bank");
  EXPECT_EQ(r->occurred_on, "2025-04-01");
  EXPECT_EQ(r->source_record_id, "dx");
  EXPECT_EQ(r->payment_id, "dx-p");
  EXPECT_EQ(r->category_account_id, "a6000");
  EXPECT_EQ(r->payment_account_id, "a1020");
  EXPECT_FALSE(r->origin_record_id);
  EXPECT_EQ(r->allocations, (std::vector<Alloc>{{"a6000", std::nullopt, 12000}}));

  // An expense role assigned under another chart version still counts.
  testing::rows::insert_chart_version(
      book.db(), {.chart_version_id = "cv-old", .tenant_id = "t1", .source = "local_setup", .source_version = "old"});
  book.exec("UPDATE account_role_assignments SET chart_version_id = 'cv-old' WHERE assignment_id = 'r-ie-expense'");
  EXPECT_TRUE(book.evaluate(Ie01DirectPaidExpense{"dx", "dx-p"}).has_value());
  book.exec("UPDATE account_role_assignments SET chart_version_id = 'cv1' WHERE assignment_id = 'r-ie-expense'");

  const auto sql = [&](std::string s) { return [s](IncomeExpenseBook& b) { b.exec(s); }; };
  expect_refusals(
      book,
      {
          {"unknown document", nullptr, Ie01DirectPaidExpense{"none", "dx-p"}, K::CrossTenantReference},
          {"unknown payment", nullptr, Ie01DirectPaidExpense{"dx", "none"}, K::CrossTenantReference},
          {"payment date differs from the invoice date",
           [](auto& b) {
             b.direct_expense("d1");
             b.exec("UPDATE local_payments SET payment_date = '2025-04-02' WHERE payment_id = 'd1-p'");
           },
           Ie01DirectPaidExpense{"d1", "d1-p"}, kIde},
          {"the payment already has an allocation",
           [](auto& b) {
             b.direct_expense("d2");
             b.invoice_draft("inv2");
             b.allocate("al-d2", "d2-p", "oi-inv2", 100);
           },
           Ie01DirectPaidExpense{"d2", "d2-p"}, kIde},
          {"the payment names no source",
           [&](auto& b) {
             b.direct_expense("d3");
             b.exec("UPDATE local_payments SET external_source_id = NULL WHERE payment_id = 'd3-p'");
           },
           Ie01DirectPaidExpense{"d3", "d3-p"}, kIde},
          {"the document is posted in new mode",
           [&](auto& b) {
             b.direct_expense("d4");
             b.exec("UPDATE local_creditor_documents SET document_status = 'posted' WHERE document_id = 'd4'");
           },
           Ie01DirectPaidExpense{"d4", "d4-p"}, kIde},
          {"the payment's amount differs from the total",
           [&](auto& b) {
             b.direct_expense("d5");
             b.exec("UPDATE local_payments SET amount_minor = 99999 WHERE payment_id = 'd5-p'");
           },
           Ie01DirectPaidExpense{"d5", "d5-p"}, kIde},
          {"two lines",
           [&](auto& b) {
             b.direct_expense("d6", 100000);
             b.exec("UPDATE local_creditor_document_lines SET amount_minor = 60000 WHERE document_id = 'd6'");
             b.line("d6", "d6-l2", 40000, 1);
           },
           Ie01DirectPaidExpense{"d6", "d6-p"}, kIde},
          {"paid from an account without the bank role",
           [&](auto& b) {
             b.direct_expense("d7");
             b.exec("UPDATE local_payments SET payment_account_id = 'a2000' WHERE payment_id = 'd7-p'");
           },
           Ie01DirectPaidExpense{"d7", "d7-p"}, kIde},
          {"another supplier paid",
           [&](auto& b) {
             b.direct_expense("d8");
             b.exec("UPDATE local_payments SET supplier_contact_id = 's2' WHERE payment_id = 'd8-p'");
           },
           Ie01DirectPaidExpense{"d8", "d8-p"}, kIde},
          {"a supplier invoice is no direct expense",
           [&](auto& b) {
             b.direct_expense("d9");
             b.exec("UPDATE local_creditor_documents SET document_type = 'supplier_invoice' WHERE document_id = 'd9'");
           },
           Ie01DirectPaidExpense{"d9", "d9-p"}, kIde},
          {"a category without the expense role",
           [&](auto& b) {
             b.direct_expense("d10");
             b.exec("UPDATE local_creditor_document_lines SET account_id = 'a2000' WHERE document_id = 'd10'");
           },
           Ie01DirectPaidExpense{"d10", "d10-p"}, K::DefaultAccountWouldBecomeInvalid},
          {"an inactive category", sql("UPDATE local_accounting_accounts SET is_active = 0 WHERE id = 'a6000'"),
           Ie01DirectPaidExpense{"dx", "dx-p"}, K::AccountNotDirectlyBookable},
      });
}

TEST(IncomeExpenseEngine, AdministrativeInvoice) {
  IncomeExpenseBook book;
  book.invoice_draft("d", 50000);
  auto r = book.evaluate(Ie02AdministrativeInvoice{"d"});
  ASSERT_TRUE(r.has_value()) << accounting_error_name(r.error());
  expect_effects(*r, "IE-02", "administrative_open_item", {50000, 0, 0, 50000, 0}, std::nullopt);
  EXPECT_EQ(r->occurred_on, "2025-04-01");
  EXPECT_EQ(r->source_record_id, "d");
  EXPECT_EQ(r->category_account_id, "a6000");
  EXPECT_FALSE(r->payment_id);
  EXPECT_FALSE(r->payment_account_id);
  EXPECT_EQ(r->allocations, (std::vector<Alloc>{{"a6000", "d", 0}}));

  expect_refusals(
      book,
      {
          {"a live payment allocation on the open item",
           [](auto& b) {
             b.invoice_draft("d1");
             b.paid_by("p1", "d1", 100);
           },
           Ie02AdministrativeInvoice{"d1"}, K::AllocationExceedsAvailableAmount},
          {"a live credit allocation on the open item",
           [](auto& b) {
             b.invoice_draft("d2");
             b.credit("c2", 300, "draft", std::string("d2"));
             b.credit_allocation("ca2", "c2", "oi-d2", 300);
           },
           Ie02AdministrativeInvoice{"d2"}, K::AllocationExceedsAvailableAmount},
          {"a posted invoice", [](auto& b) { b.add_invoice({.document_id = "d3", .status = "posted"}); },
           Ie02AdministrativeInvoice{"d3"}, kIde},
          {"one line of another amount than the total",
           [](auto& b) {
             b.invoice_draft("d4");
             b.exec("UPDATE local_creditor_document_lines SET amount_minor = 4000 WHERE document_id = 'd4'");
           },
           Ie02AdministrativeInvoice{"d4"}, kIde},
          {"no open item", [](auto& b) { b.add_invoice({.document_id = "d5", .status = "draft", .open_item = false}); },
           Ie02AdministrativeInvoice{"d5"}, K::CrossTenantReference},
          {"another year's invoice",
           [](auto& b) {
             b.add_year("t1", "fy2024", "2024-01-01", "2024-12-31", "closed", false);
             b.add_invoice({.document_id = "d6", .status = "draft", .fiscal_year = "fy2024"});
           },
           Ie02AdministrativeInvoice{"d6"}, kIde},
      });
}

TEST(IncomeExpenseEngine, PartialPayment) {
  IncomeExpenseBook book;
  book.invoice_draft("d", 100000);
  const std::string origin = book.recorded(Ie02AdministrativeInvoice{"d"});
  book.paid_by("p", "d", 40000);
  auto r = book.evaluate(Ie03PartialPayment{origin, "p"});
  ASSERT_TRUE(r.has_value()) << accounting_error_name(r.error());
  expect_effects(*r, "IE-03", "expense_flow", {40000, 40000, -40000, -40000, 0}, "bank");
  EXPECT_EQ(r->occurred_on, "2025-05-10");
  EXPECT_EQ(r->source_record_id, "d");
  EXPECT_EQ(r->payment_id, "p");
  EXPECT_EQ(r->origin_record_id, origin);
  EXPECT_EQ(r->category_account_id, "a6000");
  EXPECT_EQ(r->payment_account_id, "a1020");
  EXPECT_EQ(r->allocations, (std::vector<Alloc>{{"a6000", "d", 40000}}));

  book.invoice_draft("d2", 100000);
  const std::string origin2 = book.recorded(Ie02AdministrativeInvoice{"d2"});
  book.invoice_draft("d3", 100000);
  const std::string origin3 = book.recorded(Ie02AdministrativeInvoice{"d3"});
  const std::string direct = [&] {
    book.direct_expense("dx");
    return book.recorded(Ie01DirectPaidExpense{"dx", "dx-p"});
  }();
  expect_refusals(
      book, {
                {"two live allocations",
                 [&](auto& b) {
                   b.paid_by("p2", "d2", 1000);
                   b.allocate("p2-al-extra", "p2", "oi-d3", 1000);
                   b.exec("UPDATE local_payments SET amount_minor = 2000 WHERE payment_id = 'p2'");
                 },
                 Ie03PartialPayment{origin2, "p2"}, kIde},
                {"an allocation of another amount than the payment",
                 [&](auto& b) {
                   b.paid_by("p3", "d2", 3999);
                   b.exec("UPDATE local_payments SET amount_minor = 4000 WHERE payment_id = 'p3'");
                 },
                 Ie03PartialPayment{origin2, "p3"}, K::AllocationExceedsAvailableAmount},
                {"paid from another bank account than the default",
                 [&](auto& b) { b.paid_by("p4", "d2", 1000, "a1021"); }, Ie03PartialPayment{origin2, "p4"}, kIde},
                {"an origin of another case", [&](auto& b) { b.paid_by("p5", "d2", 1000); },
                 Ie03PartialPayment{direct, "p5"}, kIde},
                {"an invoice the batch posted",
                 [&](auto& b) {
                   b.paid_by("p6", "d3", 1000);
                   b.exec("UPDATE local_creditor_documents SET document_status = 'posted' WHERE document_id = 'd3'");
                 },
                 Ie03PartialPayment{origin3, "p6"}, kIde},
                {"a posted payment in new mode",
                 [&](auto& b) {
                   b.paid_by("p7", "d2", 1000);
                   b.exec("UPDATE local_payments SET posting_status = 'posted' WHERE payment_id = 'p7'");
                 },
                 Ie03PartialPayment{origin2, "p7"}, kIde},
                {"a deactivated default bank",
                 [&](auto& b) {
                   b.paid_by("p8", "d2", 1000);
                   b.exec("UPDATE local_accounting_accounts SET is_active = 0 WHERE id = 'a1020'");
                 },
                 Ie03PartialPayment{origin2, "p8"}, K::DefaultAccountWouldBecomeInvalid},
            });
  book.exec("UPDATE local_accounting_accounts SET is_active = 1 WHERE id = 'a1020'");

  // A reversed origin.
  auto reversal =
      reverse_income_expense_record(book.db(), book.access(), book.method(), origin2, "Fehler", "2025-06-15");
  ASSERT_TRUE(reversal.has_value());
  book.paid_by("p9", "d2", 1000);
  auto refused = book.evaluate(Ie03PartialPayment{origin2, "p9"});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), K::DocumentNotReversible);
}

TEST(IncomeExpenseEngine, BatchPayment) {
  IncomeExpenseBook book;
  book.invoice_draft("d1", 100000);
  book.invoice_draft("d2", 50000);
  book.payment({.payment_id = "pb", .amount_minor = 60000});
  book.allocate("al-1", "pb", "oi-d1", 40000);
  book.allocate("al-2", "pb", "oi-d2", 20000);
  // Under the batch a single line of any positive amount passes.
  book.exec("UPDATE local_creditor_document_lines SET amount_minor = 7 WHERE document_id = 'd1'");
  auto r = book.evaluate(Ie04BatchPayment{"pb", {{"d2", 20000}, {"d1", 40000}}});
  ASSERT_TRUE(r.has_value()) << accounting_error_name(r.error());
  expect_effects(*r, "IE-04", "batch_expense_flow", {60000, 60000, -60000, -60000, 0}, "bank");
  EXPECT_EQ(r->source_record_id, "pb");
  EXPECT_EQ(r->payment_id, "pb");
  EXPECT_FALSE(r->category_account_id);
  EXPECT_EQ(r->payment_account_id, "a1020");
  EXPECT_EQ(r->allocations, (std::vector<Alloc>{{"a6000", "d2", 20000}, {"a6000", "d1", 40000}}));

  expect_refusals(
      book, {
                // The shares decide before anything is read: an unknown payment.
                {"an empty list", nullptr, Ie04BatchPayment{"none", {}}, kIde},
                {"a share of 0", nullptr, Ie04BatchPayment{"none", {{"d1", 0}}}, kIde},
                {"the same document twice", nullptr, Ie04BatchPayment{"none", {{"d1", 10}, {"d1", 20}}}, kIde},
                {"shares that overflow", nullptr, Ie04BatchPayment{"none", {{"d1", INT64_MAX}, {"d2", 1}}}, kIde},
                {"fewer shares than live allocations", nullptr, Ie04BatchPayment{"pb", {{"d1", 60000}}}, kIde},
                {"a sum other than the payment", nullptr, Ie04BatchPayment{"pb", {{"d1", 40000}, {"d2", 19999}}}, kIde},
                {"a share without its allocation", nullptr, Ie04BatchPayment{"pb", {{"d1", 30000}, {"d2", 30000}}},
                 K::AllocationExceedsAvailableAmount},
                {"paid from another bank account",
                 [](auto& b) {
                   b.payment({.payment_id = "pc", .amount_minor = 100, .account = "a1021"});
                   b.allocate("al-c", "pc", "oi-d1", 100);
                 },
                 Ie04BatchPayment{"pc", {{"d1", 100}}}, K::DefaultAccountWouldBecomeInvalid},
                {"a posted invoice in new mode",
                 [](auto& b) {
                   b.invoice_draft("d3", 1000);
                   b.exec("UPDATE local_creditor_documents SET document_status = 'posted' WHERE document_id = 'd3'");
                   b.payment({.payment_id = "pd", .amount_minor = 100});
                   b.allocate("al-d", "pd", "oi-d3", 100);
                 },
                 Ie04BatchPayment{"pd", {{"d3", 100}}}, kIde},
            });
}

TEST(IncomeExpenseEngine, AdministrativeCredit) {
  IncomeExpenseBook book;
  book.invoice_draft("d", 100000);
  const std::string origin = book.recorded(Ie02AdministrativeInvoice{"d"});
  book.credit("c", 30000, "draft", std::string("d"));
  book.credit_allocation("ca", "c", "oi-d", 20000);
  auto r = book.evaluate(Ie05AdministrativeCredit{origin, "c"});
  ASSERT_TRUE(r.has_value()) << accounting_error_name(r.error());
  expect_effects(*r, "IE-05", "administrative_credit_offset", {30000, 0, 0, -20000, 0}, std::nullopt);
  EXPECT_EQ(r->occurred_on, "2025-04-01");
  EXPECT_EQ(r->source_record_id, "c");
  EXPECT_EQ(r->origin_record_id, origin);
  EXPECT_EQ(r->category_account_id, "a6000");
  EXPECT_EQ(r->allocations, (std::vector<Alloc>{{"a6000", "d", 20000}}));
  // Recording posts the credit's document; the replay's test stays 'draft'.
  book.exec("UPDATE local_creditor_documents SET document_status = 'posted' WHERE document_id = 'c-doc'");
  auto replay = book.evaluate(Ie05AdministrativeCredit{origin, "c"}, IncomeExpenseMode::Replay);
  ASSERT_FALSE(replay.has_value());
  EXPECT_EQ(replay.error(), kIde);

  book.invoice_draft("d2", 100000);
  book.invoice_draft("d3", 100000, "s2");
  book.recorded(Ie02AdministrativeInvoice{"d3"});
  expect_refusals(book,
                  {
                      {"allocations above the credit's total",
                       [](auto& b) {
                         b.credit("c1", 30000, "draft", std::string("d"));
                         b.credit_allocation("c1-a", "c1", "oi-d", 20000);
                         b.credit_allocation("c1-b", "c1", "oi-d", 20000);
                       },
                       Ie05AdministrativeCredit{origin, "c1"}, K::AllocationExceedsAvailableAmount},
                      {"a credit of another invoice", [](auto& b) { b.credit("c2", 1000, "draft", std::string("d2")); },
                       Ie05AdministrativeCredit{origin, "c2"}, kIde},
                      {"an allocation on an invoice of another supplier",
                       [](auto& b) {
                         b.credit("c3", 30000, "draft", std::string("d"));
                         b.credit_allocation("c3-a", "c3", "oi-d", 1000);
                         b.credit_allocation("c3-b", "c3", "oi-d3", 1000);
                       },
                       Ie05AdministrativeCredit{origin, "c3"}, kIde},
                      {"an allocation on an invoice without an IE-02 record",
                       [](auto& b) {
                         b.credit("c4", 30000, "draft", std::string("d"));
                         b.credit_allocation("c4-a", "c4", "oi-d2", 1000);
                       },
                       Ie05AdministrativeCredit{origin, "c4"}, kIde},
                      {"an unknown credit", nullptr, Ie05AdministrativeCredit{origin, "none"}, K::CrossTenantReference},
                  });
}

TEST(IncomeExpenseEngine, StandaloneAdministrativeCredit) {
  IncomeExpenseBook book;
  book.credit("cs", 20000, "draft");
  book.line("cs-doc", "cs-l", 20000);
  auto r = book.evaluate(Ie05StandaloneAdministrativeCredit{"cs"});
  ASSERT_TRUE(r.has_value()) << accounting_error_name(r.error());
  expect_effects(*r, "IE-05", "standalone_administrative_credit", {20000, 0, 0, 0, 0}, std::nullopt);
  EXPECT_EQ(r->occurred_on, "2025-04-15");
  EXPECT_EQ(r->source_record_id, "cs");
  EXPECT_EQ(r->category_account_id, "a6000");
  EXPECT_EQ(r->correction_reason, "Eigenständige Gutschrift");
  EXPECT_TRUE(r->allocations.empty());
  book.exec("UPDATE local_creditor_documents SET document_status = 'posted' WHERE document_id = 'cs-doc'");
  auto replay = book.evaluate(Ie05StandaloneAdministrativeCredit{"cs"}, IncomeExpenseMode::Replay);
  ASSERT_FALSE(replay.has_value());
  EXPECT_EQ(replay.error(), kIde);

  expect_refusals(book, {
                            {"allocations above the total",
                             [](auto& b) {
                               b.credit("c1", 1000, "draft");
                               b.line("c1-doc", "c1-l", 1000);
                               b.invoice_draft("d1");
                               b.credit_allocation("c1-a", "c1", "oi-d1", 1000);
                               b.credit_allocation("c1-b", "c1", "oi-d1", 1);
                             },
                             Ie05StandaloneAdministrativeCredit{"c1"}, K::AllocationExceedsAvailableAmount},
                            {"a credit that names an invoice",
                             [](auto& b) {
                               b.invoice_draft("d2");
                               b.credit("c2", 1000, "draft", std::string("d2"));
                               b.line("c2-doc", "c2-l", 1000);
                             },
                             Ie05StandaloneAdministrativeCredit{"c2"}, K::CrossTenantReference},
                            {"a line of another amount",
                             [](auto& b) {
                               b.credit("c3", 1000, "draft");
                               b.line("c3-doc", "c3-l", 999);
                             },
                             Ie05StandaloneAdministrativeCredit{"c3"}, kIde},
                        });
}

TEST(IncomeExpenseEngine, ExpenseRefund) {
  IncomeExpenseBook book;
  book.direct_expense("dx", 100000);
  const std::string origin = book.recorded(Ie01DirectPaidExpense{"dx", "dx-p"});
  const auto refund = [](IncomeExpenseBook& b, const std::string& id, std::int64_t amount,
                         const std::string& origin_doc, const std::string& credit_status = "posted") {
    b.credit(id + "-c", amount, credit_status, origin_doc);
    b.payment({.payment_id = id, .amount_minor = amount, .direction = "supplier_refund"});
    b.refund_allocation(id + "-ra", id + "-c", id, amount);
  };
  refund(book, "rf", 30000, "dx");
  auto r = book.evaluate(Ie06ExpenseRefund{origin, "rf"});
  ASSERT_TRUE(r.has_value()) << accounting_error_name(r.error());
  expect_effects(*r, "IE-06", "expense_refund", {30000, -30000, 30000, 0, 0}, "bank");
  EXPECT_EQ(r->occurred_on, "2025-05-10");
  EXPECT_EQ(r->source_record_id, "rf");
  EXPECT_EQ(r->payment_id, "rf");
  EXPECT_EQ(r->origin_record_id, origin);
  EXPECT_EQ(r->category_account_id, "a6000");
  EXPECT_EQ(r->payment_account_id, "a1020");
  EXPECT_EQ(r->correction_reason, "Verknüpfte Aufwandsrückerstattung");
  EXPECT_EQ(r->allocations, (std::vector<Alloc>{{"a6000", std::nullopt, -30000}}));

  // Earlier live refunds count against the realised expense; a reversed one
  // does not, nor does the refund under evaluation.
  const std::string first = book.recorded(Ie06ExpenseRefund{origin, "rf"});
  refund(book, "rf2", 80000, "dx");
  auto too_much = book.evaluate(Ie06ExpenseRefund{origin, "rf2"});
  ASSERT_FALSE(too_much.has_value());
  EXPECT_EQ(too_much.error(), kIde);
  ASSERT_TRUE(reverse_income_expense_record(book.db(), book.access(), book.method(), first, "Fehler", "2025-06-15"));
  EXPECT_TRUE(book.evaluate(Ie06ExpenseRefund{origin, "rf2"}).has_value());

  book.invoice_draft("d2", 100000);
  const std::string administrative = book.recorded(Ie02AdministrativeInvoice{"d2"});
  book.direct_expense("dy", 100000);
  const std::string reversed = book.recorded(Ie01DirectPaidExpense{"dy", "dy-p"});
  ASSERT_TRUE(reverse_income_expense_record(book.db(), book.access(), book.method(), reversed, "Fehler", "2025-06-15"));
  book.direct_expense("dz", 100000);
  const std::string other = book.recorded(Ie01DirectPaidExpense{"dz", "dz-p"});
  expect_refusals(
      book,
      {
          {"an IE-02 origin", [&](auto& b) { refund(b, "r1", 100, "d2"); }, Ie06ExpenseRefund{administrative, "r1"},
           kIde},
          {"a reversed origin", [&](auto& b) { refund(b, "r2", 100, "dy"); }, Ie06ExpenseRefund{reversed, "r2"},
           K::DocumentNotReversible},
          {"a credit document still a draft", [&](auto& b) { refund(b, "r3", 100, "dz", "draft"); },
           Ie06ExpenseRefund{other, "r3"}, K::DocumentAlreadyPosted},
          {"no refund allocation for the origin", [&](auto& b) { refund(b, "r4", 100, "dx"); },
           Ie06ExpenseRefund{other, "r4"}, K::CrossTenantReference},
          {"an allocation of another amount than the refund",
           [&](auto& b) {
             refund(b, "r5", 100, "dz");
             b.exec("UPDATE local_credit_refund_allocations SET amount_minor = 99 WHERE refund_payment_id = 'r5'");
           },
           Ie06ExpenseRefund{other, "r5"}, kIde},
          {"refunds above what the credit leaves",
           [&](auto& b) {
             refund(b, "r6", 100, "dz");
             b.invoice_draft("d6");
             b.credit_allocation("r6-ca", "r6-c", "oi-d6", 50);
           },
           Ie06ExpenseRefund{other, "r6"}, kIde},
      });
}

TEST(IncomeExpenseEngine, PrivateExpense) {
  IncomeExpenseBook book;
  book.private_expense("pe", 25000);
  auto r = book.evaluate(Ie07PrivateExpense{"pe"});
  ASSERT_TRUE(r.has_value()) << accounting_error_name(r.error());
  expect_effects(*r, "IE-07", "private_expense_flow", {25000, 25000, 0, 0, 25000}, "private");
  EXPECT_EQ(r->occurred_on, "2025-04-01");
  EXPECT_EQ(r->source_record_id, "pe");
  EXPECT_EQ(r->category_account_id, "a6000");
  EXPECT_EQ(r->clearing_account_id, "a2850");
  EXPECT_FALSE(r->payment_account_id);
  EXPECT_EQ(r->allocations, (std::vector<Alloc>{{"a6000", "pe", 25000}}));

  expect_refusals(book, {
                            {"no clearing account", [](auto& b) { b.private_expense("p1", 100, std::nullopt); },
                             Ie07PrivateExpense{"p1"}, K::DefaultAccountWouldBecomeInvalid},
                            {"a clearing account without its role",
                             [](auto& b) { b.private_expense("p2", 100, std::string("a2000")); },
                             Ie07PrivateExpense{"p2"}, K::DefaultAccountWouldBecomeInvalid},
                            {"a posted expense in new mode",
                             [](auto& b) {
                               b.private_expense("p3", 100);
                               b.exec(
                                   "UPDATE local_creditor_documents SET document_status = 'posted' "
                                   "WHERE document_id = 'p3'");
                             },
                             Ie07PrivateExpense{"p3"}, kIde},
                        });
}

TEST(IncomeExpenseEngine, PrivateExpenseSettlement) {
  IncomeExpenseBook book;
  book.private_expense("pe", 25000);
  const std::string origin = book.recorded(Ie07PrivateExpense{"pe"});
  book.reimbursement_payment("rp", 25000);
  book.reimbursement_allocation("ra", "rp", "pe", 25000);
  auto r = book.evaluate(Ie08PrivateExpenseSettlement{origin, "rp"});
  ASSERT_TRUE(r.has_value()) << accounting_error_name(r.error());
  expect_effects(*r, "IE-08", "owner_clearing_settlement", {25000, 0, -25000, 0, -25000}, "bank");
  EXPECT_EQ(r->occurred_on, "2025-05-10");
  EXPECT_EQ(r->source_record_id, "rp");
  EXPECT_EQ(r->payment_id, "rp");
  EXPECT_EQ(r->origin_record_id, origin);
  EXPECT_FALSE(r->category_account_id);
  EXPECT_EQ(r->payment_account_id, "a1020");
  EXPECT_EQ(r->clearing_account_id, "a2850");
  EXPECT_TRUE(r->allocations.empty());

  // Each row's own private expense, recorded, and a reimbursement of it.
  const auto settled = [](IncomeExpenseBook& b, const std::string& id, std::int64_t paid, std::int64_t allocated,
                          const std::string& account = "a1020") {
    b.private_expense(id + "-pe", 1000);
    const std::string record = b.recorded(Ie07PrivateExpense{id + "-pe"});
    b.reimbursement_payment(id, paid, "draft", "2025-05-10", account);
    b.reimbursement_allocation(id + "-a", id, id + "-pe", allocated);
    return record;
  };
  book.direct_expense("dx");
  const std::string direct = book.recorded(Ie01DirectPaidExpense{"dx", "dx-p"});
  struct Row {
    const char* what;
    std::string id;
    std::int64_t paid, allocated;
    std::string account;
    bool origin_is_the_rows;  // else the first expense's record
    bool direct_origin;
    K kind;
  };
  const Row rows[] = {
      {"paid from another bank account", "r1", 1000, 1000, "a1021", true, false, K::DefaultAccountWouldBecomeInvalid},
      {"no allocation on the origin's expense", "r2", 1000, 1000, "a1020", false, false, kIde},
      {"an origin of another case", "r3", 1000, 1000, "a1020", false, true, kIde},
      {"allocations short of the payment", "r4", 2000, 1000, "a1020", true, false, kIde},
  };
  for (const Row& row : rows) {
    const std::string own = settled(book, row.id, row.paid, row.allocated, row.account);
    const std::string named = row.direct_origin ? direct : row.origin_is_the_rows ? own : origin;
    auto refused = book.evaluate(Ie08PrivateExpenseSettlement{named, row.id});
    ASSERT_FALSE(refused.has_value()) << row.what;
    EXPECT_EQ(accounting_error_name(refused.error()), accounting_error_name(row.kind)) << row.what;
  }
  // A deactivated bank role.
  const std::string last = settled(book, "r5", 1000, 1000);
  book.exec("UPDATE account_roles SET is_active = 0 WHERE role_key = 'bank'");
  auto no_bank = book.evaluate(Ie08PrivateExpenseSettlement{last, "r5"});
  ASSERT_FALSE(no_bank.has_value());
  EXPECT_EQ(no_bank.error(), K::DefaultAccountWouldBecomeInvalid);
}

TEST(IncomeExpenseEngine, ExpenseReclassification) {
  IncomeExpenseBook book;
  book.direct_expense("dx", 12000);
  const std::string origin = book.recorded(Ie01DirectPaidExpense{"dx", "dx-p"});
  auto r = book.evaluate(Ie09ExpenseReclassification{origin, "a6500", "  Falsches Konto \n"});
  ASSERT_TRUE(r.has_value()) << accounting_error_name(r.error());
  expect_effects(*r, "IE-09", "expense_reclassification", {12000, 0, 0, 0, 0}, std::nullopt);
  EXPECT_EQ(r->occurred_on, "2025-04-01");
  EXPECT_EQ(r->source_record_id, "dx");
  EXPECT_EQ(r->payment_id, "dx-p");
  EXPECT_EQ(r->payment_account_id, "a1020");
  EXPECT_EQ(r->origin_record_id, origin);
  EXPECT_EQ(r->category_account_id, "a6500");
  EXPECT_EQ(r->correction_reason, "Falsches Konto");
  EXPECT_EQ(r->allocations, (std::vector<Alloc>{{"a6000", std::nullopt, -12000}, {"a6500", std::nullopt, 12000}}));

  book.invoice_draft("d", 1000);
  book.recorded(Ie02AdministrativeInvoice{"d"});
  book.paid_by("p", "d", 1000);
  const std::string partial =
      book.recorded(Ie03PartialPayment{book.text("SELECT record_id FROM local_income_expense_method_records WHERE "
                                                 "reference_case_id = 'IE-02'"),
                                       "p"});
  expect_refusals(
      book,
      {
          {"a blank reason", nullptr, Ie09ExpenseReclassification{origin, "a6500", " \t "}, K::DocumentNotReversible},
          {"the record's own category", nullptr, Ie09ExpenseReclassification{origin, "a6000", "x"}, kIde},
          {"an IE-03 origin", nullptr, Ie09ExpenseReclassification{partial, "a6500", "x"}, kIde},
          {"a new category without the expense role", nullptr, Ie09ExpenseReclassification{origin, "a2000", "x"},
           K::DefaultAccountWouldBecomeInvalid},
      });

  // Reclassified once, always: also after the IE-09 is reversed; a replay
  // skips the test.
  const std::string reclassification = book.recorded(Ie09ExpenseReclassification{origin, "a6500", "Falsches Konto"});
  auto again = book.evaluate(Ie09ExpenseReclassification{origin, "a6500", "Nochmals"});
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error(), K::DocumentNotReversible);
  EXPECT_TRUE(book.evaluate(Ie09ExpenseReclassification{origin, "a6500", "Falsches Konto"}, IncomeExpenseMode::Replay)
                  .has_value());
  ASSERT_TRUE(
      reverse_income_expense_record(book.db(), book.access(), book.method(), reclassification, "Zurück", "2025-06-15"));
  again = book.evaluate(Ie09ExpenseReclassification{origin, "a6500", "Nochmals"});
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error(), K::DocumentNotReversible);
}

}  // namespace
}  // namespace vt
