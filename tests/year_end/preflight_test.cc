// The technical close check: its eleven checks in order, each count
// statement counting what it must and leaving alone what it must not, the
// closing-account options, the VAT warnings and the refusals before any check.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "close_book.h"
#include "fixtures/book_rows.h"
#include "year_end/preflight.h"

namespace vt {
namespace {

using testing::CloseBook;

std::int64_t count_of(const YearEndPreflight& preflight, const std::string& code) {
  for (const auto& check : preflight.checks)
    if (check.code == code) return check.count;
  ADD_FAILURE() << "no check " << code;
  return -1;
}

TEST(YearEndPreflight, AYearWithoutOpenWorkPassesEveryBlockingCheck) {
  CloseBook book;
  testing::rows::insert_account(book.db(), {.id = "a28000", .tenant_id = "t1", .number = "28000",
                                            .name = "Gewinnvortrag", .kind = "equity", .chart_version_id = "cv1"});
  testing::rows::Account inactive{.id = "a2801", .tenant_id = "t1", .number = "2801", .name = "Alt", .kind = "equity"};
  inactive.is_active = 0;
  inactive.chart_version_id = "cv1";
  testing::rows::insert_account(book.db(), inactive);
  auto preflight = get_year_end_preflight(book.db(), CloseBook::access(), "fy1");
  ASSERT_TRUE(preflight) << preflight.error().text;
  std::vector<std::string> shown;
  for (const auto& c : preflight->checks)
    shown.push_back(c.code + ":" + c.severity + ":" + std::to_string(c.count) + ":" + c.action_key.value_or("-"));
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "depreciation_workpaper:blocking:0:-", "journal_drafts:blocking:0:open_journal",
                       "payment_drafts:blocking:0:open_payments", "open_creditors:blocking:0:open_expenses",
                       "open_debtors:blocking:0:open_income", "missing_allocations:blocking:0:open_accounting",
                       "invalid_opening:blocking:0:open_setup", "journal_imbalance:blocking:0:open_journal",
                       "closing_account_invalid:blocking:0:open_accounts", "vat_not_relevant:warning:0:-",
                       "technical_scope_notice:warning:0:-"}));
  EXPECT_TRUE(preflight->can_close);
  std::vector<std::string> options;
  for (const auto& o : preflight->closing_account_options) options.push_back(o.number);
  EXPECT_EQ(options, (std::vector<std::string>{"2800", "2850", "28000"}));
  EXPECT_EQ(preflight->fiscal_year.fiscal_year_id, "fy1");
  EXPECT_EQ(nlohmann::ordered_json(preflight_answer(*preflight))["fiscalYear"].dump(),
            R"({"fiscalYearId":"fy1","startsOn":"2025-01-01","endsOn":"2025-12-31"})");
  EXPECT_EQ(nlohmann::ordered_json(preflight->checks[9]).dump(),
            R"({"code":"vat_not_relevant","severity":"warning","message":"Der Mandant ist nicht MWST-pflichtig; es )"
            R"(wird keine MWST-Abrechnung berechnet.","actionKey":null,"count":0})");
}

struct CountCase {
  const char* name;
  const char* code;
  std::function<void(CloseBook&)> counted;      // one case that counts
  std::function<void(CloseBook&)> not_counted;  // its near twin that does not
};

void payment(CloseBook& b, const char* id, const char* posting, const char* allocation, const char* year = "fy1") {
  b.exec(std::string("INSERT INTO local_payments (payment_id, tenant_id, fiscal_year_id, direction, payment_date, "
                     "currency, amount_minor, payment_account_id, supplier_contact_id, source, posting_status, "
                     "allocation_status, created_by, created_at, updated_by, updated_at) VALUES ('") +
         id + "', 't1', '" + year + "', 'outgoing', '2025-05-01', 'CHF', 100, 'a1020', 's1', 'manual', '" + posting +
         "', '" + allocation + "', 'u', '1', 'u', '1')");
}

void reimbursement(CloseBook& b, const char* id, const char* posting) {
  b.exec(std::string("INSERT INTO local_reimbursement_payments (reimbursement_payment_id, tenant_id, fiscal_year_id, "
                     "payment_date, currency, amount_minor, payment_account_id, source, posting_status, created_by, "
                     "created_at, updated_by, updated_at) VALUES ('") +
         id + "', 't1', 'fy1', '2025-05-01', 'CHF', 100, 'a1020', 'manual', '" + posting + "', 'u', '1', 'u', '1')");
}

void reimbursement_allocation(CloseBook& b, const char* id, const char* payment, bool voided) {
  b.exec(std::string("INSERT INTO local_reimbursement_allocations (reimbursement_allocation_id, tenant_id, "
                     "reimbursement_payment_id, private_expense_document_id, clearing_account_id, amount_minor, "
                     "created_by, created_at, voided_at) VALUES ('") +
         id + "', 't1', '" + payment + "', 'd1', 'a2000', 100, 'u', '1', " + (voided ? "'2'" : "NULL") + ")");
}

void open_item(CloseBook& b, const char* id, std::int64_t amount) {
  b.exec(std::string("INSERT INTO local_supplier_open_items (open_item_id, tenant_id, fiscal_year_id, document_id, "
                     "supplier_contact_id, currency, original_amount_minor, invoice_date, created_by, created_at, "
                     "updated_by, updated_at) VALUES ('") +
         id + "', 't1', 'fy1', 'doc-" + id + "', 's1', 'CHF', " + std::to_string(amount) +
         ", '2025-03-01', 'u', '1', 'u', '1')");
}

void allocation(CloseBook& b, const char* table, const char* id, const char* item, std::int64_t amount, bool voided) {
  const bool credit = std::string(table) == "local_credit_allocations";
  b.exec(std::string("INSERT INTO ") + table + " (" + (credit ? "credit_allocation_id" : "payment_allocation_id") +
         ", tenant_id, " + (credit ? "supplier_credit_id" : "payment_id") +
         ", open_item_id, amount_minor, created_by, created_at, voided_at) VALUES ('" + id + "', 't1', 'p-" + id +
         "', '" + item + "', " + std::to_string(amount) + ", 'u', '1', " + (voided ? "'2'" : "NULL") + ")");
}

void sales_document(CloseBook& b, const char* id, const char* status, std::int64_t amount) {
  b.exec(std::string("INSERT INTO local_wbs_sales_documents (sales_document_id, tenant_id, fiscal_year_id, "
                     "wbs_document_id, content_sha256, document_number, document_type, customer_name, document_date, "
                     "amount_cents, currency, wbs_status, lifecycle_status, wbs_change_requires_review, created_by, "
                     "created_at, updated_by, updated_at) VALUES ('") +
         id + "', 't1', 'fy1', 'w-" + id + "', 'h-" + id + "', 'R-" + id + "', 'invoice', 'Kunde', '2025-04-01', " +
         std::to_string(amount) + ", 'CHF', 'sent', '" + status + "', 0, 'u', '1', 'u', '1')");
  // The revision it was made from, still the current one.
  b.exec(std::string("INSERT INTO local_wbs_document_revisions (revision_id, tenant_id, wbs_company_id, "
                     "wbs_document_id, content_sha256, document_number, document_type, customer_name, currency, "
                     "wbs_status, sanitized_detail_json, imported_at, is_current) VALUES ('rev-") +
         id + "', 't1', 'c1', 'w-" + id + "', 'h-" + id + "', 'R-" + id + "', 'invoice', 'Kunde', 'CHF', 'sent', '{}', "
         "'1', 1)");
}

void wbs_payment(CloseBook& b, const char* id, const char* document, std::int64_t amount, bool reversed) {
  b.exec(std::string("INSERT INTO local_wbs_payments (payment_id, tenant_id, sales_document_id, payment_draft_id, "
                     "amount_cents, payment_date, payment_account_id, posted_at, posted_by, reversal_payment_id) "
                     "VALUES ('") +
         id + "', 't1', '" + document + "', 'pd-" + id + "', " + std::to_string(amount) +
         ", '2025-05-01', 'a1020', '1', 'u', " + (reversed ? "'rev-" + std::string(id) + "'" : "NULL") + ")");
}

void wbs_draft(CloseBook& b, const char* table, const char* id, const char* document, const char* status) {
  if (std::string(table) == "local_wbs_revenue_drafts")
    b.exec(std::string("INSERT INTO local_wbs_revenue_drafts (revenue_draft_id, tenant_id, sales_document_id, "
                       "booking_date, draft_status, created_by, created_at, updated_by, updated_at) VALUES ('") +
           id + "', 't1', '" + document + "', '2025-04-01', '" + status + "', 'u', '1', 'u', '1')");
  else
    b.exec(std::string("INSERT INTO local_wbs_payment_drafts (payment_draft_id, tenant_id, sales_document_id, "
                       "payment_date, amount_cents, payment_account_id, draft_status, created_by, created_at, "
                       "updated_by, updated_at) VALUES ('") +
           id + "', 't1', '" + document + "', '2025-04-01', 100, 'a1020', '" + status + "', 'u', '1', 'u', '1')");
}

TEST(YearEndPreflight, EachCountStatementCountsItsCasesAndNotTheirTwins) {
  const std::vector<CountCase> cases = {
      {"a journal draft; a draft of another year", "journal_drafts",
       [](CloseBook& b) { b.post("d1", {{"a6000", 100, 0}, {"a1020", 0, 100}}, "fy1", "draft"); },
       [](CloseBook& b) {
         testing::rows::insert_fiscal_year(b.db(), {"fy2", "t1", "2026-01-01", "2026-12-31"});
         b.post("d1", {{"a6000", 100, 0}, {"a1020", 0, 100}}, "fy2", "draft");
       }},
      {"a payment draft; a posted payment", "payment_drafts",
       [](CloseBook& b) {
         payment(b, "p-pa1", "draft", "unallocated");
         allocation(b, "local_payment_allocations", "pa1", "i1", 100, false);
       },
       [](CloseBook& b) {
         payment(b, "p-pa1", "posted", "fully_allocated");
         allocation(b, "local_payment_allocations", "pa1", "i1", 100, false);
       }},
      // A draft whose allocations were all voided holds nothing: no payment
      // a user can act on.
      {"a payment draft holding its allocation; one whose allocation was voided", "payment_drafts",
       [](CloseBook& b) {
         payment(b, "p-pa1", "draft", "unallocated");
         allocation(b, "local_payment_allocations", "pa1", "i1", 100, false);
       },
       [](CloseBook& b) {
         payment(b, "p-pa1", "draft", "unallocated");
         allocation(b, "local_payment_allocations", "pa1", "i1", 100, true);
       }},
      {"a direct expense's payment draft; a refused draft without allocation whose reference is 'direct_expense'",
       "payment_drafts",
       [](CloseBook& b) {
         payment(b, "p1", "draft", "unallocated");
         b.exec("INSERT INTO local_creditor_documents (document_id, tenant_id, fiscal_year_id, invoice_number, "
                "invoice_date, currency, total_minor, document_status, created_by, created_at, updated_by, "
                "updated_at, document_type) VALUES ('dx', 't1', 'fy1', 'X-1', '2025-05-01', 'CHF', 100, 'draft', "
                "'u', '1', 'u', '1', 'direct_expense')");
         b.exec("UPDATE local_payments SET source = 'direct_expense', external_source_id = 'dx', direction = "
                "'supplier_payment' WHERE payment_id = 'p1'");
       },
       [](CloseBook& b) {
         payment(b, "p1", "draft", "unallocated");
         b.exec("UPDATE local_payments SET source = 'direct_expense', direction = 'supplier_payment' "
                "WHERE payment_id = 'p1'");
       }},
      {"a reimbursement draft", "payment_drafts",
       [](CloseBook& b) {
         reimbursement(b, "r1", "draft");
         reimbursement_allocation(b, "ra1", "r1", false);
       },
       [](CloseBook& b) {
         reimbursement(b, "r1", "posted");
         reimbursement_allocation(b, "ra1", "r1", false);
       }},
      {"a reimbursement draft holding its allocation; one whose allocation was voided", "payment_drafts",
       [](CloseBook& b) {
         reimbursement(b, "r1", "draft");
         reimbursement_allocation(b, "ra1", "r1", false);
       },
       [](CloseBook& b) {
         reimbursement(b, "r1", "draft");
         reimbursement_allocation(b, "ra1", "r1", true);
       }},
      {"a WBS revenue draft; a posted one", "payment_drafts",
       [](CloseBook& b) {
         sales_document(b, "sd1", "booking_draft", 100);
         wbs_draft(b, "local_wbs_revenue_drafts", "wd1", "sd1", "draft");
       },
       [](CloseBook& b) {
         sales_document(b, "sd1", "booking_draft", 100);
         wbs_draft(b, "local_wbs_revenue_drafts", "wd1", "sd1", "posted");
       }},
      {"a WBS revenue draft; one of an invoice that was reversed", "payment_drafts",
       [](CloseBook& b) {
         sales_document(b, "sd1", "booking_draft", 100);
         wbs_draft(b, "local_wbs_revenue_drafts", "wd1", "sd1", "draft");
       },
       [](CloseBook& b) {
         sales_document(b, "sd1", "booking_draft", 100);
         b.exec("UPDATE local_wbs_sales_documents SET reversed_at = '2' WHERE sales_document_id = 'sd1'");
         wbs_draft(b, "local_wbs_revenue_drafts", "wd1", "sd1", "draft");
       }},
      {"a WBS revenue draft; one of a revision WBS has since replaced", "payment_drafts",
       [](CloseBook& b) {
         sales_document(b, "sd1", "booking_draft", 100);
         wbs_draft(b, "local_wbs_revenue_drafts", "wd1", "sd1", "draft");
       },
       [](CloseBook& b) {
         sales_document(b, "sd1", "booking_draft", 100);
         b.exec("UPDATE local_wbs_document_revisions SET is_current = 0 WHERE revision_id = 'rev-sd1'");
         wbs_draft(b, "local_wbs_revenue_drafts", "wd1", "sd1", "draft");
       }},
      {"a WBS payment draft; a discarded one", "payment_drafts",
       [](CloseBook& b) {
         sales_document(b, "sd1", "booking_draft", 100);
         wbs_draft(b, "local_wbs_payment_drafts", "wd1", "sd1", "draft");
       },
       [](CloseBook& b) {
         sales_document(b, "sd1", "booking_draft", 100);
         wbs_draft(b, "local_wbs_payment_drafts", "wd1", "sd1", "discarded");
       }},
      {"an item paid but for a voided allocation; one paid by payment and credit", "open_creditors",
       [](CloseBook& b) {
         open_item(b, "i1", 1000);
         allocation(b, "local_payment_allocations", "pa1", "i1", 600, false);
         allocation(b, "local_credit_allocations", "ca1", "i1", 400, true);
       },
       [](CloseBook& b) {
         open_item(b, "i1", 1000);
         allocation(b, "local_payment_allocations", "pa1", "i1", 600, false);
         allocation(b, "local_credit_allocations", "ca1", "i1", 400, false);
       }},
      {"a posted sales document paid by a reversed WBS payment; one paid in full", "open_debtors",
       [](CloseBook& b) {
         sales_document(b, "sd1", "posted", 500);
         wbs_payment(b, "wp1", "sd1", 500, true);
       },
       [](CloseBook& b) {
         sales_document(b, "sd1", "posted", 500);
         wbs_payment(b, "wp1", "sd1", 500, false);
       }},
      {"an entry that needs its year; one that does not", "missing_allocations",
       [](CloseBook& b) {
         b.post("e1", {{"a6000", 100, 0}, {"a1020", 0, 100}});
         b.exec("UPDATE local_accounting_journal_entries SET fiscal_year_assignment_required = 1 WHERE id = 'e1'");
       },
       [](CloseBook& b) { b.post("e1", {{"a6000", 100, 0}, {"a1020", 0, 100}}); }},
      {"a reversed entry that needs its year; one of another year that needs its year", "missing_allocations",
       [](CloseBook& b) {
         b.post("e1", {{"a6000", 100, 0}, {"a1020", 0, 100}}, "fy1", "reversed");
         b.exec("UPDATE local_accounting_journal_entries SET fiscal_year_assignment_required = 1 WHERE id = 'e1'");
       },
       [](CloseBook& b) {
         b.post("e1", {{"a6000", 100, 0}, {"a1020", 0, 100}}, "fy9");
         b.exec("UPDATE local_accounting_journal_entries SET fiscal_year_assignment_required = 1 WHERE id = 'e1'");
       }},
      {"a posted payment partly allocated; one fully allocated", "missing_allocations",
       [](CloseBook& b) { payment(b, "p1", "posted", "partially_allocated"); },
       [](CloseBook& b) { payment(b, "p1", "posted", "fully_allocated"); }},
      // A refund is allocated to its credit; a payment recorded by the
      // income/expense method by its live allocation to the open item.
      {"a posted refund without refund allocation; one whose refund allocation covers it", "missing_allocations",
       [](CloseBook& b) { payment(b, "r1", "posted", "unallocated"); },
       [](CloseBook& b) {
         payment(b, "r1", "posted", "unallocated");
         b.exec("INSERT INTO local_credit_refund_allocations (credit_refund_allocation_id, tenant_id, "
                "supplier_credit_id, refund_payment_id, amount_minor, created_by, created_at) VALUES ('ra1', 't1', "
                "'c1', 'r1', 100, 'u', '1')");
       }},
      {"a posted payment whose allocation was voided; one whose live allocation covers it", "missing_allocations",
       [](CloseBook& b) {
         payment(b, "p-pa1", "posted", "unallocated");
         allocation(b, "local_payment_allocations", "pa1", "i1", 100, true);
       },
       [](CloseBook& b) {
         payment(b, "p-pa1", "posted", "unallocated");
         allocation(b, "local_payment_allocations", "pa1", "i1", 100, false);
       }},
      {"a posted payment without allocation; the payment of a direct expense", "missing_allocations",
       [](CloseBook& b) { payment(b, "p1", "posted", "unallocated"); },
       [](CloseBook& b) {
         payment(b, "p1", "posted", "unallocated");
         b.exec("INSERT INTO local_creditor_documents (document_id, tenant_id, fiscal_year_id, invoice_number, "
                "invoice_date, currency, total_minor, document_status, created_by, created_at, updated_by, "
                "updated_at, document_type) VALUES ('dx', 't1', 'fy1', '', '2025-05-01', 'CHF', 100, 'posted', 'u', "
                "'1', 'u', '1', 'direct_expense')");
         b.exec("UPDATE local_payments SET source = 'direct_expense', external_source_id = 'dx'");
       }},
      {"a reimbursement whose only allocation was voided; one with a live allocation", "missing_allocations",
       [](CloseBook& b) {
         reimbursement(b, "r1", "posted");
         reimbursement_allocation(b, "ra1", "r1", true);
       },
       [](CloseBook& b) {
         reimbursement(b, "r1", "posted");
         reimbursement_allocation(b, "ra1", "r1", false);
       }},
      {"opening balances pending without an opening entry; with an \"ERÖFFNUNG-\" entry", "invalid_opening",
       [](CloseBook& b) {
         b.exec("UPDATE local_tenant_setup SET opening_route = 'opening_balances_pending'");
         b.post("e1", {{"a1020", 100, 0}, {"a2800", 0, 100}}, "fy1", "posted", "2025-01-01", "ANDERE-1");
       },
       [](CloseBook& b) {
         b.exec("UPDATE local_tenant_setup SET opening_route = 'opening_balances_pending'");
         b.post("e1", {{"a1020", 100, 0}, {"a2800", 0, 100}}, "fy1", "posted", "2025-01-01", "ERÖFFNUNG-2025");
       }},
      {"opening balances pending, an opening entry of another year; the cash book's opening balance",
       "invalid_opening",
       [](CloseBook& b) {
         b.exec("UPDATE local_tenant_setup SET opening_route = 'opening_balances_pending'");
         b.post("e1", {{"a1020", 100, 0}, {"a2800", 0, 100}}, "fy9", "posted", "2025-01-01", "ERÖFFNUNG-2025");
         b.exec("INSERT INTO local_cash_book_opening_balances (tenant_id, fiscal_year_id, cash_account_id, "
                "opening_balance_minor, occurred_on, created_by, created_at) VALUES ('t9', 'fy1', 'a1020', 100, "
                "'2025-01-01', 'u', '1')");
       },
       [](CloseBook& b) {
         b.exec("UPDATE local_tenant_setup SET opening_route = 'opening_balances_pending'");
         b.exec("INSERT INTO local_cash_book_opening_balances (tenant_id, fiscal_year_id, cash_account_id, "
                "opening_balance_minor, occurred_on, created_by, created_at) VALUES ('t1', 'fy1', 'a1020', 100, "
                "'2025-01-01', 'u', '1')");
       }},
      {"a reversed unbalanced entry; an unbalanced draft", "journal_imbalance",
       [](CloseBook& b) { b.post("e1", {{"a6000", 100, 0}, {"a1020", 0, 90}}, "fy1", "reversed"); },
       [](CloseBook& b) { b.post("e1", {{"a6000", 100, 0}, {"a1020", 0, 90}}, "fy1", "draft"); }},
  };
  for (const auto& c : cases) {
    for (const bool counts : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (counts ? " (counted)" : " (twin)"));
      CloseBook book;
      book.exec("PRAGMA foreign_keys = OFF; PRAGMA ignore_check_constraints = ON");
      (counts ? c.counted : c.not_counted)(book);
      book.exec("PRAGMA foreign_keys = ON; PRAGMA ignore_check_constraints = OFF");
      auto preflight = get_year_end_preflight(book.db(), CloseBook::access(), "fy1");
      ASSERT_TRUE(preflight) << preflight.error().text;
      EXPECT_EQ(count_of(*preflight, c.code), counts ? 1 : 0);
      // A draft of the journal counts only under its own check.
      EXPECT_EQ(preflight->can_close, !counts && std::string(c.name).find("unbalanced draft") == std::string::npos);
    }
  }
}

// The unbalanced entries are counted by a statement of their own: its count
// is the number of cases the list shows, over entries of every kind, and a
// sum beyond 64 bits fails the preflight as it fails the list.
TEST(YearEndPreflight, TheUnbalancedCountIsTheNumberOfListedCases) {
  CloseBook book;
  book.exec("PRAGMA foreign_keys = OFF; PRAGMA ignore_check_constraints = ON");
  book.post("posted", {{"a6000", 100, 0}, {"a1020", 0, 90}});
  book.post("reversed", {{"a6000", 100, 0}, {"a1020", 0, 100}, {"a1020", 0, 1}}, "fy1", "reversed");
  book.post("balanced", {{"a6000", 100, 0}, {"a1020", 0, 60}, {"a1020", 0, 40}});
  book.post("draft", {{"a6000", 100, 0}, {"a1020", 0, 90}}, "fy1", "draft");
  book.post("other-year", {{"a6000", 100, 0}, {"a1020", 0, 90}}, "fy9");
  book.post("no-lines", {});
  book.post("one-side", {{"a6000", 5, 0}});
  book.exec("PRAGMA foreign_keys = ON; PRAGMA ignore_check_constraints = OFF");
  auto preflight = get_year_end_preflight(book.db(), CloseBook::access(), "fy1");
  ASSERT_TRUE(preflight) << preflight.error().text;
  auto cases = list_year_end_preflight_cases(book.db(), CloseBook::access(), "fy1");
  ASSERT_TRUE(cases) << cases.error().text;
  std::vector<std::string> listed;
  for (const auto& c : *cases)
    if (c.code == "journal_imbalance") listed.push_back(c.source_id);
  EXPECT_EQ(listed, (std::vector<std::string>{"one-side", "posted", "reversed"}));
  EXPECT_EQ(count_of(*preflight, "journal_imbalance"), 3);

  book.exec("PRAGMA ignore_check_constraints = ON");
  book.post("huge", {{"a6000", INT64_MAX, 0}, {"a6000", 1, 0}, {"a1020", 0, 1}});
  book.exec("PRAGMA ignore_check_constraints = OFF");
  EXPECT_FALSE(get_year_end_preflight(book.db(), CloseBook::access(), "fy1"));
  EXPECT_FALSE(list_year_end_preflight_cases(book.db(), CloseBook::access(), "fy1"));
}

// The close counts the unbalanced entries booked outside the year's dates
// apart from those within them: together, the count of the whole preflight,
// each entry once, on either side of each boundary.
TEST(YearEndPreflight, TheImbalanceCountOutsideAndWithinTheDatesMakesTheWhole) {
  CloseBook book;
  const std::vector<const char*> dates = {"2024-06-30", "2024-12-31", "2025-01-01", "2025-07-01",
                                          "2025-12-31", "2026-01-01", "2027-03-01"};
  for (std::size_t i = 0; i < dates.size(); ++i) {
    book.post("u" + std::to_string(i), {{"a6000", 100, 0}, {"a1020", 0, 90}}, "fy1", "posted", dates[i]);
    book.post("b" + std::to_string(i), {{"a6000", 100, 0}, {"a1020", 0, 100}}, "fy1", "posted", dates[i]);
  }
  auto whole = get_year_end_preflight(book.db(), CloseBook::access(), "fy1");
  ASSERT_TRUE(whole) << whole.error().text;
  EXPECT_EQ(count_of(*whole, "journal_imbalance"), 7);
  auto outside =
      get_year_end_preflight(book.db(), CloseBook::access(), "fy1", YearEndImbalanceScope::OutsideTheYearsDates);
  ASSERT_TRUE(outside) << outside.error().text;
  EXPECT_EQ(count_of(*outside, "journal_imbalance"), 4);
  EXPECT_FALSE(outside->can_close);  // the entries outside block already
  auto within = count_unbalanced_entries_within_dates(book.db(), "t1", outside->fiscal_year);
  ASSERT_TRUE(within) << within.error().text;
  EXPECT_EQ(*within, 3);
  ASSERT_TRUE(complete_imbalance_check(*outside, *within));
  EXPECT_EQ(outside->checks, whole->checks);
  EXPECT_EQ(outside->can_close, whole->can_close);
  // Once complete, nothing more is added.
  ASSERT_TRUE(complete_imbalance_check(*outside, 5));
  EXPECT_EQ(outside->checks, whole->checks);

  // Only within the dates: the preflight outside them lets the year close
  // until the count within them is added.
  CloseBook inside;
  inside.post("u", {{"a6000", 100, 0}, {"a1020", 0, 90}}, "fy1", "posted", "2025-03-01");
  auto partial =
      get_year_end_preflight(inside.db(), CloseBook::access(), "fy1", YearEndImbalanceScope::OutsideTheYearsDates);
  ASSERT_TRUE(partial);
  EXPECT_TRUE(partial->can_close);
  ASSERT_TRUE(complete_imbalance_check(*partial, 1));
  EXPECT_EQ(count_of(*partial, "journal_imbalance"), 1);
  EXPECT_FALSE(partial->can_close);
}

TEST(YearEndPreflight, WorkpaperOptionsAndVatDecideTheirChecks) {
  CloseBook book;
  // Not reviewed: blocking.
  book.exec("DELETE FROM local_year_end_workpapers");
  auto open = get_year_end_preflight(book.db(), CloseBook::access(), "fy1");
  ASSERT_TRUE(open);
  EXPECT_EQ(count_of(*open, "depreciation_workpaper"), 1);
  EXPECT_FALSE(open->can_close);

  // No option: check 9 blocks.
  book.review_workpaper();
  book.exec("UPDATE local_accounting_accounts SET is_directly_bookable = 0 WHERE kind = 'equity'");
  auto none = get_year_end_preflight(book.db(), CloseBook::access(), "fy1");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->closing_account_options.empty());
  EXPECT_EQ(count_of(*none, "closing_account_invalid"), 1);
  EXPECT_FALSE(none->can_close);

  // Any VAT status but "not_liable", or no setup row: the review warning.
  for (const char* sql : {"UPDATE local_tenant_setup SET vat_status = 'effective'", "DELETE FROM local_tenant_setup"}) {
    book.exec(sql);
    auto vat = get_year_end_preflight(book.db(), CloseBook::access(), "fy1");
    ASSERT_TRUE(vat);
    EXPECT_EQ(vat->checks[9].code, "vat_review_required");
    EXPECT_EQ(vat->checks[9].action_key, std::optional<std::string>("open_vat"));
    EXPECT_EQ(vat->checks[9].message,
              "MWST-Abrechnung und steuerliche Prüfung gehören nicht zu dieser technischen Abschlussprüfung.");
  }
}

TEST(YearEndPreflight, RefusalsComeBeforeAnyCheck) {
  CloseBook book;
  testing::rows::insert_fiscal_year(book.db(), {"fy-closing", "t1", "2024-01-01", "2024-12-31", "closing"});
  const auto refused = [&](const AccessContext& access, const std::string& id) {
    auto r = get_year_end_preflight(book.db(), access, id);
    return r ? std::string("ok") : r.error().text;
  };
  EXPECT_EQ(refused(CloseBook::access({"book", "close"}), "fy1"), "Für diese Aktion fehlt die Leseberechtigung.");
  EXPECT_EQ(refused(CloseBook::access({"read", "review"}), "fy1"), "Für diese Aktion fehlt die Abschlussberechtigung.");
  EXPECT_EQ(refused(CloseBook::access(), " \t"), "Die angeforderten Daten gehören nicht zum aktiven Mandanten.");
  EXPECT_EQ(refused(CloseBook::access(), "fy-other"), "Die angeforderten Daten gehören nicht zum aktiven Mandanten.");
  EXPECT_EQ(refused(CloseBook::access(), "fy-closing"), "Das aktive Geschäftsjahr ist für diese Aktion geschlossen.");
  // The workpaper is read with the id as received: a padded id fails there.
  EXPECT_EQ(refused(CloseBook::access(), " fy1"), "Die Kreditorenaktion konnte nicht ausgeführt werden.");
  EXPECT_EQ(refused(CloseBook::access(), "fy1"), "ok");
  // A failing count statement is the default text, without the engine's.
  book.exec("DROP TABLE local_wbs_payment_drafts");
  EXPECT_EQ(refused(CloseBook::access(), "fy1"), "Die Kreditorenaktion konnte nicht ausgeführt werden.");
}

}  // namespace
}  // namespace vt
